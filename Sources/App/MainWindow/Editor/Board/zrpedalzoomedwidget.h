#pragma once
// The zoomed pedal: one effect pedal of the current preset at full size, as a
// frameless pop-up over the pedal board. It owns its controls, labels and the
// value pop-up's timer; the model record is shared with the pedal face that
// opened it, and every control is bound to a parameter inside that record.
// User edits go straight to the communication manager; device values for its
// chain slot move the matching control without being sent back.
//
// Construction, size, the footswitch, the volume handler and the lifecycle live
// in zrpedalzoomedwidget.cpp; building the controls in
// zrpedalzoomedwidget_controls.cpp; value texts and device values in
// zrpedalzoomedwidget_values.cpp.
#include "stamppedaldata.h"

#include <QFrame>
#include <QSharedPointer>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class ZRPushButton;
class ZRSpecialSlider;
class ZRSwitch;

class ZRPedalZoomedWidget : public QFrame
{
    Q_OBJECT

public:
    explicit ZRPedalZoomedWidget(QWidget* parent = nullptr);
    ~ZRPedalZoomedWidget() override;

    QSize sizeHint() const override;

    // Rebuilds every control from m_pPedalData; nothing reaches the device.
    void drawKnobs();

    QSharedPointer<stAmpPedalData> m_pPedalData;
    QPushButton* m_pLEDButton = nullptr;
    ZRPushButton* m_pPedalSwitch = nullptr;
    ZRSwitch* m_pToggleSwitch = nullptr;
    ZRSpecialSlider* m_pVolumeSlider = nullptr;
    QWidget* m_pPedalBackground = nullptr;
    QLabel* m_pValueLabel = nullptr;
    QLabel* m_pAmountLabel = nullptr;
    QLabel* m_pScaleLabel = nullptr;
    QLabel* m_pKeyLabel = nullptr;
    QTimer* m_pValueTimer = nullptr;
    QString m_strLastParamName;
    QString m_strLastModelKey;

signals:
    void pedalOnOffSwitchClicked(int value, QString address);
    void pedalSwitchCLicked(int onOff);
    void volumeSliderValueChanged(int value, QString address);
    void updatePedalWidgetVolumeSlider(int value);
    void onZoomedPedalLeaveEvent();
    void sliderValueChanged(int value, QString address);
    void KnobToggleSwitchClicked(int value);
    void KnobSwitchB2Clicked(int value);
    void zoomedHidden();
    void pedalIndexChanged();

public slots:
    void PedalSwitchClicked();
    void onVolumeSliderValueChanged(int value);
    void onValueTimerTimeOut();
    void PedalKnobToggleSwitchClicked();

    void showValue(int value);
    void showSwitchValue(bool on);
    void showEQValue(int value);
    void showVolumeValue(int value);
    void showAmountKnobName(int value);
    void showScaleKnobName(int value);
    void showKeyKnobName(int value);
    void onPedalKnobValueChanged(int value, QString componentPath, QString paramAddress);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initialize();
    // The value pop-up, hidden until a value shows.
    void addValueLabel();
    // Builds the LED and the on/off footswitch of the ENABLE parameter.
    void addOnOffSwitch(stParamData& param);
    void addVolumeSlider(stParamData& param);
    void addToggleSwitch(stParamData& param);
    void addEQSlider(stParamData& param);
    void addKnob(stParamData& param);
    // Value pop-up text, placed next to `control`, shown for 2000 ms.
    void popUp(const QString& text, QWidget* control);
    void showNameLabel(QLabel* label, const QRect& place, int value);
    void setLED(bool on);
    // Sets ENABLE, tells the device, the face and the footswitch panel.
    void switchPedal(int value);
    // The main window is usable again once this pedal is gone, whatever ended it.
    void releaseMainWindow();
    void closeForReload();
    bool m_bReleased = false;
};

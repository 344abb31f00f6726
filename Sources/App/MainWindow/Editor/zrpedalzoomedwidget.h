#pragma once
// The enlarged editor of one pedal, opened over the board by a double click on a face.
#include <QFrame>
#include <QSharedPointer>

struct stAmpPedalData;

class ZRPedalZoomedWidget : public QFrame
{
    Q_OBJECT

public:
    explicit ZRPedalZoomedWidget(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void drawKnobs();

    QSharedPointer<stAmpPedalData> m_pPedalData;

signals:
    void pedalSwitchCLicked(int onOff);
    void onZoomedPedalLeaveEvent();
    void KnobToggleSwitchClicked(int value);
    void KnobSwitchB2Clicked(int value);
    void updatePedalWidgetVolumeSlider(int value);

protected:
    void hideEvent(QHideEvent* event) override;
};

#pragma once
// The face of one effect pedal on the board (or of the empty slot): its picture,
// LED, on/off switch and one control per parameter, built from the block's shared
// model record; it reports the user's edits and applies the device's values.
#include <QFrame>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;
class ZREQSlider;
class ZRFilmStripKnob;
class ZRPedalZoomedWidget;
class ZRPushButton;
class ZRSpecialSlider;
class ZRSwitch;
struct stAmpPedalData;
struct stParamData;

class PedalWidget : public QFrame
{
    Q_OBJECT

public:
    explicit PedalWidget(QFrame* parent = nullptr);
    ~PedalWidget() override;

    QSize sizeHint() const override;

    // (Re)builds every child from m_pPedalData; without a record it does nothing.
    void drawKnobs();
    void drawZoomedPedal();
    // The device's value for `address`: moves the control bound to that parameter
    // without reporting the value back.
    void onPedalKnobValueChanged(const int& value, const QString& address);

    // The picture the face was last built with (a resource path).
    QString picturePath() const { return m_strPicturePath; }
    // The resource path of a record's pedal picture.
    static QString picturePathFor(const stAmpPedalData& record);
    // A narrow pedal: the wah, and the volume pedal whose model key is "VOLUME".
    static bool isNarrow(const stAmpPedalData& record);
    // The style sheet of the background widget for a picture.
    static QString backgroundStyle(const QString& picture, bool narrow);
    // The face's own style after a model change in place: its fixed size only.
    static QString frameStyle();

    QSharedPointer<stAmpPedalData> m_pPedalData;
    ZRPedalZoomedWidget* m_pZoomedPedal = nullptr;
    // The last zoomed pedal, closed and hidden. The click that closed it was pressed
    // into its window, and the window system delivers that click's release only to
    // a window that still exists: a release never delivered leaves the program
    // believing the button held, and the board waits for it. It goes when the next
    // zoomed pedal opens or the face goes.
    QPointer<ZRPedalZoomedWidget> m_pClosedZoom;
    QWidget* m_pPedalImage = nullptr;
    ZRFilmStripKnob* m_pKnob = nullptr;
    QPushButton* m_pLED = nullptr;
    ZRPushButton* m_pOnOffSwitch = nullptr;
    ZRSwitch* m_pSwitch = nullptr;
    ZREQSlider* m_pEQSlider = nullptr;
    QLabel* m_pValueLabel = nullptr;
    QLabel* m_pAmountLabel = nullptr;
    QLabel* m_pScaleLabel = nullptr;
    QLabel* m_pKeyLabel = nullptr;
    ZRSpecialSlider* m_pVolumeSlider = nullptr;
    // The edit buffer when this face last opened the chooser: its pick and Delete are bound to it.
    quint64 m_iChooserGeneration = 0;
    quint64 chooserGeneration() const;
    QTimer* m_pTimer = nullptr;
    QTimer* m_pValueTimer = nullptr;
    QString m_strLastParamKey;
    QString m_strLastModelKey;

    static bool isPedalZoomed;

signals:
    void clicked_signal(PedalWidget* face, int iEffectType, int iSubCategory, int iID);
    void pedalOnOffSwitchClicked(int value, QString address);
    void volumeSliderValueChanged(int value, QString address);
    void pedalKC1SwitchClicked(int value, QString address);
    void leftClick_signal(PedalWidget* face);
    void rightClick_signal(PedalWidget* face);

public slots:
    void PedalSwitchClicked();
    void onFootSwitchClicked(int iType, int iValue);
    void updateLED(int value);
    void updatePedalUI();
    void updateKnobToggleSwitch(int);
    void onTimerTimeOut();
    void onValueTimerTimeOut();
    // Value texts.
    void showValue(int value);
    void showSwitchValue(bool checked);
    void showEQValue(int value);
    void showVolumeValue(int value);
    void showAmountKnobName(int value);
    void showKeyKnobName(int value);
    void showScaleKnobName(int value);
    void onVolumeSliderValueChanged(int value);
    void onUpdateVolumeSlider(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void initialize();
    void createLabels();
    void clearChildren();
    void buildEnable(stParamData& param);
    void buildVolumeSlider(stParamData& param);
    void buildSwitch(stParamData& param);
    void buildEQSlider(stParamData& param);
    void buildKnob(stParamData& param);
    void setLed(bool on);
    stParamData* enableParam() const;
    void placePopUp(const QWidget* control, const QString& text);
    void showNameLabel(QLabel* label, int value);
    QString m_strPicturePath;
};

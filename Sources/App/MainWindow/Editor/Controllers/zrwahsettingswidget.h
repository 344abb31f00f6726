#pragma once
// The "Wah Settings" page: the level and pedal position of the chain's wah block,
// and the Min and Max of the expression pedal in its wah role ("preset/ctrls/altTreadle").
// Level and Pedal are live exactly while the preset has a wah block; Min and Max
// follow the wah role's link.
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <QWidget>

class QLabel;
class ZRCommunicationManager;
class ZRFilmStripKnob;
struct stAmpPedalData;

class ZRWahSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZRWahSettingsWidget(QWidget* parent = nullptr);
    ~ZRWahSettingsWidget() override;

    void initialize();
    // Joins the page to the manager's news of the wah; the shell's wiring calls it.
    void wire(ZRCommunicationManager& manager);
    // The no-wah state whatever the model holds: labels empty, knobs at 0 and disabled.
    void clearUI();

    QLabel* m_pMinValueLabel = nullptr;
    QLabel* m_pMaxValueLabel = nullptr;
    QLabel* m_pLevelValueLabel = nullptr;
    QLabel* m_pPedalValueLabel = nullptr;
    ZRFilmStripKnob* m_pMinKnob = nullptr;
    ZRFilmStripKnob* m_pMaxKnob = nullptr;
    ZRFilmStripKnob* m_pLevelKnob = nullptr;
    ZRFilmStripKnob* m_pPedalKnob = nullptr;

public slots:
    void onWahPedalAdded();
    void onWahPedalDeleted();
    void onUpdateAltTreadleProperies(QString link, int min, int max);
    void onWahLevelValueChanged(int value);
    void onWahPedalValueChangedFromDevice(int value);
    void onMinChangedOnDevice(QString text, int value);
    void onMaxChangedOnDevice(QString text, int value);
    void onUpdateWahInfo(int min, int max);
    void onLevelChanged(int value);
    void onPedalValueChanged(int value);
    void onMinValueChanged(int value);
    void onMaxValueChanged(int value);

protected:
    // Takes the wah the page shows at each press, key or wheel turn on Level or Pedal.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The wah block whose Level and Pedal the page shows, and the one shown when the
    // gesture on Level or Pedal began: a turn edits that one, wherever the device
    // has moved it since, or nothing once it is gone.
    QWeakPointer<stAmpPedalData> m_shownWah;
    QWeakPointer<stAmpPedalData> m_gestureWah;
    bool m_bGesture = false; // a gesture on Level or Pedal took its wah
    void showWah(const QSharedPointer<stAmpPedalData>& wah);
    // The wah a turn of Level or Pedal edits.
    QSharedPointer<stAmpPedalData> editedWah() const;

    // Min and Max: enabled with these values, or emptied, at 0 and disabled.
    void showRange(bool enabled, int min, int max, int rangeMin = 0, int rangeMax = 99);
    // Level and Pedal follow the model's first wah block: its values, or emptied and disabled.
    void followWahBlock();
    // A knob turned to the number its label shows already is not sent again.
    static bool labelShows(const QLabel* label, int value);
};

#pragma once
// What the controller pages of the bottom panel share: the knob columns they are
// built from, and the link page that ties one device controller (the expression
// pedal, the LFO) to a parameter of the current chain through an effect list, a
// parameter list and its Min and Max knobs.
//
// No echo: whatever the page merely shows (the model's lists, the device's link and
// values) is applied with the widgets' signals blocked and under a guard, so only
// the user's own choices and turns reach the communication manager; and nothing is
// handed to it while no device is connected, so no edit waits for a later connection.
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class ZRFilmStripKnob;
struct stAmpPedalData;

namespace ZRControllerPage {

// One titled column: the title, the value label below it and the knob below that.
struct KnobColumn
{
    QLabel* label = nullptr;
    ZRFilmStripKnob* knob = nullptr;
};

// Builds a titled column whose 78 by 78 knob ranges minimum..maximum and sweeps it
// in `dragSpan` pixels of drag, and appends it to `row`.
KnobColumn addKnobColumn(QWidget* page, QHBoxLayout* row, const QString& title, int minimum, int maximum,
                         int dragSpan = 200);

// Sets a knob's value with its signals blocked, so nothing is reported.
void setKnobSilently(ZRFilmStripKnob* knob, int value);

// True while the device is connected; the pages send nothing otherwise.
bool deviceConnected();

// The edit buffer generation the gesture on `control` (a knob or a list of a page) began on.
quint64 gestureGeneration(const QObject* control);

} // namespace ZRControllerPage

class ZRControllerLinkPage : public QWidget
{
    Q_OBJECT

public:
    ~ZRControllerLinkPage() override;

    QComboBox* m_pEffectCombo = nullptr;
    QComboBox* m_pParamCombo = nullptr;
    QLabel* m_pMinValueLabel = nullptr;
    QLabel* m_pMaxValueLabel = nullptr;
    ZRFilmStripKnob* m_pMinKnob = nullptr;
    ZRFilmStripKnob* m_pMaxKnob = nullptr;

    // The unlinked state with an effect list that holds "No Link" only. Sends nothing.
    void clearUI();
    // The model of the chain block of that category was replaced: a link to its
    // ENABLE survives with a refilled parameter list, any other link to it is dropped
    // from the model (nothing sent); links to the wah and to other blocks stay.
    void setNoLink(int effectType);

    static void getDisplayNameForPedalType(int category, QString& name);
    // The value text of the linked parameter, as the pedal faces show it.
    QString getMinOrMaxLabelText(int value);

    // The selection, read afresh from the lists at each use.
    QString selectedKey() const;
    int selectedCategory() const;
    QString selectedModel() const;

public slots:
    void onUpdateEffectAndParamCombo();
    void onEffectComboCurrentIndexChanged(int index);
    void onParamComboCurrentIndexChanged(int index);
    void onUpdateMinMaxValues();
    void onMinValueChanged(int value);
    void onMaxValueChanged(int value);

protected:
    explicit ZRControllerLinkPage(QWidget* parent);

    // Builds the selection column and the Min and Max columns into a new top layout
    // and returns it, so a page can append its own columns.
    QHBoxLayout* buildSelectionAndRange();
    // The knobs and labels that are linked and unlinked together: Min and Max first.
    virtual QList<ZRControllerPage::KnobColumn> linkedColumns() const;

    // The controller's LNK path, and the manager's setters for it.
    virtual QString linkPath() const = 0;
    virtual void sendLink(const QSharedPointer<stAmpPedalData>& block, const QString& tail, quint64 generation) = 0;
    virtual void sendMin(int value, quint64 generation) = 0;
    virtual void sendMax(int value, quint64 generation) = 0;
    // Every knob of the linked page shows the controller's value as the model holds
    // it (the device's). Sends nothing.
    virtual void showValuesInModel() = 0;

    // The device's link: the lists follow it as far as they can. Sends nothing.
    void applyLinkFromDevice(const QString& link, int category);
    // A device value for Min or Max: label and knob, the knob's enabled state kept.
    void applyMinFromDevice(int value);
    void applyMaxFromDevice(int value);
    // The controller as re-read from the device, when `link` is the one selected
    // (`requireSameLink`) or unconditionally; false when nothing was applied.
    bool applyRangeFromDevice(const QString& link, int min, int max, bool requireSameLink);
    // The controller read back after an edit (the model's, which took the device's
    // word): the page shows its link, then its range; false when it is unlinked.
    bool applyReadBack(const QString& link, int min, int max);
    void setLinkedKnobsEnabled(bool enabled);

    // Set while the page applies the model or the device: nothing may be sent then.
    bool m_bApplyingModel = false;
    // The block whose parameters the list holds, taken when the effect was chosen.
    QWeakPointer<stAmpPedalData> m_linkBlock;
    bool m_bFillingParams = false;

private:
    class ApplyingModel;
    // Unlinked: "No Link" current, an empty parameter list, labels empty, knobs at 0 and disabled.
    void showUnlinked(bool rebuildEffectList);
    // Lists the parameters of the first block of `category` behind an emptied parameter list.
    void fillParamCombo(int category);
};

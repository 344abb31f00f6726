/*
 * Shows the Min, Max, Level and Pedal knobs of the chain's wah block and exchanges their values
 * with the communication manager. News from the manager writes the label first and then moves the
 * knob silently; a turn by the user updates the label and is sent if a device is connected. Level
 * and Pedal edits also name the wah block they belong to, so the page remembers which wah it shows
 * and which one it showed when the current gesture began. The controls stay disabled until the
 * manager reports a wah.
 */
#include "zrwahsettingswidget.h"

#include "stamppedaldata.h"
#include "zrcontrollerlinkpage.h"
#include "zrcontrollertext.h"
#include "zrfilmstripknob.h"
#include "zrgesturegeneration.h"
#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

using namespace ZRControllerPage;

namespace {
constexpr int kRangeMax = 99;
// Raw levels 0 to 18 are the range wahLevelText() accepts; it shows them as -6 dB to 12 dB.
constexpr int kLevelMax = 18;

ZRCommunicationManager* manager()
{
    return ZRCommunicationManager::getInstance(nullptr);
}

void emptyAndDisable(QLabel* label, ZRFilmStripKnob* knob)
{
    // The knob is reset silently, so emptying the page does not send a 0 to the device.
    label->clear();
    setKnobSilently(knob, 0);
    knob->setEnabled(false);
}
} // namespace

ZRWahSettingsWidget::ZRWahSettingsWidget(QWidget* parent)
    : QWidget(parent)
{
    initialize();
}

ZRWahSettingsWidget::~ZRWahSettingsWidget() = default;

void ZRWahSettingsWidget::initialize()
{
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    const KnobColumn min = addKnobColumn(this, top, QStringLiteral("Min"), 0, kRangeMax);
    m_pMinValueLabel = min.label;
    m_pMinKnob = min.knob;
    connect(m_pMinKnob, &QAbstractSlider::valueChanged, this, &ZRWahSettingsWidget::onMinValueChanged);
    const KnobColumn max = addKnobColumn(this, top, QStringLiteral("Max"), 0, kRangeMax);
    m_pMaxValueLabel = max.label;
    m_pMaxKnob = max.knob;
    connect(m_pMaxKnob, &QAbstractSlider::valueChanged, this, &ZRWahSettingsWidget::onMaxValueChanged);
    const KnobColumn level = addKnobColumn(this, top, QStringLiteral("Level"), 0, kLevelMax);
    m_pLevelValueLabel = level.label;
    m_pLevelKnob = level.knob;
    connect(m_pLevelKnob, &QAbstractSlider::valueChanged, this, &ZRWahSettingsWidget::onLevelChanged);
    const KnobColumn pedal = addKnobColumn(this, top, QStringLiteral("Pedal"), 0, kRangeMax);
    m_pPedalValueLabel = pedal.label;
    m_pPedalKnob = pedal.knob;
    connect(m_pPedalKnob, &QAbstractSlider::valueChanged, this, &ZRWahSettingsWidget::onPedalValueChanged);
    // Only these two knobs are watched, because their edits are sent with a wah block; the Min and
    // Max sends name none.
    m_pLevelKnob->installEventFilter(this);
    m_pPedalKnob->installEventFilter(this);

    // Nothing to edit until the model names a wah block.
    clearUI();
}

void ZRWahSettingsWidget::wire(ZRCommunicationManager& manager)
{
    // A second wire() with the same manager then adds no duplicate connections, so no slot runs
    // twice for one signal.
    const auto unique = Qt::UniqueConnection;
    ZRCommunicationManager* m = &manager;
    connect(m, &ZRCommunicationManager::WahLevelValueChanged, this, &ZRWahSettingsWidget::onWahLevelValueChanged,
            unique);
    connect(m, &ZRCommunicationManager::wahPedalValueChanged, this,
            &ZRWahSettingsWidget::onWahPedalValueChangedFromDevice, unique);
    connect(m, &ZRCommunicationManager::updateWahInfo, this, &ZRWahSettingsWidget::onUpdateWahInfo, unique);
    connect(m, &ZRCommunicationManager::altTreadleMinChangedOnDevice, this,
            &ZRWahSettingsWidget::onMinChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::altTreadleMaxChangedOnDevice, this,
            &ZRWahSettingsWidget::onMaxChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::updateAltTreadleMinMax, this,
            &ZRWahSettingsWidget::onUpdateAltTreadleProperies, unique);
    connect(m, &ZRCommunicationManager::wahPedalDeleted, this, &ZRWahSettingsWidget::onWahPedalDeleted, unique);
    connect(m, &ZRCommunicationManager::wahPedalAdded, this, &ZRWahSettingsWidget::onWahPedalAdded, unique);
}

// ---- States ----

bool ZRWahSettingsWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (ZRGestureGeneration::beginsGesture(event)) {
        // Pins the wah shown at this moment as the target of the whole gesture. News during the
        // turn may change m_shownWah but not this; the next gesture replaces it.
        m_gestureWah = m_shownWah;
        m_bGesture = true;
    }
    // The event is only observed, not consumed, so the knob still handles it.
    return QWidget::eventFilter(watched, event);
}

void ZRWahSettingsWidget::showWah(const QSharedPointer<stAmpPedalData>& wah)
{
    m_shownWah = wah;
}

// The wahs are held by weak reference, so the result is null when no wah is shown or the block has
// been freed since. Callers pass it on to the manager unchecked.
QSharedPointer<stAmpPedalData> ZRWahSettingsWidget::editedWah() const
{
    // The one shown when the gesture began, though the device has since moved
    // another wah to the front; without a gesture, the one shown now.
    return (m_bGesture ? m_gestureWah : m_shownWah).toStrongRef();
}

void ZRWahSettingsWidget::clearUI()
{
    // Only the shown wah is forgotten. The one pinned by a gesture stays, so a turn already under
    // way is not redirected.
    showWah(nullptr);
    showRange(false, 0, 0);
    emptyAndDisable(m_pLevelValueLabel, m_pLevelKnob);
    emptyAndDisable(m_pPedalValueLabel, m_pPedalKnob);
}

// Sets Min and Max together. When `enabled` is false the numbers are ignored and both controls are
// emptied.
void ZRWahSettingsWidget::showRange(bool enabled, int min, int max, int rangeMin, int rangeMax)
{
    if (!enabled) {
        emptyAndDisable(m_pMinValueLabel, m_pMinKnob);
        emptyAndDisable(m_pMaxValueLabel, m_pMaxKnob);
        return;
    }
    m_pMinKnob->setEnabled(true);
    m_pMaxKnob->setEnabled(true);
    m_pMinValueLabel->setText(QString::number(min));
    m_pMaxValueLabel->setText(QString::number(max));
    for (ZRFilmStripKnob* knob : {m_pMinKnob, m_pMaxKnob}) {
        // setRange() pulls the slider's value inside the new limits and would emit valueChanged: a
        // knob at 80 given the range 0..50 jumps to 50, and that would be sent as if the user had
        // turned it.
        const QSignalBlocker blocker(knob);
        knob->setRange(rangeMin, rangeMax);
    }
    // The values come after the range, since a slider clamps its value to the limits in force at
    // the time.
    setKnobSilently(m_pMinKnob, min);
    setKnobSilently(m_pMaxKnob, max);
}

// Finds the first wah block in chain order and shows its level and pedal, or empties those two
// controls when there is none. Min and Max are not touched; showRange() looks after them.
void ZRWahSettingsWidget::followWahBlock()
{
    ZRCommunicationManager* m = manager();
    QSharedPointer<stAmpPedalData> wah;
    // By place in the chain: positions are renumbered only after a delete is announced.
    for (int i = 0; !wah && m->m_pDeviceData && i < m->m_pDeviceData->components.size(); ++i) {
        const QSharedPointer<stAmpPedalData> block = m->getAmpPedalDataAtIndex(i);
        if (block && block->category == ZR_CATEGORY_WAH)
            wah = block;
    }
    // Runs before the early return, so that a chain without a wah also clears the remembered
    // block.
    showWah(wah);
    if (!wah) {
        emptyAndDisable(m_pLevelValueLabel, m_pLevelKnob);
        emptyAndDisable(m_pPedalValueLabel, m_pPedalKnob);
        return;
    }
    m_pLevelKnob->setEnabled(true);
    m_pPedalKnob->setEnabled(true);
    // The values go through the same slots as the manager's news, which set label and knob without
    // sending. A block that lacks one of the keys leaves that control's label and value as they
    // were.
    for (const stParamData& param : qAsConst(wah->params)) {
        if (param.key == QLatin1String(ZRVocab::kWahLevel))
            onWahLevelValueChanged(param.value);
        else if (param.key == QLatin1String(ZRVocab::kPedal))
            onWahPedalValueChangedFromDevice(param.value);
    }
}

// ---- The manager's news ----

void ZRWahSettingsWidget::onWahPedalAdded()
{
    // The added block's level and pedal values follow at once from the manager.
    showWah(manager()->wahRecord());
    m_pLevelKnob->setEnabled(true);
    m_pPedalKnob->setEnabled(true);
    // A new wah starts with the full span, Min 0 and Max 99, until the manager reports other
    // values.
    showRange(true, 0, kRangeMax);
}

void ZRWahSettingsWidget::onWahPedalDeleted()
{
    // Clearing must come first; in the other order it would empty the controls that
    // followWahBlock() has just filled.
    clearUI();
    // Another wah block may remain in the chain; its controls stay live.
    followWahBlock();
}

void ZRWahSettingsWidget::onUpdateAltTreadleProperies(QString link, int min, int max)
{
    // An empty link disables Min and Max only. Level and Pedal depend on a wah being in the chain,
    // so followWahBlock() runs in either case.
    showRange(!link.isEmpty(), min, max);
    followWahBlock();
}

void ZRWahSettingsWidget::onWahLevelValueChanged(int value)
{
    // The manager tells the values of the chain's first wah, which the page then shows.
    showWah(manager()->wahRecord());
    m_pLevelValueLabel->setText(ZRControllerText::wahLevelText(value));
    setKnobSilently(m_pLevelKnob, value);
}

void ZRWahSettingsWidget::onWahPedalValueChangedFromDevice(int value)
{
    showWah(manager()->wahRecord());
    // The label is written before the knob moves, so onPedalValueChanged() would find the value
    // already shown and not send it.
    m_pPedalValueLabel->setText(QString::number(value));
    setKnobSilently(m_pPedalKnob, value);
}

void ZRWahSettingsWidget::onMinChangedOnDevice(QString, int value)
{
    m_pMinValueLabel->setText(QString::number(value));
    setKnobSilently(m_pMinKnob, value);
}

void ZRWahSettingsWidget::onMaxChangedOnDevice(QString, int value)
{
    m_pMaxValueLabel->setText(QString::number(value));
    setKnobSilently(m_pMaxKnob, value);
}

void ZRWahSettingsWidget::onUpdateWahInfo(int min, int max)
{
    m_pMinValueLabel->setText(QString::number(min));
    m_pMaxValueLabel->setText(QString::number(max));
    // The two numbers serve both as limits and as values: 20 and 80 let both knobs travel from 20
    // to 80 and put Min at 20 and Max at 80. Signals are blocked because the new limits may shift
    // a knob's value.
    for (ZRFilmStripKnob* knob : {m_pMinKnob, m_pMaxKnob}) {
        const QSignalBlocker blocker(knob);
        knob->setRange(min, max);
    }
    setKnobSilently(m_pMinKnob, min);
    setKnobSilently(m_pMaxKnob, max);
}

// ---- The user's turns ----

bool ZRWahSettingsWidget::labelShows(const QLabel* label, int value)
{
    // Text that is not a number reads as 0.
    return label->text().toInt() == value;
}

void ZRWahSettingsWidget::onLevelChanged(int value)
{
    // No labelShows() test here: the label holds text such as "3 dB" for raw 9, which would read
    // as 0 and never match 9.
    m_pLevelValueLabel->setText(ZRControllerText::wahLevelText(value));
    if (deviceConnected())
        manager()->setWahLevel(editedWah(), value, gestureGeneration(m_pLevelKnob));
}

void ZRWahSettingsWidget::onPedalValueChanged(int value)
{
    // A value that is already on the label needs neither new text nor another send.
    if (labelShows(m_pPedalValueLabel, value))
        return;
    m_pPedalValueLabel->setText(QString::number(value));
    // Sent for the wah shown when the gesture began, even if another one has come to the front
    // since.
    if (deviceConnected())
        manager()->setWahPedalValue(editedWah(), value, gestureGeneration(m_pPedalKnob));
}

void ZRWahSettingsWidget::onMinValueChanged(int value)
{
    if (labelShows(m_pMinValueLabel, value))
        return;
    m_pMinValueLabel->setText(QString::number(value));
    // The label has changed by now even without a device; only the send needs the connection.
    if (deviceConnected())
        manager()->setWahMin(value, gestureGeneration(m_pMinKnob));
}

void ZRWahSettingsWidget::onMaxValueChanged(int value)
{
    if (labelShows(m_pMaxValueLabel, value))
        return;
    m_pMaxValueLabel->setText(QString::number(value));
    if (deviceConnected())
        manager()->setWahMax(value, gestureGeneration(m_pMaxKnob));
}

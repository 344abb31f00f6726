/*
 * Extends the base class's link page with speed and waveform knobs and binds it to the LFO. A turn
 * of either knob updates its label and then, if a device is connected, goes to the communication
 * manager. News from the manager takes the opposite way: the slots write the label and move the
 * knob silently, so a value from the device is not sent back to it. Link, Min and Max run through
 * the base class, for which the overrides supply the path and the send calls.
 */
#include "zrlfowidget.h"

#include "zrcontrollertext.h"
#include "zrfilmstripknob.h"
#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace ZRControllerPage;

namespace {
// The raw value that reads 10.00 Hz: 185 + 5 = 190, and 10 * 190 - 900 = 1000 hundredths.
constexpr int kSpeedMax = 185;
// Waveforms are 0, 1 and 2, the values lfoWaveformText() has names for; a higher limit would let
// the knob reach an empty label.
constexpr int kWaveformMax = 2;
constexpr int kWaveformDragSpan = 30;

ZRCommunicationManager* lfoManager()
{
    return ZRCommunicationManager::getInstance(nullptr);
}
} // namespace

ZRLFOWidget::ZRLFOWidget(QWidget* parent)
    : ZRControllerLinkPage(parent)
{
    initialize();
}

ZRLFOWidget::~ZRLFOWidget() = default;

void ZRLFOWidget::initialize()
{
    // The returned row already holds the base class's controls, so Speed and Waveform are added
    // behind them.
    QHBoxLayout* top = buildSelectionAndRange();
    const KnobColumn speed = addKnobColumn(this, top, QStringLiteral("Speed"), 0, kSpeedMax);
    // Labels and knobs are stored before their signals are connected and before clearUI() runs,
    // because the slots and linkedColumns() use these pointers unchecked.
    m_pSpeedValueLabel = speed.label;
    m_pSpeedKnob = speed.knob;
    connect(m_pSpeedKnob, &QAbstractSlider::valueChanged, this, &ZRLFOWidget::onSpeedValueChanged);
    const KnobColumn waveform =
        addKnobColumn(this, top, QStringLiteral("Waveform"), 0, kWaveformMax, kWaveformDragSpan);
    m_pWaveformValueLabel = waveform.label;
    m_pWaveformKnob = waveform.knob;
    connect(m_pWaveformKnob, &QAbstractSlider::valueChanged, this, &ZRLFOWidget::onWaveformValueChanged);

    // Nothing to edit until the model names a chain: built unlinked, knobs disabled.
    clearUI();
}

void ZRLFOWidget::wire(ZRCommunicationManager& manager)
{
    // Keeps a repeated wire() with the same manager from doubling the connections, which would
    // make each slot run twice per signal.
    const auto unique = Qt::UniqueConnection;
    ZRCommunicationManager* m = &manager;
    connect(m, &ZRCommunicationManager::updateExpressionParams, this, &ZRLFOWidget::onUpdateEffectAndParamCombo,
            unique);
    connect(m, &ZRCommunicationManager::lfoChanged, this, &ZRLFOWidget::onUpdateLFOInfo, unique);
    connect(m, &ZRCommunicationManager::updateLFOProperties, this, &ZRLFOWidget::onUpdateLFOProperty, unique);
    connect(m, &ZRCommunicationManager::lfoLinkChangedOnDevice, this, &ZRLFOWidget::onLFOLinkChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::lfoMinChangedOnDevice, this, &ZRLFOWidget::onLFOMinChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::lfoMaxChangedOnDevice, this, &ZRLFOWidget::onLFOMaxChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::lfoSpeedChangedOnDevice, this, &ZRLFOWidget::onLFOSpeedChangedOnDevice,
            unique);
    connect(m, &ZRCommunicationManager::lfoWaveformChangedOnDevice, this,
            &ZRLFOWidget::onLFOWaveformChangedOnDevice, unique);
}

QList<KnobColumn> ZRLFOWidget::linkedColumns() const
{
    // Adds the two extra columns to the base class's own, so that code working on the linked
    // columns covers them as well. Dropping the base call would leave out Min and Max.
    return ZRControllerLinkPage::linkedColumns()
           + QList<KnobColumn>{{m_pSpeedValueLabel, m_pSpeedKnob}, {m_pWaveformValueLabel, m_pWaveformKnob}};
}

QString ZRLFOWidget::linkPath() const
{
    return QLatin1String(ZRVocab::kLfoLink);
}

void ZRLFOWidget::sendLink(const QSharedPointer<stAmpPedalData>& block, const QString& tail, quint64 generation)
{
    lfoManager()->setLFOLink(block, tail, generation);
}
void ZRLFOWidget::sendMin(int value, quint64 generation) { lfoManager()->setLFOMin(value, generation); }
void ZRLFOWidget::sendMax(int value, quint64 generation) { lfoManager()->setLFOMax(value, generation); }

void ZRLFOWidget::showValuesInModel()
{
    // Does nothing while there is no model; the knobs then keep their last values.
    if (const ZRDeviceData* model = lfoManager()->m_pDeviceData) {
        applyMinFromDevice(model->lfo1Min);
        applyMaxFromDevice(model->lfo1Max);
        applySpeedAndWaveform(model->lfo1Speed, model->lfo1Waveform);
    }
}

void ZRLFOWidget::updateSpeedLabel(int value)
{
    m_pSpeedValueLabel->setText(ZRControllerText::lfoSpeedText(value));
}

void ZRLFOWidget::updateWaveformLabel(int value)
{
    m_pWaveformValueLabel->setText(ZRControllerText::lfoWaveformText(value));
}

void ZRLFOWidget::onSpeedValueChanged(int value)
{
    // The label follows the knob even with no device connected; only the send depends on the
    // connection.
    updateSpeedLabel(value);
    if (deviceConnected())
        lfoManager()->setLFOSpeed(value, gestureGeneration(m_pSpeedKnob));
}

void ZRLFOWidget::onWaveformValueChanged(int value)
{
    updateWaveformLabel(value);
    // The value is sent with the generation of this knob's own gesture, not that of the speed
    // knob.
    if (deviceConnected())
        lfoManager()->setLFOWaveform(value, gestureGeneration(m_pWaveformKnob));
}

void ZRLFOWidget::applySpeedAndWaveform(int speed, int waveform)
{
    // The labels are written by hand because the silent knob moves below do not reach
    // onSpeedValueChanged() and onWaveformValueChanged(), which would otherwise do it and also
    // send the values.
    updateSpeedLabel(speed);
    updateWaveformLabel(waveform);
    setKnobSilently(m_pSpeedKnob, speed);
    setKnobSilently(m_pWaveformKnob, waveform);
}

void ZRLFOWidget::onUpdateLFOInfo(QString link, int min, int max, int speed, int waveform)
{
    // Speed and waveform are shown only if the base class accepts the link and range; on false
    // both knobs stay as they are.
    if (applyReadBack(link, min, max))
        applySpeedAndWaveform(speed, waveform);
}

void ZRLFOWidget::onUpdateLFOProperty(QString link, int min, int max, int speed, int waveform)
{
    // Comes before the range check, so the knobs are enabled even when applyRangeFromDevice()
    // returns false and the speed and waveform are skipped.
    setLinkedKnobsEnabled(true);
    if (applyRangeFromDevice(link, min, max, false))
        applySpeedAndWaveform(speed, waveform);
}

void ZRLFOWidget::onLFOLinkChangedOnDevice(QString link, int category)
{
    applyLinkFromDevice(link, category);
}

void ZRLFOWidget::onLFOMinChangedOnDevice(QString, int value) { applyMinFromDevice(value); }
void ZRLFOWidget::onLFOMaxChangedOnDevice(QString, int value) { applyMaxFromDevice(value); }

void ZRLFOWidget::onLFOSpeedChangedOnDevice(QString, int value)
{
    updateSpeedLabel(value);
    setKnobSilently(m_pSpeedKnob, value);
}

void ZRLFOWidget::onLFOWaveformChangedOnDevice(QString, int value)
{
    updateWaveformLabel(value);
    setKnobSilently(m_pWaveformKnob, value);
}

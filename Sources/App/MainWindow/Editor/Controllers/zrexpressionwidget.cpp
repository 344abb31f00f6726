/*
 * Binds the base class's link page to the expression pedal. Edits leave through the overrides,
 * which name the pedal's link path and hand link, Min and Max to the communication manager
 * together with the caller's generation number. News comes back through the slots, which pass it
 * on to the base class's apply methods. The page hears that news only after wire() has run.
 */
#include "zrexpressionwidget.h"

#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"

ZRExpressionWidget::ZRExpressionWidget(QWidget* parent)
    : ZRControllerLinkPage(parent)
{
    initialize();
}

ZRExpressionWidget::~ZRExpressionWidget() = default;

void ZRExpressionWidget::initialize()
{
    buildSelectionAndRange();

    // Nothing to edit until the model names a chain: built unlinked, knobs disabled.
    clearUI();
}

void ZRExpressionWidget::wire(ZRCommunicationManager& manager)
{
    // With unique connections, a second wire() with the same manager adds nothing; otherwise each
    // signal would run its slot twice.
    const auto unique = Qt::UniqueConnection;
    ZRCommunicationManager* m = &manager;
    connect(m, &ZRCommunicationManager::updateExpressionParams, this,
            &ZRExpressionWidget::onUpdateEffectAndParamCombo, unique);
    connect(m, qOverload<QString, int, int>(&ZRCommunicationManager::updateTreadleInfo), this,
            &ZRExpressionWidget::onUpdateTreadleInfo, unique);
    connect(m, &ZRCommunicationManager::updateTreadleMinMax, this, &ZRExpressionWidget::onUpdateTreadleMinMax,
            unique);
    connect(m, &ZRCommunicationManager::treadleLinkChangedOnDevice, this,
            &ZRExpressionWidget::onTreadleLinkChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::treadleMinChangedOnDevice, this,
            &ZRExpressionWidget::onTreadleMinChangedOnDevice, unique);
    connect(m, &ZRCommunicationManager::treadleMaxChangedOnDevice, this,
            &ZRExpressionWidget::onTreadleMaxChangedOnDevice, unique);
}

QString ZRExpressionWidget::linkPath() const
{
    return QLatin1String(ZRVocab::kTreadleLink);
}

void ZRExpressionWidget::sendLink(const QSharedPointer<stAmpPedalData>& block, const QString& tail,
                                  quint64 generation)
{
    ZRCommunicationManager::getInstance(nullptr)->setTreadleLink(block, tail, generation);
}

void ZRExpressionWidget::sendMin(int value, quint64 generation)
{
    ZRCommunicationManager::getInstance(nullptr)->setTreadleMin(value, generation);
}

void ZRExpressionWidget::sendMax(int value, quint64 generation)
{
    ZRCommunicationManager::getInstance(nullptr)->setTreadleMax(value, generation);
}

void ZRExpressionWidget::showValuesInModel()
{
    // Without a model the Min and Max shown stay as they are.
    if (const ZRDeviceData* model = ZRCommunicationManager::getInstance(nullptr)->m_pDeviceData) {
        applyMinFromDevice(model->treadleMin);
        applyMaxFromDevice(model->treadleMax);
    }
}

void ZRExpressionWidget::onUpdateTreadleInfo(QString link, int min, int max)
{
    applyReadBack(link, min, max);
}

void ZRExpressionWidget::onUpdateTreadleMinMax(QString link, int min, int max)
{
    // Enables the knobs whatever the link says, and before the new range is applied;
    // onUpdateTreadleInfo() leaves both to applyReadBack().
    setLinkedKnobsEnabled(true);
    applyRangeFromDevice(link, min, max, false);
}

void ZRExpressionWidget::onTreadleLinkChangedOnDevice(QString link, int category)
{
    applyLinkFromDevice(link, category);
}

// The signal's text is ignored here and for Max; the number alone sets the knob.
void ZRExpressionWidget::onTreadleMinChangedOnDevice(QString, int value)
{
    applyMinFromDevice(value);
}

void ZRExpressionWidget::onTreadleMaxChangedOnDevice(QString, int value)
{
    applyMaxFromDevice(value);
}

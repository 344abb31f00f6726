#include "ampcabinetlayout.h"

#include "zreditrelay.h"
#include "zrcategorytable.h"

#include "zrdatamanager.h"
#include "ampwidget.h"
#include "cabinetwidget.h"
#include "footswitchlayout.h"
#include "zrdragtokens.h"
#include "zrgesturegeneration.h"
#include "zrparamlookup.h"
#include "zrviewshost.h"
#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"
#include "zrlog.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {
const char kLedOn[] = ":/images/Amp/UI_led-ON.png";
const char kLedOff[] = ":/images/Amp/UI_led-OFF.png";
const char kAmpFormat[] = "AMP";
const char kCabFormat[] = "CAB";

const char kAmpStyleNone[] = "QFrame{border-image:url(:/images/Amp/Add-new-amplifier.png);min-width:572px;"
                             "min-height:194px;max-width:572px;max-height:194px;}";
const char kAmpStyle[] = "QFrame{min-width:572px;min-height:194px;max-width:572px;max-height:194px;}";
const char kCabStyleInitial[] = "QFrame{border-image:url(:/images/cab/cabinet_test.png);min-width:200px;"
                                "min-height:200px;max-width:200px;max-height:200px;}";
const char kCabStyleNone[] = "QFrame{border-image:url(:/images/cab/Add-new-Cabinet.png);min-width:200px;"
                             "min-height:200px;max-width:200px;max-height:200px;}";
const char kCabStyle[] = "QFrame{min-width:200px;min-height:200px;max-width:200px;max-height:200px;}";

// Amplifiers whose cabinet is part of the model and cannot be chosen.
bool hasFixedCabinet(const QString& modelKey)
{
    return modelKey == QLatin1String("DREAD AC") || modelKey == QLatin1String("JUMBO AC");
}

QLabel* fixedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("ZRGenericLabel"));
    label->setFixedSize(90, 25);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QHBoxLayout* rowOf(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(widget);
    return row;
}
} // namespace

AmpCabinetLayout* AmpCabinetLayout::m_pInstance = nullptr;

AmpCabinetLayout* AmpCabinetLayout::getInstance(QString title, QWidget* parent, Qt::WindowFlags flags)
{
    if (!m_pInstance)
        new AmpCabinetLayout(title, parent, flags);
    return m_pInstance;
}

AmpCabinetLayout::AmpCabinetLayout(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    // Known before the faces are built, so that a panel they create and that asks
    // for this dock finds it instead of building a second one.
    m_pInstance = this;
    initialize();
    setContextMenuPolicy(Qt::PreventContextMenu);
    setTitleBarWidget(new QWidget(this));
}

AmpCabinetLayout::~AmpCabinetLayout()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void AmpCabinetLayout::initialize()
{
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("AmpCabinetLayoutMainWidget"));
    setWidget(content);
    setAcceptDrops(true);

    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignHCenter);

    // Switch column.
    auto* switches = new QVBoxLayout;
    switches->setContentsMargins(0, 0, 0, 0);
    switches->setSpacing(0);
    switches->addStretch();
    m_pAmpLed = new QPushButton(content);
    m_pAmpLed->setObjectName(QStringLiteral("ZRAmpButton"));
    m_pAmpLed->setIcon(QIcon(QLatin1String(kLedOff)));
    m_pAmpLed->setFixedSize(57, 59);
    m_pAmpLed->setIconSize(QSize(57, 59));
    switches->addLayout(rowOf(m_pAmpLed));
    switches->addWidget(fixedLabel(QStringLiteral("On"), content));
    m_pOnBypassButton = new QPushButton(content);
    m_pOnBypassButton->setObjectName(QStringLiteral("ZRAmpButton"));
    QIcon toggle;
    toggle.addFile(QStringLiteral(":/images/Pedals/ToggleSwitch_Up.png"), QSize(56, 56), QIcon::Normal, QIcon::Off);
    toggle.addFile(QStringLiteral(":/images/Pedals/ToggleSwitch_Down.png"), QSize(56, 56), QIcon::Normal, QIcon::On);
    m_pOnBypassButton->setIcon(toggle);
    m_pOnBypassButton->setFixedSize(56, 56);
    m_pOnBypassButton->setIconSize(QSize(56, 56));
    m_pOnBypassButton->setCheckable(true);
    m_pOnBypassButton->setChecked(false);
    m_pOnBypassButton->setEnabled(false);
    switches->addLayout(rowOf(m_pOnBypassButton));
    switches->addWidget(fixedLabel(QStringLiteral("Bypass"), content));
    switches->addSpacing(20);
    row->addLayout(switches);

    // Model row.
    auto* models = new QHBoxLayout;
    models->setContentsMargins(0, 0, 0, 0);
    models->setSpacing(10);
    models->setAlignment(Qt::AlignHCenter);
    m_pAmpWidget = new ampWidget(nullptr);
    m_pAmpWidget->setParent(content);
    m_pAmpWidget->setObjectName(QStringLiteral("ZRAmpWidget"));
    m_pAmpWidget->setStyleSheet(QLatin1String(kAmpStyleNone));
    m_pAmpWidget->setFixedSize(572, 194);
    m_pCabinetWidget = new cabinetWidget(nullptr);
    m_pCabinetWidget->setParent(content);
    m_pCabinetWidget->setObjectName(QStringLiteral("ZRCabinetWidget"));
    m_pCabinetWidget->setStyleSheet(QLatin1String(kCabStyleInitial));
    m_pCabinetWidget->setFixedSize(200, 200);
    models->addStretch();
    models->addWidget(m_pAmpWidget);
    models->addStretch();
    models->addWidget(m_pCabinetWidget);
    models->addStretch();
    row->addLayout(models);
    setPresetShown(false);

    // Level column.
    auto* level = new QVBoxLayout;
    level->setContentsMargins(40, 0, 0, 0);
    level->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Preset Level"), content);
    title->setObjectName(QStringLiteral("PresetLevel"));
    title->setStyleSheet(QStringLiteral("QLabel{color:white; font-size:12pt; font-family:Helvetica;}"));
    level->addWidget(title);
    m_pVolumeSlider = new QSlider(Qt::Vertical, content);
    m_pVolumeSlider->setObjectName(QStringLiteral("ZRVolumeSlider"));
    m_pVolumeSlider->setMaximumHeight(200);
    m_pVolumeSlider->setRange(0, 99);
    m_pVolumeSlider->setToolTip(QString::number(m_pVolumeSlider->value()));
    m_pVolumeSlider->setStyleSheet(QStringLiteral("QSlider{border:none;background:none;}"));
    level->addLayout(rowOf(m_pVolumeSlider));
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("ZRToolbarWidgetVolumeIcon"));
    level->addLayout(rowOf(icon));
    row->addLayout(level);
    row->addSpacing(30);

    connect(m_pVolumeSlider, &QSlider::valueChanged, this, &AmpCabinetLayout::showValue);
    m_pGestures = new ZRGestureGeneration(this);
    m_pGestures->watch(m_pVolumeSlider);
    const auto chooserOpened = [this] {
        m_chooserAmp = m_pAmpWidget->m_pPedalData;
        m_iChooserGeneration = ZRCommunicationManager::getInstance()->askedGeneration();
    };
    connect(m_pAmpWidget, &ampWidget::clicked_signal, this, chooserOpened);
    connect(m_pCabinetWidget, &cabinetWidget::clicked_signal, this, chooserOpened);
    connect(m_pOnBypassButton, &QPushButton::pressed, this,
        [this] { m_pressedAmp = m_pAmpWidget->m_pPedalData; }, Qt::UniqueConnection);
    // On and bypass edit the amplifier the button was pressed on; a cabinet pick the
    // amplifier whose record it just wrote, on the generation the chooser opened on.
    ZREditRelay::relay(this, &AmpCabinetLayout::ampOnBypassClicked,
        [this] { return m_pressedAmp.toStrongRef(); }, m_pOnBypassButton);
    ZREditRelay::relay(this, &AmpCabinetLayout::cabinetValueChanged, [this] { return m_pAmpWidget->m_pPedalData; },
        [this] {
            return m_iChooserGeneration ? m_iChooserGeneration
                                        : ZRCommunicationManager::getInstance()->askedGeneration();
        });
    connect(
        m_pOnBypassButton, &QPushButton::clicked, this, &AmpCabinetLayout::onAmpOnButtonClicked, Qt::UniqueConnection);
    connect(m_pAmpWidget, &ampWidget::toggleOnBypassButton, this, &AmpCabinetLayout::onAmpOnButtonToggledFromDevice,
        Qt::UniqueConnection);
    connect(this, &AmpCabinetLayout::ampKnobValueChanged, m_pAmpWidget, &ampWidget::ampKnobValueChanged,
        Qt::UniqueConnection);
}

void AmpCabinetLayout::setPresetShown(bool shown)
{
    m_bPresetShown = shown;
    m_pAmpWidget->setEnabled(shown);
    m_pCabinetWidget->setEnabled(shown);
}

void AmpCabinetLayout::setLed(bool on)
{
    m_pAmpLed->setIcon(QIcon(QLatin1String(on ? kLedOn : kLedOff)));
}

void AmpCabinetLayout::showAmplifiersCabinet(const stAmpPedalData& amplifier)
{
    m_pCabinetWidget->show();
    stAmpPedalData& cabinet = *m_pCabinetWidget->m_pPedalData;
    cabinet.modelKey = amplifier.cabinetKey;
    cabinet.displayName = amplifier.cabinetName;
    cabinet.thumb = amplifier.cabinetThumb;
    cabinet.category = ZR_CATEGORY_CABINET;
    m_pCabinetWidget->setStyleSheet(QLatin1String(kCabStyle));
    m_pCabinetWidget->update();
}

// ---- Refresh from the preset model ----

void AmpCabinetLayout::onRefreshUI(ZRDeviceData* deviceData, int presetLevel)
{
    const auto closeChooser = qScopeGuard([this] { closeChooserOfGoneAmp(); });
    if (m_pVolumeSlider) {
        // Shown only: a level past the slider's range (or none, -1) stays in the
        // model as the device sent it, and showing it sends nothing.
        m_pVolumeSlider->setEnabled(true);
        const QSignalBlocker blocker(m_pVolumeSlider);
        m_pVolumeSlider->setValue(presetLevel);
        m_pVolumeSlider->setToolTip(QString::number(m_pVolumeSlider->value()));
    }
    if (!deviceData)
        return;
    setPresetShown(true);
    for (ZRComponent* component : qAsConst(deviceData->components)) {
        if (!component || !component->data)
            continue;
        const QSharedPointer<stAmpPedalData> record = component->data;
        if (ZRCategory::isAmplifierComponent(record->componentId))
            record->category = ZR_CATEGORY_AMPLIFIER;
        if (record->category != ZR_CATEGORY_AMPLIFIER)
            continue;
        m_pOnBypassButton->setEnabled(true);
        const stParamData* enable = zrFirstParam(*record, ZRVocab::kEnable);
        const bool on = enable && enable->value != 0;
        m_pOnBypassButton->setChecked(on);
        setLed(on);
        m_pAmpWidget->m_pPedalData = record;
        m_pAmpWidget->setStyleSheet(QLatin1String(kAmpStyle));
        m_pAmpWidget->refreshKnobs();
        m_pAmpWidget->update();
        showAmplifiersCabinet(*record);
        return;
    }
    // No amplifier: the face offers to add one, and the tile goes.
    showNoAmplifier(kAmpStyleNone, kCabStyleNone);
    m_pCabinetWidget->hide();
}

void AmpCabinetLayout::showNoAmplifier(const char* ampStyle, const char* cabStyle)
{
    setLed(false);
    m_pOnBypassButton->setChecked(false);
    m_pOnBypassButton->setEnabled(false);
    // Empty records of their own: the records the face and the tile showed may
    // still be the model's.
    m_pAmpWidget->m_pPedalData = ampWidget::emptySlot(QString());
    m_pAmpWidget->drawKnobs();
    m_pAmpWidget->setStyleSheet(QLatin1String(ampStyle));
    m_pAmpWidget->update();
    m_pCabinetWidget->m_pPedalData = ampWidget::emptySlot(QString());
    m_pCabinetWidget->setStyleSheet(QLatin1String(cabStyle));
    m_pCabinetWidget->update();
}

// ---- Amplifier model ----

void AmpCabinetLayout::onAmpModelChanged(stAmpPedalData* record, bool fromDevice)
{
    // A device record is this slot's to delete, whatever happens.
    QScopedPointer<stAmpPedalData> owned(fromDevice ? record : nullptr);
    const auto closeChooser = qScopeGuard([this] { closeChooserOfGoneAmp(); });
    if (!record || !m_pAmpWidget->m_pPedalData)
        return;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    m_pOnBypassButton->setEnabled(true);
    manager->setDirtyFlag();

    stAmpPedalData& amp = *m_pAmpWidget->m_pPedalData;
    const int oldCategory = amp.category;
    int oldEnable = -1;
    if (oldCategory != ZR_CATEGORY_EMPTY_SLOT)
        if (const stParamData* enable = zrFirstParam(amp, ZRVocab::kEnable))
            oldEnable = enable->value;

    amp.componentId = zrComponentId(QLatin1String(ZRCategory::kAmplifierPrefix), record->modelKey);
    amp.modelKey = record->modelKey;
    amp.id = record->id;
    amp.name = record->name;
    amp.switchX = record->switchX;
    amp.switchY = record->switchY;
    amp.switchWidth = record->switchWidth;
    amp.switchHeight = record->switchHeight;
    amp.switchType = record->switchType;
    amp.displayName = record->displayName;
    amp.knobType = record->knobType; // the amplifier's default cabinet
    amp.typeIsVertical = record->typeIsVertical;
    amp.cabinetId = record->cabinetId;
    amp.cabinetKey = record->cabinetKey;
    amp.cabinetName = record->cabinetName;
    amp.cabinetThumb = record->cabinetThumb;
    amp.thumb = record->thumb;
    amp.params = record->params;
    amp.category = record->category;

    for (stParamData& param : amp.params) {
        if (param.key == QLatin1String(ZRVocab::kEnable)) {
            if (oldEnable != -1)
                param.value = oldEnable;
            setLed(param.value != 0);
            m_pOnBypassButton->setChecked(param.value != 0);
            param.fullAddress = amp.devicePath + QLatin1Char('/') + param.key;
        } else {
            param.fullAddress = amp.devicePath + QStringLiteral("/fx/") + param.key;
        }
    }
    m_pAmpWidget->setStyleSheet(QLatin1String(kAmpStyle));
    m_pAmpWidget->drawKnobs();
    m_pAmpWidget->update();
    showAmplifiersCabinet(amp);

    if (fromDevice) {
        // The device's answer carries the cabinet it really has.
        manager->getEffectInfo(amp.devicePath);
        return;
    }
    // Offline the change is shown only; nothing waits to reach a device plugged in later.
    const bool online = ZRCommunicationManager::isPortOpen();
    if (oldCategory == ZR_CATEGORY_EMPTY_SLOT) {
        // Added: at the end of the chain, with its default cabinet in the same request.
        emit ZRViewsHost::instance()->amplifierAdded(m_pAmpWidget->m_pPedalData);
        const int position = manager->m_pDeviceData ? manager->m_pDeviceData->components.size() : 0;
        applyDefaultCabinet(QString());
        Q_UNUSED(position)
        if (online)
            manager->onAddPedalClicked(m_pAmpWidget->m_pPedalData, nullptr, manager->askedGeneration());
        return;
    }
    applyDefaultCabinet(
        ZRVocab::componentPath(amp.position) + QStringLiteral("/fx/") + QLatin1String(ZRVocab::kCabinet));
    if (online)
        manager->updateEffectModelOnDevice(m_pAmpWidget->m_pPedalData, amp.componentId, manager->askedGeneration());
    emit ZRViewsHost::instance()->amplifierModelChanged(amp.category);
}

bool AmpCabinetLayout::chooserTargetShown() const
{
    if (!m_bPresetShown)
        return false; // no preset read yet: there is no amplifier, nor its absence, to act on
    if (m_iChooserGeneration == 0)
        return true; // no chooser opened by a press yet: the pick acts on the amplifier shown
    const QSharedPointer<stAmpPedalData> target = m_chooserAmp.toStrongRef();
    return target && target == m_pAmpWidget->m_pPedalData && !target->retired
        && m_iChooserGeneration == ZRCommunicationManager::getInstance()->askedGeneration();
}

void AmpCabinetLayout::closeChooserOfGoneAmp()
{
    if (m_iChooserGeneration != 0 && !chooserTargetShown())
        emit ZRViewsHost::instance()->amplifierChooserTargetGone();
}

void AmpCabinetLayout::onAmpModelPicked(stAmpPedalData* record)
{
    if (!chooserTargetShown()) {
        // The amplifier the chooser was opened for is gone (another preset, another
        // model): the pick acts on nothing, and the panel shows the model's, unless it
        // waits for a preset being loaded, whose amplifier the model does not hold yet.
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        if (m_bPresetShown && manager->m_pDeviceData)
            onRefreshUI(manager->m_pDeviceData, manager->m_pDeviceData->presetLevel);
        return;
    }
    onAmpModelChanged(record, false);
}

void AmpCabinetLayout::applyDefaultCabinet(const QString& cabinetAddress)
{
    const QSharedPointer<stAmpPedalData> amp = m_pAmpWidget->m_pPedalData;
    ZRDataManager* catalogue = ZRDataManager::getInstance();
    if (!catalogue->searchForCabinet(amp))
        return;
    // The catalogue's amplifiers carry a "CABINET" parameter already: that one takes
    // the value, so that the block holds one.
    if (stParamData* cabinet = zrFirstParam(*amp, ZRVocab::kCabinet)) {
        cabinet->value = amp->cabinetId;
        if (!cabinetAddress.isEmpty())
            cabinet->fullAddress = cabinetAddress;
    } else {
        stParamData param;
        param.key = QLatin1String(ZRVocab::kCabinet);
        param.value = amp->cabinetId;
        param.fullAddress = cabinetAddress;
        amp->params.append(param);
    }
    stAmpPedalData cabinet;
    if (catalogue->searchForCabinetWithIndex(amp->cabinetId, cabinet))
        updateCabinetFromPopUp(&cabinet, true);
}

void AmpCabinetLayout::onAmpModelUpdatedOnDevice()
{
    if (m_pAmpWidget->m_pPedalData)
        ZRCommunicationManager::getInstance()->getEffectInfo(m_pAmpWidget->m_pPedalData->devicePath);
}

void AmpCabinetLayout::onAmpDeletedFromPopUp()
{
    const QSharedPointer<stAmpPedalData> amp = m_pAmpWidget->m_pPedalData;
    // The empty slot is no amplifier to delete, nor one the chooser was not opened for.
    if (!amp || amp->category == ZR_CATEGORY_EMPTY_SLOT || !chooserTargetShown())
        return;
    setLed(false);
    m_pOnBypassButton->setChecked(false);
    m_pOnBypassButton->setEnabled(false);
    m_pAmpWidget->deleteAmp();
    m_pCabinetWidget->deleteCab();
    m_pCabinetWidget->hide();
    if (amp->isLinked)
        FootSwitchLayout::getInstance()->clearFootSwitchAssignment(amp->footSwitchMask);
    if (ZRCommunicationManager::isPortOpen())
        ZRCommunicationManager::getInstance()->onPedalDelete(amp, m_iChooserGeneration);
    emit ZRViewsHost::instance()->amplifierDeleted();
}

// ---- Cabinet ----

void AmpCabinetLayout::updateCabinetFromPopUp(stAmpPedalData* pCabinetData, bool bFromDevice)
{
    // The user's pick sets the cabinet of the amplifier the chooser was opened for, or
    // nothing once that one is gone (another preset, another model): the amplifier
    // shown now keeps the cabinet the device gave it.
    if (!bFromDevice && !chooserTargetShown())
        return;
    if (m_pAmpWidget && m_pAmpWidget->m_pPedalData && hasFixedCabinet(m_pAmpWidget->m_pPedalData->modelKey)) {
        // Only the user's own choice is answered with a box: the program's default
        // cabinet step and the device's reports are no choice to refuse.
        if (bFromDevice) {
            ZR_LOG("No cabinet is set for this amplifier");
            return;
        }
        QMessageBox box(QMessageBox::Information, QString(),
            QStringLiteral("Selected Cabinet cannot be set for this amplifier setting"), QMessageBox::Ok, this);
        box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return;
    }
    if (!m_pCabinetWidget || !pCabinetData || !m_pAmpWidget || !m_pAmpWidget->m_pPedalData)
        return;
    ZRCommunicationManager::getInstance()->setDirtyFlag();
    stAmpPedalData& amp = *m_pAmpWidget->m_pPedalData;
    amp.cabinetId = pCabinetData->id;
    if (stParamData* cabinet = zrFirstParam(amp, ZRVocab::kCabinet)) {
        cabinet->value = pCabinetData->id;
        if (!bFromDevice)
            emit cabinetValueChanged(cabinet->value, cabinet->fullAddress);
        m_pAmpWidget->refreshKnobs();
    }
    stAmpPedalData& tile = *m_pCabinetWidget->m_pPedalData;
    tile.id = pCabinetData->id;
    tile.modelKey = pCabinetData->modelKey;
    tile.displayName = pCabinetData->displayName;
    tile.thumb = pCabinetData->thumb;
    tile.category = ZR_CATEGORY_CABINET;
    m_pCabinetWidget->setStyleSheet(QLatin1String(kCabStyle));
    m_pCabinetWidget->update();
}

void AmpCabinetLayout::onCabinetModelChanged(stAmpPedalData* pCabinetData)
{
    QScopedPointer<stAmpPedalData> owned(pCabinetData);
    if (m_pCabinetWidget && pCabinetData)
        updateCabinetFromPopUp(pCabinetData, true);
}

// ---- On and bypass ----

void AmpCabinetLayout::onAmpOnButtonClicked(bool checked)
{
    const QSharedPointer<stAmpPedalData> amp = m_pAmpWidget->m_pPedalData;
    if (!amp)
        return;
    stParamData* enable = zrFirstParam(*amp, ZRVocab::kEnable);
    if (!enable)
        return;
    if (m_pressedAmp.toStrongRef() != amp || amp->retired) {
        // Pressed on an amplifier that has gone since (another preset, another
        // model): the click acts on nothing, and the button shows this one's state.
        const QSignalBlocker blocker(m_pOnBypassButton);
        m_pOnBypassButton->setChecked(enable->value != 0);
        setLed(enable->value != 0);
        return;
    }
    setLed(checked);
    enable->value = checked ? 1 : 0;
    // The face's knob of no size holds the on/off too: it shows the button's state.
    m_pAmpWidget->refreshKnobs();
    FootSwitchLayout::getInstance()->updateFootSwitchButtonState(amp);
    emit ampOnBypassClicked(enable->value, enable->fullAddress);
}

void AmpCabinetLayout::onAmpOnButtonToggledFromDevice(bool on)
{
    m_pOnBypassButton->setChecked(on);
    setLed(on);
    if (m_pAmpWidget->m_pPedalData)
        FootSwitchLayout::getInstance()->updateFootSwitchButtonState(m_pAmpWidget->m_pPedalData);
}

void AmpCabinetLayout::onFootSwitchClicked(int iType, int iValue)
{
    const QSharedPointer<stAmpPedalData> amp = m_pAmpWidget->m_pPedalData;
    if (!amp || amp->category != iType)
        return;
    // Only the block the footswitch switched: a second block of this category is not the one shown.
    const QSharedPointer<stAmpPedalData> clicked
        = FootSwitchLayout::m_pInstance ? FootSwitchLayout::m_pInstance->clickedRecord() : nullptr;
    if (clicked && clicked != amp)
        return;
    m_pOnBypassButton->setChecked(iValue != 0);
    setLed(iValue != 0);
}

// ---- Preset level ----

void AmpCabinetLayout::showValue(int value)
{
    m_pVolumeSlider->setToolTip(QString::number(value));
    ZRCommunicationManager::getInstance()->updatePresetLevel(value, m_pGestures->of(m_pVolumeSlider));
}

void AmpCabinetLayout::onPresetLevelChangedFromDevice(int value)
{
    // Shown only: the manager keeps the device's level in its model itself.
    const bool blocked = m_pVolumeSlider->blockSignals(true);
    m_pVolumeSlider->setValue(value);
    m_pVolumeSlider->setToolTip(QString::number(m_pVolumeSlider->value()));
    m_pVolumeSlider->blockSignals(blocked);
}

// ---- Clearing ----

void AmpCabinetLayout::clearUI()
{
    if (m_pVolumeSlider) {
        const bool blocked = m_pVolumeSlider->blockSignals(true);
        m_pVolumeSlider->setValue(0);
        m_pVolumeSlider->setEnabled(false);
        m_pVolumeSlider->blockSignals(blocked);
    }
    // Until the next preset is read the panel knows no amplifier: the face and the
    // tile show none, nor the add pictures that would say the preset has none, and
    // offer no chooser (an add there went to a preset that may have an amplifier).
    showNoAmplifier(kAmpStyle, kCabStyle);
    setPresetShown(false);
    FootSwitchLayout* footSwitches = FootSwitchLayout::getInstance();
    footSwitches->clearFootSwitchAssignment(stAmpPedalData::ASSIGN_CTRL_A);
    footSwitches->clearFootSwitchAssignment(stAmpPedalData::ASSIGN_CTRL_B);
    footSwitches->clearFootSwitchAssignment(stAmpPedalData::ASSIGN_CTRL_C);
    emit ZRViewsHost::instance()->amplifierDeleted();
    closeChooserOfGoneAmp();
}

// ---- Drag and drop ("AMP" and "CAB": nothing in the program makes them) ----

void AmpCabinetLayout::dragEnterEvent(QDragEnterEvent* event)
{
    setCursor(Qt::ClosedHandCursor);
    const QMimeData* mime = event->mimeData();
    if (mime && (mime->hasFormat(QLatin1String(kAmpFormat)) || mime->hasFormat(QLatin1String(kCabFormat))))
        event->acceptProposedAction();
}

void AmpCabinetLayout::dragMoveEvent(QDragMoveEvent*)
{
    setCursor(Qt::ClosedHandCursor);
}

void AmpCabinetLayout::dragLeaveEvent(QDragLeaveEvent*)
{ }

void AmpCabinetLayout::dropEvent(QDropEvent* event)
{
    unsetCursor();
    const QMimeData* mime = event->mimeData();
    const bool amp = mime && mime->hasFormat(QLatin1String(kAmpFormat));
    const bool cab = mime && mime->hasFormat(QLatin1String(kCabFormat));
    if (!amp && !cab) {
        event->ignore();
        return;
    }
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
    if (!qobject_cast<QFrame*>(childAt(event->pos())))
        return;
    // A token counts only when it names a live face or tile that is the drag's own source.
    QObject* source = event->source();
    qint64 token = 0;
    if (!ZRDragTokens::readPayload(mime->data(QLatin1String(amp ? kAmpFormat : kCabFormat)), token))
        return;
    QSharedPointer<stAmpPedalData> record;
    if (auto* face = static_cast<ampWidget*>(ZRDragTokens::resolve(token, ZRDragTokens::AmpFace));
        face && face == source)
        record = face->m_pPedalData;
    else if (auto* tile = static_cast<cabinetWidget*>(ZRDragTokens::resolve(token, ZRDragTokens::CabinetTile));
             tile && tile == source)
        record = tile->m_pPedalData;
    if (!record)
        return;
    if (amp) {
        const stAmpPedalData copy = *record;
        onAmpModelChanged(const_cast<stAmpPedalData*>(&copy), false);
    } else {
        // A copy: the tile's record is changed in place later and must not be anyone else's.
        m_pCabinetWidget->m_pPedalData = QSharedPointer<stAmpPedalData>::create(*record);
        m_pCabinetWidget->setStyleSheet(QLatin1String(kCabStyle));
        m_pCabinetWidget->update();
    }
}

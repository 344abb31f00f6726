// Signal wiring and the forwarders that emit one signal each.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "ampcabinetlayout.h"
#include "zrstompboxandexpressionwidget.h"
#include "pedallayout.h"
#include "zrmytoneswidget.h"
#include "zrconnectionevents.h"
#include "zrsharedflags.h"
#include "zrmainwidget.h"
#include "zrshellglobals.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"

#include <QApplication>

void ZRCommunicationManager::connectSignalsAndSlots()
{
    // Every connection is unique: this runs at creation, on every detection of the
    // device and after a firmware transfer, and must never double a delivery. A panel
    // that does not exist yet is wired by a later run.
    const auto unique = Qt::UniqueConnection;
    if (PedalLayout* board = PedalLayout::m_pInstance) {
        connect(this, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), board,
                &PedalLayout::onRefreshUI, unique);
        connect(this, &ZRCommunicationManager::pedalKnobValueChanged, board, &PedalLayout::onPedalKnobValueChanged,
                unique);
        connect(this, &ZRCommunicationManager::updatePedalModel, board, &PedalLayout::onPedalModelChanged, unique);
        connect(this, &ZRCommunicationManager::updateAmpPosition, board, &PedalLayout::onAmpPositionChanged, unique);
    }
    if (ZRMainWidget* dock = ZRMainWidget::m_pInstance) {
        connect(this, &ZRCommunicationManager::updateBackUpProgressDialog, dock,
                &ZRMainWidget::onProgressUpdateForBackUpOrRestore, unique);
        connect(this, &ZRCommunicationManager::updateRestoreProgressDialog, dock,
                &ZRMainWidget::onProgressUpdateForBackUpOrRestore, unique);
        connect(this, &ZRCommunicationManager::updateDbAfterRestorePreset, dock,
                &ZRMainWidget::onUpdateDbAfterRestorePreset, unique);
        connect(this, &ZRCommunicationManager::showProgressDialogForPresetName, dock,
                &ZRMainWidget::onShowProgressDialogForUserPresetNames, unique);
        connect(this, &ZRCommunicationManager::updateProgressDialogForPresetName, dock,
                &ZRMainWidget::onProgressUpdateForUserPresetNames, unique);
        connect(this, &ZRCommunicationManager::backUpOrRestoreFailed, dock, &ZRMainWidget::onBackUpOrRestoreFailed,
                unique);
        connect(this, &ZRCommunicationManager::hideProgressDialog, dock, &ZRMainWidget::onHideProgressDialog, unique);
        connect(this, &ZRCommunicationManager::showMessageBox, dock, &ZRMainWidget::onShowMessageBox, unique);
        connect(this, &ZRCommunicationManager::loadingPresetsFailed, dock, &ZRMainWidget::onLoadingPresetsFailed,
                unique);
    }
    if (ZRToolbar* toolbar = gToolBar) {
        connect(this, &ZRCommunicationManager::subscribeAndSyncPresets, toolbar, &ZRToolbar::onSubscribeToDevice, unique);
        connect(this, &ZRCommunicationManager::syncDataReceived, toolbar, &ZRToolbar::onSyncDataReceived, unique);
        connect(this, &ZRCommunicationManager::updateSyncIdInFile, toolbar, &ZRToolbar::onUpdateSyncIDInFile, unique);
    }
    if (ZRTitleWidget* title = ZRTitleWidget::m_pInstance) {
        connect(this, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI), title,
                &ZRTitleWidget::onRefreshUI, unique);
        connect(this, &ZRCommunicationManager::presetDirty, title, &ZRTitleWidget::onPresetDirty, unique);
        connect(this, &ZRCommunicationManager::userPresetSelected, title, &ZRTitleWidget::onUserPresetSelected,
                unique);
    }
    if (ZRMyTonesWidget* library = ZRMyTonesWidget::m_pInstance) {
        connect(this, &ZRCommunicationManager::updateDbAfterSaveNew, library, &ZRMyTonesWidget::onUpdateUIAfterSaveNew,
                unique);
        connect(this, &ZRCommunicationManager::updatePresetsUI, library, &ZRMyTonesWidget::onUpdatePresetUI, unique);
        connect(this, &ZRCommunicationManager::insertRowInDbForPreset, library,
                &ZRMyTonesWidget::insertUserPresetNameInDB, unique);
        connect(this, &ZRCommunicationManager::updatePresetName, library, &ZRMyTonesWidget::onUpdatePresetName, unique);
        connect(this, &ZRCommunicationManager::updateUserPresetTreeAfterSync, library,
                &ZRMyTonesWidget::onLoadUserPresetNamesOnSync, unique);
        connect(this, &ZRCommunicationManager::dismissPresetEditedDialog, library,
                &ZRMyTonesWidget::onDismissPresetEditedDialog, unique);
        connect(this, &ZRCommunicationManager::updateCurrentPreset, library, &ZRMyTonesWidget::onCurrentRowChanged,
                unique);
        connect(this, &ZRCommunicationManager::updatePresetNameInPresetTree, library,
                &ZRMyTonesWidget::onUpdatePresetName, unique);
        // A move chosen in the unsaved-edits prompt waits for Store New's outcome.
        connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::storeNewFailed, library,
                &ZRMyTonesWidget::onStoreNewFailed, unique);
    }
    // The refresh reaches the board, the amplifier panel and the stomp-box panel in that order.
    AmpCabinetLayout* ampCab = AmpCabinetLayout::m_pInstance;
    if (ampCab)
        connect(this, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), ampCab,
                &AmpCabinetLayout::onRefreshUI, unique);
    // The first run creates the stomp-box panel, which the main window then places. Its
    // pages reach the manager through getInstance(), so only the one manager creates it,
    // and only where widgets can exist.
    if (m_pInstance == this && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(this, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI),
                ZRStompBoxAndExpressionWidget::getInstance(nullptr), &ZRStompBoxAndExpressionWidget::onRefreshUI,
                unique);
    }
    if (ampCab) {
        connect(this, &ZRCommunicationManager::ampKnobValueChanged, ampCab, &AmpCabinetLayout::ampKnobValueChanged,
                unique);
        connect(this, &ZRCommunicationManager::updateAmpModel, ampCab, &AmpCabinetLayout::onAmpModelChanged, unique);
        connect(this, &ZRCommunicationManager::updateCabinetModel, ampCab, &AmpCabinetLayout::onCabinetModelChanged,
                unique);
        connect(this, &ZRCommunicationManager::updateCabinetInUI, ampCab, &AmpCabinetLayout::onAmpModelUpdatedOnDevice,
                unique);
        connect(this, &ZRCommunicationManager::presetLevelChanged, ampCab,
                &AmpCabinetLayout::onPresetLevelChangedFromDevice, unique);
    }
}

void ZRCommunicationManager::emitDismissPresetEditedDialog() { emit dismissPresetEditedDialog(); }
void ZRCommunicationManager::emitSubscribeAndSyncPresets() { emit subscribeAndSyncPresets(); }
void ZRCommunicationManager::emitSubscribedToDevice() { emit subscribedToDevice(); }
void ZRCommunicationManager::emitPresetLevelChanged(int level) { emit presetLevelChanged(level); }
void ZRCommunicationManager::emitUpdateCabinetInUI() { emit updateCabinetInUI(); }
void ZRCommunicationManager::emitUsbPlayBack(int value) { emit UpdateUsbPlayBack(value); }
void ZRCommunicationManager::emitUsbRecord(int value) { emit UpdateUsbRecord(value); }
void ZRCommunicationManager::emitUpdateUsbInfo(int playback, int record) { emit UpdateUsbInfo(playback, record); }
void ZRCommunicationManager::emitResendStateRequest() { emit resendStateRequest(); }

void ZRCommunicationManager::emitStateInfo(bool inUpdaterMode)
{
    bIsInUpdaterMode = inUpdaterMode;
    emit currentStateInfo();
}

void ZRCommunicationManager::emitCurrentFirmwareVersion(QString version) { emit currentFirmwareVersion(version); }

void ZRCommunicationManager::emitLoadingPresetsFailed()
{
    gUserPresetNameCounter = 0;
    m_bIsReadyForNextRequest = true;
    emit loadingPresetsFailed();
}

void ZRCommunicationManager::emitUpdateCabinetModel(stAmpPedalData* record)
{
    emitOwned(&ZRCommunicationManager::updateCabinetModel, record);
}

void ZRCommunicationManager::emitUpdateAmpModel(stAmpPedalData* record)
{
    emitOwned(&ZRCommunicationManager::updateAmpModel, record, true);
}

void ZRCommunicationManager::emitUpdatePedalModel(stAmpPedalData* record)
{
    emitOwned(&ZRCommunicationManager::updatePedalModel, record);
}

void ZRCommunicationManager::emitUpdateProgressBar(QString, int percent)
{
    handleFirmwareProgress(percent);
}

void ZRCommunicationManager::emitPedalKnobValueChanged(int value, QString componentPath, QString address)
{
    emit pedalKnobValueChanged(value, componentPath, address);
}

void ZRCommunicationManager::emitAmpKnobValueChanged(int value, QString address)
{
    emit ampKnobValueChanged(value, address);
}

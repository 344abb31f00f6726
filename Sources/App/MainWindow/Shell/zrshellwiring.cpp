#include "zrshellwiring.h"

#include "ampcabinetlayout.h"
#include "footswitchlayout.h"
#include "progressdialog.h"
#include "pedallayout.h"
#include "zrbackuptransfer.h"
#include "zrcommunicationmanager.h"
#include "zrconnectionevents.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrmytonesdockwidget.h"
#include "zrmytoneswidget.h"
#include "zrsavenewdialog.h"
#include "zrsettingsdialog.h"
#include "zrshellglobals.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrviewshost.h"

#include <QApplication>

namespace ZRShellWiring {

namespace {
// The toolbar's part in the sync of the presets' names.
void wireToolbarSync(ZRCommunicationManager& manager, ZRToolbar* toolbar)
{
    const auto unique = Qt::UniqueConnection;
    QObject::connect(&manager, &ZRCommunicationManager::subscribeAndSyncPresets, toolbar,
        &ZRToolbar::onSubscribeToDevice, unique);
    QObject::connect(
        &manager, &ZRCommunicationManager::syncDataReceived, toolbar, &ZRToolbar::onSyncDataReceived, unique);
    QObject::connect(
        &manager, &ZRCommunicationManager::updateSyncIdInFile, toolbar, &ZRToolbar::onUpdateSyncIDInFile, unique);
}

// What one editor room tells a room above it through the host, joined to the one
// panel that acts, as a direct call inside the emit; each panel is made on first use
// as before, and the left dock only when it exists.
void wireEditorRooms(ZRViewsHost& host)
{
    QObject::connect(&host, &ZRViewsHost::amplifierAdded, &host,
        [](QSharedPointer<stAmpPedalData> record) { PedalLayout::getInstance(nullptr)->m_pAmpData = record; });
    QObject::connect(
        &host, &ZRViewsHost::amplifierDeleted, &host, [] { PedalLayout::getInstance(nullptr)->onAmpDeleted(); });
    QObject::connect(&host, &ZRViewsHost::amplifierModelChanged, &host, [](int category) {
        ZRStompBoxAndExpressionWidget::getInstance(nullptr)->setNoLinkToExpressionAndLfo(category);
    });
    QObject::connect(&host, &ZRViewsHost::amplifierChooserRequested, &host,
        [](int type, int sub, int id) { emit ZRMyTonesDockWidget::getInstance()->displayView(type, sub, id); });
    QObject::connect(&host, &ZRViewsHost::pedalChooserRequested, &host,
        [](PedalWidget* face, int category, int sub, int id) {
            if (ZRMyTonesDockWidget* dock = ZRMyTonesDockWidget::m_pInstance)
                emit dock->displayView(face, category, sub, id);
        });
    QObject::connect(&host, &ZRViewsHost::pedalFilterChooserRequested, &host,
        [](PedalWidget* face, QMap<int, bool>* allowed) {
            if (ZRMyTonesDockWidget* dock = ZRMyTonesDockWidget::m_pInstance)
                emit dock->displayPedalFilterView(face, allowed);
        });
}
} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ZRCommunicationManager::setWiring(&wireManager);

    // The views ask; the title bar and the main widget, made on first use as before, answer.
    ZRViewsHost* host = ZRViewsHost::instance();
    QObject::connect(host, &ZRViewsHost::messageBoxRequested, host,
        [](const QString& text) { ZRMainWidget::getInstance()->onShowMessageBox(text); });
    QObject::connect(host, &ZRViewsHost::editorClearRequested, host, [] {
        PedalLayout::getInstance(nullptr)->clearUI();
        AmpCabinetLayout::getInstance(QString(), nullptr, Qt::WindowFlags())->clearUI();
        ZRTitleWidget::getInstance()->clearUI();
        ZRStompBoxAndExpressionWidget::getInstance(nullptr)->clearUI();
    });
    QObject::connect(
        host, &ZRViewsHost::quickStoreRequested, host, [] { ZRTitleWidget::getInstance()->onStorePresetClicked(); });
    QObject::connect(
        host, &ZRViewsHost::storeNewRequested, host, [] { ZRTitleWidget::getInstance()->onSaveNewClicked(); });
    QObject::connect(host, &ZRViewsHost::presetNameEdited, host,
        [](const QString& name) { ZRTitleWidget::getInstance()->onPresetNameEdited(name); });
    wireEditorRooms(*host);
    // The store's answers reach the library through the host.
    QObject::connect(
        ZRConnectionEvents::instance(), &ZRConnectionEvents::quickStoreFinished, host, &ZRViewsHost::quickStoreFinished);
}

void wireManager(ZRCommunicationManager& manager)
{
    // Every connection is unique: this runs at creation, on every detection of the
    // device and after a firmware transfer, and must never double a delivery. A panel
    // that does not exist yet is wired by a later run.
    const auto unique = Qt::UniqueConnection;
    if (PedalLayout* board = PedalLayout::m_pInstance) {
        QObject::connect(&manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), board,
            &PedalLayout::onRefreshUI, unique);
        QObject::connect(&manager, &ZRCommunicationManager::pedalKnobValueChanged, board,
            &PedalLayout::onPedalKnobValueChanged, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::updateAmpPosition, board, &PedalLayout::onAmpPositionChanged, unique);
    }
    if (ZRMainWidget* dock = ZRMainWidget::m_pInstance) {
        QObject::connect(&manager, &ZRCommunicationManager::updateBackUpProgressDialog, dock,
            &ZRMainWidget::onProgressUpdateForBackUpOrRestore, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateRestoreProgressDialog, dock,
            &ZRMainWidget::onProgressUpdateForBackUpOrRestore, unique);
        QObject::connect(manager.backupTransfer(), &ZRBackupTransfer::finished, dock, &ZRMainWidget::backUpComplete,
            unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateDbAfterRestorePreset, dock,
            &ZRMainWidget::onUpdateDbAfterRestorePreset, unique);
        QObject::connect(&manager, &ZRCommunicationManager::showProgressDialogForPresetName, dock,
            &ZRMainWidget::onShowProgressDialogForUserPresetNames, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateProgressDialogForPresetName, dock,
            &ZRMainWidget::onProgressUpdateForUserPresetNames, unique);
        QObject::connect(&manager, &ZRCommunicationManager::backUpOrRestoreFailed, dock,
            &ZRMainWidget::onBackUpOrRestoreFailed, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::hideProgressDialog, dock, &ZRMainWidget::onHideProgressDialog, unique);
        QObject::connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::importFailedOnDevice, dock,
            &ZRMainWidget::onImportFailedOnDevice, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::showMessageBox, dock, &ZRMainWidget::onShowMessageBox, unique);
        QObject::connect(&manager, &ZRCommunicationManager::loadingPresetsFailed, dock,
            &ZRMainWidget::onLoadingPresetsFailed, unique);
    }
    // A backup's end: the file is whole, and the main window moves it to the chosen place.
    if (ZRMainWindow* window = pMainWindow)
        QObject::connect(manager.backupTransfer(), &ZRBackupTransfer::finished, window,
            &ZRMainWindow::onBackUpComplete, unique);
    if (ZRToolbar* toolbar = gToolBar)
        wireToolbarSync(manager, toolbar);
    if (ZRTitleWidget* title = ZRTitleWidget::m_pInstance) {
        QObject::connect(&manager, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI), title,
            &ZRTitleWidget::onRefreshUI, unique);
        QObject::connect(&manager, &ZRCommunicationManager::presetDirty, title, &ZRTitleWidget::onPresetDirty, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::userPresetSelected, title, &ZRTitleWidget::onUserPresetSelected, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::transferRunning, title, &ZRTitleWidget::onTransferRunning, unique);
    }
    if (ZRMyTonesWidget* library = ZRMyTonesWidget::m_pInstance) {
        QObject::connect(&manager, &ZRCommunicationManager::updateDbAfterSaveNew, library,
            &ZRMyTonesWidget::onUpdateUIAfterSaveNew, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::updatePresetsUI, library, &ZRMyTonesWidget::onUpdatePresetUI, unique);
        QObject::connect(&manager, &ZRCommunicationManager::insertRowInDbForPreset, library,
            &ZRMyTonesWidget::insertUserPresetNameInDB, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::updatePresetName, library, &ZRMyTonesWidget::onUpdatePresetName, unique);
        QObject::connect(&manager, &ZRCommunicationManager::editBufferNameRead, library,
            &ZRMyTonesWidget::onEditBufferNameRead, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateUserPresetTreeAfterSync, library,
            &ZRMyTonesWidget::onLoadUserPresetNamesOnSync, unique);
        QObject::connect(&manager, &ZRCommunicationManager::dismissPresetEditedDialog, library,
            &ZRMyTonesWidget::onDismissPresetEditedDialog, unique);
        QObject::connect(&manager, &ZRCommunicationManager::editsGone, library,
            &ZRMyTonesWidget::onEditsGone, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateCurrentPreset, library,
            &ZRMyTonesWidget::onCurrentRowChanged, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updatePresetNameInPresetTree, library,
            &ZRMyTonesWidget::onUpdatePresetName, unique);
        // A move chosen in the unsaved-edits prompt waits for Store New's outcome.
        QObject::connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::storeNewFailed, library,
            &ZRMyTonesWidget::onStoreNewFailed, unique);
        // The board hears the library's tab as the toolbar does: offline, the User
        // tab shows no board.
        if (PedalLayout* board = PedalLayout::m_pInstance)
            QObject::connect(library, &ZRMyTonesWidget::tabSelectionChanged, board, &PedalLayout::onTabSelectionChanged,
                unique);
    }
    // The refresh reaches the board, the amplifier panel and the stomp-box panel in that order.
    AmpCabinetLayout* ampCab = AmpCabinetLayout::m_pInstance;
    if (ampCab)
        QObject::connect(&manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), ampCab,
            &AmpCabinetLayout::onRefreshUI, unique);
    // The first run creates the stomp-box panel, which the main window then places. Its
    // pages reach the manager through getInstance(), so only the one manager creates it,
    // and only where widgets can exist.
    const bool theManager = ZRCommunicationManager::m_pInstance == &manager;
    if (theManager && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ZRStompBoxAndExpressionWidget* stompBox = ZRStompBoxAndExpressionWidget::getInstance(nullptr);
        stompBox->wire(manager);
        QObject::connect(&manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), stompBox,
            &ZRStompBoxAndExpressionWidget::onRefreshUI, unique);
    }
    if (ampCab) {
        QObject::connect(&manager, &ZRCommunicationManager::ampKnobValueChanged, ampCab,
            &AmpCabinetLayout::ampKnobValueChanged, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateCabinetModel, ampCab,
            &AmpCabinetLayout::onCabinetModelChanged, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateCabinetInUI, ampCab,
            &AmpCabinetLayout::onAmpModelUpdatedOnDevice, unique);
        QObject::connect(&manager, &ZRCommunicationManager::presetLevelChanged, ampCab,
            &AmpCabinetLayout::onPresetLevelChangedFromDevice, unique);
    }
    if (theManager)
        wireViewsHost(manager);
}

void wireViewsHost(ZRCommunicationManager& manager)
{
    // Every knob, slider, switch, on/off button and footswitch tile reports its edit
    // to the views' host; the one manager hears them all from there. Views made and
    // rebuilt later (the zoomed pedal) hear the manager's news through the host too,
    // after the panels wired above, and so do the library's rename fields.
    const auto unique = Qt::UniqueConnection;
    ZRViewsHost* host = ZRViewsHost::instance();
    QObject::connect(host, &ZRViewsHost::blockValueEdited, &manager, &ZRCommunicationManager::onSliderValueChanged,
        unique);
    QObject::connect(&manager, &ZRCommunicationManager::pedalKnobValueChanged, host,
        &ZRViewsHost::pedalKnobValueChanged, unique);
    QObject::connect(&manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), host,
        &ZRViewsHost::presetRefreshed, unique);
    QObject::connect(&manager, &ZRCommunicationManager::userPresetSelected, host, &ZRViewsHost::editBufferChanged,
        unique);
    QObject::connect(&manager, &ZRCommunicationManager::dismissPresetEditedDialog, host,
        &ZRViewsHost::editBufferChanged, unique);
}

void wireEditorPanels(ZRCommunicationManager& manager, FootSwitchLayout* footSwitches)
{
    // The amplifier dock's on/bypass and cabinet edits reach the manager through the
    // views' host, named by the amplifier's record: the dock relays them itself.
    const auto unique = Qt::UniqueConnection;
    QObject::connect(&manager, &ZRCommunicationManager::footSwitchAssignmentChanged, footSwitches,
        &FootSwitchLayout::onFootSwitchAssignmentChangedFromDevice, unique);
}

void wireToolbar(ZRCommunicationManager& manager, ZRToolbar* toolbar)
{
    const auto unique = Qt::UniqueConnection;
    QObject::connect(&manager, &ZRCommunicationManager::currentStateInfo, toolbar, &ZRToolbar::onCurrentStateInfo,
        unique);
    QObject::connect(&manager, &ZRCommunicationManager::resendStateRequest, toolbar,
        &ZRToolbar::onResendStateRequest, unique);
    QObject::connect(&manager, &ZRCommunicationManager::currentFirmwareVersion, toolbar,
        &ZRToolbar::onFirmwareVersionInfoReceived, unique);
    QObject::connect(&manager, &ZRCommunicationManager::subscribedToDevice, toolbar,
        &ZRToolbar::onSubscribedToDevice, unique);
    // wireManager makes these for the window's toolbar too; a unique connection is made once.
    wireToolbarSync(manager, toolbar);
    QObject::connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::firmwareVersionFailed, toolbar,
        &ZRToolbar::onFirmwareVersionFailed, unique);
    QObject::connect(ZRConnectionEvents::instance(), &ZRConnectionEvents::syncDataUnavailable, toolbar,
        &ZRToolbar::onSyncDataUnavailable, unique);
}

void wireSettingsDialog(ZRCommunicationManager& manager, ZRSettingsDialog* dialog)
{
    const auto unique = Qt::UniqueConnection;
    QObject::connect(&manager, &ZRCommunicationManager::UpdateUsbRecord, dialog,
        &ZRSettingsDialog::onUpdateUsbRecord, unique);
    QObject::connect(&manager, &ZRCommunicationManager::UpdateUsbPlayBack, dialog,
        &ZRSettingsDialog::onUpdateUsbPlayBack, unique);
    QObject::connect(&manager, &ZRCommunicationManager::UpdateUsbInfo, dialog, &ZRSettingsDialog::onUpdateUsbInfo,
        unique);
}

void wireFirmwareVersion(ZRCommunicationManager& manager, ZRSettingsDialog* dialog)
{
    QObject::connect(&manager, &ZRCommunicationManager::currentFirmwareVersion, dialog,
        &ZRSettingsDialog::onCurrentFirmwareVersion, Qt::UniqueConnection);
}

void wireSaveNewDialog(ZRCommunicationManager& manager, ZRSaveNewDialog* dialog)
{
    QObject::connect(&manager, &ZRCommunicationManager::userPresetSelected, dialog, &ZRSaveNewDialog::abandon);
}

void wireFirmwareProgress(ZRCommunicationManager& manager, ProgressDialog* dialog)
{
    QObject::connect(&manager, &ZRCommunicationManager::dataSent, dialog, &ProgressDialog::onProgress);
    QObject::connect(&manager, &ZRCommunicationManager::operationFinished, dialog,
        qOverload<int, bool>(&ProgressDialog::onOperationFinished));
}

} // namespace ZRShellWiring

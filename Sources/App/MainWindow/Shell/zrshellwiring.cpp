#include "zrshellwiring.h"

#include "ampcabinetlayout.h"
#include "pedallayout.h"
#include "zrbackuptransfer.h"
#include "zrcommunicationmanager.h"
#include "zrconnectionevents.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrmytoneswidget.h"
#include "zrshellglobals.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrviewshost.h"

#include <QApplication>

namespace ZRShellWiring {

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
    QObject::connect(host, &ZRViewsHost::titleClearRequested, host, [] { ZRTitleWidget::getInstance()->clearUI(); });
    QObject::connect(
        host, &ZRViewsHost::quickStoreRequested, host, [] { ZRTitleWidget::getInstance()->onStorePresetClicked(); });
    QObject::connect(
        host, &ZRViewsHost::storeNewRequested, host, [] { ZRTitleWidget::getInstance()->onSaveNewClicked(); });
    QObject::connect(host, &ZRViewsHost::presetNameEdited, host,
        [](const QString& name) { ZRTitleWidget::getInstance()->onPresetNameEdited(name); });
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
            &manager, &ZRCommunicationManager::updatePedalModel, board, &PedalLayout::onPedalModelChanged, unique);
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
        QObject::connect(
            &manager, &ZRCommunicationManager::showMessageBox, dock, &ZRMainWidget::onShowMessageBox, unique);
        QObject::connect(&manager, &ZRCommunicationManager::loadingPresetsFailed, dock,
            &ZRMainWidget::onLoadingPresetsFailed, unique);
    }
    // A backup's end: the file is whole, and the main window moves it to the chosen place.
    if (ZRMainWindow* window = pMainWindow)
        QObject::connect(manager.backupTransfer(), &ZRBackupTransfer::finished, window,
            &ZRMainWindow::onBackUpComplete, unique);
    if (ZRToolbar* toolbar = gToolBar) {
        QObject::connect(&manager, &ZRCommunicationManager::subscribeAndSyncPresets, toolbar,
            &ZRToolbar::onSubscribeToDevice, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::syncDataReceived, toolbar, &ZRToolbar::onSyncDataReceived, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::updateSyncIdInFile, toolbar, &ZRToolbar::onUpdateSyncIDInFile, unique);
    }
    if (ZRTitleWidget* title = ZRTitleWidget::m_pInstance) {
        QObject::connect(&manager, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI), title,
            &ZRTitleWidget::onRefreshUI, unique);
        QObject::connect(&manager, &ZRCommunicationManager::presetDirty, title, &ZRTitleWidget::onPresetDirty, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::userPresetSelected, title, &ZRTitleWidget::onUserPresetSelected, unique);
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
        QObject::connect(&manager, &ZRCommunicationManager::updateUserPresetTreeAfterSync, library,
            &ZRMyTonesWidget::onLoadUserPresetNamesOnSync, unique);
        QObject::connect(&manager, &ZRCommunicationManager::dismissPresetEditedDialog, library,
            &ZRMyTonesWidget::onDismissPresetEditedDialog, unique);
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
    if (ZRCommunicationManager::m_pInstance == &manager && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QObject::connect(&manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI),
            ZRStompBoxAndExpressionWidget::getInstance(nullptr), &ZRStompBoxAndExpressionWidget::onRefreshUI, unique);
    }
    if (ampCab) {
        QObject::connect(&manager, &ZRCommunicationManager::ampKnobValueChanged, ampCab,
            &AmpCabinetLayout::ampKnobValueChanged, unique);
        QObject::connect(
            &manager, &ZRCommunicationManager::updateAmpModel, ampCab, &AmpCabinetLayout::onAmpModelChanged, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateCabinetModel, ampCab,
            &AmpCabinetLayout::onCabinetModelChanged, unique);
        QObject::connect(&manager, &ZRCommunicationManager::updateCabinetInUI, ampCab,
            &AmpCabinetLayout::onAmpModelUpdatedOnDevice, unique);
        QObject::connect(&manager, &ZRCommunicationManager::presetLevelChanged, ampCab,
            &AmpCabinetLayout::onPresetLevelChangedFromDevice, unique);
    }
}

} // namespace ZRShellWiring

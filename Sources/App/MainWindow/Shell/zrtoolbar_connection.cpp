// The connection chain, the preset cache sync and the removal of the device.
#include "zrtoolbar.h"
#include "zrshellwiring.h"

#include "zrcommunicationmanager.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrsettings.h"
#include "zrsettingsdialog.h"
#include "zrshellconstants.h"
#include "zrshellglobals.h"
#include "zrsyncidfile.h"
#include "zrdatabasemanager.h"
#include "tbqcommunicator.h"
#include "zrserialcommunicationthread.h"
#include "zrconstants.h"
#include "zrlog.h"

#include "zrtransfergate.h"

#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {
enum class Policy { OnStartup, Monthly, Never };

Policy policy(bool manual, bool monthly)
{
    if (monthly)
        return Policy::Monthly;
    return manual ? Policy::Never : Policy::OnStartup;
}

// A monthly check is due when the last one is unknown or more than 29 days back.
bool isDue(const QDateTime& lastChecked)
{
    return !lastChecked.isValid() || lastChecked.date().daysTo(QDate::currentDate()) > 29;
}

ZRCommunicationManager* manager()
{
    return ZRCommunicationManager::getInstance();
}

bool deletePresets(int type)
{
    if (ZRDatabaseManager::GetInstance()->deletePresets(type))
        return true;
    ZR_WARN("SqlError: %s", qUtf8Printable(ZRDatabaseManager::GetInstance()->lastError().text()));
    return false;
}

// Makes the preset cache fit for the sync and tells the user, once, what a
// repair did: the sync then rebuilds what was lost from the device.
void checkCacheAndTell()
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance();
    store->checkCache();
    const QString notice = store->takeCacheNotice();
    if (!notice.isEmpty())
        ZRMainWidget::getInstance()->onShowMessageBox(notice);
}

// A cache step that failed even after the check: the chain cannot go on, and says so.
void tellCacheFailure()
{
    ZRMainWidget::getInstance()->onLoadingPresetsFailed();
}

// The cache of factory presets is complete with all 99 of them.
bool isFactoryCacheComplete(int count)
{
    return count > ZR::kPresetSlotCount - 1;
}
} // namespace

// ---- Connection chain ----

void ZRToolbar::holdConnectionChain(bool hold)
{
    m_bChainHeld = hold;
    if (hold || !m_heldStep)
        return;
    const std::function<void()> step = std::move(m_heldStep);
    m_heldStep = nullptr;
    step();
}

bool ZRToolbar::heldBack(std::function<void()> step)
{
    // A step whose reply came before an unplug may run once the device is back, before
    // the window hears of the removal: that connection's chain is over, and the new
    // connection's detection starts its own. Its requests would go out on the new one.
    if (m_uChainSession != 0 && ZRSerialCommunicationThread::isPortOpen.session() != m_uChainSession)
        return true;
    // A backup, a restore or an import holds the slots and the user rows: the
    // chain (a subscription the device asked for, its names sync) goes on once it
    // has ended, so the rows end equal to the device. A firmware write runs its
    // own steps of the chain; the names sync and the factory read are the chain's.
    ZRTransferGate* gate = ZRTransferGate::instance();
    const ZRTransferGate::Kind running = gate->running();
    if (!m_bChainHeld
        && (running == ZRTransferGate::Kind::Backup || running == ZRTransferGate::Kind::Restore
            || running == ZRTransferGate::Kind::Import)) {
        gate->whenIdle(this, QStringLiteral("connection chain"), std::move(step));
        return true;
    }
    if (!m_bChainHeld)
        return false;
    // The chain runs one step at a time: the latest step due is the one to resume from.
    m_heldStep = std::move(step);
    return true;
}

void ZRToolbar::onDeviceDetected()
{
    m_uChainSession = ZRSerialCommunicationThread::isPortOpen.session();
    if (heldBack([this] { onDeviceDetected(); }))
        return;
    m_bIsConnected = true;
    if (!m_bFirstDetectionDone) {
        m_bFirstDetectionDone = true;
        m_bIsStartUp = true;
    }
    ZRMainWidget::getInstance()->dismissAllDialogs();
    allowTransfers();
    TBQCommunicator::GetInstance()->Reset();

    ZRCommunicationManager* comm = manager();
    comm->connectSignalsAndSlots();
    ZRShellWiring::wireToolbar(*comm, this);

    if (m_pStatusLabel)
        m_pStatusLabel->setText(QStringLiteral("Connected"));
    ZRSyncIdFile::read(m_strSyncId);
    m_strDeviceSyncId.clear();
    m_strConfirmedSyncId.clear();

    deleteWaitBox();
    m_pWaitBox = new QMessageBox(QMessageBox::Information, QString(),
                                 QStringLiteral("Please wait while getting device status..."), QMessageBox::NoButton,
                                 this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    m_pWaitBox->setModal(true);
    m_pWaitBox->show();
    // The box goes with the state's answer or the device's removal, and its timer with it;
    // one the user put away comes back to tell.
    QMessageBox* box = m_pWaitBox;
    QTimer::singleShot(ZR::kSilentDeviceTellMs, box, [box] {
        ZR_PLAIN_WARN("The device answered no state read since its detection");
        box->setText(QStringLiteral("The device does not answer. Please unplug the device and plug it in again."));
        box->show();
    });

    comm->getStateInformation();
}

void ZRToolbar::onCurrentStateInfo()
{
    if (heldBack([this] { onCurrentStateInfo(); }))
        return;
    deleteWaitBox();
    if (bIsInUpdaterMode) {
        g_fwVersion = QStringLiteral("0");
        QMessageBox box(this);
        box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
        box.setIcon(QMessageBox::Warning);
        box.setText(QStringLiteral("Device does not have updated Firmware and checking for updates is recommended."));
        box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
        box.exec();
        // With its one button, any way of closing the box counts as "Ok".
        ShowSettingsDialog();
        return;
    }
    if (m_bIsStartUp)
        manager()->getFirmwareVersion();
    else
        manager()->subscribeToDevice();
}

void ZRToolbar::onResendStateRequest()
{
    if (heldBack([this] { onResendStateRequest(); }))
        return;
    // A device that answers nothing may hold a message a previous run left half
    // written and read every request since as its continuation: it is let close
    // that message first.
    if (ZRCommunicationManager::isPortOpen())
        TBQCommunicator::GetInstance()->TryResync();
    manager()->getStateInformation();
}

void ZRToolbar::onFirmwareVersionInfoReceived(QString)
{
    if (heldBack([this] { onFirmwareVersionInfoReceived(QString()); }))
        return;
    ZRSettings* settings = ZRSettings::getInstance();
    settings->readSettings();
    if (policy(settings->m_bManualUpdate, settings->m_bMonthlyUpdate) != Policy::Never && startFirmwareCheckIfDue())
        return;
    if (policy(settings->m_bAppManualUpdate, settings->m_bAppMonthlyUpdate) == Policy::Never) {
        m_bIsStartUp = false;
        manager()->subscribeToDevice();
        return;
    }
    onFirmwareUpdateComplete();
}

void ZRToolbar::onFirmwareVersionFailed()
{
    if (heldBack([this] { onFirmwareVersionFailed(); }))
        return;
    // Without the device's version no update can be judged: the chain goes on to
    // the subscription, and the next connection asks the version again.
    if (!m_bIsStartUp)
        return;
    m_bIsStartUp = false;
    m_bFirstDetectionDone = false;
    manager()->subscribeToDevice();
}

void ZRToolbar::checkFirmwareUpdateOnStart()
{
    startFirmwareCheckIfDue();
}

bool ZRToolbar::startFirmwareCheckIfDue()
{
    ZRSettings* settings = ZRSettings::getInstance();
    switch (policy(settings->m_bManualUpdate, settings->m_bMonthlyUpdate)) {
    case Policy::OnStartup:
        startFirmwareCheck();
        return true;
    case Policy::Monthly:
        if (!isDue(settings->m_dtLastCheckedDate))
            return false;
        settings->m_dtLastCheckedDate = QDateTime::currentDateTime();
        settings->writeSettings();
        startFirmwareCheck();
        return true;
    case Policy::Never:
        break;
    }
    return false;
}

void ZRToolbar::onFirmwareUpdateComplete()
{
    // The write is over, whichever connection hears of it: the window it disabled is
    // usable again, also when the device restarted onto a new connection first and
    // the rest of this step is that connection's chain's to take.
    if (pMainWindow)
        pMainWindow->setEnabled(true);
    if (heldBack([this] { onFirmwareUpdateComplete(); }))
        return;
    // A finished transfer leaves the manager to be joined to the panels again.
    manager()->connectSignalsAndSlots();
    bIsFirmwareUpdateMode = false;
    bIsFirmwareUpdateFromFile = false;
    if (m_bIsStartUp)
        applyApplicationPolicy();
    else if (m_bIsFirmwareUpdateDone)
        manager()->subscribeToDevice();
    m_bIsFactoryResetFromFWUpdate = false;
}

void ZRToolbar::onFirmwareUpdateFailed(QString reason)
{
    if (heldBack([this, reason] { onFirmwareUpdateFailed(reason); }))
        return;
    // Before the transfer reached 100 % its progress dialog is still open: it tells
    // the failure and ends the road. After that (COMPLETE and its polls) the
    // dialog is gone, so the failure is told here and the chain goes on from the
    // device's state, which says whether it is still waiting for firmware.
    if (!m_bIsFirmwareUpdateDone)
        return;
    m_bIsFirmwareUpdateDone = false;
    bIsFirmwareUpdateMode = false;
    bIsFirmwareUpdateFromFile = false;
    m_bIsFactoryResetFromFWUpdate = false;
    if (pMainWindow)
        pMainWindow->setEnabled(true);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Firmware Update"), reason, QMessageBox::Ok, this);
    box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
    box.exec();
    if (!ZRCommunicationManager::isPortOpen())
        return;
    manager()->connectSignalsAndSlots(); // as after a finished run
    manager()->getStateInformation();
}

void ZRToolbar::applyApplicationPolicy()
{
    ZRSettings* settings = ZRSettings::getInstance();
    switch (policy(settings->m_bAppManualUpdate, settings->m_bAppMonthlyUpdate)) {
    case Policy::OnStartup:
        startApplicationCheck();
        return;
    case Policy::Monthly:
        if (isDue(settings->m_dtAppLastCheckedDate)) {
            settings->m_dtAppLastCheckedDate = QDateTime::currentDateTime();
            settings->writeSettings();
            startApplicationCheck();
            return;
        }
        break;
    case Policy::Never:
        break;
    }
    m_bIsStartUp = false;
    manager()->subscribeToDevice();
}

// A hidden Preferences dialog runs each start-up check; the check reports back to
// onFirmwareUpdateComplete or onApplicationUpdateComplete, and its dialog closes
// and deletes itself.
void ZRToolbar::startFirmwareCheck()
{
    auto* dialog = new ZRSettingsDialog(false, this);
    dialog->checkForFirmwareUpdate();
}

void ZRToolbar::startApplicationCheck()
{
    auto* dialog = new ZRSettingsDialog(false, this);
    dialog->checkForApplicationUpdate();
}

void ZRToolbar::onApplicationUpdateComplete()
{
    if (heldBack([this] { onApplicationUpdateComplete(); }))
        return;
    bIsFirmwareUpdateMode = false;
    if (!m_bIsStartUp)
        return;
    manager()->subscribeToDevice();
    m_bIsStartUp = false;
}

void ZRToolbar::onSubscribeToDevice()
{
    if (heldBack([this] { onSubscribeToDevice(); }))
        return;
    manager()->subscribeToDevice();
}

void ZRToolbar::onDeviceRemoved()
{
    m_heldStep = nullptr; // the chain of a device that went is over
    m_bIsConnected = false;
    allowTransfers();
    if (m_pLogoLabel)
        m_pLogoLabel->setPixmap(QPixmap(QStringLiteral(":/images/Menu/klevaron_logo.png")));
    if (m_pStatusLabel)
        m_pStatusLabel->setText(QStringLiteral("Disconnected"));
    m_strSyncId.clear();
    m_strDeviceSyncId.clear();
    m_strConfirmedSyncId.clear();
    // A backup cut by the removal is told to the user; the file it was to replace stays as it was.
    manager()->abandonBackupOnRemoval();
    // A database failure is logged; the window is cleared all the same, so that
    // no box or preset of the removed device stays on screen.
    deletePresets(ZR::kRowTypeUser);
    clearWindow();
    deleteWaitBox();
    if (m_pRestoreBox) {
        QMessageBox* box = m_pRestoreBox;
        m_pRestoreBox = nullptr; // the restore step sees the confirmation as refused
        box->done(QMessageBox::No);
        box->deleteLater();
    }
}

void ZRToolbar::onTabSelectionChanged(int tabType)
{
    if (!m_bIsConnected && tabType == ZR::kRowTypeUser)
        clearWindow();
}

void ZRToolbar::clearWindow()
{
    emit windowCleared();
}

void ZRToolbar::deleteWaitBox()
{
    delete m_pWaitBox;
    m_pWaitBox = nullptr;
}

// ---- Preset cache sync ----

void ZRToolbar::onSubscribedToDevice()
{
    if (heldBack([this] { onSubscribedToDevice(); }))
        return;
    manager()->readSyncIdFromDevice();
}

void ZRToolbar::onSyncDataReceived(QString deviceSyncId)
{
    if (heldBack([this, deviceSyncId] { onSyncDataReceived(deviceSyncId); }))
        return;
    checkCacheAndTell();
    m_strDeviceSyncId = deviceSyncId;
    if (deviceSyncId.compare(m_strSyncId, Qt::CaseInsensitive) != 0) {
        syncPresetsWithDevice();
        return;
    }
    const int factoryCount = ZRDatabaseManager::GetInstance()->countPresets(ZR::kRowTypeFactory);
    if (isFactoryCacheComplete(factoryCount)) {
        if (deletePresets(ZR::kRowTypeUser))
            manager()->loadUserPresetNamesFromDevice(0);
        else
            tellCacheFailure();
        return;
    }
    readFactoryPresets(factoryCount);
}

void ZRToolbar::onSyncDataUnavailable()
{
    if (heldBack([this] { onSyncDataUnavailable(); }))
        return;
    // No id from the device: it cannot be the one in the file.
    checkCacheAndTell();
    m_strDeviceSyncId.clear();
    syncPresetsWithDevice();
}

void ZRToolbar::syncPresetsWithDevice()
{
    if (!deletePresets(ZR::kRowTypeUser)) {
        tellCacheFailure();
        return;
    }
    emit userBankCleared();
    const int factoryCount = ZRDatabaseManager::GetInstance()->countPresets(ZR::kRowTypeFactory);
    // Another id on the device means another device, or this one after a firmware that
    // may have changed its factory bank: a factory preset picked in the library is drawn
    // from the cache, so a cache of another bank would send every knob to another block.
    // The cache is trusted only while the device still holds the id it was given in this
    // connection once its factory presets were read or found its own (a subscription
    // made again within the connection); anything else reads them again.
    const bool ownCache = !m_strConfirmedSyncId.isEmpty()
                          && m_strDeviceSyncId.compare(m_strConfirmedSyncId, Qt::CaseInsensitive) == 0;
    if (isFactoryCacheComplete(factoryCount) && ownCache)
        manager()->updateSyncIDInDevice();
    else
        readFactoryPresets(factoryCount);
}

void ZRToolbar::readFactoryPresets(int cachedCount)
{
    if (cachedCount != 0 && !deletePresets(ZR::kRowTypeFactory)) {
        tellCacheFailure();
        return;
    }
    // A read that cannot start shows no dialog that would wait for it.
    if (!ZRCommunicationManager::isPortOpen())
        return;
    ZRMainWidget::getInstance()->showProgressDialogForLoadingPresets();
    ZRDatabaseManager::GetInstance()->readFromDevice(0, false);
}

void ZRToolbar::onUpdateSyncIDInDevice()
{
    if (heldBack([this] { onUpdateSyncIDInDevice(); }))
        return;
    manager()->updateSyncIDInDevice();
}

void ZRToolbar::onUpdateSyncIDInFile(QString syncId)
{
    if (heldBack([this, syncId] { onUpdateSyncIDInFile(syncId); }))
        return;
    // Every new id follows a cache the device's factory presets filled or matched.
    m_strConfirmedSyncId = syncId;
    ZRSyncIdFile::write(syncId);
    manager()->loadUserPresetNamesFromDevice(0);
}

void ZRToolbar::onSyncPresets()
{
    if (heldBack([this] { onSyncPresets(); }))
        return;
    ZRSyncIdFile::read(m_strSyncId);
    manager()->subscribeToDevice();
}

// Backup of the 99 user presets into one file and their restore from it: the
// manager's side. The transfers themselves (ZRBackupTransfer, ZRRestoreTransfer)
// hold their chains, counters, records and file; here the manager starts them,
// fills the restored preset's record and answers their ends.
#include "zrcommunicationmanager.h"

#include "zrbackuptransfer.h"
#include "zrdevicevocabulary.h"
#include "zrnamesync.h"
#include "zrrestoretransfer.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "tbqupdater.h"
#include "zrconstants.h"
#include "zrmanagerconstants.h"

#include <utility>

void ZRCommunicationManager::resetCounter()
{
    m_backup->gPresetCounter = 0;
    m_restore->gPresetCounter = 0;
}

void ZRCommunicationManager::backUpPresets(int slot)
{
    if (slot == 0 && !ZRTransferGate::instance()->begin(ZRTransferGate::Kind::Backup)) {
        // Another transfer holds the device: it runs on untouched, and the user learns why.
        emit showMessageBox(ZRTransferText::busyText());
        emit backUpOrRestoreFailed(true, QString());
        return;
    }
    // The backup's reads go beside the pump, one at a time, and never hold it: edits
    // of the edit buffer go out meanwhile, and the gate holds back what would
    // store, select or read a slot.
    if (slot == 0) {
        // Every backup starts afresh, whatever an interrupted one left behind.
        m_bIsBackUpReady = true;
        if (!m_backup->start(m_strBackUpFilePath))
            return;
    }
    if (!isPortOpen() || slot < 0 || slot >= m_backup->gPresetCountForProgress) {
        m_backup->fail(isPortOpen() ? QStringLiteral("no user slot %1").arg(slot)
                                    : QStringLiteral("the port is closed"));
        return;
    }
    if (!m_bIsBackUpReady)
        return;
    m_bIsBackUpReady = false;
    m_backup->requestSlot(slot);
}

void ZRCommunicationManager::writeToBackUpFile(QString text)
{
    m_backup->append(text);
}

void ZRCommunicationManager::emitBackupProgressUpdate(QString text, int percent)
{
    emit updateBackUpProgressDialog(text, percent, true);
}

void ZRCommunicationManager::restorePresets(QString text, int)
{
    if (!ZRTransferGate::instance()->begin(ZRTransferGate::Kind::Restore)) {
        emit showMessageBox(ZRTransferText::busyText());
        return;
    }
    // The restore's writes go beside the pump, one at a time, and never hold it:
    // edits of the edit buffer go out meanwhile, and the gate holds back what would
    // store, select or read a slot.
    m_deviceStores.clearNeverPlaced();
    if (!m_restore->start(text.toUtf8()))
        return;
    m_strRestoreData = text;
    getNextPresetForRestore();
}

QString ZRCommunicationManager::getNextPresetForRestore()
{
    *m_pPresetData = stPresetData();
    const ZRBackupFile::Record* record = m_restore->nextRecord();
    if (!record || !isPortOpen()) {
        m_restore->fail(record ? QStringLiteral("The device was removed.")
                               : QStringLiteral("The backup holds no preset for user preset %1.")
                                     .arg(m_restore->gPresetCounter + 1));
        return QString();
    }
    const Json::Value& preset = record->preset;
    m_pPresetData->data = QString::fromUtf8(record->text);
    m_pPresetData->type = ZR::kRowTypeUser;
    m_pPresetData->presetIndex = m_restore->gPresetCounter;
    // A member that is missing, or not a whole number, is cached as unknown (-1).
    const auto intOrUnknown = [&preset](const char* key) {
        const Json::Value& value = preset[key];
        return value.isInt() ? value.asInt() : -1;
    };
    m_pPresetData->factModify = intOrUnknown(ZRVocab::kFactModifyKey);
    m_pPresetData->presetVolume = intOrUnknown(ZRVocab::kLevelKey);
    const Json::Value& name = preset[ZRVocab::kName];
    if (name.isString())
        m_pPresetData->name = QString::fromStdString(name.asString());
    m_restore->sendNextRecord();
    return m_pPresetData->data;
}

void ZRCommunicationManager::emitRestoreProgressUpdate()
{
    emitOwned(&ZRCommunicationManager::updateDbAfterRestorePreset, new stPresetData(*m_pPresetData));
    m_restore->reportProgress();
}

void ZRCommunicationManager::storedOnDevice()
{
    // The device does not say where it stored: its last preset says, and the rebuild
    // after that answer gives the library the stored preset's name. A store or
    // selection of ours still unanswered may land after this store: the answer would
    // name ours, so the stored slot is not known and every name is read instead.
    gPresetStoredFromDevice = true;
    rereadUserSlotName(m_deviceStores.told(m_bOursHoldsPump && !m_bIsReadyForNextRequest));
    m_backup->deviceStored();
    addToTBQMessagesMap(ZR::kCannedLastPreset);
}

void ZRCommunicationManager::storeOrSelectionOfOursSent()
{
    // Ahead of the last preset's read the store asked for: its answer names ours. After
    // it, the rebuild that follows shows ours: the stored slot's name is read instead.
    m_bOursHoldsPump = true;
    rereadUserSlotName(m_deviceStores.hidden());
}

void ZRCommunicationManager::storeSlotRead(int slot, bool user)
{
    // A preset selected since the store (the answer names a factory slot, or a
    // selection was told in between) hides the slot it went to.
    switch (m_deviceStores.answered(slot, user)) {
    case ZRDeviceStores::Answer::None:
        return;
    case ZRDeviceStores::Answer::Lost:
        storeSlotNotRead(false);
        return;
    case ZRDeviceStores::Answer::Placed:
        m_backup->storeSlotKnown(slot);
        return;
    }
}

void ZRCommunicationManager::storeSlotNotRead(bool heldUnknown)
{
    // Not even which preset the device holds was said: a restore ending now cannot
    // tell whether the slot on show is still the device's.
    if (!m_deviceStores.lose(heldUnknown && ZRTransferGate::instance()->running() == ZRTransferGate::Kind::Restore))
        return;
    gPresetStoredFromDevice = false;
    m_backup->storeSlotNeverKnown();
    // Some user slot holds another preset now: the library learns every name again,
    // unless the connection's own names sync, which reads them all, is still to come
    // (started now, it would hold the device while the connection's chain reads on).
    if (isPortOpen() && !m_bConnectionNamesDue)
        loadUserPresetNamesFromDevice(0);
}

void ZRCommunicationManager::abandonBackupOnRemoval()
{
    if (m_backup->isRunning())
        m_backup->fail(QStringLiteral("the device was removed"));
}

void ZRCommunicationManager::wireBackupAndRestore()
{
    connect(m_backup, &ZRBackupTransfer::progress, this,
            [this](int percent) { emitBackupProgressUpdate(QString(), percent); });
    connect(m_backup, &ZRBackupTransfer::finished, this, [this]() {
        m_bIsBackUpReady = true;
        ZRTransferGate::instance()->finish(ZRTransferGate::Kind::Backup);
    });
    connect(m_backup, &ZRBackupTransfer::failed, this,
            [this](const QString& why) {
                // Told in the user's words where the backup has them, else as it ended.
                const QString told = m_backup->takeToldReason();
                emitBackUpOrRestoreFailed(true, told.isEmpty() ? why : told);
            });

    connect(m_restore, &ZRRestoreTransfer::progress, this,
            [this](int percent) { emit updateRestoreProgressDialog(QString(), percent, false); });
    connect(m_restore, &ZRRestoreTransfer::finished, this, [this]() {
        m_strRestoreData.clear();
        emit updatePresetsUI(QVariant(0), 0, 0);
        reloadSlotOnShowAfterRestore(ZR::kPresetSlotCount - 1, true);
        ZRTransferGate::instance()->finish(ZRTransferGate::Kind::Restore);
    });
    connect(m_restore, &ZRRestoreTransfer::failed, this, [this](const QString& why) {
        emitBackUpOrRestoreFailed(false, why);
        // Some slots may hold the backup's presets by now, the others their own: the
        // library learns every name from the device again. A closed port syncs at
        // its next connection, as does a link being reset, whose port may not read
        // as closed yet.
        if (!isPortOpen() || !m_restore->anyWriteSent || m_restore->cutByLink)
            return;
        loadUserPresetNamesFromDevice(0);
        // The slot on show may hold the backup's preset by now while the edit buffer
        // still holds the one before: it is loaded again, as after a whole restore.
        reloadSlotOnShowAfterRestore(m_restore->lastSlotSent, false);
    });
}

void ZRCommunicationManager::reloadSlotOnShowAfterRestore(int lastSlotWritten, bool readAnyway)
{
    // The device stored its buffer into a slot while the restore ran, and which
    // preset it holds now is still to be read: the slot on show here may not be the
    // device's. The answer decides, and the edit buffer is read after it anyway.
    if (readAwaited(QLatin1String(ZRVocab::kLastPreset))) {
        m_restoreReload = { lastSlotWritten, m_iPortSession, m_iSelectionsAsked };
        return;
    }
    // The device stored its buffer meanwhile and never said where: which preset it
    // holds is not known, so nothing is selected again; the edit buffer is read.
    if (m_deviceStores.takeNeverPlaced()) {
        editBufferReplaced();
        getCurrentPreset();
        return;
    }
    bool ok = false;
    const int shown = m_strPresetIndex.toInt(&ok);
    const bool reselect = m_bIsUserPreset && ok && shown <= lastSlotWritten;
    if (!reselect && !readAnyway)
        return;
    editBufferReplaced();
    if (reselect)
        moveToPreset(shown, true);
    getCurrentPreset();
}

void ZRCommunicationManager::reloadAfterRestoreOnLastPreset(int slot, bool user)
{
    const RestoreReload waiting = m_restoreReload;
    m_restoreReload = RestoreReload();
    if (waiting.lastSlotWritten < 0 || waiting.session != m_iPortSession || waiting.selections != m_iSelectionsAsked)
        return;
    if (!user || slot > waiting.lastSlotWritten)
        return;
    editBufferReplaced();
    moveToPreset(slot, true);
}

void ZRCommunicationManager::endRestoreReloadWait(bool answered)
{
    const bool waited = m_restoreReload.lastSlotWritten >= 0 && m_restoreReload.session == m_iPortSession;
    m_restoreReload = RestoreReload();
    if (waited && !answered)
        getCurrentPreset();
}

void ZRCommunicationManager::emitBackUpOrRestoreFailed(bool isBackup, const QString& why)
{
    if (!isBackup)
        m_strRestoreData.clear();
    m_bIsBackUpReady = true;
    emit updatePresetsUI(QVariant(0), 0, 0);
    emit backUpOrRestoreFailed(isBackup, why);
    // Last: what waited for the transfer's end may start another.
    ZRTransferGate::instance()->end(isBackup ? ZRTransferGate::Kind::Backup : ZRTransferGate::Kind::Restore);
}

void ZRCommunicationManager::transferStopCameToNothing(ZRTransferGate::Kind stopped)
{
    if (stopped != ZRTransferGate::Kind::Restore || !isPortOpen() || !m_restore->anyWriteSent)
        return;
    loadUserPresetNamesFromDevice(0);
    reloadSlotOnShowAfterRestore(m_restore->lastSlotSent, false);
}

void ZRCommunicationManager::stopTransferForClose()
{
    switch (ZRTransferGate::instance()->running()) {
    case ZRTransferGate::Kind::NameSync:
        // Nothing is lost: the next connection reads every name again.
        m_names->stop();
        break;
    case ZRTransferGate::Kind::Backup:
        m_backup->fail(QStringLiteral("the window closed"));
        break;
    case ZRTransferGate::Kind::Restore:
        // The next connection reads the names afresh, as after a cut link: none is read now.
        m_restore->cutByLink = true;
        m_restore->fail(QStringLiteral("The restore was stopped as the window closed."));
        break;
    case ZRTransferGate::Kind::Firmware:
        // The user chose to stop it: the flasher sends nothing more.
        TBQUpdater::instance()->cancel();
        break;
    default:
        break;
    }
}

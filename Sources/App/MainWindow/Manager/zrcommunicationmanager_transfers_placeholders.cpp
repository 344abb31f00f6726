// Placeholders for the preset transfers (connection start, sync id and USB settings,
// store and rename, select/copy/paste/import/export, preset names, backup and restore)
// until their own sources replace them; delete each body here when its real one lands.
#include "Manager/zrcommunicationmanager.h"

// Gives the linker a body for a set of manager methods and free reply callbacks while none of them
// does any work: no request is queued, no signal emitted and no member read or written. The
// functions that return a value hand back a fixed default, so a caller sees the same result on
// each call. Every definition must stay the sole one for its name and parameter list in the linked
// program, since a second one breaks the build at link time.
void ZRCommunicationManager::getStateInformation()
{
}

void ZRCommunicationManager::getFirmwareVersion()
{
}

void ZRCommunicationManager::getFirmwareVersionForDialog()
{
}

void ZRCommunicationManager::subscribeToDevice()
{
}

void ZRCommunicationManager::emitSubscribeToDeviceFailed()
{
}

QString ZRCommunicationManager::getCurrentPresetName()
{
    // A null QString, for which isEmpty() is true, whatever preset the model shows.
    return {};
}

void ZRCommunicationManager::readPresetDataFromDevice(const bool&)
{
}

bool ZRCommunicationManager::isPresetChangedInDevice()
{
    // Answers "not changed" without asking the device, so a caller that branches on it takes the
    // unchanged path each time.
    return false;
}

void ZRCommunicationManager::setPresetIndexToDeviceData(const QString&)
{
}

void ZRCommunicationManager::setPresetIndex(const QString&)
{
}

QString ZRCommunicationManager::updateSyncIDInDevice()
{
    return {};
}

void ZRCommunicationManager::getUsbPlaybackOnDevice()
{
}

void ZRCommunicationManager::getUsbRecordLevelOnDevice()
{
}

void ZRCommunicationManager::updateUsbRecordLevelOnDevice(int)
{
}

void ZRCommunicationManager::updateUsbPlaybackOnDevice(int)
{
}

void ZRCommunicationManager::changeFootSwitchModeOnDevice(int)
{
}

void ZRCommunicationManager::emitUpdateSyncIdInFile(QString)
{
}

void ZRCommunicationManager::emitSyncDataReceived(QString)
{
}

void ZRCommunicationManager::onSaveNewClicked(int, QString)
{
}

void ZRCommunicationManager::saveNewPreset()
{
}

void ZRCommunicationManager::emitUpdateDbAfterSaveNew()
{
}

void ZRCommunicationManager::renamePresetOnDevice(QString)
{
}

// The parameter list is part of the function's identity: this two-argument form is distinct from
// one that also takes a cached preset, and neither replaces the other at link time.
void ZRCommunicationManager::moveToPreset(int, bool)
{
}

void ZRCommunicationManager::setUserPreset(bool)
{
}

void ZRCommunicationManager::copyDeviceDataForPasting()
{
}

void ZRCommunicationManager::pastePreset()
{
}

void ZRCommunicationManager::emitUpdateDbAfterPastePreset()
{
}

void ZRCommunicationManager::onImportClicked(QString)
{
}

Json::Value ZRCommunicationManager::parseToEliminateInvalidData(Json::Value&)
{
    // A null Json::Value, not an empty object; the preset passed by reference is left as it was.
    return {};
}

void ZRCommunicationManager::onPresetImportedFailed()
{
}

void ZRCommunicationManager::saveToFile(QString)
{
}

void ZRCommunicationManager::loadUserPresetNamesFromDevice(int)
{
}

void ZRCommunicationManager::updateUserPresetName(QString)
{
}

void ZRCommunicationManager::resetCounter()
{
}

void ZRCommunicationManager::backUpPresets(int)
{
}

void ZRCommunicationManager::writeToBackUpFile(QString)
{
}

void ZRCommunicationManager::emitBackupProgressUpdate(QString, int)
{
}

void ZRCommunicationManager::restorePresets(QString, int)
{
}

QString ZRCommunicationManager::getNextPresetForRestore()
{
    // The same null string on each call, with no position kept between calls.
    return {};
}

void ZRCommunicationManager::emitRestoreProgressUpdate()
{
}

void ZRCommunicationManager::emitBackUpOrRestoreFailed(bool)
{
}

// Neither reads the reply nor passes it to the manager, and leaves the context pointer untouched,
// so no ready flag is set from here.
void sendAsyncRequestCallbackForStateInfo(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForFirmwareVersion(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForFirmwareVersionDialog(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForSubcribeToDevice(TBQMessage*, void*)
{
}

void sendAsyncCallbackForSyncId(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForUsb(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForPresetNameChange(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForSaveNew(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForPastePreset(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForImportPreset(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForPresetNames(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForLastPreset(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForBackup(TBQMessage*, void*)
{
}

void sendAsyncRequestCallbackForRestorePresets(TBQMessage*, void*)
{
}

void ZRCommunicationManager::onSavePresetClicked()
{
}

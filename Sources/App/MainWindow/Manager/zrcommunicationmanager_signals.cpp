// The manager's half of its wiring (the hook the shell installs) and the forwarders
// that emit one signal each.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrnamesync.h"
#include "zrsharedflags.h"

namespace {
// One pointer for the whole process, shared by any manager there is. It is null until setWiring
// runs, and connectSignalsAndSlots then joins nothing.
ZRCommunicationManager::Wiring s_wiring = nullptr;
}

// Only stores the pointer and wires nothing itself, so the hook has to be set before
// connectSignalsAndSlots runs. A later call replaces the earlier hook.
void ZRCommunicationManager::setWiring(Wiring wiring) { s_wiring = wiring; }

void ZRCommunicationManager::connectSignalsAndSlots()
{
    // The panels live above the manager: the shell, which knows both, joins them.
    if (s_wiring)
        s_wiring(*this);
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
    // Set before the emit: currentStateInfo carries no argument, so a directly connected slot has
    // to find the new mode already in the member.
    bIsInUpdaterMode = inUpdaterMode;
    emit currentStateInfo();
}

void ZRCommunicationManager::emitCurrentFirmwareVersion(QString version) { emit currentFirmwareVersion(version); }

void ZRCommunicationManager::emitLoadingPresetsFailed()
{
    // Reset first, so that a slot called directly by the signal already finds the counter at 0.
    // The name sync's failed signal ends here too, through wireNameSync.
    m_names->gUserPresetNameCounter = 0;
    emit loadingPresetsFailed();
}

void ZRCommunicationManager::emitUpdateCabinetModel(stAmpPedalData* record)
{
    emitOwned(&ZRCommunicationManager::updateCabinetModel, record);
}

void ZRCommunicationManager::emitUpdateProgressBar(QString, int percent)
{
    // No signal is emitted here, unlike in the other forwarders: the text is dropped and only the
    // percentage goes on.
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

// Progress of a firmware transfer, from the message layer's frame-sent events.
#include "zrcommunicationmanager.h"

#include "tbqupdater.h"

void ZRCommunicationManager::postFrameSent()
{
    // Serial thread: the flasher's fields are atomics; the percentage goes to the GUI
    // thread, where the update flags live.
    TBQUpdater* flasher = TBQUpdater::instance();
    const int state = flasher->state.load();
    if (state == TBQUpdater::State_Done || state == TBQUpdater::State_Complete)
        return;
    const int percent = firmwareProgressPercent(state, flasher->position.load(), flasher->size.load());
    postToGui([percent](ZRCommunicationManager& manager, bool) { manager.handleFirmwareProgress(percent); });
}

// Progress of a firmware transfer, from the message layer's frame-sent events.
#include "Manager/zrcommunicationmanager.h"

void ZRCommunicationManager::postFrameSent()
{
    // The flasher's state, position and size turn into a percentage here once the
    // flasher is part of the build; until then no transfer can run.
}

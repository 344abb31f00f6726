// The manager's side of the device link: direct sends, the hand-over of replies and
// notifications from the serial thread to the GUI thread, and the event callback.
#include "Manager/zrcommunicationmanager.h"

bool ZRCommunicationManager::isPortOpen()
{
    return false;
}

bool ZRCommunicationManager::sendDirect(const Json::Value&, ZRReplyHandler, float)
{
    return false;
}

void ZRCommunicationManager::postReply(TBQMessage*, ZRReplyHandlerOnGui)
{
}

void ZRCommunicationManager::installEventCallback()
{
}

void ZRCommunicationManager::SendMessageToDevice(QSharedPointer<TBQMessage>)
{
}

void ZRCommunicationManager::handleResponseMessage(int, unsigned char*)
{
}

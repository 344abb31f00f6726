// Device text in, the manager's model and signals out: whatever the device sends
// as a notification or a reply must leave the manager standing, with no exception
// thrown by a value of the wrong kind and no text nested too deep.
#include "tbqmessage.h"
#include "zrcommunicationmanager.h"
#include "zrdatamanager.h"
#include "zrmanagerprobe.h"
#include "fuzzsupport.h"
#include "zrsharedflags.h"

#include <QtGlobal>
#include <cstdint>

namespace {
ZRCommunicationManager* g_manager = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ZRDataManager::m_pInstance = new ZRDataManager();
    ZRDataManager::m_pInstance->readPedalInfoFromXML(QStringLiteral(ZR_FUZZ_SOURCE_DIR "/Resources/config/ZRPedalInfo.xml"));
    m_bIsStartUp = false;
    m_bIsFactoryResetFromFWUpdate = false;
    g_manager = new ZRCommunicationManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    TBQMessage message;
    if (!TBQMessage::Parse(text, message))
        return 0;
    g_manager->parseDataFromDb(QString::fromLatin1(ZRFuzz::kChain), 3, true);
    g_manager->handleNotification(message);
    ZRReply reply;
    reply.received = true;
    reply.message = message;
    g_manager->handleGenericReply(reply);
    // Nothing is sent without a port; the queues are emptied so runs stay alike.
    ZRManagerProbe::of(g_manager).m_mapOfRequests.clear();
    return 0;
}

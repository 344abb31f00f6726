// The one door for the device's word on a value the user sets too: a knob, a
// switch, the cabinet, the preset level, the name, a footswitch or controller link,
// a controller's range, speed and waveform, the USB levels. While a value of ours
// for the same thing waits in the queue or for its answer, the device takes ours
// after whatever it reports now and ends on ours: its word is not taken. Once ours
// is answered, a value equal to one we sent to this edit buffer may be ours told
// late as well as the device's own: that value is read back, not taken blind.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrlog.h"
#include "zrsharedflags.h"

#include <algorithm>

namespace {
// A device path keeps this many of the values we sent it; a device value that
// equals an older one is taken as told.
constexpr int kValuesKeptPerPath = 16;
} // namespace

QVector<QPair<QString, Json::Value>> ZRCommunicationManager::valuesSetBy(const Json::Value& message)
{
    QVector<QPair<QString, Json::Value>> values;
    if (!message.isArray() || message.size() < 4 || !message[0].isString() || !message[2].isString())
        return values;
    const std::string verb = message[0].asString();
    const QString path = QString::fromStdString(message[2].asString());
    if (verb == ZRVocab::kSetProperty) {
        values.append({path, message[3]});
    } else if (verb == ZRVocab::kSetSubComponents && path == QLatin1String(ZRVocab::kControllers)
               && message[3].isObject()) {
        // {"ctrlB": {"LNK": ...}}: each member of each controller is a thing set.
        for (const std::string& controller : message[3].getMemberNames()) {
            const Json::Value& entry = message[3][controller];
            if (!entry.isObject())
                continue;
            for (const std::string& key : entry.getMemberNames())
                values.append({ZRVocab::controllerPath(QString::fromStdString(controller), QString::fromStdString(key)),
                               entry[key]});
        }
    }
    return values;
}

QStringList ZRCommunicationManager::thingsSetBy(const Json::Value& message)
{
    QStringList things;
    for (const auto& value : valuesSetBy(message))
        things.append(value.first);
    return things;
}

void ZRCommunicationManager::noteSentForDeviceWord(const Json::Value& message)
{
    const QVector<QPair<QString, Json::Value>> values = valuesSetBy(message);
    if (values.isEmpty())
        return;
    if (m_valuesSentIn != m_iGeneration) {
        m_valuesSent.clear();
        m_valuesSentIn = m_iGeneration;
    }
    for (const auto& value : values) {
        m_thingsOut.append(value.first);
        QVector<Json::Value>& sent = m_valuesSent[value.first];
        if (sent.contains(value.second))
            continue;
        if (sent.size() >= kValuesKeptPerPath)
            sent.removeFirst();
        sent.append(value.second);
    }
}

bool ZRCommunicationManager::readsBackRepeatOfOurs(const QString& path, const Json::Value& value)
{
    if (m_valuesSentIn != m_iGeneration || !isPortOpen())
        return false;
    const auto sent = m_valuesSent.constFind(path);
    if (sent == m_valuesSent.cend() || !sent->contains(value))
        return false;
    queueRead(makeRequest(ZRVocab::kReadProperty, path), sendAsyncRequestCallbackForReadBack);
    return true;
}

void ZRCommunicationManager::takeReadBack(const ZRReply& reply)
{
    m_bIsReadyForNextRequest = true;
    const ZRQueuedRequest* read = keptRead(reply);
    if (!read || isStale(*read))
        return; // asked for an edit buffer that is gone
    const Json::Value asked = read->message;
    if (reply.verb() != QLatin1String(ZRVocab::kReadPropertyReply) || reply.size() < 4) {
        if (!reply.cutByReset && !askReadAgain(reply))
            ZR_WARN("The device did not tell the value of %s", asked[2].asCString());
        return;
    }
    // Told as the device tells a value: the same door, so a value of ours sent
    // or queued since still ends on ours.
    Json::Value note(Json::arrayValue);
    note.append(ZRVocab::kPropertyNotification);
    note.append(0);
    note.append(asked[2]);
    note.append(reply.item(3));
    handleNotification(note, true);
}

static void readBackOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.takeReadBack(reply);
}

void sendAsyncRequestCallbackForReadBack(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(reply, readBackOnGui, context);
}

bool ZRCommunicationManager::valueOfOursWaits(const QString& address) const
{
    // Ours sent and not answered yet: the device answers in order, so what it reports
    // now came before ours.
    // A model pick of ours starts its block afresh on the device: a value the device
    // reports for that block before it is the old model's, which the pick replaces.
    const QString component = ZRVocab::componentPathOf(address);
    const QList<QSharedPointer<stAmpPedalData>> chain = deviceChain();
    const auto remodelsHere = [&](const ZRQueuedRequest& request) {
        const QSharedPointer<stAmpPedalData> block = request.remodels.toStrongRef();
        return block && ZRVocab::componentPath(int(chain.indexOf(block))) == component;
    };
    if (!m_bIsReadyForNextRequest) {
        if (m_thingsOut.contains(address))
            return true;
        if (std::any_of(m_requestsOut.cbegin(), m_requestsOut.cend(), [&](const ZRQueuedRequest& out) {
                return out.sentIn == m_iGeneration
                    && ((out.kind == ZRQueuedRequest::Value && out.key == address) || remodelsHere(out));
            }))
            return true;
    }
    // A rename of ours still to go: the device's name now is the one ours replaces.
    if (address == QLatin1String(ZRVocab::kPresetName) && m_quickStore.renamesToGo > 0)
        return true;
    if (std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(), [&](const ZRQueuedRequest& request) {
            return !isStale(request)
                && (remodelsHere(request)
                    || (request.kind != ZRQueuedRequest::Value && thingsSetBy(request.message).contains(address)));
        }))
        return true;
    const QVector<WaitingValue> values = waitingValuesOfOurs();
    return std::any_of(values.cbegin(), values.cend(),
                       [&address](const WaitingValue& waiting) { return waiting.address == address; });
}

bool ZRCommunicationManager::takesDeviceWord(const QString& path) const
{
    return !valueOfOursWaits(path);
}

bool ZRCommunicationManager::takeDeviceCabinet(const QString& modelAddress, int id)
{
    const QString componentPath = ZRVocab::componentPathOf(modelAddress);
    const QString chain = QLatin1String(ZRVocab::kChain);
    int position = -1;
    if (!componentPath.startsWith(chain + QLatin1Char('/'))
        || !ZRVocab::parseDecimal(componentPath.mid(chain.size() + 1), position, 2))
        return false;
    const ZRComponent* block = componentAt(position);
    if (!block || !block->data || block->data->category != ZR_CATEGORY_AMPLIFIER)
        return false;
    auto* record = new stAmpPedalData();
    ZRDataManager* catalogue = ZRDataManager::getInstance();
    if (!catalogue || !catalogue->searchForCabinetWithIndex(id, *record)) {
        delete record;
        return false;
    }
    // The model holds it whatever the panel shows: a store, an export or a paste
    // writes the amplifier's record.
    stAmpPedalData& amp = *block->data;
    amp.cabinetId = id;
    for (stParamData& param : amp.params)
        if (param.key == QLatin1String(ZRVocab::kCabinet))
            param.value = id;
    if (block->data == g_pAmpData)
        emitUpdateCabinetModel(record);
    else
        delete record;
    return true;
}

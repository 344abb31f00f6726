// The one door for the device's word on a value the user sets too: a knob, a
// switch, the cabinet, the preset level, the name, a footswitch or controller link,
// a controller's range, speed and waveform, the USB levels. While a value of ours
// for the same thing waits in the queue or for its answer, the device takes ours
// after whatever it reports now and ends on ours: its word is not taken.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrsharedflags.h"

#include <algorithm>

QStringList ZRCommunicationManager::thingsSetBy(const Json::Value& message)
{
    QStringList things;
    if (!message.isArray() || message.size() < 4 || !message[0].isString() || !message[2].isString())
        return things;
    const std::string verb = message[0].asString();
    const QString path = QString::fromStdString(message[2].asString());
    if (verb == ZRVocab::kSetProperty) {
        things.append(path);
    } else if (verb == ZRVocab::kSetSubComponents && path == QLatin1String(ZRVocab::kControllers)
               && message[3].isObject()) {
        // {"ctrlB": {"LNK": ...}}: each member of each controller is a thing set.
        for (const std::string& controller : message[3].getMemberNames()) {
            const Json::Value& entry = message[3][controller];
            if (!entry.isObject())
                continue;
            for (const std::string& key : entry.getMemberNames())
                things.append(ZRVocab::controllerPath(QString::fromStdString(controller), QString::fromStdString(key)));
        }
    }
    return things;
}

void ZRCommunicationManager::noteSentForDeviceWord(const Json::Value& message)
{
    m_thingsOut += thingsSetBy(message);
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

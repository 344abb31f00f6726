// The device's chain news that the model cannot place: the read that places it,
// the requests naming blocks that wait for that read's answer, and how the records
// are matched to the chain the device returned.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdevicevocabulary.h"
#include "zrlog.h"
#include "zrpresetjson.h"

#include <QSet>

#include <algorithm>

void ZRCommunicationManager::chainNewsNotPlaced()
{
    // A read asked before this news may show the chain before it: one more goes,
    // ahead of everything that names a block.
    m_bChainUnknown = true;
    m_bChainReadDue = true;
    m_iChainReadTries = 0;
}

void ZRCommunicationManager::forgetChainNews()
{
    m_bChainUnknown = false;
    m_bChainReadDue = false;
}

bool ZRCommunicationManager::namesPlace(const ZRQueuedRequest& request)
{
    // Values of a block, on/off, adds, deletes, moves, model picks and links: each
    // names a block, whose place is read when it goes out.
    return !request.block.isNull() || !request.remodels.isNull() || request.reshapesChain || bool(request.build);
}

bool ZRCommunicationManager::placeNamedInQueue() const
{
    return std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(),
                       [this](const ZRQueuedRequest& request) { return namesPlace(request) && !isStale(request); });
}

bool ZRCommunicationManager::sendChainRead()
{
    ZRQueuedRequest read = presetRead();
    read.chainNews = m_iChainNews;
    read.tries = m_iChainReadTries;
    if (!sendKept(std::move(read)))
        return false;
    m_bChainReadDue = false;
    m_bIsReadyForNextRequest = false;
    // A read of this edit buffer waiting in the queue asks for what this one brings;
    // one asked for the preset a selection waiting in the queue loads stays.
    dropQueued([this](const ZRQueuedRequest& request) {
        return request.kind == ZRQueuedRequest::Latest && request.key == QLatin1String(ZRVocab::kPreset)
            && request.generation == m_iGeneration && !isStale(request);
    });
    return true;
}

bool ZRCommunicationManager::answersChainNews(const ZRReply& reply) const
{
    const ZRQueuedRequest* read = keptRead(reply);
    return m_bChainUnknown && read && read->chainNews != 0 && read->chainNews == m_iChainNews
        && read->sentIn == m_iGeneration;
}

bool ZRCommunicationManager::askChainReadAgain(const ZRReply& reply)
{
    // Refused or unanswered, it is asked again ahead of the queue, as any read the
    // model depends on; what waits for it goes on waiting until the last try.
    const ZRQueuedRequest* read = keptRead(reply);
    if (reply.cutByReset || !read || read->tries >= kReadRetries || !isPortOpen())
        return false;
    m_iChainReadTries = read->tries + 1;
    m_bChainReadDue = true;
    return true;
}

void ZRCommunicationManager::endHeldRequests()
{
    m_bChainUnknown = false;
    QList<ZRQueuedRequest> held;
    for (auto it = m_mapOfRequests.begin(); it != m_mapOfRequests.end();) {
        if (namesPlace(it.value()) && !isStale(it.value())) {
            held.append(it.value());
            it = m_mapOfRequests.erase(it);
        } else {
            ++it;
        }
    }
    if (held.isEmpty())
        return;
    ZR_WARN("The device's chain could not be read: %d requests naming its blocks were not sent", int(held.size()));
    // Each edit is told once in its own words; a value ends as a value whose block is gone.
    QSet<const char*> told;
    for (const ZRQueuedRequest& request : qAsConst(held)) {
        if (request.notSent && !told.contains(request.notSent)) {
            told.insert(request.notSent);
            editNotSent(request.notSent);
        }
        if (request.dropped)
            request.dropped();
    }
}

bool ZRCommunicationManager::pickWaits(const QSharedPointer<stAmpPedalData>& block) const
{
    const auto picks = [&block](const ZRQueuedRequest& request) { return request.remodels.toStrongRef() == block; };
    return std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(),
                       [&](const ZRQueuedRequest& request) { return !isStale(request) && picks(request); })
        || std::any_of(m_requestsOut.cbegin(), m_requestsOut.cend(), [&](const ZRQueuedRequest& out) {
               return out.sentIn == m_iGeneration && picks(out);
           });
}

QVector<ZRChainMatch::Believed>
ZRCommunicationManager::believedChain(const QList<QSharedPointer<stAmpPedalData>>& chain) const
{
    QVector<ZRChainMatch::Believed> believed;
    for (const QSharedPointer<stAmpPedalData>& block : chain)
        believed.append({ block ? block->componentId : QString(), block && pickWaits(block) });
    return believed;
}

namespace {
QStringList componentIds(const ZRDeviceData& model)
{
    QStringList ids;
    for (const ZRComponent* component : model.components)
        ids.append(component && component->data ? component->data->componentId : QString());
    return ids;
}
} // namespace

bool ZRCommunicationManager::returnedChainIsBelieved(const ZRDeviceData& returned) const
{
    return ZRChainMatch::same(believedChain(deviceChain()), componentIds(returned));
}

void ZRCommunicationManager::takeReturnedChain(ZRDeviceData& returned)
{
    const QList<QSharedPointer<stAmpPedalData>> believed = deviceChain();
    const QVector<int> found = ZRChainMatch::match(believedChain(believed), componentIds(returned));
    QList<ZRComponent*>& chain = m_pDeviceData->components;
    // Blocks the device no longer holds (or that cannot be told apart) leave the
    // model; whatever names them ends unsent.
    for (int i = 0; i < believed.size(); ++i) {
        const QSharedPointer<stAmpPedalData>& gone = believed.at(i);
        if (!gone || found.contains(i))
            continue;
        const int index = int(modelChain().indexOf(gone));
        if (index >= 0) {
            ZRComponent* component = chain.takeAt(index);
            if (gone->category == ZR_CATEGORY_WAH)
                emit wahPedalDeleted();
            delete component;
            updateCtrlsOnDelete(index);
        }
        if (gone == g_pAmpData)
            g_pAmpData.reset();
        retireRecord(*gone);
    }
    // Blocks new to the program come in before the next block both know.
    QList<QSharedPointer<stAmpPedalData>> device;
    for (int j = 0; j < found.size(); ++j) {
        if (found.at(j) >= 0) {
            device.append(believed.at(found.at(j)));
            continue;
        }
        ZRComponent* component = returned.components.value(j);
        if (!component || !component->data) {
            device.append(QSharedPointer<stAmpPedalData>());
            continue;
        }
        returned.components[j] = nullptr;
        int index = chain.size();
        for (int k = j + 1; k < found.size(); ++k) {
            if (found.at(k) >= 0) {
                const int at = int(modelChain().indexOf(believed.at(found.at(k))));
                if (at >= 0) {
                    index = at;
                    break;
                }
            }
        }
        component->data->position = index;
        chain.insert(index, component);
        device.append(component->data);
        if (component->data->category == ZR_CATEGORY_AMPLIFIER)
            g_pAmpData = component->data;
        if (component->data->category == ZR_CATEGORY_WAH)
            emit wahPedalAdded();
    }
    // The known blocks take the device's order, in the places they fill in the model.
    takeDeviceOrder(device);
    m_deviceChain = device;
    m_iDeviceChainGeneration = m_iGeneration;
    updateAllEffectIndicesInDeviceData();
    emit refreshUI(m_pDeviceData, m_pDeviceData->presetLevel);
}

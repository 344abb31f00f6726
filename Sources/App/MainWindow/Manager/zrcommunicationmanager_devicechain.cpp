// Where the blocks stand on the device while edits of ours are on their way, and
// the device's model changes and parameter values in the model of the edit buffer:
// a value lands in the record of the block that now stands at its address. The
// device's own chain changes reach the records by the re-read they ask for
// (zrcommunicationmanager_chainnews.cpp).
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdevicevocabulary.h"

#include <QVector>

#include <algorithm>

// ---- Where the blocks stand on the device ----

QList<QSharedPointer<stAmpPedalData>> ZRCommunicationManager::modelChain() const
{
    QList<QSharedPointer<stAmpPedalData>> blocks;
    if (m_pDeviceData)
        for (const ZRComponent* component : qAsConst(m_pDeviceData->components))
            blocks.append(component ? component->data : QSharedPointer<stAmpPedalData>());
    return blocks;
}

bool ZRCommunicationManager::deviceChainKept() const
{
    if (m_iDeviceChainGeneration != m_iGeneration)
        return false;
    return m_iChainEditsOut > 0
        || std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(), [this](const ZRQueuedRequest& request) {
               return request.reshapesChain && !isStale(request);
           });
}

QList<QSharedPointer<stAmpPedalData>> ZRCommunicationManager::deviceChain() const
{
    return deviceChainKept() ? m_deviceChain : modelChain();
}

int ZRCommunicationManager::devicePosition(const QSharedPointer<stAmpPedalData>& block) const
{
    return block ? int(deviceChain().indexOf(block)) : -1;
}

void ZRCommunicationManager::keepDeviceChain()
{
    if (deviceChainKept())
        return;
    m_deviceChain = modelChain();
    m_iDeviceChainGeneration = m_iGeneration;
}

int ZRCommunicationManager::modelIndexOfDevicePosition(int position) const
{
    const QList<QSharedPointer<stAmpPedalData>> device = deviceChain();
    if (position < 0 || position >= device.size() || !device.at(position))
        return -1;
    return int(modelChain().indexOf(device.at(position)));
}

void ZRCommunicationManager::chainEditAnswered()
{
    if (m_iChainEditsOut > 0)
        --m_iChainEditsOut;
}

void ZRCommunicationManager::takeDeviceOrder(const QList<QSharedPointer<stAmpPedalData>>& device)
{
    // The model's blocks the device holds take its order, in the places they fill;
    // a block of ours on its way keeps its place.
    QList<ZRComponent*>& chain = m_pDeviceData->components;
    QVector<int> places;
    QList<ZRComponent*> blocks;
    for (int i = 0; i < chain.size(); ++i) {
        if (chain.at(i) && chain.at(i)->data && device.contains(chain.at(i)->data)) {
            places.append(i);
            blocks.append(chain.at(i));
        }
    }
    std::stable_sort(blocks.begin(), blocks.end(), [&device](const ZRComponent* a, const ZRComponent* b) {
        return device.indexOf(a->data) < device.indexOf(b->data);
    });
    for (int i = 0; i < places.size(); ++i)
        chain[places.at(i)] = blocks.at(i);
}

bool ZRCommunicationManager::laterPickWaits(const QSharedPointer<stAmpPedalData>& block) const
{
    // The view gives the record each pick's model as it is made: a pick of ours
    // asking for the model the record holds, still to go out or unanswered, is the latest.
    const auto asksForIt = [&block](const ZRQueuedRequest& request) {
        if (request.remodels.toStrongRef() != block || !request.message.isArray() || request.message.size() < 4)
            return false;
        const Json::Value& change = request.message[3];
        if (!change.isObject() || !change[ZRVocab::kFx].isObject())
            return false;
        const Json::Value& name = change[ZRVocab::kFx][ZRVocab::kName];
        return name.isString() && QString::fromStdString(name.asString()) == block->componentId;
    };
    return std::any_of(m_mapOfRequests.cbegin(), m_mapOfRequests.cend(),
                       [&](const ZRQueuedRequest& request) { return !isStale(request) && asksForIt(request); })
        || std::any_of(m_requestsOut.cbegin(), m_requestsOut.cend(), [&](const ZRQueuedRequest& out) {
               return out.sentIn == m_iGeneration && asksForIt(out);
           });
}

bool ZRCommunicationManager::applyDeviceModelChange(int position, const QString& componentId,
                                                   const stAmpPedalData& catalogue, bool own)
{
    if (deviceChainKept() && position >= 0 && position < m_deviceChain.size()) {
        const QSharedPointer<stAmpPedalData> old = m_deviceChain.at(position);
        // The echo of our own pick on a block our own delete, still on its way, took
        // from the model: the block is the one that delete names, and it goes out to it.
        if (old && own && !modelChain().contains(old))
            return false;
        if (old && !modelChain().contains(old)) {
            // A block our own edit on its way took from the model: it is another
            // block now, which that edit must not find.
            QSharedPointer<stAmpPedalData> fresh(new stAmpPedalData(catalogue));
            fresh->componentId = componentId;
            m_deviceChain[position] = fresh;
            retireRecord(*old);
            return true;
        }
    }
    ZRComponent* block = componentAt(modelIndexOfDevicePosition(position));
    if (!block || !block->data)
        return false;
    if (block->data->componentId == componentId) {
        // Our own pick put the model into the record already; the block's name, which
        // says whether the preset is written flat or nested, follows it on the device's word.
        block->name = componentId;
        return false;
    }
    // The echo of an earlier pick of ours while a later one waits: the record holds
    // the later model already, and stays the block that pick and any edit after it name.
    if (own && laterPickWaits(block->data))
        return false;
    const QSharedPointer<stAmpPedalData> old = block->data;
    QSharedPointer<stAmpPedalData> fresh(new stAmpPedalData(catalogue));
    fresh->componentId = componentId;
    fresh->devicePath = old->devicePath;
    fresh->position = old->position;
    fresh->isLinked = old->isLinked;
    fresh->footSwitchMask = old->footSwitchMask;
    // The device keeps the block's on/off across a model change; every other value
    // is the new model's until the re-read says what the device chose.
    int enable = -1;
    for (const stParamData& param : qAsConst(old->params))
        if (param.key == QLatin1String(ZRVocab::kEnable))
            enable = param.value;
    for (stParamData& param : fresh->params) {
        param.fullAddress = ZRVocab::parameterAddress(fresh->devicePath, componentId, param.key);
        if (param.key == QLatin1String(ZRVocab::kEnable) && enable != -1)
            param.value = enable;
    }
    const bool wasWah = old->category == ZR_CATEGORY_WAH;
    block->name = componentId;
    block->data = fresh;
    if (deviceChainKept())
        m_deviceChain[position] = fresh; // the old record's edits on their way find it gone
    if (fresh->category == ZR_CATEGORY_AMPLIFIER)
        g_pAmpData = fresh; // the amplifier panel draws this record at the next refresh
    else if (old == g_pAmpData)
        g_pAmpData.reset(); // an amplifier's place given a pedal holds no amplifier any more
    retireRecord(*old);
    if (wasWah && fresh->category != ZR_CATEGORY_WAH)
        emit wahPedalDeleted();
    else if (!wasWah && fresh->category == ZR_CATEGORY_WAH)
        emit wahPedalAdded();
    return true;
}

void ZRCommunicationManager::storeDeviceValue(const QString& address, int value)
{
    const QString componentPath = ZRVocab::componentPathOf(address);
    const QString chain = QLatin1String(ZRVocab::kChain);
    int position = -1;
    if (!componentPath.startsWith(chain + QLatin1Char('/'))
        || !ZRVocab::parseDecimal(componentPath.mid(chain.size() + 1), position, 2))
        return;
    ZRComponent* block = componentAt(position);
    if (!block)
        return;
    // The address in the form the device gives this block's parameter at that place.
    for (stParamData& param : block->data->params) {
        if (ZRVocab::parameterAddress(componentPath, block->data->componentId, param.key) == address) {
            param.value = value;
            return;
        }
    }
}

bool ZRCommunicationManager::modelAddressOf(const QString& deviceAddress, QString& address) const
{
    const QString componentPath = ZRVocab::componentPathOf(deviceAddress);
    const QString chain = QLatin1String(ZRVocab::kChain);
    int position = -1;
    if (!componentPath.startsWith(chain + QLatin1Char('/'))
        || !ZRVocab::parseDecimal(componentPath.mid(chain.size() + 1), position, 2)) {
        address = deviceAddress;
        return true;
    }
    // A place on a chain the program does not know yet: the read asked for it brings the value.
    if (m_bChainUnknown)
        return false;
    const int index = modelIndexOfDevicePosition(position);
    if (!componentAt(index))
        return false;
    address = ZRVocab::componentPath(index) + deviceAddress.mid(componentPath.size());
    return true;
}

QString ZRCommunicationManager::modelLinkOf(const QString& deviceLink) const
{
    // "../../fxc/N/<tail>": the place is the fourth field; the rest stays as the device wrote it.
    QStringList fields = deviceLink.split(QLatin1Char('/'));
    const int position = ZRVocab::linkPosition(deviceLink);
    // A place past the end of the device's chain keeps its number: neither the
    // device's chain edits nor the model's renumbering move it, so it names the
    // same place in both, and the block either of them adds there.
    if (position < 0 || position >= deviceChain().size())
        return deviceLink;
    const int index = modelIndexOfDevicePosition(position);
    if (!componentAt(index))
        return QString();
    fields[3] = QString::number(index);
    return fields.join(QLatin1Char('/'));
}

QSharedPointer<stAmpPedalData> ZRCommunicationManager::blockOfAddress(const QString& address) const
{
    const QString componentPath = ZRVocab::componentPathOf(address);
    const QString chain = QLatin1String(ZRVocab::kChain);
    int position = -1;
    if (!componentPath.startsWith(chain + QLatin1Char('/'))
        || !ZRVocab::parseDecimal(componentPath.mid(chain.size() + 1), position, 2))
        return {};
    const ZRComponent* block = componentAt(position);
    if (!block)
        return {};
    for (const stParamData& param : qAsConst(block->data->params))
        if (param.fullAddress == address)
            return block->data;
    return {};
}

void ZRCommunicationManager::retireRecord(stAmpPedalData& record)
{
    record.retired = true;
    record.devicePath.clear();
    record.position = -1;
    for (int i = 0; i < record.params.size(); ++i)
        record.params[i].fullAddress.clear();
}

void ZRCommunicationManager::retireChain()
{
    if (!m_pDeviceData)
        return;
    for (ZRComponent* component : qAsConst(m_pDeviceData->components))
        if (component && component->data)
            retireRecord(*component->data);
    m_iModelGeneration = 0;
}

void ZRCommunicationManager::adoptRecords()
{
    QList<QSharedPointer<stAmpPedalData>> previous;
    previous.swap(m_adoptable);
    if (m_pDeviceData) {
        // Which block read is which block held before is told by the models in their
        // order: a block the two chains do not place alike gets a record of its own.
        QVector<ZRChainMatch::Believed> before;
        for (const QSharedPointer<stAmpPedalData>& old : qAsConst(previous))
            before.append({ old ? old->componentId : QString(), false });
        QStringList read;
        for (const ZRComponent* component : qAsConst(m_pDeviceData->components))
            read.append(component && component->data ? component->data->componentId : QString());
        const QVector<int> found = ZRChainMatch::match(before, read);
        for (int j = 0; j < m_pDeviceData->components.size(); ++j) {
            ZRComponent* component = m_pDeviceData->components.at(j);
            if (!component || !component->data || found.value(j, -1) < 0 || !previous.at(found.at(j)))
                continue;
            const QSharedPointer<stAmpPedalData> fresh = component->data;
            // Its parameters are the same keys in any order (a record made from the
            // catalogue lists them as the catalogue does, a read as the device does).
            const auto indexOf = [](const QList<stParamData>& params, const QString& key) {
                for (int i = 0; i < params.size(); ++i)
                    if (params.at(i).key == key)
                        return i;
                return -1;
            };
            const auto same = [&fresh, &indexOf](const QSharedPointer<stAmpPedalData>& old) {
                if (!old || old->componentId != fresh->componentId || old->params.size() != fresh->params.size())
                    return false;
                for (const stParamData& param : qAsConst(old->params))
                    if (indexOf(fresh->params, param.key) < 0)
                        return false;
                return true;
            };
            const QSharedPointer<stAmpPedalData> old = previous.at(found.at(j));
            if (!same(old))
                continue;
            previous[found.at(j)].reset();
            // The old record takes everything the device said, in place: the controls
            // hold pointers into its parameter list, which therefore stays where it is.
            QList<stParamData> params;
            params.swap(old->params);
            *old = *fresh;
            old->params.swap(params);
            for (int i = 0; i < old->params.size(); ++i) {
                const stParamData& read = params.at(indexOf(params, old->params.at(i).key));
                old->params[i].value = read.value;
                old->params[i].fullAddress = read.fullAddress;
            }
            component->data = old;
            if (g_pAmpData == fresh)
                g_pAmpData = old;
        }
    }
    for (const QSharedPointer<stAmpPedalData>& gone : qAsConst(previous))
        if (gone)
            retireRecord(*gone);
    keepWaitingValues();
}

QVector<ZRCommunicationManager::WaitingValue> ZRCommunicationManager::waitingValuesOfOurs() const
{
    // A stale value (asked for an edit buffer or a port opening that is gone) is
    // dropped before anything more is sent: the device never gets it, so the model
    // must not keep it, nor a device value give way to it.
    QVector<WaitingValue> values;
    for (const ZRQueuedRequest& request : m_mapOfRequests) {
        if (request.kind != ZRQueuedRequest::Value || !request.message.isInt() || isStale(request))
            continue;
        const QString address = request.resolve ? request.resolve() : request.key;
        if (!address.isEmpty())
            values.append({ address, request.message.asInt(), request.block.toStrongRef(), request.param });
    }
    return values;
}

void ZRCommunicationManager::keepWaitingValues()
{
    // A read answered before the user's values still waiting in the queue knows
    // nothing of them: the model keeps what the user set, which is about to go out.
    if (!m_pDeviceData)
        return;
    for (const WaitingValue& waiting : waitingValuesOfOurs()) {
        if (waiting.address == QLatin1String(ZRVocab::kPresetLevel)) {
            m_pDeviceData->presetLevel = waiting.value;
            continue;
        }
        if (keepControllerValue(waiting.address, waiting.value))
            continue;
        if (waiting.block) {
            for (int i = 0; i < waiting.block->params.size(); ++i)
                if (waiting.block->params.at(i).key == waiting.key)
                    waiting.block->params[i].value = waiting.value;
            continue;
        }
        const QSharedPointer<stAmpPedalData> block = blockOfAddress(waiting.address);
        if (!block)
            continue;
        for (int i = 0; i < block->params.size(); ++i)
            if (block->params.at(i).fullAddress == waiting.address)
                block->params[i].value = waiting.value;
    }
}

bool ZRCommunicationManager::isEarlyEchoOfOurs(const QString& address, int value) const
{
    const QVector<WaitingValue> values = waitingValuesOfOurs();
    if (std::any_of(values.cbegin(), values.cend(),
                    [&address](const WaitingValue& waiting) { return waiting.address == address; }))
        return false;
    return !m_bIsReadyForNextRequest
        && std::any_of(m_requestsOut.cbegin(), m_requestsOut.cend(), [&](const ZRQueuedRequest& out) {
               // Sent, the message is the whole request: ["sp", serial, address, value].
               return out.sentIn == m_iGeneration && out.kind == ZRQueuedRequest::Value && out.key == address
                   && out.message.isArray() && out.message.size() > 3 && out.message[3].isInt()
                   && out.message[3].asInt() == value;
           });
}

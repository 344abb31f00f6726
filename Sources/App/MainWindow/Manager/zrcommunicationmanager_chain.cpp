// Chain edits from the views (add, delete, move, model change, values, level), the
// chain lookups, the cabinet read, and the renumbering of controller links.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrpresetjson.h"
#include "zrmanagerconstants.h"

ZRComponent* ZRCommunicationManager::componentAt(int index) const
{
    if (!m_pDeviceData || index < 0 || index >= m_pDeviceData->components.size())
        return nullptr;
    ZRComponent* component = m_pDeviceData->components.at(index);
    return component && component->data ? component : nullptr;
}

ZRComponent* ZRCommunicationManager::wahBlock() const
{
    if (!m_pDeviceData)
        return nullptr;
    for (ZRComponent* component : m_pDeviceData->components)
        if (component && component->data && component->data->category == ZR_CATEGORY_WAH)
            return component;
    return nullptr;
}

static void setAddresses(stAmpPedalData& record)
{
    for (stParamData& param : record.params)
        param.fullAddress = ZRVocab::parameterAddress(record.devicePath, record.componentId, param.key);
}

void ZRCommunicationManager::onAddPedalClicked(int position, QSharedPointer<stAmpPedalData> record)
{
    if (!record || position < 0 || position > m_pDeviceData->components.size())
        return;
    auto* component = new ZRComponent();
    component->data = record;
    record->devicePath = ZRVocab::componentPath(position);
    record->position = position;
    component->index = QString::number(position);
    component->name = record->componentId;
    setAddresses(*record);
    m_pDeviceData->components.insert(position, component);

    if (record->category == ZR_CATEGORY_WAH) {
        emit wahPedalAdded();
        const QList<stParamData> params = record->params;
        for (const stParamData& param : params) {
            if (param.key == QLatin1String(ZRVocab::kWahLevel))
                emit WahLevelValueChanged(param.value);
            else if (param.key == QLatin1String(ZRVocab::kPedal))
                emit wahPedalValueChanged(param.value);
        }
    }
    updateAllEffectIndicesInDeviceData();

    Json::Value blocks(Json::objectValue);
    blocks[std::to_string(position)] =
        ZRPresetJson::blockObject(*record, ZRVocab::isFlatComponent(record->componentId));
    expectChainEcho(QLatin1String(ZRVocab::kComponentAdded), ZRVocab::componentPath(position));
    queueChainEdit(makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kChain, blocks), sendAsyncRequestCallbackForChainEdit);
}

void ZRCommunicationManager::onPedalDelete(QString componentPath, int position)
{
    if (position < 0 || position >= m_pDeviceData->components.size())
        return;
    setDirtyFlag();
    ZRComponent* component = m_pDeviceData->components.takeAt(position);
    if (component && component->data && component->data->category == ZR_CATEGORY_WAH)
        emit wahPedalDeleted();
    if (component && component->data)
        retireRecord(*component->data);
    delete component;
    expectChainEcho(QLatin1String(ZRVocab::kComponentDeleted), componentPath);
    queueChainEdit(makeRequest(ZRVocab::kDeleteComponent, componentPath), sendAsyncRequestCallbackForChainEdit);
    updateCtrlsOnDelete(position);
    updateAllEffectIndicesInDeviceData();
}

void ZRCommunicationManager::onPedalShuffled(int from, int to)
{
    const int count = m_pDeviceData->components.size();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    setDirtyFlag();
    m_pDeviceData->components.move(from, to);
    // Each place of the new order names the old position that now stands there.
    Json::Value order(Json::arrayValue);
    for (const ZRComponent* component : qAsConst(m_pDeviceData->components))
        if (component && component->data)
            order.append(component->data->position);
    // Behind chain edits still waiting, so the device applies them in the order made.
    if (!order.empty() && isPortOpen()) {
        expectChainEcho(QLatin1String(ZRVocab::kChainShuffled), QLatin1String(ZRVocab::kChain), order);
        queueChainEdit(makeRequest(ZRVocab::kShuffleComponents, ZRVocab::kChain, order),
                       sendAsyncRequestCallbackForChainEdit);
    }
    updateAllEffectIndicesInDeviceData();
}

void ZRCommunicationManager::updateEffectModelOnDevice(QString componentPath, QString componentId)
{
    Json::Value change(Json::objectValue);
    change[ZRVocab::kFx][ZRVocab::kName] = componentId.toStdString();
    // A device that never echoes must not grow the list without end.
    if (m_ownModelEchoes.size() >= 64)
        m_ownModelEchoes.removeFirst();
    m_ownModelEchoes.append({ componentPath + QLatin1Char('=') + componentId, m_iAskedGeneration });
    queueChainEdit(makeRequest(ZRVocab::kSetSubComponents, componentPath, change), sendAsyncRequestCallbackForModelPick);
}

// A chain edit or a model pick that the device echoes beside its answer. Refused
// or unanswered, it is read again as any edit; its echo is not awaited any more
// (one that comes late counts as the device's own, which only asks a read more).
void sendAsyncRequestCallbackForChainEdit(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& manager, const ZRReply& answer) {
        editReplyOnGui(manager, answer, [&manager]() { manager.ownEchoNotComing(false); });
    });
}

void sendAsyncRequestCallbackForModelPick(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& manager, const ZRReply& answer) {
        editReplyOnGui(manager, answer, [&manager]() { manager.ownEchoNotComing(true); });
    });
}

static void ampModelReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() == QLatin1String(ZRVocab::kAck))
        emit manager.updateCabinetInUI();
}

void sendAsyncRequestCallbackForAmpModelChanged(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, ampModelReplyOnGui);
}

void ZRCommunicationManager::updateAmpModelOnDevice(QString componentPath, QString componentId)
{
    Json::Value change(Json::objectValue);
    change[ZRVocab::kFx][ZRVocab::kName] = componentId.toStdString();
    sendAfterChainEdits(makeRequest(ZRVocab::kSetSubComponents, componentPath, change),
                        sendAsyncRequestCallbackForAmpModelChanged);
}

static void cabinetReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    const Json::Value& payload = reply.item(3);
    if (reply.verb() != QLatin1String(ZRVocab::kReadComponentReply) || !payload.isObject() || payload.empty())
        return;
    const Json::Value& block = payload[payload.getMemberNames().front()];
    int cabinet = -1;
    if (!ZRPresetJson::readInt(ZRPresetJson::member(ZRPresetJson::member(block, ZRVocab::kFx), ZRVocab::kCabinet),
                               cabinet))
        return;
    auto* record = new stAmpPedalData();
    ZRDataManager* catalogue = ZRDataManager::getInstance();
    if (catalogue && catalogue->searchForCabinetWithIndex(cabinet, *record))
        manager.emitUpdateCabinetModel(record);
    else
        delete record;
}

void sendAsyncRequestCallbackForCabinetProperties(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, cabinetReplyOnGui);
}

void ZRCommunicationManager::getEffectInfo(QString componentPath)
{
    sendDirect(makeRequest(ZRVocab::kReadComponent, componentPath), sendAsyncRequestCallbackForCabinetProperties,
               ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::onSliderValueChanged(int value, QString address)
{
    // A control bound to a block that left the chain, or to another preset, has no
    // address any more; a chain address names a parameter of a block the model
    // holds now, and the value follows that block until it is sent.
    if (address.isEmpty() || address.startsWith(QLatin1Char('/')))
        return;
    QWeakPointer<stAmpPedalData> block;
    QString key;
    if (address.startsWith(QLatin1String(ZRVocab::kChain))) {
        const QSharedPointer<stAmpPedalData> record = blockOfAddress(address);
        if (!record)
            return;
        block = record;
        key = address.section(QLatin1Char('/'), -1);
    }
    setDirtyFlag();
    if (!isPortOpen())
        return;
    if (block.isNull()) {
        queueValue(address, value);
        return;
    }
    // The address names the block where it will stand once the edits asked before
    // it are done: it holds unless the device changed the chain itself meanwhile.
    const quint64 version = m_iChainVersion;
    queueValue(address, value, [this, block, key, address, version]() {
        const QSharedPointer<stAmpPedalData> record = block.toStrongRef();
        if (!record || record->retired)
            return QString();
        if (version == m_iChainVersion)
            return address;
        // With own chain edits still waiting, the block's place on the device at
        // this moment is not the model's: nothing is sent rather than a guess.
        if (chainEditsWaiting())
            return QString();
        for (const stParamData& param : qAsConst(record->params))
            if (param.key == key)
                return param.fullAddress;
        return QString();
    });
}

void ZRCommunicationManager::updatePresetLevel(int level)
{
    if (!m_pDeviceData || m_pDeviceData->presetLevel == level)
        return;
    m_pDeviceData->presetLevel = level;
    setDirtyFlag();
    // A value like any other: a newer level takes the waiting one's place, and
    // refused or unanswered it is read again, so the model keeps only what the
    // device holds.
    queueValue(QLatin1String(ZRVocab::kPresetLevel), level);
}

int ZRCommunicationManager::getEffectIndex(int category)
{
    for (int i = 0; m_pDeviceData && i < m_pDeviceData->components.size(); ++i)
        if (const ZRComponent* component = componentAt(i); component && component->data->category == category)
            return component->data->position;
    return -1;
}

QString ZRCommunicationManager::getEffectName(int category)
{
    for (int i = 0; m_pDeviceData && i < m_pDeviceData->components.size(); ++i)
        if (const ZRComponent* component = componentAt(i); component && component->data->category == category)
            return component->data->modelKey;
    return QString();
}

QString ZRCommunicationManager::getWahPedalAddress()
{
    const ZRComponent* wah = wahBlock();
    return wah ? wah->data->devicePath : QString();
}

QSharedPointer<stAmpPedalData> ZRCommunicationManager::getAmpPedalDataAtIndex(int index)
{
    const ZRComponent* component = componentAt(index);
    return component ? component->data : QSharedPointer<stAmpPedalData>();
}

void ZRCommunicationManager::resetDeviceData()
{
    retireChain();
    m_pDeviceData->reset();
    g_pAmpData.reset();
}

// ---- Controller link renumbering ----

QList<ZRCommunicationManager::ControllerLink> ZRCommunicationManager::controllerLinks()
{
    ZRDeviceData& d = *m_pDeviceData;
    // The order in which a pass visits them.
    return {
        {ZRVocab::kAltTreadle, &d.altTreadleLink, &d.altTreadleSlot},
        {ZRVocab::kTreadle, &d.treadleLink, &d.treadleSlot},
        {ZRVocab::kCtrlA, &d.ctrlALink, &d.ctrlASlot},
        {ZRVocab::kCtrlB, &d.ctrlBLink, &d.ctrlBSlot},
        {ZRVocab::kCtrlC, &d.ctrlCLink, &d.ctrlCSlot},
        {ZRVocab::kCtrlVSw, &d.ctrlVSwLink, &d.ctrlVSwSlot},
        {ZRVocab::kLfo, &d.lfo1Link, &d.lfo1Slot},
    };
}

Json::Value& ZRCommunicationManager::controllerEntry(const char* key)
{
    Json::Value& ctrls = m_pDeviceData->ctrls;
    if (!ctrls.isObject())
        ctrls = Json::Value(Json::objectValue);
    Json::Value& entry = ctrls[key];
    if (!entry.isObject())
        entry = Json::Value(Json::objectValue);
    return entry;
}

void ZRCommunicationManager::renumberLink(const ControllerLink& controller)
{
    *controller.link = ZRVocab::linkText(*controller.slot, ZRVocab::linkTail(*controller.link));
    controllerEntry(controller.key)[ZRVocab::kLink] = controller.link->toStdString();
}

void ZRCommunicationManager::updateCtrlsOnDelete(int position)
{
    for (const ControllerLink& controller : controllerLinks()) {
        if (*controller.slot != position)
            continue;
        *controller.slot = -1;
        controller.link->clear();
        controllerEntry(controller.key) = Json::Value(Json::objectValue);
    }
}

void ZRCommunicationManager::updateAllEffectIndicesInDeviceData()
{
    const QList<ControllerLink> controllers = controllerLinks();
    QVector<bool> renumbered(controllers.size(), false);
    ZRDeviceData& model = *m_pDeviceData;
    for (int i = 0; i < model.components.size(); ++i) {
        ZRComponent* component = componentAt(i);
        if (!component)
            continue;
        stAmpPedalData& record = *component->data;
        const int old = record.position;
        if (old == i)
            continue;
        // A controller follows its block once per pass, so swapped blocks do not trade it back.
        for (int c = 0; c < controllers.size(); ++c) {
            if (renumbered[c] || *controllers[c].slot != old)
                continue;
            *controllers[c].slot = i;
            renumberLink(controllers[c]);
            renumbered[c] = true;
        }
        record.devicePath = ZRVocab::componentPath(i);
        setAddresses(record);
        record.position = i;
        component->index = QString::number(i);
    }

    emit updateAmpPosition();
    emit updateExpressionParams();
    if (!model.treadleLink.isEmpty()) {
        const int p = ZRVocab::linkPosition(model.treadleLink);
        if (const ZRComponent* block = componentAt(p))
            emit treadleLinkChangedOnDevice(model.treadleLink, block->data->category);
        emit treadleMinChangedOnDevice(model.treadleLink, model.treadleMin);
        emit treadleMaxChangedOnDevice(model.treadleLink, model.treadleMax);
    }
    if (!model.lfo1Link.isEmpty()) {
        const int p = ZRVocab::linkPosition(model.lfo1Link);
        if (p < 0 || p >= model.components.size())
            return;
        if (const ZRComponent* block = componentAt(p))
            emit lfoLinkChangedOnDevice(model.lfo1Link, block->data->category);
        emit lfoMinChangedOnDevice(model.lfo1Link, model.lfo1Min);
        emit lfoMaxChangedOnDevice(model.lfo1Link, model.lfo1Max);
        emit lfoSpeedChangedOnDevice(model.lfo1Link, model.lfo1Speed);
        emit lfoWaveformChangedOnDevice(model.lfo1Link, model.lfo1Waveform);
    }
}

void ZRCommunicationManager::updateCtrlA() { renumberLink(controllerLinks().at(2)); }
void ZRCommunicationManager::updateCtrlB() { renumberLink(controllerLinks().at(3)); }
void ZRCommunicationManager::updateCtrlC() { renumberLink(controllerLinks().at(4)); }
void ZRCommunicationManager::updateTreadleInfo() { renumberLink(controllerLinks().at(1)); }
void ZRCommunicationManager::updateAltTreadleInfo() { renumberLink(controllerLinks().at(0)); }
void ZRCommunicationManager::updateCtrlVSw() { renumberLink(controllerLinks().at(5)); }
void ZRCommunicationManager::updateLFO() { renumberLink(controllerLinks().at(6)); }

// Chain edits from the views (add, delete, move, model change, values, level), the
// chain lookups, the cabinet read, and the renumbering of controller links.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrpresetjson.h"
#include "zrmanagerconstants.h"

#include <algorithm>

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

namespace {
// Told when an edit of the user's found a block it names gone from the device.
const char kAddNotSent[] = "The device changed its effect chain first. The effect was not added.";
const char kDeleteNotSent[] = "The device changed the effect first. It was not deleted.";
const char kMoveNotSent[] = "The device changed its effect chain first. The effects were not moved.";
const char kModelNotSent[] = "The device changed the effect first. The new model was not set.";
} // namespace

void ZRCommunicationManager::editNotSent(const char* text)
{
    emit showMessageBox(QString::fromLatin1(text));
    editNotTaken();
    getCurrentPreset();
}

bool ZRCommunicationManager::gestureGoes(quint64 generation)
{
    if (gestureCurrent(generation))
        return true;
    editNotTaken();
    return false;
}

void ZRCommunicationManager::editNotTaken()
{
    // Queued, and once for a burst: a held drag reports on, and the control's own
    // handler is still running when its edit is turned away.
    if (m_bControlsTellDue)
        return;
    m_bControlsTellDue = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_bControlsTellDue = false;
            tellControlsTheModel();
        },
        Qt::QueuedConnection);
}

void ZRCommunicationManager::tellControlsTheModel()
{
    if (!m_pDeviceData)
        return;
    tellControllersTheModel();
    const ZRDeviceData& model = *m_pDeviceData;
    emit presetLevelChanged(model.presetLevel);
    const struct
    {
        int slot;
        int bit;
    } footSwitches[] = {
        {model.ctrlASlot, stAmpPedalData::ASSIGN_CTRL_A},
        {model.ctrlBSlot, stAmpPedalData::ASSIGN_CTRL_B},
        {model.ctrlCSlot, stAmpPedalData::ASSIGN_CTRL_C},
    };
    for (const auto& footSwitch : footSwitches) {
        // The block keeps the footswitch's mark, as the device's own news gives it;
        // a link to a place that holds no block shows no block.
        ZRComponent* linked = componentAt(footSwitch.slot);
        if (linked) {
            linked->data->footSwitchMask |= footSwitch.bit;
            linked->data->isLinked = true;
        }
        emit footSwitchAssignmentChanged(linked ? footSwitch.slot : -1, footSwitch.bit);
    }
    for (const ZRComponent* component : qAsConst(model.components)) {
        if (!component || !component->data)
            continue;
        const stAmpPedalData& block = *component->data;
        const bool amplifier = g_pAmpData && component->data == g_pAmpData;
        // The values are taken out before they are told: the controls point into the
        // record's list, which a copy of it shared would move on the next write.
        QVector<QPair<int, QString>> told;
        for (const stParamData& param : block.params)
            told.append({param.value, param.fullAddress});
        const QString path = block.devicePath;
        for (const auto& value : qAsConst(told)) {
            if (amplifier)
                emit ampKnobValueChanged(value.first, value.second);
            else
                emit pedalKnobValueChanged(value.first, path, value.second);
        }
    }
}

std::function<Json::Value()> ZRCommunicationManager::atBlock(const QSharedPointer<stAmpPedalData>& block,
                                                             const char* notSent,
                                                             std::function<Json::Value(int)> request)
{
    return [this, block, notSent, request = std::move(request)]() {
        const int at = devicePosition(block);
        if (at < 0) {
            editNotSent(notSent);
            return Json::Value();
        }
        return request(at);
    };
}

void ZRCommunicationManager::onAddPedalClicked(QSharedPointer<stAmpPedalData> record,
                                               QSharedPointer<stAmpPedalData> before, quint64 generation)
{
    if (!record || !m_pDeviceData || !gestureGoes(generation))
        return;
    // The place is taken from the chain the model holds. While the model holds the
    // preset being left (the device selected another one, its read not answered
    // yet, or a selection of the user's waits), the tile picked on belongs to that
    // preset: the add acts on nothing, rather than land in front of the chain loaded.
    if (isPortOpen() && !modelShowsEditBuffer()) {
        editNotSent(kAddNotSent);
        return;
    }
    const QList<QSharedPointer<stAmpPedalData>> model = modelChain();
    const int position = before ? int(model.indexOf(before)) : model.size();
    if (position < 0 || model.contains(record))
        return;
    keepDeviceChain();
    auto* component = new ZRComponent();
    component->data = record;
    record->retired = false; // a record a pick took out of the chain comes back with it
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

    // The place is the one before `before` on the device when it goes out. A preset
    // holds one amplifier: one added where the device holds an amplifier by then
    // (the panel was empty while another preset was being loaded) is not sent.
    const auto placeOnDevice = [this, record, before]() {
        const QList<QSharedPointer<stAmpPedalData>> device = deviceChain();
        const bool secondAmp = record->category == ZR_CATEGORY_AMPLIFIER
            && std::any_of(device.cbegin(), device.cend(), [&record](const QSharedPointer<stAmpPedalData>& block) {
                   return block != record && block->category == ZR_CATEGORY_AMPLIFIER;
               });
        return device.contains(record) || secondAmp ? -1 : before ? int(device.indexOf(before)) : device.size();
    };
    const auto message = [record](int at) {
        Json::Value blocks(Json::objectValue);
        blocks[std::to_string(at)] = ZRPresetJson::blockObject(*record, ZRVocab::isFlatComponent(record->componentId));
        return makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kChain, blocks);
    };
    queueBlockEdit(
        message(position),
        [this, placeOnDevice, message]() {
            const int at = placeOnDevice();
            if (at < 0) {
                editNotSent(kAddNotSent);
                return Json::Value();
            }
            return message(at);
        },
        [this, placeOnDevice, record](const Json::Value&) {
            ++m_iChainEditsOut; // keeps the device's chain apart while it is out
            const int at = placeOnDevice();
            m_deviceChain.insert(at, record);
            expectChainEcho(QLatin1String(ZRVocab::kComponentAdded));
        },
        sendAsyncRequestCallbackForChainEdit, generation, kAddNotSent, true);
}

void ZRCommunicationManager::onPedalDelete(QSharedPointer<stAmpPedalData> block, quint64 generation)
{
    if (!block || !m_pDeviceData || !gestureGoes(generation))
        return;
    const int position = int(modelChain().indexOf(block));
    if (position < 0)
        return;
    keepDeviceChain();
    setDirtyFlag();
    ZRComponent* component = m_pDeviceData->components.takeAt(position);
    if (component && component->data && component->data->category == ZR_CATEGORY_WAH)
        emit wahPedalDeleted();
    if (component && component->data)
        retireRecord(*component->data);
    delete component;
    queueBlockEdit(
        makeRequest(ZRVocab::kDeleteComponent, ZRVocab::componentPath(position)),
        atBlock(block, kDeleteNotSent,
                [](int at) { return makeRequest(ZRVocab::kDeleteComponent, ZRVocab::componentPath(at)); }),
        [this, block](const Json::Value&) {
            ++m_iChainEditsOut;
            m_deviceChain.removeAll(block);
            expectChainEcho(QLatin1String(ZRVocab::kComponentDeleted));
        },
        sendAsyncRequestCallbackForChainEdit, generation, kDeleteNotSent, true);
    updateCtrlsOnDelete(position);
    updateAllEffectIndicesInDeviceData();
}

void ZRCommunicationManager::onPedalShuffled(QSharedPointer<stAmpPedalData> block,
                                             QSharedPointer<stAmpPedalData> before, quint64 generation)
{
    if (!block || block == before || !m_pDeviceData || !gestureGoes(generation))
        return;
    // The order a move gives `chain`: each place names the old place of the block now
    // there; null when a named block is not in it.
    const auto orderFor = [block, before](const QList<QSharedPointer<stAmpPedalData>>& chain) {
        if (!chain.contains(block) || (before && !chain.contains(before)))
            return Json::Value();
        QList<QSharedPointer<stAmpPedalData>> moved = chain;
        moved.removeAll(block);
        moved.insert(before ? int(moved.indexOf(before)) : moved.size(), block);
        Json::Value order(Json::arrayValue);
        for (const QSharedPointer<stAmpPedalData>& record : qAsConst(moved))
            order.append(int(chain.indexOf(record)));
        return order;
    };
    const Json::Value asked = orderFor(modelChain());
    if (asked.isNull())
        return;
    keepDeviceChain();
    setDirtyFlag();
    QList<ZRComponent*>& chain = m_pDeviceData->components;
    QList<ZRComponent*> moved;
    for (const Json::Value& from : asked)
        moved.append(chain.at(from.asInt()));
    chain = moved;
    // Behind chain edits still waiting, so the device applies them in the order made.
    if (isPortOpen()) {
        queueBlockEdit(
            makeRequest(ZRVocab::kShuffleComponents, ZRVocab::kChain, asked),
            [this, orderFor]() {
                const Json::Value order = orderFor(deviceChain());
                if (order.isNull()) {
                    editNotSent(kMoveNotSent);
                    return Json::Value();
                }
                return makeRequest(ZRVocab::kShuffleComponents, ZRVocab::kChain, order);
            },
            [this](const Json::Value& message) {
                ++m_iChainEditsOut;
                const Json::Value& order = message[3];
                QList<QSharedPointer<stAmpPedalData>> device;
                for (const Json::Value& from : order)
                    device.append(m_deviceChain.value(from.asInt()));
                m_deviceChain = device;
                expectChainEcho(QLatin1String(ZRVocab::kChainShuffled));
            },
            sendAsyncRequestCallbackForChainEdit, generation, kMoveNotSent, true);
    }
    updateAllEffectIndicesInDeviceData();
}

void ZRCommunicationManager::updateEffectModelOnDevice(QSharedPointer<stAmpPedalData> block, QString componentId,
                                                       quint64 generation)
{
    if (!block || !gestureGoes(generation))
        return;
    Json::Value change(Json::objectValue);
    change[ZRVocab::kFx][ZRVocab::kName] = componentId.toStdString();
    const int position = int(modelChain().indexOf(block));
    queueBlockEdit(
        makeRequest(ZRVocab::kSetSubComponents, ZRVocab::componentPath(position), change),
        atBlock(block, kModelNotSent,
                [change](int at) {
                    return makeRequest(ZRVocab::kSetSubComponents, ZRVocab::componentPath(at), change);
                }),
        [this, componentId](const Json::Value& message) {
            // A device that never echoes must not grow the list without end.
            if (m_ownModelEchoes.size() >= 64)
                m_ownModelEchoes.removeFirst();
            m_ownModelEchoes.append(
                { QString::fromStdString(message[2].asString()) + QLatin1Char('=') + componentId, m_iGeneration });
        },
        sendAsyncRequestCallbackForModelPick, generation, kModelNotSent, false, block);
}

// A chain edit or a model pick that the device echoes beside its answer. Refused
// or unanswered, it is read again as any edit; its echo is not awaited any more
// (one that comes late counts as the device's own, which only asks a read more).
void sendAsyncRequestCallbackForChainEdit(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& manager, const ZRReply& answer) {
        manager.chainEditAnswered();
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

void ZRCommunicationManager::updateAmpModelOnDevice(QSharedPointer<stAmpPedalData> block, QString componentId,
                                                    quint64 generation)
{
    if (!block || !gestureGoes(generation) || !isPortOpen())
        return;
    Json::Value change(Json::objectValue);
    change[ZRVocab::kFx][ZRVocab::kName] = componentId.toStdString();
    queueBlockEdit(
        makeRequest(ZRVocab::kSetSubComponents, ZRVocab::componentPath(int(modelChain().indexOf(block))), change),
        atBlock(block, kModelNotSent,
                [change](int at) {
                    return makeRequest(ZRVocab::kSetSubComponents, ZRVocab::componentPath(at), change);
                }),
        {}, sendAsyncRequestCallbackForAmpModelChanged, generation, kModelNotSent, false, block);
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

void ZRCommunicationManager::onSliderValueChanged(int value, QSharedPointer<stAmpPedalData> block, QString key,
                                                  quint64 generation)
{
    // A control of a block that left the chain, or of another preset, edits nothing;
    // the value follows its block until it goes out, and goes nowhere once it is gone.
    if (!block || block->retired || !gestureGoes(generation) || !modelChain().contains(block)
        || std::none_of(block->params.cbegin(), block->params.cend(),
                        [&key](const stParamData& param) { return param.key == key; })) {
        if (gestureCurrent(generation))
            editNotTaken();
        return;
    }
    setDirtyFlag();
    if (isPortOpen())
        queueBlockValue(block, key, value, generation);
}

void ZRCommunicationManager::updatePresetLevel(int level, quint64 generation)
{
    if (!m_pDeviceData || !gestureGoes(generation) || m_pDeviceData->presetLevel == level)
        return;
    m_pDeviceData->presetLevel = level;
    setDirtyFlag();
    // A value like any other: a newer level takes the waiting one's place, and
    // refused or unanswered it is read again, so the model keeps only what the
    // device holds.
    queueValue(QLatin1String(ZRVocab::kPresetLevel), level, generation);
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

QSharedPointer<stAmpPedalData> ZRCommunicationManager::wahRecord() const
{
    const ZRComponent* wah = wahBlock();
    return wah ? wah->data : QSharedPointer<stAmpPedalData>();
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

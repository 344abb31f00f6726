// Footswitch links, the expression pedal, the pedal in its wah role, the LFO, the
// wah block's values and the link choices of the controller pages.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdevicevocabulary.h"
#include "zrpresetjson.h"
#include "zrmanagerconstants.h"

int ZRCommunicationManager::slotOfLink(const QString& link)
{
    return link.isEmpty() ? -1 : ZRVocab::linkPosition(link);
}

// ---- Footswitches ----

namespace {
struct FootSwitch
{
    const char* key;
    const char* path;
    int bit;
};
const FootSwitch kFootSwitches[] = {
    {ZRVocab::kCtrlA, ZRVocab::kCtrlALink, stAmpPedalData::ASSIGN_CTRL_A},
    {ZRVocab::kCtrlB, ZRVocab::kCtrlBLink, stAmpPedalData::ASSIGN_CTRL_B},
    {ZRVocab::kCtrlC, ZRVocab::kCtrlCLink, stAmpPedalData::ASSIGN_CTRL_C},
};
} // namespace

namespace {
const char kLinkNotSent[] = "The device changed its effect chain first. The link was not set.";
} // namespace

void ZRCommunicationManager::changeFootSwitchValueOnDevice(QSharedPointer<stAmpPedalData> block, QString letter,
                                                           quint64 generation)
{
    if (!gestureGoes(generation))
        return;
    const int position = block ? int(modelChain().indexOf(block)) : -1;
    if (position < 0) {
        editNotTaken();
        return;
    }
    setDirtyFlag();
    if (!isPortOpen())
        return;
    const QString key = QStringLiteral("ctrl%1").arg(letter);
    int which = -1;
    for (int i = 0; i < 3; ++i)
        if (key == QLatin1String(kFootSwitches[i].key))
            which = i;
    if (which < 0)
        return;
    const quint64 act = ++m_footSwitchLinkActs[which];
    const auto request = [key](int at) {
        Json::Value entry(Json::objectValue);
        entry[ZRVocab::kLink] = ZRVocab::footSwitchLinkText(at).toStdString();
        Json::Value payload(Json::objectValue);
        payload[key.toStdString()] = entry;
        return makeRequest(ZRVocab::kSetSubComponents, ZRVocab::kControllers, payload);
    };
    // The model names the block where the model has it, now and again when the
    // link goes out (a read of the device's chain may have replaced the model's
    // links meanwhile), unless the user has linked or unlinked that footswitch since.
    const auto showLink = [this, which](int at) {
        const ControllerLink controller = controllerLinks().at(2 + which);
        *controller.slot = at;
        *controller.link = ZRVocab::footSwitchLinkText(at);
        controllerEntry(controller.key) = Json::Value(Json::objectValue);
        controllerEntry(controller.key)[ZRVocab::kLink] = controller.link->toStdString();
    };
    const QWeakPointer<stAmpPedalData> linked = block;
    // Refused or unanswered, the preset is read again, as after any edit.
    queueBlockEdit(
        request(position),
        atBlock(block, kLinkNotSent, request),
        [this, which, act, linked, showLink](const Json::Value& message) {
            if (!message.isArray() || m_footSwitchLinkActs[which] != act)
                return;
            const QSharedPointer<stAmpPedalData> record = linked.toStrongRef();
            const int at = record ? int(modelChain().indexOf(record)) : -1;
            if (at >= 0)
                showLink(at);
        },
        sendAsyncRequestCallbackForEdit, generation, kLinkNotSent);
    showLink(position);
}

void ZRCommunicationManager::setNoLink(QString linkPath, quint64 generation)
{
    if (!gestureGoes(generation))
        return;
    setDirtyFlag();
    for (const FootSwitch& footSwitch : kFootSwitches) {
        if (linkPath != QLatin1String(footSwitch.path))
            continue;
        ++m_footSwitchLinkActs[&footSwitch - kFootSwitches];
        for (const ControllerLink& controller : controllerLinks()) {
            if (qstrcmp(controller.key, footSwitch.key) == 0) {
                *controller.slot = -1;
                controller.link->clear();
                // The empty link the device holds: a copy of {} would leave the
                // target's own link where it is pasted.
                controllerEntry(controller.key) = Json::Value(Json::objectValue);
                controllerEntry(controller.key)[ZRVocab::kLink] = "";
            }
        }
    }
    setNoLinkInDeviceData(linkPath);
    const Json::Value request = makeRequest(ZRVocab::kSetProperty, linkPath, "");
    // The expression pedal and the LFO are read back once unlinked, as once linked:
    // the entry then holds the range (and speed and waveform) the device keeps.
    ZRReplyHandler handler = sendAsyncRequestCallbackForEdit;
    if (linkPath == QLatin1String(ZRVocab::kTreadleLink))
        handler = sendAsyncRequestCallbackForTreadleLink;
    else if (linkPath == QLatin1String(ZRVocab::kLfoLink))
        handler = sendAsyncRequestCallbackForLFOLink;
    // In the user's order with values, chain edits and the other links (see setTreadleLink).
    if (isPortOpen())
        queueChainEdit(request, handler);
    else
        queuePathRequest(linkPath, request);
}

void ZRCommunicationManager::footSwitchChangedOnDevice(int which, QString link)
{
    const FootSwitch& footSwitch = kFootSwitches[which];
    const ControllerLink controller = controllerLinks().at(2 + which);
    if (link.isEmpty()) {
        controller.link->clear();
        *controller.slot = -1;
        controllerEntry(footSwitch.key)[ZRVocab::kLink] = "";
        emit footSwitchAssignmentChanged(-1, footSwitch.bit);
        return;
    }
    if (link == *controller.link)
        return;
    const int position = slotOfLink(link);
    *controller.link = link;
    *controller.slot = position;
    controllerEntry(footSwitch.key)[ZRVocab::kLink] = link.toStdString();
    for (ZRComponent* component : qAsConst(m_pDeviceData->components)) {
        if (!component || !component->data || component->data->position != position)
            continue;
        component->data->footSwitchMask |= footSwitch.bit;
        component->data->isLinked = true;
        emit footSwitchAssignmentChanged(position, footSwitch.bit);
        return;
    }
    // A place that holds no block: the device keeps the link (a block it adds there
    // is linked), and the footswitch shows no block meanwhile.
    emit footSwitchAssignmentChanged(-1, footSwitch.bit);
}

void ZRCommunicationManager::ctrlAChangedOnDevice(QString link) { footSwitchChangedOnDevice(0, link); }
void ZRCommunicationManager::ctrlBChangedOnDevice(QString link) { footSwitchChangedOnDevice(1, link); }
void ZRCommunicationManager::ctrlCChangedOnDevice(QString link) { footSwitchChangedOnDevice(2, link); }

// ---- Controller values ----

void ZRCommunicationManager::setControllerValue(const char* controller, const char* key, int& field, int value,
                                                quint64 generation)
{
    if (!gestureGoes(generation))
        return;
    setDirtyFlag();
    controllerEntry(controller)[key] = value;
    field = value;
    queueValue(ZRVocab::controllerPath(QLatin1String(controller), QLatin1String(key)), value, generation);
}

bool ZRCommunicationManager::keepControllerValue(const QString& address, int value)
{
    if (!m_pDeviceData)
        return false;
    ZRDeviceData& model = *m_pDeviceData;
    const struct
    {
        const char* controller;
        const char* key;
        int* field;
    } fields[] = {
        { ZRVocab::kTreadle, ZRVocab::kMin, &model.treadleMin },
        { ZRVocab::kTreadle, ZRVocab::kMax, &model.treadleMax },
        { ZRVocab::kAltTreadle, ZRVocab::kMin, &model.altTreadleMin },
        { ZRVocab::kAltTreadle, ZRVocab::kMax, &model.altTreadleMax },
        { ZRVocab::kLfo, ZRVocab::kMin, &model.lfo1Min },
        { ZRVocab::kLfo, ZRVocab::kMax, &model.lfo1Max },
        { ZRVocab::kLfo, ZRVocab::kSpeed, &model.lfo1Speed },
        { ZRVocab::kLfo, ZRVocab::kWaveform, &model.lfo1Waveform },
    };
    for (const auto& field : fields) {
        if (address != ZRVocab::controllerPath(QLatin1String(field.controller), QLatin1String(field.key)))
            continue;
        controllerEntry(field.controller)[field.key] = value;
        *field.field = value;
        return true;
    }
    return false;
}

void ZRCommunicationManager::setTreadleMin(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kTreadle, ZRVocab::kMin, m_pDeviceData->treadleMin, value, generation);
}
void ZRCommunicationManager::setTreadleMax(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kTreadle, ZRVocab::kMax, m_pDeviceData->treadleMax, value, generation);
}
void ZRCommunicationManager::setWahMin(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kAltTreadle, ZRVocab::kMin, m_pDeviceData->altTreadleMin, value, generation);
}
void ZRCommunicationManager::setWahMax(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kAltTreadle, ZRVocab::kMax, m_pDeviceData->altTreadleMax, value, generation);
}
void ZRCommunicationManager::setLFOMin(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kLfo, ZRVocab::kMin, m_pDeviceData->lfo1Min, value, generation);
}
void ZRCommunicationManager::setLFOMax(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kLfo, ZRVocab::kMax, m_pDeviceData->lfo1Max, value, generation);
}
void ZRCommunicationManager::setLFOSpeed(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kLfo, ZRVocab::kSpeed, m_pDeviceData->lfo1Speed, value, generation);
}
void ZRCommunicationManager::setLFOWaveform(int value, quint64 generation)
{
    setControllerValue(ZRVocab::kLfo, ZRVocab::kWaveform, m_pDeviceData->lfo1Waveform, value, generation);
}

// ---- Links of the expression pedal and the LFO ----

namespace {
// The first member of an "rcr" payload (the controller's object), or null.
const Json::Value& controllerOfReply(const ZRReply& reply)
{
    static const Json::Value null;
    const Json::Value& payload = reply.item(3);
    if (reply.verb() != QLatin1String(ZRVocab::kReadComponentReply) || !payload.isObject() || payload.empty())
        return null;
    return payload[payload.getMemberNames().front()];
}

QString linkOf(const Json::Value& controller)
{
    const Json::Value& link = ZRPresetJson::member(controller, ZRVocab::kLink);
    return link.isString() ? QString::fromStdString(link.asString()) : QString();
}

int valueOf(const Json::Value& controller, const char* key)
{
    int value = 0;
    ZRPresetJson::readInt(ZRPresetJson::member(controller, key), value);
    return value;
}

// Set, the link is read again: the page and the model show the link the device
// holds. Refused or unanswered (the device may have taken it after all), the preset
// is read again, which tells the page, the model and the title's edited mark what
// the device holds. A link of a connection that went is read by the next
// connection's own reads.
bool linkTaken(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.cutByReset)
        return false;
    if (reply.timedOut() || reply.verb() != QLatin1String(ZRVocab::kAck)) {
        editReplyOnGui(manager, reply);
        return false;
    }
    return true;
}

void treadleLinkReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    if (linkTaken(manager, reply))
        manager.getTreadleInfo();
}

void lfoLinkReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    if (linkTaken(manager, reply))
        manager.getLFOInfo();
}

using TreadleEmitter = void (ZRCommunicationManager::*)(QString, int, int);
using LfoEmitter = void (ZRCommunicationManager::*)(QString, int, int, int, int);

void treadleReply(ZRCommunicationManager& manager, const ZRReply& reply, TreadleEmitter emitter)
{
    manager.m_bIsReadyForNextRequest = true;
    const Json::Value& controller = controllerOfReply(reply);
    if (controller.isNull())
        return;
    (manager.*emitter)(linkOf(controller), valueOf(controller, ZRVocab::kMin), valueOf(controller, ZRVocab::kMax));
}

void lfoReply(ZRCommunicationManager& manager, const ZRReply& reply, LfoEmitter emitter)
{
    manager.m_bIsReadyForNextRequest = true;
    const Json::Value& controller = controllerOfReply(reply);
    if (controller.isNull())
        return;
    (manager.*emitter)(linkOf(controller), valueOf(controller, ZRVocab::kMin), valueOf(controller, ZRVocab::kMax),
                       valueOf(controller, ZRVocab::kSpeed), valueOf(controller, ZRVocab::kWaveform));
}
} // namespace

void sendAsyncRequestCallbackForTreadleLink(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, treadleLinkReplyOnGui);
}

void sendAsyncRequestCallbackForLFOLink(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, lfoLinkReplyOnGui);
}

void sendAsyncRequestCallbackForTreadleInfo(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& m, const ZRReply& r) {
        treadleReply(m, r, &ZRCommunicationManager::emitTreadleInfo);
    });
}

void sendAsyncRequestCallbackForLFOInfo(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& m, const ZRReply& r) {
        lfoReply(m, r, &ZRCommunicationManager::emitLFOInfo);
    });
}

void sendAsyncRequestCallbackAfterTreadleMinMax(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& m, const ZRReply& r) {
        treadleReply(m, r, &ZRCommunicationManager::emitTreadleInfoForMinMax);
    });
}

void sendAsyncRequestCallbackAfterLFOPropertyChanged(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& m, const ZRReply& r) {
        lfoReply(m, r, &ZRCommunicationManager::emitLFOChangedForProperty);
    });
}

void sendAsyncRequestCallbackAfterAltTreadleMinMax(TBQMessage* reply, void*)
{
    ZRCommunicationManager::postReply(reply, [](ZRCommunicationManager& m, const ZRReply& r) {
        treadleReply(m, r, &ZRCommunicationManager::emitAltTreadleInfoForMinMax);
    });
}

// A link names a chain position and changes what the values filed with it act on, so
// it joins the ordered queue: the values filed before it go first, the chain edits and
// links queued before it are answered first, and everything filed after it follows it.
// A link names a block and changes what the values filed with it act on, so it
// joins the ordered queue: the values filed before it go first, the chain edits and
// links queued before it are answered first, and everything filed after it follows
// it. The block's place is read when it goes out.
void ZRCommunicationManager::queueLink(const char* linkPath, const QSharedPointer<stAmpPedalData>& block,
                                       const QString& tail, ZRReplyHandler handler, quint64 generation)
{
    if (!gestureGoes(generation))
        return;
    if (!block) {
        editNotTaken();
        return;
    }
    setDirtyFlag();
    if (!isPortOpen())
        return;
    const QString path = QLatin1String(linkPath);
    const auto request = [path, tail](int at) {
        return makeRequest(ZRVocab::kSetProperty, path, ZRVocab::linkText(at, tail).toStdString());
    };
    queueBlockEdit(
        request(int(modelChain().indexOf(block))),
        atBlock(block, kLinkNotSent, request),
        {}, handler, generation, kLinkNotSent);
}

void ZRCommunicationManager::setTreadleLink(QSharedPointer<stAmpPedalData> block, QString tail, quint64 generation)
{
    queueLink(ZRVocab::kTreadleLink, block, tail, sendAsyncRequestCallbackForTreadleLink, generation);
}

void ZRCommunicationManager::setLFOLink(QSharedPointer<stAmpPedalData> block, QString tail, quint64 generation)
{
    queueLink(ZRVocab::kLfoLink, block, tail, sendAsyncRequestCallbackForLFOLink, generation);
}

void ZRCommunicationManager::getTreadleInfo()
{
    sendDirect(makeRequest(ZRVocab::kReadComponent, QStringLiteral("preset/ctrls/treadle")),
               sendAsyncRequestCallbackForTreadleInfo, ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::getLFOInfo()
{
    sendDirect(makeRequest(ZRVocab::kReadComponent, QStringLiteral("preset/ctrls/lfo1")),
               sendAsyncRequestCallbackForLFOInfo, ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::getTreadleInfoAfterMinMaxChanged()
{
    sendDirect(makeRequest(ZRVocab::kReadComponent, QStringLiteral("preset/ctrls/treadle")),
               sendAsyncRequestCallbackAfterTreadleMinMax, ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::getLFOInfoAfterPropertyChanged()
{
    sendDirect(makeRequest(ZRVocab::kReadComponent, QStringLiteral("preset/ctrls/lfo1")),
               sendAsyncRequestCallbackAfterLFOPropertyChanged, ZR::kRequestTimeoutS);
}

void ZRCommunicationManager::getAltTreadleInfoAfterMinMaxChanged()
{
    sendDirect(makeRequest(ZRVocab::kReadComponent, QStringLiteral("preset/ctrls/altTreadle")),
               sendAsyncRequestCallbackAfterAltTreadleMinMax, ZR::kRequestTimeoutS);
}

// A controller read back: each field passes the door for the device's word, so a
// value of ours still waiting or unanswered stays in the model (and what the page is
// told is the model's). The arguments come back as the model holds them.
void ZRCommunicationManager::takeControllerRead(const char* controller, QString& link, QString& modelLink,
                                                int& slot, std::initializer_list<ReadField> fields)
{
    Json::Value& entry = controllerEntry(controller);
    if (takesDeviceWord(ZRVocab::controllerPath(QLatin1String(controller), QLatin1String(ZRVocab::kLink)))) {
        link = placedLink(link, modelLink);
        slot = slotOfLink(link);
        modelLink = link;
        entry[ZRVocab::kLink] = link.toStdString();
    } else {
        link = modelLink;
    }
    for (const ReadField& field : fields) {
        if (takesDeviceWord(ZRVocab::controllerPath(QLatin1String(controller), QLatin1String(field.key)))) {
            *field.model = *field.read;
            entry[field.key] = *field.read;
        } else {
            *field.read = *field.model;
        }
    }
}

void ZRCommunicationManager::storeTreadle(QString& link, int& min, int& max)
{
    ZRDeviceData& model = *m_pDeviceData;
    takeControllerRead(ZRVocab::kTreadle, link, model.treadleLink, model.treadleSlot,
                       {{ZRVocab::kMin, &min, &model.treadleMin}, {ZRVocab::kMax, &max, &model.treadleMax}});
}

void ZRCommunicationManager::storeLfo(QString& link, int& min, int& max, int& speed, int& waveform)
{
    ZRDeviceData& model = *m_pDeviceData;
    takeControllerRead(ZRVocab::kLfo, link, model.lfo1Link, model.lfo1Slot,
                       {{ZRVocab::kMin, &min, &model.lfo1Min},
                        {ZRVocab::kMax, &max, &model.lfo1Max},
                        {ZRVocab::kSpeed, &speed, &model.lfo1Speed},
                        {ZRVocab::kWaveform, &waveform, &model.lfo1Waveform}});
}

QString ZRCommunicationManager::placedLink(const QString& deviceLink, const QString& kept) const
{
    // Read back while an edit of ours is on its way, the link names the device's
    // place; on a chain not read yet it names no place the model knows, and the
    // model keeps its own until that read.
    return m_bChainUnknown ? kept : modelLinkOf(deviceLink);
}

// Read back, a link to a place that holds no block (the device keeps such links) is
// told as the device's news of it is: the page shows no block, not the one it chose.
void ZRCommunicationManager::emitTreadleInfo(QString link, int min, int max)
{
    storeTreadle(link, min, max);
    if (!link.isEmpty() && !componentAt(m_pDeviceData->treadleSlot))
        emit treadleLinkChangedOnDevice(link, -1);
    emit updateTreadleInfo(link, min, max);
}

void ZRCommunicationManager::emitLFOInfo(QString link, int min, int max, int speed, int waveform)
{
    storeLfo(link, min, max, speed, waveform);
    if (!link.isEmpty() && !componentAt(m_pDeviceData->lfo1Slot))
        emit lfoLinkChangedOnDevice(link, -1);
    emit lfoChanged(link, min, max, speed, waveform);
}

void ZRCommunicationManager::emitTreadleInfoForMinMax(QString link, int min, int max)
{
    storeTreadle(link, min, max);
    emit updateTreadleMinMax(link, min, max);
}

void ZRCommunicationManager::emitLFOChangedForProperty(QString link, int min, int max, int speed, int waveform)
{
    storeLfo(link, min, max, speed, waveform);
    emit updateLFOProperties(link, min, max, speed, waveform);
}

void ZRCommunicationManager::storeAltTreadle(QString& link, int& min, int& max)
{
    ZRDeviceData& model = *m_pDeviceData;
    takeControllerRead(ZRVocab::kAltTreadle, link, model.altTreadleLink, model.altTreadleSlot,
                       {{ZRVocab::kMin, &min, &model.altTreadleMin}, {ZRVocab::kMax, &max, &model.altTreadleMax}});
}

void ZRCommunicationManager::emitAltTreadleInfoForMinMax(QString link, int min, int max)
{
    storeAltTreadle(link, min, max);
    if (ZRComponent* wah = wahBlock()) {
        for (stParamData& param : wah->data->params) {
            if (param.key == QLatin1String(ZRVocab::kMin))
                param.value = min;
            else if (param.key == QLatin1String(ZRVocab::kMax))
                param.value = max;
        }
    }
    emit updateAltTreadleMinMax(link, min, max);
}

void ZRCommunicationManager::emitAltTreadleInfo(QString link, int min, int max)
{
    storeAltTreadle(link, min, max);
    emit updateAltTreadleInfo(link, min, max);
}

void ZRCommunicationManager::emitWahLevelValueChanged(int value) { emit WahLevelValueChanged(value); }
void ZRCommunicationManager::emitWahPedalValueChanged(int value) { emit wahPedalValueChanged(value); }

// ---- The wah block's values ----

void ZRCommunicationManager::setWahParameter(const QSharedPointer<stAmpPedalData>& wah, const char* key, int value,
                                             quint64 generation)
{
    if (!gestureGoes(generation))
        return;
    if (!wah || !modelChain().contains(wah)) {
        editNotTaken();
        return;
    }
    setDirtyFlag();
    for (stParamData& param : wah->params) {
        if (param.key == QLatin1String(key)) {
            param.value = value;
            // The wah's face shows the same parameter: it follows the page.
            emit pedalKnobValueChanged(value, wah->devicePath, param.fullAddress);
            break;
        }
    }
    if (isPortOpen())
        queueBlockValue(wah, QLatin1String(key), value, generation);
}

void ZRCommunicationManager::setWahPedalValue(QSharedPointer<stAmpPedalData> wah, int value, quint64 generation)
{
    setWahParameter(wah, ZRVocab::kPedal, value, generation);
}
void ZRCommunicationManager::setWahLevel(QSharedPointer<stAmpPedalData> wah, int value, quint64 generation)
{
    setWahParameter(wah, ZRVocab::kWahLevel, value, generation);
}

void ZRCommunicationManager::setNoLinkInDeviceData(QString linkPath)
{
    // Unlinked, the device keeps the controller's range (and the LFO's speed and
    // waveform): the entry keeps them too, so a copy or an export writes them. The
    // read after the device's answer puts in what it holds.
    ZRDeviceData& model = *m_pDeviceData;
    if (linkPath == QLatin1String(ZRVocab::kTreadleLink)) {
        model.treadleSlot = -1;
        model.treadleLink.clear();
        Json::Value& entry = controllerEntry(ZRVocab::kTreadle);
        entry[ZRVocab::kLink] = "";
        entry[ZRVocab::kMin] = model.treadleMin;
        entry[ZRVocab::kMax] = model.treadleMax;
    } else if (linkPath == QLatin1String(ZRVocab::kLfoLink)) {
        model.lfo1Slot = -1;
        model.lfo1Link.clear();
        Json::Value& entry = controllerEntry(ZRVocab::kLfo);
        entry[ZRVocab::kLink] = "";
        entry[ZRVocab::kMin] = model.lfo1Min;
        entry[ZRVocab::kMax] = model.lfo1Max;
        entry[ZRVocab::kSpeed] = model.lfo1Speed;
        entry[ZRVocab::kWaveform] = model.lfo1Waveform;
    }
}

// ---- Controller notifications ----

void ZRCommunicationManager::treadleInfoChangedOnDevice(QString path, QString text, int value)
{
    ZRDeviceData& model = *m_pDeviceData;
    const QString key = path.mid(int(qstrlen(ZRVocab::kTreadlePrefix)));
    if (key == QLatin1String(ZRVocab::kLink)) {
        model.treadleSlot = slotOfLink(text);
        model.treadleLink = text;
        controllerEntry(ZRVocab::kTreadle)[ZRVocab::kLink] = text.toStdString();
        const ZRComponent* block = componentAt(model.treadleSlot);
        emit treadleLinkChangedOnDevice(text, block ? block->data->category : -1);
    } else if (key == QLatin1String(ZRVocab::kMin)) {
        controllerEntry(ZRVocab::kTreadle)[ZRVocab::kMin] = value;
        model.treadleMin = value;
        emit treadleMinChangedOnDevice(text, value);
    } else if (key == QLatin1String(ZRVocab::kMax)) {
        controllerEntry(ZRVocab::kTreadle)[ZRVocab::kMax] = value;
        model.treadleMax = value;
        emit treadleMaxChangedOnDevice(text, value);
    }
}

void ZRCommunicationManager::lfoInfoChangedOnDevice(QString path, QString text, int value)
{
    ZRDeviceData& model = *m_pDeviceData;
    const QString key = path.mid(int(qstrlen(ZRVocab::kLfoPrefix)));
    if (key == QLatin1String(ZRVocab::kLink)) {
        model.lfo1Slot = slotOfLink(text);
        model.lfo1Link = text;
        controllerEntry(ZRVocab::kLfo)[ZRVocab::kLink] = text.toStdString();
        const ZRComponent* block = componentAt(model.lfo1Slot);
        emit lfoLinkChangedOnDevice(text, block ? block->data->category : -1);
        return;
    }
    const struct { const char* key; int* field; void (ZRCommunicationManager::*signal)(QString, int); } values[] = {
        {ZRVocab::kMin, &model.lfo1Min, &ZRCommunicationManager::lfoMinChangedOnDevice},
        {ZRVocab::kMax, &model.lfo1Max, &ZRCommunicationManager::lfoMaxChangedOnDevice},
        {ZRVocab::kSpeed, &model.lfo1Speed, &ZRCommunicationManager::lfoSpeedChangedOnDevice},
        {ZRVocab::kWaveform, &model.lfo1Waveform, &ZRCommunicationManager::lfoWaveformChangedOnDevice},
    };
    for (const auto& entry : values) {
        if (key != QLatin1String(entry.key))
            continue;
        controllerEntry(ZRVocab::kLfo)[entry.key] = value;
        *entry.field = value;
        emit(this->*entry.signal)(text, value);
        return;
    }
}

void ZRCommunicationManager::altTreadleInfoChangedOnDevice(QString path, QString text, int value)
{
    ZRDeviceData& model = *m_pDeviceData;
    const QString key = path.mid(int(qstrlen(ZRVocab::kAltTreadlePrefix)));
    if (key == QLatin1String(ZRVocab::kLink)) {
        model.altTreadleSlot = slotOfLink(text);
        model.altTreadleLink = text;
        controllerEntry(ZRVocab::kAltTreadle)[ZRVocab::kLink] = text.toStdString();
        // An empty link reads as position 0, so it is announced while the chain has a block.
        if (text.isEmpty() ? !model.components.isEmpty() : componentAt(model.altTreadleSlot) != nullptr)
            emit altTreadleLinkChangedOnDevice(text);
        return;
    }
    const bool isMin = key == QLatin1String(ZRVocab::kMin);
    if (!isMin && key != QLatin1String(ZRVocab::kMax))
        return;
    controllerEntry(ZRVocab::kAltTreadle)[isMin ? ZRVocab::kMin : ZRVocab::kMax] = value;
    (isMin ? model.altTreadleMin : model.altTreadleMax) = value;
    copyWahRange(isMin, value);
    if (isMin)
        emit altTreadleMinChangedOnDevice(text, value);
    else
        emit altTreadleMaxChangedOnDevice(text, value);
}

void ZRCommunicationManager::copyWahRange(bool isMin, int value)
{
    if (ZRComponent* wah = wahBlock()) {
        for (stParamData& param : wah->data->params) {
            if (param.key == QLatin1String(isMin ? ZRVocab::kMin : ZRVocab::kMax)) {
                param.value = value;
                break;
            }
        }
    }
}

// ---- Link choices ----

QList<int> ZRCommunicationManager::getDataForEffectCombo()
{
    QList<int> categories;
    for (int i = 0; m_pDeviceData && i < m_pDeviceData->components.size(); ++i)
        if (const ZRComponent* component = componentAt(i))
            categories.append(component->data->category);
    return categories;
}

QStringList ZRCommunicationManager::getDataForParamCombo(int category, QStringList& addresses)
{
    static const QMap<int, QStringList> notOffered = {
        {ZR_CATEGORY_WAH, {QStringLiteral("MIN"), QStringLiteral("MAX")}},
        {ZR_CATEGORY_AMPLIFIER, {QStringLiteral("CABINET")}},
        {ZR_CATEGORY_DELAY, {QStringLiteral("TIME")}},
        {ZR_CATEGORY_EQ, {QStringLiteral("LOW BW"), QStringLiteral("MID BW"), QStringLiteral("HIGH BW")}},
    };
    QStringList keys;
    for (int i = 0; m_pDeviceData && i < m_pDeviceData->components.size(); ++i) {
        const ZRComponent* component = componentAt(i);
        if (!component || component->data->category != category)
            continue;
        const QStringList skipped = notOffered.value(category);
        for (const stParamData& param : qAsConst(component->data->params)) {
            if (skipped.contains(param.key))
                continue;
            keys.append(param.key);
            addresses.append(param.fullAddress);
        }
        break;
    }
    return keys;
}

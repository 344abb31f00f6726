// Rebuilding the edit-buffer model from a preset object, telling the views, and
// writing the model back as a preset object.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdevicevocabulary.h"
#include "zrpresetjson.h"
#include "zrjson.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

namespace {
const char kBadLibraryPreset[] =
    "Failed to load preset. Please connect the device or if the device is connected please select a valid preset.";

// The block a controller link points at: its category, or -1 when the position names no block.
int categoryAt(const ZRDeviceData& model, int position)
{
    if (position < 0 || position >= model.components.size())
        return -1;
    const ZRComponent* component = model.components.at(position);
    return component && component->data ? component->data->category : -1;
}

ZRComponent* firstWahBlock(const ZRDeviceData& model)
{
    for (ZRComponent* component : model.components)
        if (component && component->data && component->data->category == ZR_CATEGORY_WAH)
            return component;
    return nullptr;
}
} // namespace

QVariant ZRCommunicationManager::getJSONValue(const Json::Value& value)
{
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isBool())
        return value.asBool();
    if (value.isInt())
        return value.asInt();
    if (value.isUInt())
        return value.asUInt();
    if (value.isNumeric())
        return value.asDouble();
    return QVariant();
}

void ZRCommunicationManager::resetModelForRebuild(bool retire)
{
    if (retire)
        retireChain();
    m_pDeviceData->reset();
    // The old amplifier block is gone with the old chain.
    g_pAmpData.reset();
    m_pDeviceData->presetIndex = m_strPresetIndex;
    m_pDeviceData->isUserPreset = m_bIsUserPreset;
}

bool ZRCommunicationManager::parseJSONTree(Json::Value& preset, bool fromLocalEdit)
{
    m_strPresetJson = QString::fromStdString(ZRJson::styled(preset));
    const ZRPresetJson::ReadResult result = ZRPresetJson::read(preset, *m_pDeviceData);
    if (result.amplifier)
        g_pAmpData = result.amplifier;
    adoptRecords();
    if (result.hadChain)
        emitRefreshSignal(fromLocalEdit);
    else if (fromLocalEdit)
        emit hideProgressDialog(true);
    return result.hadChain;
}

void ZRCommunicationManager::emitRefreshSignal(bool fromLocalEdit)
{
    if (!m_pDeviceData)
        return;
    ZRDeviceData& model = *m_pDeviceData;
    const int number = model.presetIndex.toInt();

    emit updateExpressionParams();
    if (isPortOpen())
        emit updateCurrentPreset(model.isUserPreset ? 1 : 3, number, model.presetName, fromLocalEdit);
    const QString title = QString::number(m_strPresetIndex.toInt() + 1) + QLatin1String(". ") + model.presetName;
    emit refreshUI(title, model.presetLevel, isPortOpen() && model.isUserPreset);
    emit refreshUI(m_pDeviceData, model.presetLevel);
    if (fromLocalEdit) {
        emit hideProgressDialog(true);
        setDirtyFlag();
    }
    // The device stored its edit buffer, and said since into which slot: the
    // library's row of that slot takes the stored preset's name. A rebuild of
    // another preset has the slot's name read from the device instead.
    if (gPresetStoredFromDevice && isPortOpen()) {
        const int stored = m_deviceStores.takeNameDue();
        if (stored >= 0) {
            gPresetStoredFromDevice = false;
            if (model.isUserPreset && number == stored)
                emit updatePresetNameInPresetTree(model.presetName, number);
            else
                rereadUserSlotName(stored);
        }
    }
    getPresetDirtyFlagFromDevice();

    tellControllersTheModel();
}

void ZRCommunicationManager::tellControllersTheModel()
{
    if (!m_pDeviceData)
        return;
    const ZRDeviceData& model = *m_pDeviceData;
    // A link to a place that holds no block is told as one, with no block, and its
    // values wait for a block there as an unlinked page's do.
    if (model.treadleLink.isEmpty() || !componentAt(model.treadleSlot)) {
        emit treadleLinkChangedOnDevice(model.treadleLink, -1);
    } else {
        emit treadleLinkChangedOnDevice(model.treadleLink, categoryAt(model, model.treadleSlot));
        emit treadleMinChangedOnDevice(model.treadleLink, model.treadleMin);
        emit treadleMaxChangedOnDevice(model.treadleLink, model.treadleMax);
    }
    if (model.lfo1Link.isEmpty() || !componentAt(model.lfo1Slot)) {
        emit lfoLinkChangedOnDevice(model.lfo1Link, -1);
    } else {
        emit lfoLinkChangedOnDevice(model.lfo1Link, categoryAt(model, model.lfo1Slot));
        emit lfoMinChangedOnDevice(model.lfo1Link, model.lfo1Min);
        emit lfoMaxChangedOnDevice(model.lfo1Link, model.lfo1Max);
        emit lfoSpeedChangedOnDevice(model.lfo1Link, model.lfo1Speed);
        emit lfoWaveformChangedOnDevice(model.lfo1Link, model.lfo1Waveform);
    }
    if (model.altTreadleLink.isEmpty())
        emit updateAltTreadleMinMax(QString(), -1, -1);
    else
        emit updateAltTreadleMinMax(model.altTreadleLink, model.altTreadleMin, model.altTreadleMax);

    if (const ZRComponent* wah = firstWahBlock(model)) {
        // Taken out before they are told, in the record's order: the controls point
        // into the record's list, which a copy of it shared would move on the next write.
        QVector<QPair<bool, int>> told; // (level rather than pedal, value)
        for (const stParamData& param : static_cast<const stAmpPedalData&>(*wah->data).params) {
            if (param.key == QLatin1String(ZRVocab::kWahLevel))
                told.append({true, param.value});
            else if (param.key == QLatin1String(ZRVocab::kPedal))
                told.append({false, param.value});
        }
        for (const auto& value : qAsConst(told)) {
            if (value.first)
                emit WahLevelValueChanged(value.second);
            else
                emit wahPedalValueChanged(value.second);
        }
    }
}

void ZRCommunicationManager::rebuildFromReadReply(const ZRReply& reply)
{
    const Json::Value& payload = reply.item(3);
    const Json::Value::Members names = payload.isObject() ? payload.getMemberNames() : Json::Value::Members();
    // A reply without a preset object is a bad reply: the model and the views keep
    // what they show rather than an empty preset that nothing announces.
    if (names.empty() || !payload[names.front()].isObject()) {
        ZR_WARN("A preset read was answered without a preset");
        return;
    }
    // The same edit buffer read again: its blocks keep their records.
    const bool same = m_iModelGeneration != 0 && m_iModelGeneration == m_iGeneration;
    // The read the device's chain news asked for: what waits for it goes on after this.
    const bool placesNews = answersChainNews(reply);
    if (placesNews)
        m_bChainUnknown = false;
    if (same && chainEditsWaiting()) {
        // Read before chain edits of ours still waiting: the answer shows the chain
        // without them, and the model (and the faces bound to it) already has them.
        // The read goes again behind them. Unless the device changed its chain
        // meanwhile: then the records take the chain it returned now, so that the
        // edits waiting go to their blocks or end.
        ZRDeviceData returned;
        if (ZRPresetJson::read(payload[names.front()], returned).hadChain
            && (placesNews || !returnedChainIsBelieved(returned)))
            takeReturnedChain(returned);
        getCurrentPreset();
        return;
    }
    // In the order the device held them before: the records are matched to the
    // blocks read by that order (ZRChainMatch).
    if (same)
        m_adoptable = deviceChain();
    if (m_pDeviceData->isDirty)
        m_bEditsDroppedByRead = true;
    resetModelForRebuild(!same);
    Json::Value preset = payload[names.front()];
    parseJSONTree(preset, false);
    m_iModelGeneration = m_iGeneration;
    // Read ahead of edits of ours still waiting that name a block (a link, a value):
    // the model keeps them, and is read again once they have gone. The reads this
    // rebuild queued (the dirty flag) ask for no second one.
    if (placesNews && same && placeNamedInQueue())
        getCurrentPreset();
}

ZRQueuedRequest ZRCommunicationManager::presetRead() const
{
    ZRQueuedRequest read;
    read.kind = ZRQueuedRequest::Latest;
    read.key = QLatin1String(ZRVocab::kPreset);
    read.message = makeRequest(ZRVocab::kReadComponent, ZRVocab::kPreset);
    read.handler = sendAsyncRequestCallbackForGetPreset;
    read.generation = m_iGeneration;
    read.askAgain = true;
    return read;
}

void ZRCommunicationManager::getCurrentPreset()
{
    forgetWorkOfEarlierConnection(); // binds it to this connection's edit buffer
    ZRQueuedRequest read = presetRead();
    read.generation = m_iAskedGeneration;
    enqueue(std::move(read));
}

// Every read of the whole preset: the model is rebuilt from the answer. A read is
// asked because the model may not be the device's any more (another preset, a
// refused edit): a refused or unanswered one is asked again, a few times, rather
// than leave the program showing what the device no longer holds.
static void presetReplyOnGui(ZRCommunicationManager& manager, const ZRReply& reply)
{
    manager.m_bIsReadyForNextRequest = true;
    if (reply.verb() == QLatin1String(ZRVocab::kReadComponentReply) && reply.item(3).isObject()) {
        manager.rebuildFromReadReply(reply);
        return;
    }
    if (reply.cutByReset) // a new link reads its preset afresh
        return;
    // The read the device's chain news asked for failed: it is asked again ahead of
    // the queue, and after its last try what waited for it ends.
    if (manager.answersChainNews(reply)) {
        if (manager.askChainReadAgain(reply)) {
            ZR_LOG("The chain's read failed: asked again");
            return;
        }
        manager.endHeldRequests();
        // The model still shows a chain the device may not hold: read in the queue's turn.
        manager.getCurrentPreset();
        return;
    }
    if (manager.askReadAgain(reply))
        ZR_LOG("A read of the preset failed: asked again");
    else
        ZR_WARN("The device did not give its preset");
}

void sendAsyncRequestCallbackForGetPreset(TBQMessage* reply, void* context)
{
    ZRCommunicationManager::postReply(reply, presetReplyOnGui, context);
}

void ZRCommunicationManager::getLastPreset()
{
    sendKept(presetRead());
}

void ZRCommunicationManager::onPresetImportedToDevice()
{
    if (m_import.preset.isNull())
        return;
    if (m_import.sentIn && m_import.sentIn != m_iGeneration) {
        // The device selected another preset before the import reached it: the file's
        // preset is in that preset's edit buffer, whichever bank it is from. The re-read
        // the device's news asked shows it; the import itself was taken.
        emit hideProgressDialog(true);
        return;
    }
    // The file's preset went into the edit buffer of the slot on show. That is a
    // user slot when the import was asked, unless a selection the user made just
    // before it (of a factory preset) was answered first: the bank stays the one the
    // device holds.
    setSlotOnShow(m_strPresetIndex, m_bIsUserPreset, SlotChange::Loaded);
    resetModelForRebuild();
    Json::Value preset = m_import.preset;
    parseJSONTree(preset, true);
    // The device took the file's preset into the edit buffer the model now shows:
    // Copy and Store New may take it without reading it back.
    m_iModelGeneration = m_iGeneration;
}

bool ZRCommunicationManager::parseDataFromDb(QString text, int number, bool isUser)
{
    Json::Value preset;
    // Only a text that parses completely counts; a damaged row changes nothing.
    if (!ZRJson::parseComplete(text.toUtf8(), preset, true) || !preset.isObject()) {
        ZR_WARN("Preset %d of the library does not parse", number);
        emit showMessageBox(QString::fromLatin1(kBadLibraryPreset));
        return false;
    }
    setSlotOnShow(QString::number(number), isUser, SlotChange::Loaded);
    resetModelForRebuild();
    parseJSONTree(preset, false);
    return true;
}

QString ZRCommunicationManager::getCurrentPresetData(QString& name)
{
    if (!isPortOpen() || !m_pDeviceData || m_pDeviceData->factModify == 0)
        return QString();
    name = m_pDeviceData->presetName;
    return m_strPresetJson;
}

Json::Value ZRCommunicationManager::prepareToSave(bool wrapWithIndex, bool fromCopy, int slot)
{
    ZRDeviceData* source = m_pDeviceData;
    if (fromCopy && m_paste.copy) {
        m_paste.copy->presetIndex = slot >= 0 ? QString::number(slot) : m_pDeviceData->presetIndex;
        source = m_paste.copy;
    }
    const Json::Value preset = ZRPresetJson::write(*source);
    source->presetJson = QString::fromStdString(ZRJson::styled(preset));
    if (!wrapWithIndex)
        return preset;
    Json::Value wrapped(Json::objectValue);
    wrapped[source->presetIndex.toStdString()] = preset;
    return wrapped;
}

// What the device says without being asked: preset selection and store, chain
// changes, controller links, knob values, USB levels, and the progress of a
// firmware transfer. Runs on the GUI thread with a copy of the notification.
#include "zrcommunicationmanager.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrdevicevocabulary.h"
#include "zrjson.h"
#include "zrsharedflags.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrmanagerconstants.h"

namespace {
bool startsWith(const QString& path, const char* prefix)
{
    return path.startsWith(QLatin1String(prefix));
}

// The slot number after the second "/" of a bank path, when it is one of the 99 slots.
bool bankSlot(const QString& path, QString& slot)
{
    const QStringList fields = path.split(QLatin1Char('/'));
    int number = -1;
    if (fields.size() != 3 || !ZRVocab::parseDecimal(fields.at(2), number, 2) || number >= ZR::kPresetSlotCount)
        return false;
    slot = QString::number(number);
    return true;
}

// The link of a footswitch, the expression pedal, the pedal in its wah role or the LFO.
bool isControllerLink(const QString& path)
{
    for (const char* footSwitch : {ZRVocab::kCtrlALink, ZRVocab::kCtrlBLink, ZRVocab::kCtrlCLink})
        if (startsWith(path, footSwitch))
            return true;
    for (const char* controller : {ZRVocab::kTreadle, ZRVocab::kAltTreadle, ZRVocab::kLfo})
        if (path == ZRVocab::controllerPath(QLatin1String(controller), QLatin1String(ZRVocab::kLink)))
            return true;
    return false;
}

} // namespace

int ZRCommunicationManager::firmwareProgressPercent(int state, qint64 position, qint64 size)
{
    float percent = 100.0f;
    if (state >= 0 && state <= 4)
        percent = 0.0f;
    else if (state == 5)
        percent = size > 0 ? float(position) / float(size) * 100.0f : 0.0f;
    // Three significant digits, read back and cut: 99.96 counts as 100, 99.95 as 99.
    return int(QString::number(percent, 'g', 3).toFloat());
}

void ZRCommunicationManager::handleFirmwareProgress(int percent)
{
    if (!bIsUpdatefailed)
        emit dataSent(100, percent);
    if (percent >= 100 && !m_bIsFirmwareUpdateDone) {
        bIsInUpdaterMode = false;
        m_bIsFirmwareUpdateDone = true;
        emit operationFinished(0, true);
    }
}

void ZRCommunicationManager::handleNotification(const Json::Value& note)
{
    handleNotification(note, false);
}

void ZRCommunicationManager::handleNotification(const Json::Value& note, bool readBack)
{
    if (!note.isArray())
        return;
    const auto item = [&note](Json::ArrayIndex i) -> const Json::Value& {
        static const Json::Value null;
        return i < note.size() ? note[i] : null;
    };
    const QString verb = item(0).isString() ? QString::fromStdString(item(0).asString()) : QString();
    const QString path = item(2).isString() ? QString::fromStdString(item(2).asString()) : QString();

    if (verb == QLatin1String(ZRVocab::kComponentMoved)) {
        if (note.size() < 3)
            return;
        const bool user = startsWith(path, ZRVocab::kUserBank);
        if (user || startsWith(path, ZRVocab::kFactoryBank)) {
            QString slot;
            if (!bankSlot(path, slot)) {
                ZR_WARN("Ignored a preset selection of %s", qUtf8Printable(path));
                return;
            }
            presetSelectedOnDevice(path, slot, user);
        } else if (startsWith(path, ZRVocab::kPreset)) {
            emit dismissPresetEditedDialog();
            storedOnDevice();
        }
        return;
    }
    if (verb == QLatin1String(ZRVocab::kChainShuffled) || verb == QLatin1String(ZRVocab::kComponentDeleted)
        || verb == QLatin1String(ZRVocab::kComponentAdded)) {
        chainChangedOnDevice(verb);
        return;
    }

    // The device's word on a value the user sets too passes the one door: while a
    // value of ours for it waits or is unanswered, the device ends on ours.
    // Ours told back before its answer is the device holding ours: taken.
    const bool userValue = ZRVocab::isUserValue(path);
    const bool oursWaits = userValue && !takesDeviceWord(path);
    if (oursWaits && !(item(3).isInt() && isEarlyEchoOfOurs(path, item(3).asInt()))) {
        // The wah block's own range is no value of ours: it is the device's copy of
        // the pedal's range it tells, whatever the pedal's ends on.
        const bool wahMin = path == ZRVocab::controllerPath(QLatin1String(ZRVocab::kAltTreadle), QLatin1String(ZRVocab::kMin));
        if (item(3).isInt()
            && (wahMin || path == ZRVocab::controllerPath(QLatin1String(ZRVocab::kAltTreadle), QLatin1String(ZRVocab::kMax))))
            copyWahRange(wahMin, item(3).asInt());
        if (startsWith(path, "preset/"))
            setDirtyFlag();
        return;
    }
    // Once ours is answered, a value equal to one of ours may be ours told late as
    // well as the device's own: not taken blind, it is read back.
    if (userValue && !oursWaits && !readBack && readsBackRepeatOfOurs(path, item(3)))
        return;

    const Json::Value& value = item(3);
    QString text = value.isString() ? QString::fromStdString(value.asString()) : QString();
    // A link names its block by the device's place; the model keeps it in its own
    // numbering, so the pages show, and a copy or an export writes, the block the
    // device meant. On a chain not known yet it cannot be placed: the read asked
    // for that chain brings the link.
    if (value.isString() && isControllerLink(path)) {
        if (m_bChainUnknown) {
            setDirtyFlag();
            return;
        }
        text = modelLinkOf(text);
    }
    int number = -1;
    const bool isInt = value.isInt();
    if (isInt)
        number = value.asInt();
    const bool isText = value.isString();

    const struct { const char* prefix; void (ZRCommunicationManager::*handler)(QString, QString, int); } controllers[] = {
        {ZRVocab::kTreadlePrefix, &ZRCommunicationManager::treadleInfoChangedOnDevice},
        {ZRVocab::kLfoPrefix, &ZRCommunicationManager::lfoInfoChangedOnDevice},
        {ZRVocab::kAltTreadlePrefix, &ZRCommunicationManager::altTreadleInfoChangedOnDevice},
    };
    for (const auto& controller : controllers) {
        if (!startsWith(path, controller.prefix))
            continue;
        if (isText)
            (this->*controller.handler)(path, text, -1);
        else if (isInt)
            (this->*controller.handler)(path, QString(), number);
        setDirtyFlag();
        return;
    }
    const struct { const char* path; void (ZRCommunicationManager::*handler)(QString); } footSwitches[] = {
        {ZRVocab::kCtrlALink, &ZRCommunicationManager::ctrlAChangedOnDevice},
        {ZRVocab::kCtrlBLink, &ZRCommunicationManager::ctrlBChangedOnDevice},
        {ZRVocab::kCtrlCLink, &ZRCommunicationManager::ctrlCChangedOnDevice},
    };
    for (const auto& footSwitch : footSwitches) {
        if (!startsWith(path, footSwitch.path))
            continue;
        if (isText)
            (this->*footSwitch.handler)(text);
        setDirtyFlag();
        return;
    }
    if (startsWith(path, ZRVocab::kUsbRecord)) {
        if (isInt)
            emit UpdateUsbRecord(number);
        return;
    }
    if (startsWith(path, ZRVocab::kUsbPlayback)) {
        if (isInt)
            emit UpdateUsbPlayBack(number);
        return;
    }
    if (startsWith(path, ZRVocab::kSystemMode) || startsWith(path, ZRVocab::kFootSwitchMode))
        return;
    if (startsWith(path, ZRVocab::kPresetLevel)) {
        // The model keeps the device's level: a store, an export or a paste writes
        // it, and the slider moved back to the old level sends that again.
        if (isInt) {
            m_pDeviceData->presetLevel = number;
            emit presetLevelChanged(number);
        }
        setDirtyFlag();
        return;
    }
    if (startsWith(path, ZRVocab::kSubscribeAgain)) {
        if (!m_bIsStartUp && !m_bIsFactoryResetFromFWUpdate)
            emit subscribeAndSyncPresets();
        return;
    }
    // The name of the preset is no knob: it renames the preset and the title.
    if (path == QLatin1String(ZRVocab::kPresetName)) {
        if (isText)
            renameFromDevice(text);
        return;
    }
    const QString keyPart = ZRVocab::keyPartOf(path);
    if (keyPart.compare(QLatin1String(ZRVocab::kName), Qt::CaseInsensitive) == 0) {
        modelChangedOnDevice(path, text);
        return;
    }
    if (keyPart.compare(QLatin1String(ZRVocab::kCabinet), Qt::CaseInsensitive) == 0 && note.size() >= 4) {
        // The cabinet of the amplifier the device meant, where the model has it; a
        // place the model cannot give, or no amplifier there, shows nothing.
        QString address;
        if (isInt && modelAddressOf(path, address) && takeDeviceCabinet(address, number))
            setDirtyFlag();
        return;
    }
    if (startsWith(path, ZRVocab::kSystemPrefix))
        return;
    parameterChangedOnDevice(note);
}

void ZRCommunicationManager::expectChainEcho(const QString& verb)
{
    // A device that never echoes must not grow the list without end.
    if (m_ownChainEchoes.size() >= 64)
        m_ownChainEchoes.removeFirst();
    m_ownChainEchoes.append({ verb, m_iGeneration });
}

bool ZRCommunicationManager::isOwnChainEcho(const QString& verb)
{
    // Echoes of edits asked for an edit buffer that is gone will not come any more.
    while (!m_ownChainEchoes.isEmpty() && m_ownChainEchoes.first().generation != m_iGeneration)
        m_ownChainEchoes.removeFirst();
    // A chain notification says no more than that the chain changed: by its verb it is
    // the echo of the oldest edit of ours of that verb not echoed yet. Whatever else it
    // carries is no place the program can trust, for ours or the device's own.
    for (int i = 0; i < m_ownChainEchoes.size(); ++i) {
        if (m_ownChainEchoes.at(i).verb == verb) {
            m_ownChainEchoes.removeAt(i);
            return true;
        }
    }
    return false;
}

void ZRCommunicationManager::ownEchoNotComing(bool modelPick)
{
    // The device answers in the order asked, and only one edit of ours is out at a
    // time: the first echo still awaited for this edit buffer is the failed edit's.
    if (modelPick) {
        for (int i = 0; i < m_ownModelEchoes.size(); ++i) {
            if (m_ownModelEchoes.at(i).generation == m_iGeneration) {
                m_ownModelEchoes.removeAt(i);
                return;
            }
        }
        return;
    }
    for (int i = 0; i < m_ownChainEchoes.size(); ++i) {
        if (m_ownChainEchoes.at(i).generation == m_iGeneration) {
            m_ownChainEchoes.removeAt(i);
            return;
        }
    }
}

void ZRCommunicationManager::chainChangedOnDevice(const QString& verb)
{
    if (isOwnChainEcho(verb)) {
        // Known by its verb alone, it may be the device's own act of that verb, with
        // ours still to be told: what names a block waits for the chain's read.
        if (placeNamedInQueue()) {
            ++m_iChainNews;
            chainNewsNotPlaced();
            return;
        }
        // The model holds our edit already, and the views' gestures began on this
        // chain. The read after it shows whether the device did more meanwhile.
        if (!m_bChainUnknown)
            getCurrentPreset();
        return;
    }
    // The device's own change, wherever it was: nothing that names a block goes out
    // until the chain is read, and the read tells the records where their blocks went.
    ++m_iChainVersion;
    ++m_iChainNews;
    m_bIsPresetEditedOnDevice = true;
    chainNewsNotPlaced();
}

void ZRCommunicationManager::presetSelectedOnDevice(const QString& path, const QString& slot, bool user)
{
    // The echo of the selection just sent keeps its generation; any other selection
    // is the device's own, and what was asked for the preset it left is dropped.
    // While ours is sent and unanswered, the device's own selection came before ours
    // reached it (it answers in order): once it takes ours, the edit buffer holds
    // the preset the user picked, and what was asked for that one still goes.
    if (path == m_strSelectionInFlight) {
        m_strSelectionInFlight.clear();
        m_bSelectionAnswerDue = false; // a selection after the echo is the device's own
    } else if (!m_bSelectionAnswerDue)
        editBufferReplaced();
    // The last preset read next names this one, not the store's slot; a slot already
    // placed has its name read, as the rebuild next shows this preset.
    rereadUserSlotName(m_deviceStores.hidden());
    emit dismissPresetEditedDialog();
    resetDeviceData(); // the views' records of the old chain retire with it
    setSlotOnShow(slot, user, SlotChange::Loaded);
    m_bReadPresetDataFromDevice = true;
}

void ZRCommunicationManager::renameFromDevice(const QString& name)
{
    if (m_pDeviceData->presetName == name)
        return;
    m_pDeviceData->presetName = name;
    const QString title = QString::number(m_strPresetIndex.toInt() + 1) + QLatin1String(". ") + name
                          + (m_pDeviceData->isDirty ? QStringLiteral("*") : QString());
    emit refreshUI(title, m_pDeviceData->presetLevel, isPortOpen() && m_pDeviceData->isUserPreset);
}

bool ZRCommunicationManager::isOwnModelEcho(const QString& componentPath, const QString& componentId)
{
    const QString text = componentPath + QLatin1Char('=') + componentId;
    for (int i = 0; i < m_ownModelEchoes.size(); ++i) {
        if (m_ownModelEchoes.at(i).generation == m_iGeneration && m_ownModelEchoes.at(i).text == text) {
            m_ownModelEchoes.erase(m_ownModelEchoes.begin(), m_ownModelEchoes.begin() + i + 1);
            return true;
        }
    }
    return false;
}

void ZRCommunicationManager::modelChangedOnDevice(const QString& path, const QString& componentId)
{
    const QString modelKey = ZRVocab::modelKeyOf(componentId);
    stAmpPedalData record;
    bool isAmplifier = false;
    ZRDataManager* catalogue = ZRDataManager::getInstance();
    // The volume pedal is a model as any other here: dropping its name left the block
    // named as before, written nested where the device holds it flat, and a device
    // that turned its block into the volume pedal unheard.
    if (!catalogue || !catalogue->getPedalDataWithAddress(modelKey, record, isAmplifier))
        return;
    int position = 0;
    const QStringList fields = path.split(QLatin1Char('/'));
    if (!ZRVocab::parseDecimal(fields.value(2), position, 2) || position >= deviceChain().size()) {
        // A model change for a block that is not in the chain has nothing to show.
        ZR_WARN("Ignored a model change at %s", qUtf8Printable(path));
        return;
    }
    record.position = position;
    // The model takes the new block at once, an amplifier as any other, as it takes
    // the device's values and chain changes: the views draw from the model, and a
    // gesture still bound to the old block acts on nothing. A block named with the
    // model it has keeps its record: the echo of our own pick, which the model holds
    // already, or the device starting the block afresh, whose values the re-read brings.
    // The echo of our own pick never retires the record a delete or a later pick of
    // ours, still on its way, names: that edit goes out to the block it was made on.
    const bool own = isOwnModelEcho(ZRVocab::componentPath(position), componentId);
    if (m_bChainUnknown) {
        // The place it names is on a chain the program does not know yet: the read
        // asked for that chain brings the block's model too.
        if (!own) {
            ++m_iChainNews;
            chainNewsNotPlaced();
        }
        setDirtyFlag();
        return;
    }
    const bool changed = applyDeviceModelChange(position, componentId, record, own);
    if (changed) {
        ++m_iChainVersion;
        m_bIsPresetEditedOnDevice = true;
        emit refreshUI(m_pDeviceData, m_pDeviceData->presetLevel);
    }
    if (changed || !own)
        getCurrentPreset();
    setDirtyFlag();
}

void ZRCommunicationManager::parameterChangedOnDevice(const Json::Value& note)
{
    QString path;
    int value = 0;
    bool hasValue = false;
    for (Json::ArrayIndex i = 2; i < note.size(); ++i) {
        if (note[i].isString()) {
            path = QString::fromStdString(note[i].asString());
        } else if (note[i].isInt()) {
            value = note[i].asInt();
            hasValue = true;
        }
    }
    if (!hasValue) {
        // No number to show: a control given one would store it in the model, a
        // value the device never held.
        ZR_WARN("Ignored a value without a number at %s", qUtf8Printable(path));
        setDirtyFlag();
        return;
    }
    // For a block the model cannot place: the views and the model are left as they are.
    QString address;
    if (!modelAddressOf(path, address)) {
        setDirtyFlag();
        return;
    }
    // From here the block is the one the device meant, named as the model names it.
    const QString componentPath = ZRVocab::componentPathOf(address);
    const QString keyPart = ZRVocab::keyPartOf(address);
    // The amplifier of the last rebuild counts only while its block is still in the chain.
    bool ampInChain = false;
    for (const ZRComponent* component : qAsConst(m_pDeviceData->components))
        ampInChain = ampInChain || (component && g_pAmpData && component->data == g_pAmpData);
    if (ampInChain && g_pAmpData->devicePath == componentPath) {
        emit ampKnobValueChanged(value, address);
    } else {
        // The wah page shows the wah's level and pedal too, but the face holds the
        // model's record: a store, an export or a paste writes what the face stored.
        if (keyPart == QLatin1String(ZRVocab::kWahLevel))
            emit WahLevelValueChanged(value);
        else if (keyPart == QLatin1String(ZRVocab::kPedal) && getWahPedalAddress() == componentPath)
            emit wahPedalValueChanged(value);
        emit pedalKnobValueChanged(value, componentPath, address);
    }
    // The model takes the value whether or not a face showed it: a face built
    // before the last chain change holds another block's record, and the next
    // rebuild draws from the model. After the views, which compare with the old value.
    storeDeviceValue(address, value);
    setDirtyFlag();
}

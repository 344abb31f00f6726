// Operations not built yet.
#include "Manager/zrcommunicationmanager.h"

// Defines operations of ZRCommunicationManager, and the free functions that take replies, with
// bodies that send, emit and store nothing. A caller passes straight through them, and the
// manager's state is the same before and after, so no order of calls matters here. Where a result
// is due it is a neutral one: null JSON, an empty text or list, a null pointer, -1 or false. C++
// allows one definition of a member function per program, so a body added in another source file
// means taking out the one here.
Json::Value ZRCommunicationManager::prepareToSave(bool, bool)
{
    // A null JSON value, which is not the same as an empty object: isNull() tells them apart.
    return {};
}

void ZRCommunicationManager::onAddPedalClicked(int, QSharedPointer<stAmpPedalData>)
{
}

void ZRCommunicationManager::onPedalDelete(QString, int)
{
}

void ZRCommunicationManager::onPedalShuffled(int, int)
{
}

void ZRCommunicationManager::updateEffectModelOnDevice(QString, QString)
{
}

void ZRCommunicationManager::getEffectInfo(QString)
{
}

void ZRCommunicationManager::updatePresetLevel(int)
{
}

int ZRCommunicationManager::getEffectIndex(int)
{
    // Below every valid index, so a caller has to test for it before indexing a list.
    return -1;
}

QString ZRCommunicationManager::getEffectName(int)
{
    return {};
}

QString ZRCommunicationManager::getWahPedalAddress()
{
    // An empty address equals no non-empty block path, so the comparison in
    // parameterChangedOnDevice fails and wahPedalValueChanged is not emitted there.
    return {};
}

QSharedPointer<stAmpPedalData> ZRCommunicationManager::getAmpPedalDataAtIndex(int)
{
    // A null pointer: test it before reading a record through it.
    return {};
}

void ZRCommunicationManager::resetDeviceData()
{
}

void ZRCommunicationManager::updateAmpModelOnDevice(QString, QString)
{
}

void ZRCommunicationManager::updateCtrlsOnDelete(int)
{
}

void ZRCommunicationManager::updateAllEffectIndicesInDeviceData()
{
}

void ZRCommunicationManager::updateCtrlA()
{
}

void ZRCommunicationManager::updateCtrlB()
{
}

void ZRCommunicationManager::updateCtrlC()
{
}

void ZRCommunicationManager::updateTreadleInfo()
{
}

void ZRCommunicationManager::updateAltTreadleInfo()
{
}

void ZRCommunicationManager::updateCtrlVSw()
{
}

void ZRCommunicationManager::updateLFO()
{
}

void ZRCommunicationManager::changeFootSwitchValueOnDevice(int, QString)
{
}

void ZRCommunicationManager::setNoLink(QString)
{
}

// The three footswitch handlers share one signature because handleNotification calls them through
// a table of member pointers.
void ZRCommunicationManager::ctrlAChangedOnDevice(QString)
{
}

void ZRCommunicationManager::ctrlBChangedOnDevice(QString)
{
}

void ZRCommunicationManager::ctrlCChangedOnDevice(QString)
{
}

void ZRCommunicationManager::setTreadleMin(int)
{
}

void ZRCommunicationManager::setTreadleMax(int)
{
}

void ZRCommunicationManager::setWahMin(int)
{
}

void ZRCommunicationManager::setWahMax(int)
{
}

void ZRCommunicationManager::setLFOMin(int)
{
}

void ZRCommunicationManager::setLFOMax(int)
{
}

void ZRCommunicationManager::setLFOSpeed(int)
{
}

void ZRCommunicationManager::setLFOWaveform(int)
{
}

void ZRCommunicationManager::setTreadleLink(QString)
{
}

void ZRCommunicationManager::setLFOLink(QString)
{
}

void ZRCommunicationManager::setWahPedalValue(int)
{
}

void ZRCommunicationManager::setWahLevel(int)
{
}

void ZRCommunicationManager::setNoLinkInDeviceData(QString)
{
}

void ZRCommunicationManager::getTreadleInfo()
{
}

void ZRCommunicationManager::getLFOInfo()
{
}

void ZRCommunicationManager::emitTreadleInfo(QString, int, int)
{
}

void ZRCommunicationManager::emitLFOInfo(QString, int, int, int, int)
{
}

// Called through a member pointer like its LFO and wah counterparts, so the three signatures must
// stay alike. A text arrives with -1 as the number, a number with an empty text.
void ZRCommunicationManager::treadleInfoChangedOnDevice(QString, QString, int)
{
}

void ZRCommunicationManager::lfoInfoChangedOnDevice(QString, QString, int)
{
}

void ZRCommunicationManager::altTreadleInfoChangedOnDevice(QString, QString, int)
{
}

void ZRCommunicationManager::getTreadleInfoAfterMinMaxChanged()
{
}

void ZRCommunicationManager::getLFOInfoAfterPropertyChanged()
{
}

void ZRCommunicationManager::getAltTreadleInfoAfterMinMaxChanged()
{
}

void ZRCommunicationManager::emitTreadleInfoForMinMax(QString, int, int)
{
}

void ZRCommunicationManager::emitLFOChangedForProperty(QString, int, int, int, int)
{
}

void ZRCommunicationManager::emitAltTreadleInfoForMinMax(QString, int, int)
{
}

void ZRCommunicationManager::emitAltTreadleInfo(QString, int, int)
{
}

void ZRCommunicationManager::emitWahLevelValueChanged(int)
{
}

void ZRCommunicationManager::emitWahPedalValueChanged(int)
{
}

QList<int> ZRCommunicationManager::getDataForEffectCombo()
{
    return {};
}

// The list passed by reference keeps whatever the caller had in it.
QStringList ZRCommunicationManager::getDataForParamCombo(int, QStringList&)
{
    return {};
}

bool ZRCommunicationManager::parseJSONTree(Json::Value&, bool)
{
    // The same answer as for a preset that holds no chain.
    return false;
}

void ZRCommunicationManager::emitRefreshSignal(bool)
{
}

void ZRCommunicationManager::getCurrentPreset()
{
}

void ZRCommunicationManager::getLastPreset()
{
}

void ZRCommunicationManager::onPresetImportedToDevice()
{
}

void ZRCommunicationManager::parseDataFromDb(QString, int, bool)
{
}

// The name is left as the caller set it, so the returned text has to be checked first.
QString ZRCommunicationManager::getCurrentPresetData(QString&)
{
    return {};
}

QVariant ZRCommunicationManager::getJSONValue(const Json::Value&)
{
    // An invalid QVariant: toInt() on it gives 0, so only isValid() tells it from a real zero.
    return {};
}

void ZRCommunicationManager::rebuildFromReadReply(const ZRReply&)
{
}

void ZRCommunicationManager::handleNotification(const Json::Value&)
{
}

void ZRCommunicationManager::handleFirmwareProgress(int)
{
}

void ZRCommunicationManager::onSliderValueChanged(int, QString)
{
}

// Free functions, since a request keeps its handler as a plain function pointer; the second
// argument carries the context that a method would get from its object.
void sendAsyncRequestCallbackForGetPreset(TBQMessage*, void*) {}
void sendAsyncRequestCallbackForCabinetProperties(TBQMessage*, void*) {}
void sendAsyncRequestCallbackForAmpModelChanged(TBQMessage*, void*) {}
void sendAsyncRequestCallbackForTreadleLink(TBQMessage*, void*) {}
void sendAsyncRequestCallbackForLFOLink(TBQMessage*, void*) {}
void sendAsyncRequestCallbackForTreadleInfo(TBQMessage*, void*) {}
void sendAsyncRequestCallbackForLFOInfo(TBQMessage*, void*) {}
void sendAsyncRequestCallbackAfterTreadleMinMax(TBQMessage*, void*) {}
void sendAsyncRequestCallbackAfterLFOPropertyChanged(TBQMessage*, void*) {}
void sendAsyncRequestCallbackAfterAltTreadleMinMax(TBQMessage*, void*) {}

/*
 * Gives the edit buffer's record and its chain blocks independent copies although both hold
 * pointers. A record owns the blocks in its two lists: assignment builds new ones through the
 * block copy constructor, and the destructor and reset delete them. Reset goes through the
 * assignment, which appends to the lists, so it has to empty them first.
 */
#include "zrdevicedata.h"

#include "stamppedaldata.h"

ZRComponent::ZRComponent()
    : data(new stAmpPedalData())
{
}

// A source without a model record yields a default one, so the copy's data is not null.
ZRComponent::ZRComponent(const ZRComponent& other)
    : data(new stAmpPedalData(other.data ? *other.data : stAmpPedalData()))
    , index(other.index)
    , name(other.name)
{
    // The parameter list is implicitly shared: left shared, the first write through
    // the live record would detach the live side, and the controls bound to its
    // parameters would then point into this copy. The copy takes its own now.
    data->params.detach();
}

ZRComponent::~ZRComponent() = default;

ZRDeviceData::ZRDeviceData() = default;

ZRDeviceData::~ZRDeviceData()
{
    qDeleteAll(components);
    qDeleteAll(spareComponents);
}

void ZRDeviceData::reset()
{
    // The blocks are taken out first because the assignment only appends: left in the lists, they
    // would still be there, deleted, after the reset.
    QList<ZRComponent*> chain;
    QList<ZRComponent*> spare;
    chain.swap(components);
    spare.swap(spareComponents);
    *this = ZRDeviceData();
    qDeleteAll(chain);
    qDeleteAll(spare);
}

ZRDeviceData& ZRDeviceData::operator=(const ZRDeviceData& other)
{
    // Assigning to itself would append to the lists while they are being walked.
    if (this == &other)
        return *this;
    presetName = other.presetName;
    presetIndex = other.presetIndex;
    presetJson = other.presetJson;
    ctrlALink = other.ctrlALink;
    ctrlBLink = other.ctrlBLink;
    ctrlCLink = other.ctrlCLink;
    treadleLink = other.treadleLink;
    altTreadleLink = other.altTreadleLink;
    ctrlVSwLink = other.ctrlVSwLink;
    lfo1Link = other.lfo1Link;
    ctrlASlot = other.ctrlASlot;
    ctrlBSlot = other.ctrlBSlot;
    ctrlCSlot = other.ctrlCSlot;
    treadleSlot = other.treadleSlot;
    treadleMin = other.treadleMin;
    treadleMax = other.treadleMax;
    altTreadleSlot = other.altTreadleSlot;
    altTreadleMin = other.altTreadleMin;
    altTreadleMax = other.altTreadleMax;
    ctrlVSwSlot = other.ctrlVSwSlot;
    lfo1Slot = other.lfo1Slot;
    lfo1Min = other.lfo1Min;
    lfo1Max = other.lfo1Max;
    lfo1Speed = other.lfo1Speed;
    lfo1Waveform = other.lfo1Waveform;
    factModify = other.factModify;
    presetLevel = other.presetLevel;
    factModifyRead = other.factModifyRead;
    presetLevelRead = other.presetLevelRead;
    presetChangedInDevice = other.presetChangedInDevice;
    isUserPreset = other.isUserPreset;
    // The one member not taken from the source: a copy starts as not dirty even when the source
    // was.
    isDirty = false;
    ctrls = other.ctrls;
    for (const ZRComponent* component : other.components)
        components.append(new ZRComponent(*component));
    for (const ZRComponent* component : other.spareComponents)
        spareComponents.append(new ZRComponent(*component));
    return *this;
}

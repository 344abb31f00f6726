#pragma once
// The records that carry presets through the communication manager: one block of
// the current chain, the preset in the device's edit buffer, and a stored preset on
// its way to the preset store and the library views.
#include <json/value.h>

#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

struct stAmpPedalData;

// One block of the edit buffer's effect chain.
class ZRComponent
{
public:
    ZRComponent();
    // Deep copy: the copy gets a model record of its own, parameters included.
    ZRComponent(const ZRComponent& other);
    ZRComponent& operator=(const ZRComponent&) = delete;
    ~ZRComponent();

    QSharedPointer<stAmpPedalData> data; // never null in a block the system builds
    QString index;                       // chain position as decimal text, the block's "fxc" member name
    QString name;                        // component id, e.g. "eq.EQ"
};

// The preset in the device's edit buffer as the manager knows it. Texts empty and
// integers -1 mean unset.
class ZRDeviceData
{
public:
    ZRDeviceData();
    // Only to fill a newly constructed object: the chain is appended, never replaced.
    ZRDeviceData& operator=(const ZRDeviceData& other);
    ZRDeviceData(const ZRDeviceData&) = delete;
    ~ZRDeviceData();

    // Back to the unset state; every block of both lists is deleted.
    void reset();

    QString presetName;
    QString presetIndex;
    QString presetJson;
    QString ctrlALink;
    QString ctrlBLink;
    QString ctrlCLink;
    QString treadleLink;
    QString altTreadleLink;
    QString ctrlVSwLink;
    QString lfo1Link;

    int ctrlASlot = -1;
    int ctrlBSlot = -1;
    int ctrlCSlot = -1;
    int treadleSlot = -1;
    int treadleMin = -1;
    int treadleMax = -1;
    int altTreadleSlot = -1;
    int altTreadleMin = -1;
    int altTreadleMax = -1;
    int ctrlVSwSlot = -1;
    int lfo1Slot = -1;
    int lfo1Min = -1;
    int lfo1Max = -1;
    int lfo1Speed = -1;
    int lfo1Waveform = -1;
    int factModify = -1;
    int presetLevel = -1;
    // The preset object held "FACTMODIFY" / "PRS LEVL" as an integer (-1 included).
    // The device may keep a preset without either: it is written again without it,
    // unless a value was set since.
    bool factModifyRead = false;
    bool presetLevelRead = false;

    bool presetChangedInDevice = false;
    bool isUserPreset = false;
    bool isDirty = false;

    Json::Value ctrls; // the preset's "ctrls" object, kept verbatim
    QList<ZRComponent*> components;      // chain in device order; index = position
    QList<ZRComponent*> spareComponents; // stays empty; copied and freed with the chain
};

// One stored preset on its way between the manager, the preset store and the library.
struct stPresetData
{
    QString name;
    QString data;        // indented preset JSON text
    int presetIndex = -1; // slot 0..98
    int factModify = -1;
    int presetVolume = -1;
    int type = 0;        // 0 unset, 1 user, 3 factory
    // A stored or pasted preset: the edit buffer it was asked in is still loaded, so
    // the library may select its slot; false when the device moved by itself since.
    bool stillCurrent = true;
};

// Pointer records travel through queued signals as plain pointers.
Q_DECLARE_OPAQUE_POINTER(stAmpPedalData*)
Q_DECLARE_METATYPE(stAmpPedalData*)
Q_DECLARE_METATYPE(ZRDeviceData*)
Q_DECLARE_METATYPE(stPresetData*)

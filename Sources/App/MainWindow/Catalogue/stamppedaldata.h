#pragma once
// The model and parameter records shared by the catalogue, the preset model and
// the views, and the vocabulary that ties models to the device: category
// numbers, device prefixes, component ids and footswitch bits.
#include <QList>
#include <QString>

// The kind of a model; the parameter display tables and the views are keyed by it.
enum zrComponentCategory {
    ZR_CATEGORY_NONE = -1, // a record that belongs to no kind of model
    ZR_CATEGORY_WAH = 2,
    ZR_CATEGORY_COMPRESSOR = 3,
    ZR_CATEGORY_DISTORTION = 4,
    ZR_CATEGORY_CABINET = 5,
    ZR_CATEGORY_AMPLIFIER = 6,
    ZR_CATEGORY_VOLUME = 7, // volume and other
    ZR_CATEGORY_MODULATION = 8,
    ZR_CATEGORY_DELAY = 9,
    ZR_CATEGORY_REVERB = 10,
    ZR_CATEGORY_GATE = 11,
    ZR_CATEGORY_EMPTY_SLOT = 14, // the views' placeholder that offers to add a model
    ZR_CATEGORY_EQ = 15,
};

// One parameter of a model.
struct stParamData
{
    stParamData() = default;
    stParamData(const stParamData&) = default;
    stParamData& operator=(const stParamData&) = default;
    ~stParamData() = default;

    QString key; // device key, e.g. "ENABLE", "WAH LEVL"
    QString fullAddress; // device address once the model sits in a chain slot
    QString knobType; // style of the control: "k-00", "k-b1", "k-b2", "k-b3", "k-c1" or a film strip
    QString ParamType;
    QString Unit;
    int name = -1;
    int value = -1;
    int minValue = -1;
    int maxValue = -1;
    int interval = -1;
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

// One model: a catalogue entry, or a block of the current preset's chain.
struct stAmpPedalData
{
    // Footswitch links that may point at a chain slot.
    enum E_ASSIGN_TYPE { ASSIGN_CTRL_A = 1, ASSIGN_CTRL_B = 2, ASSIGN_CTRL_C = 4 };

    stAmpPedalData() { reset(); }
    stAmpPedalData(const stAmpPedalData&) = default; // the parameter list is copied as a value
    stAmpPedalData& operator=(const stAmpPedalData&) = default;
    ~stAmpPedalData() = default;

    // Every field back to its unset value except `category`.
    void reset();

    QString modelKey;
    QString componentId;
    QString devicePath;
    QString displayName;
    QString thumb;
    int typeIsVertical = -1;
    QString knobType; // an amplifier keeps its default cabinet's model key here
    QString cabinetKey;
    QString cabinetName;
    QString cabinetThumb;
    int cabinetId = -1;
    int category = ZR_CATEGORY_NONE;
    int name = -1;
    int id = -1;
    int position = -1;
    int switchX = -1;
    int switchY = -1;
    int switchWidth = -1;
    int switchHeight = -1;
    QString switchType;
    QString switchONImg;
    QString switchOFFImg;
    bool isLinked = false;
    int footSwitchMask = 0;
    // The block left the edit buffer's chain (deleted, or another preset loaded):
    // the record names no block any more, its addresses are empty, and nothing a
    // view does with it reaches the device.
    bool retired = false;
    QList<stParamData> params;
};

// The device prefix of a category ("wah", "cmpr", ...). Sets `prefix` and returns
// true for the categories that have one; otherwise leaves `prefix` as it was.
bool zrDevicePrefixForCategory(int category, QString& prefix);

// The component id of a model in a chain block: prefix, "." and model key.
QString zrComponentId(const QString& prefix, const QString& modelKey);

// The model key of a component id: everything after its first "." (empty without one).
QString zrModelKeyOfComponentId(const QString& componentId);

// The device prefix of a component id: everything before its first "." (the whole text without one).
QString zrPrefixOfComponentId(const QString& componentId);

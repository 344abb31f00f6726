#pragma once
// The models the emulated device knows, read from the application's catalogue XML
// so that model keys and parameter keys agree with the editor, and the presets the
// device ships with, built from those models.
#include <json/json.h>

#include <QString>
#include <QStringList>
#include <QVector>

namespace ZREmu {

struct EmuParam
{
    QString key;
    int value = 0;
    int minValue = -1;
    int maxValue = -1;
};

struct EmuModel
{
    int category = -1;      // 2 wah, 3 compressor, 4 distortion, 6 amplifier, 7 other, 8 mod, 9 delay, 10 reverb, 11 gate, 15 EQ
    QString key;            // model key ("address")
    QString defaultCabinet; // amplifiers: the cabinet model key ("cabType")
    QVector<EmuParam> params;

    QString componentId() const; // device prefix, ".", key
    bool isFlat() const;         // "eq.EQ" and "vol.VOLUME" keep their parameters beside "name"
};

struct EmuCabinet
{
    QString key;
    int id = -1;
};

class EmuCatalogue
{
public:
    // Reads the catalogue document; false (and the built-in set) when it is missing or holds no models.
    bool load(const QString& path);
    // A small model set of our own, used when no catalogue file is at hand.
    void loadBuiltIn();

    const QVector<EmuModel>& models() const { return m_models; }
    const QVector<EmuCabinet>& cabinets() const { return m_cabinets; }
    const EmuModel* findByComponentId(const QString& componentId) const;
    const EmuModel* firstOfCategory(int category) const;
    QVector<const EmuModel*> ofCategory(int category) const;
    bool fromFile() const { return m_fromFile; }

    // The block object of a model with its default values, nested or flat.
    Json::Value blockFor(const EmuModel& model, int variation = 0) const;
    // A whole preset object: chain, level, controllers. `variation` picks models and values.
    Json::Value presetFor(const QString& name, int variation, int factModify) const;

    // User slots kFirstHostileSlot.. hold presets a device can really send but no
    // control can show as they are: values past either end of every kind of
    // control's range, a preset without "PRS LEVL", and names the name editor
    // refuses. A view that shows them must send nothing back.
    static constexpr int kFirstHostileSlot = 80;
    static constexpr int kHostileSlots = 4;
    // The hostile preset of user slot `slot`; null for any other slot.
    Json::Value hostilePreset(int slot) const;

    static QString prefixForCategory(int category);
    // Names of the presets the device ships with: non-ASCII letters, quotes, percent
    // signs and brackets among them.
    static QString factoryName(int slot);
    static QString userName(int slot);
    // Names with a lone "[" or "]", for the option that puts them into every seventh slot.
    static QString unbalancedName(int slot);

private:
    QVector<EmuModel> m_models;
    QVector<EmuCabinet> m_cabinets;
    bool m_fromFile = false;
};

} // namespace ZREmu

/*
 * Holds the effect models and cabinets the emulated device knows, read from an XML file or, when
 * that yields no model, from a small built-in set, and composes preset JSON from them. load()
 * fills the two lists that the rest works on. presetFor() picks models by category, lets
 * blockFor() turn each into a chain block and links the controllers to them; hostilePreset()
 * reworks such a preset with values out of range. The lookups return pointers into the model list,
 * so load first and keep no pointer across another load. Presets depend only on their arguments
 * and the catalogue, so they can be repeated exactly.
 */
#include "zr240emucatalogue.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace ZREmu {

namespace {
// Covers the Effects section only; load() sets the numbers for amplifiers and cabinets itself. An
// unknown type gives -1, which makes load() skip the whole category.
int categoryForEffectType(const QString& type)
{
    static const QHash<QString, int> map = {
        {"Wah", 2}, {"Compressor", 3}, {"Distortion", 4}, {"Other", 7}, {"Gate", 11},
        {"EQ", 15}, {"Delay", 9}, {"Reverb", 10}, {"Mod", 8},
    };
    return map.value(type, -1);
}

int toInt(const QStringRef& text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// Expects the reader on the model's start tag and leaves it on the matching end tag. The nested
// loops in load() depend on that to go on with the next sibling.
void readParams(QXmlStreamReader& xml, EmuModel& model)
{
    // Inside a model element: Switch and Params children; Params holds Param elements.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Params")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Param")) {
                    const auto a = xml.attributes();
                    EmuParam p;
                    p.key = a.value("address").toString();
                    p.value = toInt(a.value("value"), 0);
                    // -1 marks a missing bound, and blockFor() then leaves the value as it is. A
                    // bound that is present but no number becomes 0 instead.
                    p.minValue = a.hasAttribute("minValue") ? toInt(a.value("minValue"), 0) : -1;
                    p.maxValue = a.hasAttribute("maxValue") ? toInt(a.value("maxValue"), 0) : -1;
                    if (!p.key.isEmpty())
                        model.params.append(p);
                }
                // Moves to the end of this child. Without it the next readNextStartElement() would
                // meet the Param's own end tag, return false and stop after the first parameter.
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

EmuModel modelFromAttributes(const QXmlStreamAttributes& a, int category)
{
    EmuModel m;
    m.category = category;
    m.key = a.value("address").toString();
    if (a.hasAttribute("cabType"))
        m.defaultCabinet = a.value("cabType").toString();
    return m;
}
} // namespace

// Joins prefix and key, so category 4 with key FUZZ gives "dist.FUZZ". This is the name written
// into blocks and the one findByComponentId() compares.
QString EmuModel::componentId() const
{
    return EmuCatalogue::prefixForCategory(category) + QLatin1Char('.') + key;
}

// These two keep their parameters directly in the block, while all others nest them under "fx".
// blockFor() and hostilePreset() both ask here, so the two layouts cannot drift apart.
bool EmuModel::isFlat() const
{
    const QString id = componentId();
    return id == QLatin1String("eq.EQ") || id == QLatin1String("vol.VOLUME");
}

// The numbers must agree with categoryForEffectType(), where for example "Other" is 7 and so gets
// "vol". Cabinets, category 5, have no prefix, as they never form a block of their own.
QString EmuCatalogue::prefixForCategory(int category)
{
    switch (category) {
    case 2: return QStringLiteral("wah");
    case 3: return QStringLiteral("cmpr");
    case 4: return QStringLiteral("dist");
    case 6: return QStringLiteral("amp");
    case 7: return QStringLiteral("vol");
    case 8: return QStringLiteral("mod");
    case 9: return QStringLiteral("dly");
    case 10: return QStringLiteral("rvb");
    case 11: return QStringLiteral("gate");
    case 15: return QStringLiteral("eq");
    default: return QString();
    }
}

// The result tells where the models came from, not whether the catalogue is usable: after false
// the built-in set is in place.
bool EmuCatalogue::load(const QString& path)
{
    m_models.clear();
    m_cabinets.clear();
    m_fromFile = false;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        loadBuiltIn();
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("ZRPedal")) {
        loadBuiltIn();
        return false;
    }
    while (xml.readNextStartElement()) {
        // Copied into a string because xml.name() refers to the reader's current element and
        // changes as the reader moves on. `type` below is copied for the same reason.
        const QString section = xml.name().toString();
        if (section != QLatin1String("Effects") && section != QLatin1String("Amplifiers")
            && section != QLatin1String("Cabinets")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("Category")) {
                xml.skipCurrentElement();
                continue;
            }
            const QString type = xml.attributes().value("type").toString();
            int category = -1;
            // Section and type must agree: an Amp category inside Effects, for instance, stays at
            // -1 and is skipped.
            if (section == QLatin1String("Effects"))
                category = categoryForEffectType(type);
            else if (section == QLatin1String("Amplifiers") && type == QLatin1String("Amp"))
                category = 6;
            else if (section == QLatin1String("Cabinets") && type == QLatin1String("Cabinet"))
                category = 5;
            if (category < 0) {
                xml.skipCurrentElement();
                continue;
            }
            // The editor reads every SubCategory of Mod, Amp and Cabinet, but only the
            // first of the named effect types, whose models carry the type's name.
            const bool anyName = category == 8 || category == 6 || category == 5;
            // So with two SubCategory elements a Distortion category yields the models of the
            // first, while Mod yields those of both.
            bool firstSub = true;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("SubCategory") || (!anyName && !firstSub)) {
                    xml.skipCurrentElement();
                    firstSub = false;
                    continue;
                }
                firstSub = false;
                while (xml.readNextStartElement()) {
                    // In a named type only elements called like the type are models: inside
                    // Distortion just the Distortion elements count.
                    if (!anyName && xml.name() != type) {
                        xml.skipCurrentElement();
                        continue;
                    }
                    if (category == 5) {
                        EmuCabinet cab;
                        cab.key = xml.attributes().value("address").toString();
                        cab.id = toInt(xml.attributes().value("id"), 0);
                        m_cabinets.append(cab);
                        xml.skipCurrentElement();
                        continue;
                    }
                    // The attributes must be taken before readParams() moves the reader off the
                    // start tag.
                    EmuModel model = modelFromAttributes(xml.attributes(), category);
                    // Runs even for a model without a key, because it also brings the reader to
                    // the element's end; only then is such a model dropped.
                    readParams(xml, model);
                    if (!model.key.isEmpty())
                        m_models.append(model);
                }
            }
        }
    }
    // Also catches XML that breaks off before the first model, since the loops simply end on a
    // parse error. After an error further on, the models read up to there are kept.
    if (m_models.isEmpty()) {
        loadBuiltIn();
        return false;
    }
    m_fromFile = true;
    return true;
}

// Clears the lists again because load() may already have collected cabinets before it gave up on
// the file.
void EmuCatalogue::loadBuiltIn()
{
    m_models.clear();
    m_cabinets.clear();
    m_fromFile = false;
    auto model = [this](int category, const char* key, std::initializer_list<EmuParam> params,
                        const char* cabinet = "") {
        EmuModel m;
        m.category = category;
        m.key = QString::fromLatin1(key);
        m.defaultCabinet = QString::fromLatin1(cabinet);
        for (const EmuParam& p : params)
            m.params.append(p);
        m_models.append(m);
    };
    // The numbers are default, minimum and maximum, in that order, so TIME below starts at 350
    // within 1 to 2000.
    const EmuParam on{"ENABLE", 1, 0, 1};
    model(2, "CRYBABY", {on, {"WAH LEVL", 50, 0, 100}, {"PEDAL", 30, 0, 100}});
    model(3, "SQUEEZE", {on, {"SUSTAIN", 40, 0, 100}, {"LEVEL", 60, 0, 100}});
    model(4, "OVERDRIVE", {on, {"GAIN", 55, 0, 100}, {"TONE", 50, 0, 100}, {"LEVEL", 70, 0, 100}});
    model(4, "FUZZ", {on, {"GAIN", 80, 0, 100}, {"LEVEL", 60, 0, 100}});
    model(7, "VOLUME", {on, {"LEVEL", 100, 0, 100}});
    model(11, "NOISEGATE", {on, {"THRESH", 30, 0, 100}});
    model(15, "EQ", {on, {"LOW FREQ", 12, 0, 40}, {"LOW GAIN", 20, 0, 40}, {"HIGH GAIN", 20, 0, 40}});
    model(9, "TAPE", {on, {"TIME", 350, 1, 2000}, {"FEEDBACK", 30, 0, 100}, {"MIX", 25, 0, 100}});
    model(10, "HALL", {on, {"DECAY", 40, 0, 100}, {"MIX", 20, 0, 100}});
    model(8, "CHORUS", {on, {"RATE", 30, 0, 100}, {"DEPTH", 50, 0, 100}});
    model(8, "PHASER", {on, {"RATE", 20, 0, 100}, {"FEEDBACK", 40, 0, 100}});
    model(6, "BRITCRUNCH", {on, {"GAIN", 60, 0, 100}, {"BASS", 50, 0, 100}, {"MID", 50, 0, 100},
                            {"TREBLE", 50, 0, 100}, {"CABINET", 1, 0, 100}}, "CAB412");
    model(6, "CLEANTWIN", {on, {"GAIN", 30, 0, 100}, {"BASS", 55, 0, 100}, {"TREBLE", 60, 0, 100},
                           {"CABINET", 2, 0, 100}}, "CAB212");
    // Keys and ids must match the amplifiers above: blockFor() finds the cabinet by the
    // amplifier's key and writes its id as CABINET.
    m_cabinets = {{"CAB412", 1}, {"CAB212", 2}};
}

// Returns the first match, or null when there is none, so callers must test it. The catalogue
// keeps ownership of the model.
const EmuModel* EmuCatalogue::findByComponentId(const QString& componentId) const
{
    for (const EmuModel& m : m_models)
        if (m.componentId() == componentId)
            return &m;
    return nullptr;
}

const EmuModel* EmuCatalogue::firstOfCategory(int category) const
{
    for (const EmuModel& m : m_models)
        if (m.category == category)
            return &m;
    return nullptr;
}

// Keeps the catalogue's order, on which presetFor() relies to pick the same model for the same
// variation.
QVector<const EmuModel*> EmuCatalogue::ofCategory(int category) const
{
    QVector<const EmuModel*> out;
    for (const EmuModel& m : m_models)
        if (m.category == category)
            out.append(&m);
    return out;
}

// Variation 0 gives the model's defaults, switched on; any other number shifts the values so that
// presets differ, yet keeps them in range.
Json::Value EmuCatalogue::blockFor(const EmuModel& model, int variation) const
{
    Json::Value inner(Json::objectValue);
    inner["name"] = model.componentId().toStdString();
    int enable = 1;
    for (const EmuParam& p : model.params) {
        int value = p.value;
        if (p.key == QLatin1String("ENABLE")) {
            // The model's own default for ENABLE is not used: variations 4, 9, 14 and so on are
            // switched off, all others on.
            enable = variation % 5 == 4 ? 0 : 1;
            continue;
        }
        if (p.key == QLatin1String("CABINET")) {
            // Takes the id of the amplifier's own cabinet and is left out of the shifting below,
            // so it names a real cabinet. Without a match the model's default stays.
            for (const EmuCabinet& c : m_cabinets)
                if (c.key == model.defaultCabinet)
                    value = c.id;
        } else if (variation != 0 && p.minValue >= 0 && p.maxValue > p.minValue) {
            const int span = p.maxValue - p.minValue + 1;
            // Counts from the minimum and wraps at the range's size. GAIN 55 in 0 to 100 with
            // variation 7 becomes (55 + 49) % 101 = 3; TIME 350 in 1 to 2000 with variation 3
            // becomes 1 + (349 + 21) % 2000 = 371.
            value = p.minValue + ((value - p.minValue) + variation * 7) % span;
        }
        inner[p.key.toStdString()] = value;
    }
    if (model.isFlat()) {
        // In the flat layout ENABLE stands beside name and values; in the other it stands outside,
        // next to "fx". That is why it was held back in the loop.
        inner["ENABLE"] = enable;
        return inner;
    }
    Json::Value block(Json::objectValue);
    block["ENABLE"] = enable;
    block["fx"] = inner;
    return block;
}

// With the built-in models, variation 5 (bits 1 and 4) gives gate, wah, drive, amplifier and
// reverb at positions 0 to 4. `variation` must not be negative, as it also serves as an index.
Json::Value EmuCatalogue::presetFor(const QString& name, int variation, int factModify) const
{
    // A chain in the usual order: gate, compressor, wah, drive, amplifier, EQ,
    // modulation, delay, reverb, volume; each optional stage present by the variation's bits.
    struct Stage { int category; int bit; };
    // Bit 0 marks a stage that is always present, so even variation 0 has drive, amplifier and
    // reverb.
    static const Stage stages[] = {
        {11, 1}, {3, 2}, {2, 4}, {4, 0}, {6, 0}, {15, 8}, {8, 16}, {9, 32}, {10, 0}, {7, 64},
    };
    Json::Value fxc(Json::objectValue);
    int position = 0;
    int wahAt = -1, driveAt = -1, delayAt = -1;
    for (const Stage& s : stages) {
        if (s.bit != 0 && !(variation & s.bit))
            continue;
        const QVector<const EmuModel*> choices = ofCategory(s.category);
        // A category without models takes no position, so the numbers in the chain stay free of
        // gaps.
        if (choices.isEmpty())
            continue;
        // Variation 5 with two drives picks index 1, in the built-in set the FUZZ.
        const EmuModel* m = choices[variation % choices.size()];
        if (s.category == 2)
            wahAt = position;
        if (s.category == 4)
            driveAt = position;
        if (s.category == 9)
            delayAt = position;
        // Adding the position shifts each block differently and spreads the switched-off ones. In
        // variation 5 the reverb at position 4 gets 9 and is therefore off.
        fxc[std::to_string(position)] = blockFor(*m, variation + position);
        if (++position == 10)
            break;
    }

    // An absent stage gives an empty link, so no controller points at a block that is not there.
    // In variation 5, with the wah at 1 and the drive at 2, ctrlA gets "../../fxc/2/ENABLE",
    // altTreadle "../../fxc/1/fx/PEDAL" and ctrlB stays empty.
    auto link = [](int pos, const char* target) -> std::string {
        return pos < 0 ? std::string() : "../../fxc/" + std::to_string(pos) + "/" + target;
    };
    Json::Value ctrls(Json::objectValue);
    ctrls["ctrlA"]["LNK"] = link(driveAt, "ENABLE");
    ctrls["ctrlB"]["LNK"] = link(delayAt, "ENABLE");
    ctrls["ctrlC"]["LNK"] = "";
    ctrls["ctrlVSw"]["LNK"] = link(wahAt, "ENABLE");
    ctrls["treadle"]["LNK"] = "";
    ctrls["treadle"]["MIN"] = 0;
    ctrls["treadle"]["MAX"] = 100;
    ctrls["altTreadle"]["LNK"] = link(wahAt, "fx/PEDAL");
    ctrls["altTreadle"]["MIN"] = 0;
    ctrls["altTreadle"]["MAX"] = 100;
    ctrls["lfo1"]["LNK"] = "";
    ctrls["lfo1"]["MIN"] = 0;
    ctrls["lfo1"]["MAX"] = 100;
    ctrls["lfo1"]["SPEED"] = 50;
    ctrls["lfo1"]["WAVEFORM"] = 0;

    Json::Value preset(Json::objectValue);
    preset["name"] = name.toStdString();
    // Stays within 60 to 89; variation 35, for example, gives 65.
    preset["PRS LEVL"] = 60 + variation % 30;
    preset["FACTMODIFY"] = factModify;
    preset["fxc"] = fxc;
    preset["ctrls"] = ctrls;
    return preset;
}

// Gives one of a few presets with deliberately bad values, for the slots from kFirstHostileSlot
// on, and a null value for any other slot.
Json::Value EmuCatalogue::hostilePreset(int slot) const
{
    const int which = slot - kFirstHostileSlot;
    if (which < 0 || which >= kHostileSlots)
        return Json::Value();
    // Models by key where the catalogue has them, else the first of their category.
    auto pick = [this](int category, const char* key) -> const EmuModel* {
        // The keys asked for below need not exist, as in the built-in set, where "FUZZALTR" falls
        // back to OVERDRIVE. The result is null only when the category is empty.
        if (const EmuModel* m = findByComponentId(prefixForCategory(category) + QLatin1Char('.') + QLatin1String(key)))
            return m;
        return firstOfCategory(category);
    };
    // Every ranged parameter past an end of its range, by turns far above, just
    // above and below it; `fixed` gives chosen values. The cabinet stays valid so
    // that its picture is drawn.
    auto hostile = [this](const EmuModel* m, const QHash<QString, int>& fixed) -> Json::Value {
        if (!m)
            return Json::Value();
        Json::Value block = blockFor(*m);
        // A reference to where the parameters live: the block itself for flat models, its "fx"
        // object for the rest. Writing through it changes `block`.
        Json::Value& values = m->isFlat() ? block : block["fx"];
        static const int offsets[] = {7, 2, -4};
        int turn = 0;
        for (const EmuParam& p : m->params) {
            if (p.key == QLatin1String("CABINET") || p.key == QLatin1String("ENABLE") || p.maxValue < p.minValue)
                continue;
            // Positive offsets count from the maximum and negative ones from the minimum. The
            // built-in OVERDRIVE gets GAIN 107, TONE 102 and LEVEL -4. Skipped parameters do not
            // advance the turn.
            const int over = offsets[turn++ % 3];
            values[p.key.toStdString()] = over > 0 ? p.maxValue + over : p.minValue + over;
        }
        // Runs last so that chosen values win over the computed ones. ENABLE goes to the block
        // itself, where blockFor() put it, and a key the model lacks is added.
        for (auto it = fixed.begin(); it != fixed.end(); ++it)
            (it.key() == QLatin1String("ENABLE") ? block : values)[it.key().toStdString()] = it.value();
        return block;
    };
    auto plain = [this](const EmuModel* m) { return m ? blockFor(*m) : Json::Value(); };
    auto firstKnob = [](const EmuModel* m) -> std::string {
        if (m)
            for (const EmuParam& p : m->params)
                if (p.key != QLatin1String("ENABLE"))
                    return p.key.toStdString();
        return std::string();
    };
    // Leaves out null blocks and closes the gap, so a missing model shifts all later positions
    // down by one.
    auto chain = [](std::initializer_list<Json::Value> blocks) {
        Json::Value fxc(Json::objectValue);
        int position = 0;
        for (const Json::Value& b : blocks)
            if (!b.isNull())
                fxc[std::to_string(position++)] = b;
        return fxc;
    };

    static const char* const names[] = {
        "[Hot] Amp 97", "\"Sweep\" EQ", "Wah Ünterwelt", "Ohne Pegel [\"ß\"]",
    };
    Json::Value preset = presetFor(QString::fromUtf8(names[which]), 0, 1);
    // Points into `preset`, so it is valid only until `preset` is assigned anew.
    Json::Value& ctrls = preset["ctrls"];
    for (const char* ctrl : {"ctrlA", "ctrlB", "ctrlC", "ctrlVSw", "treadle", "altTreadle", "lfo1"})
        ctrls[ctrl]["LNK"] = "";
    switch (which) {
    case 0: // face knobs, a switch, the on/off switch and the amplifier's knobs
        preset["fxc"] = chain({
            hostile(pick(4, "FUZZALTR"), {{"ENABLE", 2}}),
            hostile(pick(6, "CLEAN 65"), {{"MID", 97}, {"TREBLE", 92}}),
        });
        preset["PRS LEVL"] = 130;
        break;
    case 1: // EQ sliders and knobs, the volume pedal, a compressor
        preset["fxc"] = chain({
            hostile(pick(3, "DYNACOMP"), {}),
            plain(pick(6, "CLEAN 65")),
            hostile(pick(15, "EQ"), {}),
            hostile(pick(7, "VOLUME"), {{"VOLUME", 140}}),
        });
        preset["PRS LEVL"] = -4;
        break;
    case 2: { // the wah's level and pedal, the expression pedals and the LFO
        const EmuModel* drive = pick(4, "AMPDRIVR");
        const EmuModel* mod = firstOfCategory(8);
        // The links below name positions 0, 1 and 3 outright, which counts on all four blocks
        // being there and in this order.
        preset["fxc"] = chain({
            hostile(pick(2, "CLASSWAH"), {{"PEDAL", 150}, {"WAH LEVL", 30}}),
            plain(drive),
            plain(pick(6, "CLEAN 65")),
            plain(mod),
        });
        ctrls["ctrlA"]["LNK"] = "../../fxc/0/ENABLE";
        ctrls["treadle"]["LNK"] = drive ? "../../fxc/1/fx/" + firstKnob(drive) : "";
        ctrls["treadle"]["MIN"] = -5;
        ctrls["treadle"]["MAX"] = 140;
        ctrls["altTreadle"]["LNK"] = "../../fxc/0/fx/PEDAL";
        // Both ends lie above the 0 to 100 that PEDAL has in the built-in set, while the treadle's
        // -5 to 140 overshoots on both sides.
        ctrls["altTreadle"]["MIN"] = 120;
        ctrls["altTreadle"]["MAX"] = 200;
        ctrls["lfo1"]["LNK"] = mod ? "../../fxc/3/fx/" + firstKnob(mod) : "";
        ctrls["lfo1"]["MIN"] = -3;
        ctrls["lfo1"]["MAX"] = 150;
        ctrls["lfo1"]["SPEED"] = 400;
        ctrls["lfo1"]["WAVEFORM"] = 9;
        preset["PRS LEVL"] = 70;
        break;
    }
    default: // an ordinary chain without a level
        // Builds the preset again with variation 5 and so brings back the controller links cleared
        // above. This assignment ends the life of `ctrls`, which must not be used after it.
        preset = presetFor(QString::fromUtf8(names[which]), 5, 1);
        // Takes the key out altogether, so that a reader meets a missing level and not merely an
        // odd one.
        preset.removeMember("PRS LEVL");
        break;
    }
    return preset;
}

// The names repeat after 16 slots and the number keeps them apart: slot 0 is "Clean Jazz 1", slot
// 16 "Clean Jazz 17". The slot must not be negative.
QString EmuCatalogue::factoryName(int slot)
{
    static const char* const names[] = {
        "Clean Jazz",          "Crème Brûlée",      "Grüner \"Fuzz\"",    "100% Wet",
        "[Lead] Solo",         "Señor Crunch",      "Łódź Drive",         "Ørsted {Ambient}",
        "Stage \"Live\" 50%",  "Δέλτα Delay",       "Smørrebrød Chorus",  "Über [Gain]",
        "日本 Clean",          "Plain Rock",        "Blues (Edge)",       "Ça va Twang",
    };
    const int n = int(sizeof(names) / sizeof(names[0]));
    // arg() applies to the suffix alone, before the strings are joined, so a percent sign in a
    // name is never taken for a placeholder.
    return QString::fromUtf8(names[slot % n]) + QStringLiteral(" %1").arg(slot + 1);
}

QString EmuCatalogue::unbalancedName(int slot)
{
    // A lone bracket inside a string breaks any reader that counts brackets blindly.
    static const char* const names[] = {"Über Gain ]", "Solo [", "]Outro[", "Wah ]] Wah"};
    // Four names in turn, so slot 5 gives "Solo [ 6".
    return QString::fromUtf8(names[slot % 4]) + QStringLiteral(" %1").arg(slot + 1);
}

QString EmuCatalogue::userName(int slot)
{
    static const char* const names[] = {
        "My Tone",      "Ärger 90%",    "Riff [Verse]", "\"Quoted\" Lead",
        "Café Clean",   "Ünïcödé Amp",  "Solo [Bridge]","Straße Fuzz",
    };
    const int n = int(sizeof(names) / sizeof(names[0]));
    // The U before the number keeps user names apart from factory names: slot 9 gives "Ärger 90%
    // U10".
    return QString::fromUtf8(names[slot % n]) + QStringLiteral(" U%1").arg(slot + 1);
}

} // namespace ZREmu

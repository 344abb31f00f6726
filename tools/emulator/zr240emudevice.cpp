/*
 * Keeps the emulated device's memory as one JSON tree and answers the host's requests against it.
 * A request is dispatched by its verb to a handler that checks it, changes the tree and returns
 * the answer, while notifications are collected separately. The methods for edits made on the
 * device use the same helpers and return just the notifications. Chain edits keep three things in
 * step: block positions without gaps, block identities, and the controllers' links to blocks. Bank
 * slots are built on first use, so code that touches them directly must first build them or mark
 * them as made.
 */
#include "zr240emudevice.h"

#include <QRegularExpression>

#include <algorithm>

namespace ZREmu {

namespace {
// Each bank has slots 0 to 98. The number is also the offset of factory slots in "LAST PRES",
// where factory slot 5 is stored as 104.
constexpr int kSlots = 99;
constexpr int kMaxChain = 10;
constexpr int kMaxBlock = 4096;

std::string s(const QString& text) { return text.toStdString(); }
// Anything but a string gives an empty text. asString() alone would turn the number 5 into "5" and
// let it pass as a path or name.
QString q(const Json::Value& v) { return v.isString() ? QString::fromStdString(v.asString()) : QString(); }

// Signed and unsigned numbers count as one kind, and isIntegral() also holds for a real without a
// fraction, so 5.0 may replace 5 but 5.5 may not. What is neither text nor integral must match in
// its exact type.
bool sameKind(const Json::Value& a, const Json::Value& b)
{
    if (a.isString() || b.isString())
        return a.isString() && b.isString();
    if (a.isIntegral() || b.isIntegral())
        return a.isIntegral() && b.isIntegral();
    return a.type() == b.type();
}

// "banks/user/12" -> 12 when `family` is "banks/user"; -1 otherwise.
int slotOf(const QString& path, const QString& family)
{
    const QString prefix = family + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return -1;
    const QString rest = path.mid(prefix.size());
    // The pattern takes no leading zero and nothing behind the number, so "banks/user/07" and
    // "banks/user/7/name" both give -1. It does let 99 through, which the bound below turns away.
    static const QRegularExpression number(QStringLiteral("^(0|[1-9][0-9]?)$"));
    if (!number.match(rest).hasMatch())
        return -1;
    const int slot = rest.toInt();
    return slot < kSlots ? slot : -1;
}

Json::Value message(const char* verb, const QString& path)
{
    Json::Value m(Json::arrayValue);
    m.append(verb);
    // Item 1 only holds the place of the serial, which is not known here.
    m.append(0);
    m.append(s(path));
    return m;
}

// The new place of the block a shuffle moved farthest (of equals, the one first in the
// old order): the block the user moved, when one block moved.
int farthestMoved(const QVector<int>& oldPositions)
{
    int place = 0;
    int oldOfPlace = -1;
    int distance = -1;
    for (int i = 0; i < oldPositions.size(); ++i) {
        // Moving the first of four blocks to the third place gives 1, 2, 0, 3 with distances 1, 1,
        // 2, 0, so the answer is place 2. Swapping two neighbours gives 1, 0, where both moved by
        // one; the block that was first wins, at place 1. An empty list gives 0.
        const int d = qAbs(oldPositions[i] - i);
        if (d > distance || (d == distance && oldPositions[i] < oldOfPlace)) {
            place = i;
            oldOfPlace = oldPositions[i];
            distance = d;
        }
    }
    return place;
}

// Only where both sides hold an object does the merge go deeper; any other value, arrays included,
// replaces the old one whole. Members that the source does not name stay. The source must be an
// object, which the callers check.
void deepMerge(Json::Value& target, const Json::Value& source)
{
    for (const std::string& name : source.getMemberNames()) {
        const Json::Value& v = source[name];
        if (v.isObject() && target.isMember(name) && target[name].isObject())
            deepMerge(target[name], v);
        else
            target[name] = v;
    }
}

// No member is required; a preset is refused only for a chain that is neither object nor null, or
// a name that is not text.
bool isPresetObject(const Json::Value& p)
{
    if (!p.isObject())
        return false;
    if (p.isMember("fxc") && !p["fxc"].isObject() && !p["fxc"].isNull())
        return false;
    if (p.isMember("name") && !p["name"].isString())
        return false;
    return true;
}

// A block names its model either inside "fx" or, in the flat form, directly. When "fx" is present
// it decides alone, even if a name stands beside it.
bool isBlockObject(const Json::Value& b)
{
    if (!b.isObject())
        return false;
    if (b.isMember("fx"))
        return b["fx"].isObject() && b["fx"]["name"].isString();
    return b["name"].isString();
}
} // namespace

// The two random engines are seeded apart, one with the complement of the seed, so that drawing a
// place does not shift the sequence of drawn forms.
DeviceModel::DeviceModel(const EmuCatalogue& catalogue, const DeviceOptions& options)
    : m_catalogue(catalogue), m_options(options), m_root(Json::objectValue), m_draw(options.chainNoteSeed),
      m_placeDraw(~options.chainNoteSeed), m_drawSeed(options.chainNoteSeed)
{
    m_root["STATE"] = 0;
    m_root["VERSION"] = m_options.versionValue;
    Json::Value& sys = m_root["system"];
    sys["SYNC"] = "";
    sys["LAST PRES"] = 0;
    sys["PRESETDIRTY"] = 0;
    sys["USB REC"] = 12; // 0 dB, inside the record level's 0..36
    sys["USB PBKQ"] = 50;
    sys["FSWMODE"] = 0;
    sys["MODE"] = 0;
    sys["VERBOSE"] = 0;
    sys["PDL CAL"] = 0;
    m_root["banks"]["factory"] = Json::Value(Json::objectValue);
    m_root["banks"]["user"] = Json::Value(Json::objectValue);
    // The flags must have their size before makeSlot runs, as it indexes them.
    m_made[0].fill(false, kSlots);
    m_made[1].fill(false, kSlots);
    makeSlot(true, 0);
    // The edit buffer starts as a copy of user slot 0, which agrees with the 0 in "LAST PRES" and
    // the clean dirty flag. The chain gets its identities on the first call of chainIds().
    m_root["preset"] = m_root["banks"]["user"]["0"];
    m_userOrigins.resize(kSlots);
}

QString DeviceModel::userOrigin(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return QString();
    // An empty entry means that no logged write has reached the slot, so it still counts as its
    // own origin, such as "user:12".
    return m_userOrigins[slot].isEmpty() ? QStringLiteral("user:%1").arg(slot) : m_userOrigins[slot];
}

// Call this after the new content is in the tree, because the logged name is read from the slot
// itself. The origin also stays behind as the slot's current one for userOrigin().
void DeviceModel::logSlotWrite(int slot, const QString& origin, const char* verb, bool byDevice)
{
    if (slot < 0 || slot >= kSlots)
        return;
    m_userOrigins[slot] = origin;
    SlotWrite write;
    write.slot = slot;
    write.origin = origin;
    write.verb = QLatin1String(verb);
    write.name = q(m_root["banks"]["user"][std::to_string(slot)]["name"]);
    write.byDevice = byDevice;
    m_slotWrites.append(write);
}

// Builds a slot's default preset once. The flag keeps later reads from building it again over what
// has been written since, and a slot out of range, such as the -1 of slotOf, is ignored.
void DeviceModel::makeSlot(bool user, int slot) const
{
    if (slot < 0 || slot >= kSlots || m_made[user][slot])
        return;
    m_made[user][slot] = true;
    // With the option on, this holds for slots 6, 13, 20 and so on up to 97.
    const bool odd = m_options.unbalancedBracketNames && slot % 7 == 6;
    const QString name = odd ? EmuCatalogue::unbalancedName(user ? slot + 3 : slot)
                             : (user ? EmuCatalogue::userName(slot) : EmuCatalogue::factoryName(slot));
    // A hostile preset takes the place of the generated one together with its name. User slot 83
    // is both a seventh slot and a hostile one, and the hostile preset wins.
    const Json::Value hostile = user ? m_catalogue.hostilePreset(slot) : Json::Value();
    // The offset gives user slot 0 the variation of factory slot 37, so equal slot numbers in the
    // two banks do not start from the same variation.
    m_root["banks"][user ? "user" : "factory"][std::to_string(slot)] =
        hostile.isNull() ? m_catalogue.presetFor(name, user ? slot + 37 : slot, user ? 1 : 0) : hostile;
}

// Needed whenever a whole preset is written straight into the tree. Without the mark, the next
// read would build the default preset over it.
void DeviceModel::markMade(bool user, int slot) const
{
    if (slot >= 0 && slot < kSlots)
        m_made[user][slot] = true;
}

void DeviceModel::materialize(const QString& path) const
{
    const QStringList f = splitPath(path);
    // Paths outside the banks need no slots. The empty path goes on, because it means the whole
    // tree, banks included.
    if (!f.isEmpty() && f[0] != QLatin1String("banks"))
        return;
    for (int user = 0; user < 2; ++user) {
        // "banks" alone fills both banks, "banks/user" one of them, and "banks/user/12/name" just
        // slot 12.
        if (f.size() >= 2 && f[1] != QLatin1String(user ? "user" : "factory"))
            continue;
        if (f.size() >= 3) {
            const int slot = slotOf(f.mid(0, 3).join(QLatin1Char('/')), f.mid(0, 2).join(QLatin1Char('/')));
            makeSlot(user, slot);
        } else {
            for (int i = 0; i < kSlots; ++i)
                makeSlot(user, i);
        }
    }
}

QStringList DeviceModel::splitPath(const QString& path)
{
    // Splitting an empty text would give one empty field, and the root would then be looked up as
    // a member without a name.
    return path.isEmpty() ? QStringList() : path.split(QLatin1Char('/'));
}

const Json::Value* DeviceModel::resolveConst(const QString& path) const
{
    // Slots must exist before the walk, or an untouched slot would look like a missing path.
    materialize(path);
    const Json::Value* node = &m_root;
    for (const QString& field : splitPath(path)) {
        if (!node->isObject())
            return nullptr;
        const std::string key = s(field);
        // find() returns null for a missing member and adds nothing, so callers can tell a missing
        // path from a stored JSON null. The pointer leads into the tree and is no longer good once
        // its node is removed.
        node = node->find(key.data(), key.data() + key.size());
        if (!node)
            return nullptr;
    }
    return node;
}

Json::Value* DeviceModel::resolve(const QString& path)
{
    // The cast only takes off the const that the shared lookup adds; the node belongs to this
    // object's own tree.
    return const_cast<Json::Value*>(resolveConst(path));
}

Json::Value DeviceModel::value(const QString& path) const
{
    const Json::Value* v = resolveConst(path);
    // Returns a copy. A missing path and a stored null look the same to the caller.
    return v ? *v : Json::Value();
}

bool DeviceModel::setValue(const QString& path, const Json::Value& value)
{
    const QStringList fields = splitPath(path);
    if (fields.isEmpty())
        return false;
    // Building the slot first means that writing one field of an untouched slot keeps the rest of
    // its default preset.
    materialize(path);
    Json::Value* node = &m_root;
    for (const QString& field : fields) {
        // Missing members are created on the way, but a plain value in the middle stops the walk.
        // Everything below a new member is new as well, so a refusal can come only before anything
        // was created.
        if (!node->isObject() && !node->isNull())
            return false;
        node = &(*node)[s(field)];
    }
    *node = value;
    // A chain replaced as a whole consists of new blocks. Writing a single block does not come
    // here; chainIds() notices it if the length has changed.
    if (path == QLatin1String("preset") || path == QLatin1String("preset/fxc"))
        renewChainIds();
    return true;
}

void DeviceModel::setUserPreset(int slot, const Json::Value& preset)
{
    markMade(true, slot);
    m_root["banks"]["user"][std::to_string(slot)] = preset;
}

void DeviceModel::setFactoryPreset(int slot, const Json::Value& preset)
{
    markMade(false, slot);
    m_root["banks"]["factory"][std::to_string(slot)] = preset;
}

void DeviceModel::setPresetName(bool user, int slot, const QString& name)
{
    // Only the name changes, so the default preset has to be there first; marking the slot as made
    // would leave it with nothing but a name.
    makeSlot(user, slot);
    m_root["banks"][user ? "user" : "factory"][std::to_string(slot)]["name"] = s(name);
}

int DeviceModel::state() const
{
    // The tree can be overwritten with a value of any kind, and a state that is not integral
    // counts as 0.
    return m_root["STATE"].isIntegral() ? m_root["STATE"].asInt() : 0;
}

void DeviceModel::setState(int state)
{
    m_root["STATE"] = state;
    // Ends the countdown too, with -1 for none running. Otherwise a later read of "STATE" would
    // finish an update once more.
    if (state == 0)
        m_pollsBeforeNormal = -1;
}

Json::Value DeviceModel::reply(const char* verb, const Json::Value& request) const
{
    Json::Value r(Json::arrayValue);
    r.append(verb);
    r.append(0);
    // The answer repeats item 1 of the request as its item 2, or -1 if the request has none.
    r.append(request.isArray() && request.size() > 1 ? request[1] : Json::Value(-1));
    return r;
}

void DeviceModel::notify(QVector<Json::Value>* out, const Json::Value& msg) const
{
    // The edit itself is already done at this point; without a list or with notifications off,
    // only the message is dropped.
    if (out && notifies())
        out->append(msg);
}

// Takes the full notification and returns either that or a shorter one with the same verb and just
// a path, as the options ask. It must run after the edit, because it works with the chain's new
// length.
Json::Value DeviceModel::chainNote(const Json::Value& rich, int position)
{
    // Only what goes out draws: the nth chain notification the host hears gets the nth draw.
    if (m_options.chainNotesWithPlaces || !notifies())
        return rich;
    // When the seed option has changed, both engines restart, so the draws that follow depend on
    // the new seed alone.
    if (m_drawSeed != m_options.chainNoteSeed) {
        m_drawSeed = m_options.chainNoteSeed;
        m_draw.seed(m_drawSeed);
        m_placeDraw.seed(~m_drawSeed);
    }
    // The engine's output is the same everywhere; a distribution's is not. The form's
    // draw comes first, as it always did, so a seed keeps the forms it gave.
    ChainNotePath form = m_options.chainNotePath;
    if (form == ChainNotePath::Drawn) {
        const std::uint_fast32_t pick = m_draw() % 3;
        form = pick == 0 ? ChainNotePath::Chain : pick == 1 ? ChainNotePath::Component : ChainNotePath::Preset;
    }
    if (form == ChainNotePath::Chain)
        return message(rich[0].asCString(), QStringLiteral("preset/fxc"));
    if (form == ChainNotePath::Preset)
        return message(rich[0].asCString(), QStringLiteral("preset"));
    // Any place: the changed block's, the last member's (gone after a delete) or a random one.
    const int length = chainLength();
    const bool deleted = rich[0].asString() == "ndc";
    // After a delete that leaves four blocks this is 4, the place that has just gone. After an
    // insert that makes five it is 4 as well, the new last block.
    const int last = deleted ? length : length - 1;
    ChainNotePlace where = m_options.chainNotePlace;
    if (where == ChainNotePlace::Drawn) {
        const std::uint_fast32_t pick = m_placeDraw() % 3;
        where = pick == 0 ? ChainNotePlace::Changed : pick == 1 ? ChainNotePlace::Last : ChainNotePlace::Random;
    }
    // After a delete the vanished last place can be drawn too: four blocks left give 0 to 4. The
    // minimum of one keeps the modulo below from dividing by zero for an empty chain.
    const int span = std::max(1, deleted ? length + 1 : length);
    const int place = where == ChainNotePlace::Changed ? position
        : where == ChainNotePlace::Last                ? std::max(0, last)
                                                       : int(m_placeDraw() % std::uint_fast32_t(span));
    return message(rich[0].asCString(), QStringLiteral("preset/fxc/%1").arg(place));
}

Json::Value DeviceModel::storeNote(const QString& slotPath) const
{
    Json::Value n = message("cm", QStringLiteral("preset"));
    // Without this option the host hears that the buffer was stored, but not into which slot.
    if (m_options.storeNotesWithSlot)
        n.append(s(slotPath));
    return n;
}

void DeviceModel::markDirty(bool dirty)
{
    m_root["system"]["PRESETDIRTY"] = dirty ? 1 : 0;
}

// Picks the handler by verb. The return value is the answer, and a null value means that the
// request was too malformed to be answered; `out` receives the notifications.
Json::Value DeviceModel::handle(const Json::Value& req, QVector<Json::Value>* out)
{
    if (!req.isArray() || req.size() < 2 || !req[0].isString())
        return Json::Value(); // nothing to answer to
    const QString verb = q(req[0]);
    const QString path = req.size() > 2 ? q(req[2]) : QString();
    if (inUpdateMode()) {
        // In firmware-update mode the device only knows its state, version and flash.
        const bool allowed = (verb == QLatin1String("rp") && (path == QLatin1String("STATE") || path == QLatin1String("VERSION")))
            || (verb == QLatin1String("sp") && path.startsWith(QLatin1String("flash/")))
            || verb == QLatin1String("wf");
        if (!allowed)
            return nack(req);
    }
    if (verb == QLatin1String("rp"))
        return handleRp(req);
    if (verb == QLatin1String("rc"))
        return handleRc(req);
    if (verb == QLatin1String("sp"))
        return handleSp(req, out);
    if (verb == QLatin1String("ssc"))
        return handleSsc(req, out);
    if (verb == QLatin1String("mc"))
        return handleMc(req, out);
    if (verb == QLatin1String("dc"))
        return handleDc(req, out);
    if (verb == QLatin1String("shc"))
        return handleShc(req, out);
    if (verb == QLatin1String("wf"))
        return handleWf(req);
    if (verb == QLatin1String("sbs")) {
        // The type test is needed beside the empty path, because a path that is not text was also
        // turned into an empty one above.
        if (req.size() < 4 || !req[2].isString() || !path.isEmpty() || !req[3].isIntegral())
            return nack(req);
        m_subscribed = req[3].asInt() != 0;
        return ack(req);
    }
    return nack(req);
}

Json::Value DeviceModel::handleRp(const Json::Value& req)
{
    if (req.size() < 3 || !req[2].isString())
        return nack(req);
    const QString path = q(req[2]);
    // With a count of 3, three reads still report the update and the fourth finds 0 and returns to
    // normal. The tree is changed before the lookup below, so that same read already shows the new
    // state.
    if (path == QLatin1String("STATE") && m_pollsBeforeNormal >= 0) {
        // After COMPLETE the device answers "still updating" a few times, then restarts.
        if (m_pollsBeforeNormal == 0) {
            setState(0);
            // Zero means that the update leaves the version number alone.
            if (m_options.versionAfterUpdate != 0)
                m_root["VERSION"] = m_options.versionAfterUpdate;
        } else {
            --m_pollsBeforeNormal;
        }
    }
    const Json::Value* v = resolveConst(path);
    // The empty path does resolve, to the whole tree, but this verb refuses it; handleRc accepts
    // it.
    if (!v || path.isEmpty())
        return nack(req);
    Json::Value r = reply("rpr", req);
    r.append(*v);
    return r;
}

Json::Value DeviceModel::handleRc(const Json::Value& req)
{
    if (req.size() < 3 || !req[2].isString())
        return nack(req);
    const QString path = q(req[2]);
    const Json::Value* v = resolveConst(path);
    if (!v)
        return nack(req);
    const QStringList fields = splitPath(path);
    Json::Value payload(Json::objectValue);
    // The value is wrapped under the last field of its path, so "preset/fxc/2" comes back as {"2":
    // ...}. The whole tree gets an empty member name.
    payload[fields.isEmpty() ? std::string() : s(fields.last())] = *v;
    Json::Value r = reply("rcr", req);
    r.append(payload);
    return r;
}

Json::Value DeviceModel::handleSp(const Json::Value& req, QVector<Json::Value>* out)
{
    if (req.size() < 4 || !req[2].isString())
        return nack(req);
    const QString path = q(req[2]);
    const Json::Value& v = req[3];
    if (path == QLatin1String("flash/ENTER BANK")) {
        // The value has to be the text "1"; the number 1 is refused.
        if (!v.isString() || v.asString() != "1")
            return nack(req);
        setState(1);
        // The option is compared with the path itself, so its spelling must match exactly, and an
        // empty option matches nothing.
        m_reenumerate = m_options.reenumerateOn == path;
        return ack(req);
    }
    if (path == QLatin1String("flash/COMPLETE")) {
        if (!v.isString() || v.asString() != "1" || !inUpdateMode())
            return nack(req);
        ++m_completeCount;
        m_reenumerate = m_options.reenumerateOn == path;
        // Restarted into the new firmware, it is in normal operation when it comes back.
        m_pollsBeforeNormal = m_reenumerate ? 0 : qMax(0, m_options.statePollsAfterComplete);
        return ack(req);
    }
    // The host may not write these directly. State, version, last preset and dirty flag change as
    // results of other requests.
    if (path == QLatin1String("STATE") || path == QLatin1String("VERSION") || path.startsWith(QLatin1String("banks/factory"))
        || path == QLatin1String("system/LAST PRES") || path == QLatin1String("system/PRESETDIRTY"))
        return nack(req);
    const QStringList fields = splitPath(path);
    // Exactly the form "preset/fxc/N/fx/FIELD"; a flat block's fields have a shorter path and skip
    // the two special cases below.
    const bool blockField = fields.size() == 5 && fields[0] == QLatin1String("preset") && fields[1] == QLatin1String("fxc")
        && fields[3] == QLatin1String("fx");
    if (blockField && fields[4] == QLatin1String("name")) {
        // Naming a block's model changes the model, as "ssc" with {"fx": {"name": id}} does.
        if (!v.isString() || !changeModel(fields[2].toInt(), q(v)))
            return nack(req);
        markDirty(true);
        if (m_options.notifyChainEdits) {
            Json::Value n = message("np", path);
            n.append(v);
            notify(out, n);
        }
        return ack(req);
    }
    // A cabinet must be one the catalogue lists. If it lists none, the value only has to pass the
    // ordinary check of its kind.
    if (blockField && fields[4] == QLatin1String("CABINET") && !m_catalogue.cabinets().isEmpty()) {
        bool known = false;
        for (const EmuCabinet& c : m_catalogue.cabinets())
            known = known || (v.isIntegral() && c.id == v.asInt());
        if (!known)
            return nack(req);
    }
    Json::Value* target = resolve(path);
    if (!target) {
        // Controllers may lack a field that the host sets; anything else must exist.
        if (!(fields.size() == 4 && fields[0] == QLatin1String("preset") && fields[1] == QLatin1String("ctrls")
              && resolve(fields.mid(0, 3).join(QLatin1Char('/')))))
            return nack(req);
        setValue(path, v);
    } else {
        // This verb sets single values. Whole objects and arrays are refused as targets, and a
        // value may not change its kind, such as from number to text.
        if (target->isObject() || target->isArray() || !sameKind(*target, v))
            return nack(req);
        *target = v;
    }
    if (path.startsWith(QLatin1String("preset/")))
        markDirty(true);
    // Logged after the write, because the log reads the preset's name from the slot: when the name
    // is what was set, the new one is recorded.
    if (fields.size() >= 4 && fields[0] == QLatin1String("banks") && fields[1] == QLatin1String("user"))
        logSlotWrite(fields[2].toInt(), QStringLiteral("value"), "sp", false);
    if (m_options.notifyHostValues) {
        keepWahRangeWithPedal(path, v);
        Json::Value n = message("np", path);
        n.append(v);
        notify(out, n);
    }
    return ack(req);
}

// Writes objects, and the path decides how: the empty path replaces the edit buffer, "banks/user"
// replaces whole slots, "preset/fxc" inserts a block, a block's path changes its model or merges
// values, and other objects are merged.
Json::Value DeviceModel::handleSsc(const Json::Value& req, QVector<Json::Value>* out)
{
    if (req.size() < 4 || !req[2].isString() || !req[3].isObject() || req[3].empty())
        return nack(req);
    const QString path = q(req[2]);
    const Json::Value& obj = req[3];
    if (path.isEmpty()) {
        // Import: the whole edit buffer.
        if (obj.size() != 1 || !obj.isMember("preset") || !isPresetObject(obj["preset"]))
            return nack(req);
        m_root["preset"] = obj["preset"];
        renewChainIds();
        // The origin is remembered so that a later store can log that the slot's content came from
        // this import.
        m_bufferOrigin = QStringLiteral("file:") + q(obj["preset"]["name"]);
        markDirty(true);
        return ack(req);
    }
    if (path == QLatin1String("banks/user")) {
        // All members are checked before the first one is written, so one bad slot number or
        // preset leaves every slot as it was.
        for (const std::string& name : obj.getMemberNames()) {
            const int slot = slotOf(QStringLiteral("banks/user/") + QString::fromStdString(name), QStringLiteral("banks/user"));
            if (slot < 0 || !isPresetObject(obj[name]))
                return nack(req);
        }
        for (const std::string& name : obj.getMemberNames()) {
            // stoi cannot fail here, since slotOf has already accepted the same text as a slot
            // number.
            markMade(true, std::stoi(name));
            m_root["banks"]["user"][name] = obj[name];
            logSlotWrite(std::stoi(name), QStringLiteral("data"), "ssc", false);
        }
        return ack(req);
    }
    if (path == QLatin1String("preset/fxc")) {
        // Add a block: one member named by its position.
        if (obj.size() != 1)
            return nack(req);
        const std::string name = obj.getMemberNames().front();
        bool ok = false;
        const int position = QString::fromStdString(name).toInt(&ok);
        // insertBlock comes last in the condition because it changes the chain; the checks before
        // it must have passed. It refuses a position that would leave a gap.
        if (!ok || !isBlockObject(obj[name]) || !insertBlock(position, obj[name]))
            return nack(req);
        markDirty(true);
        if (m_options.notifyChainEdits) {
            Json::Value n = message("nac", QStringLiteral("preset/fxc/%1").arg(position));
            n.append(obj[name]);
            notify(out, chainNote(n, position));
        }
        return ack(req);
    }
    const QStringList fields = splitPath(path);
    if (fields.size() == 3 && fields[0] == QLatin1String("preset") && fields[1] == QLatin1String("fxc")) {
        // Change a block's model ({"fx": {"name": id}}), or merge values into the block.
        Json::Value* block = resolve(path);
        if (!block || !block->isObject())
            return nack(req);
        const int position = fields[2].toInt();
        // The model is changed first and the remaining values are merged afterwards. The other way
        // round, the new model's defaults would wipe out values sent in the same message.
        Json::Value rest = obj;
        if (obj.isMember("fx") && obj["fx"].isObject() && obj["fx"].isMember("name")) {
            if (!obj["fx"]["name"].isString() || !changeModel(position, q(obj["fx"]["name"])))
                return nack(req);
            // The name has been applied already. Left in, it would give a flat block an "fx"
            // object that does not belong there.
            rest["fx"].removeMember("name");
            if (rest["fx"].empty())
                rest.removeMember("fx");
            block = resolve(path);
            if (m_options.notifyChainEdits) {
                Json::Value n = message("np", path + QStringLiteral("/fx/name"));
                n.append(obj["fx"]["name"]);
                notify(out, n);
            }
        }
        deepMerge(*block, rest);
        markDirty(true);
        return ack(req);
    }
    if (path.startsWith(QLatin1String("banks/factory")) || path.startsWith(QLatin1String("flash")))
        return nack(req);
    // Merging needs an object that exists; unlike setValue, this creates no missing parents.
    Json::Value* target = resolve(path);
    if (!target || !target->isObject())
        return nack(req);
    deepMerge(*target, obj);
    if (path.startsWith(QLatin1String("preset")))
        markDirty(true);
    if (fields.size() >= 3 && fields[0] == QLatin1String("banks") && fields[1] == QLatin1String("user"))
        logSlotWrite(fields[2].toInt(), QStringLiteral("data"), "ssc", false);
    return ack(req);
}

// Knows two directions: a bank slot into the edit buffer, and the edit buffer into a user slot.
// Slot to slot and writes to the factory bank are refused. Both directions update "LAST PRES" and
// leave the buffer clean.
bool DeviceModel::copyPreset(const QString& from, const QString& to, bool byDevice)
{
    const Json::Value* src = resolveConst(from);
    if (!src || !src->isObject())
        return false;
    // A real copy, because `src` points into the tree that is about to be written.
    const Json::Value copy = *src;
    if (to == QLatin1String("preset")) {
        int last = slotOf(from, QStringLiteral("banks/user"));
        if (last < 0) {
            last = slotOf(from, QStringLiteral("banks/factory"));
            if (last < 0)
                return false;
            // User slots keep 0 to 98 and factory slots follow from 99, so factory slot 5 becomes
            // 104. The origin text below undoes the offset.
            last += kSlots;
        }
        m_root["preset"] = copy;
        renewChainIds();
        m_root["system"]["LAST PRES"] = last;
        m_bufferOrigin = last < kSlots ? QStringLiteral("user:%1").arg(last) : QStringLiteral("factory:%1").arg(last - kSlots);
        markDirty(false);
        return true;
    }
    const int slot = slotOf(to, QStringLiteral("banks/user"));
    if (slot < 0 || from != QLatin1String("preset"))
        return false;
    markMade(true, slot);
    m_root["banks"]["user"][std::to_string(slot)] = copy;
    m_root["system"]["LAST PRES"] = slot;
    // The order matters: the log must still see the origin the buffer had before the store, and
    // only then does the buffer become the slot's own.
    logSlotWrite(slot, m_bufferOrigin, byDevice ? "device" : "mc", byDevice);
    // What the buffer holds is now that slot's own preset.
    m_bufferOrigin = QStringLiteral("user:%1").arg(slot);
    markDirty(false);
    return true;
}

Json::Value DeviceModel::handleMc(const Json::Value& req, QVector<Json::Value>* out)
{
    if (req.size() < 4 || !req[2].isString() || !req[3].isString())
        return nack(req);
    const QString from = q(req[2]);
    const QString to = q(req[3]);
    if (!copyPreset(from, to))
        return nack(req);
    if (m_options.notifyHostMoves) {
        Json::Value n = message("cm", from);
        n.append(s(to));
        // A store has a notification form of its own that may leave out the slot; loading a preset
        // names both source and target.
        notify(out, from == QLatin1String("preset") ? storeNote(to) : n);
    }
    return ack(req);
}

Json::Value DeviceModel::handleDc(const Json::Value& req, QVector<Json::Value>* out)
{
    if (req.size() < 3 || !req[2].isString())
        return nack(req);
    const QString path = q(req[2]);
    const QStringList fields = splitPath(path);
    if (fields.size() != 3 || fields[0] != QLatin1String("preset") || fields[1] != QLatin1String("fxc"))
        return nack(req);
    bool ok = false;
    const int position = fields[2].toInt(&ok);
    // The parse result has to be checked, because a text that is no number converts to 0 and would
    // delete the first block.
    if (!ok || !removeBlock(position))
        return nack(req);
    markDirty(true);
    if (m_options.notifyChainEdits)
        notify(out, chainNote(message("ndc", path), position));
    return ack(req);
}

Json::Value DeviceModel::handleShc(const Json::Value& req, QVector<Json::Value>* out)
{
    if (req.size() < 4 || !req[2].isString() || q(req[2]) != QLatin1String("preset/fxc") || !req[3].isArray())
        return nack(req);
    QVector<int> order;
    // The list names, for each new place, the old position of the block that goes there: 1, 2, 0
    // puts the first block last.
    for (const Json::Value& v : req[3]) {
        if (!v.isIntegral())
            return nack(req);
        order.append(v.asInt());
    }
    if (!reorderChain(order))
        return nack(req);
    markDirty(true);
    if (m_options.notifyChainEdits) {
        Json::Value n = message("nsc", QStringLiteral("preset/fxc"));
        n.append(req[3]);
        // A reorder has no position of its own, so the block that moved farthest stands for the
        // change.
        notify(out, chainNote(n, farthestMoved(order)));
    }
    return ack(req);
}

Json::Value DeviceModel::handleWf(const Json::Value& req)
{
    if (!inUpdateMode() || req.size() < 5 || !req[2].isIntegral() || !req[3].isIntegral() || !req[4].isString())
        return nack(req);
    const int count = req[3].asInt();
    const std::string& data = req[4].asString();
    // The count must be positive, even, at most 4096 and equal to the length of the data in bytes.
    if (count <= 0 || count > kMaxBlock || count % 2 != 0 || size_t(count) != data.size())
        return nack(req);
    FlashWrite w;
    w.address = req[2].asInt64();
    // The length is passed explicitly, because the data may contain zero bytes that would
    // otherwise end it early.
    w.data = QByteArray(data.data(), int(data.size()));
    m_flashWrites.append(w);
    return ack(req);
}

QVector<int> DeviceModel::chainIds() const
{
    // A chain written past the verbs (a test's poke of one block) is taken as new.
    if (m_chainIds.size() != chainLength())
        renewChainIds();
    return m_chainIds;
}

QStringList DeviceModel::chainByIdentity() const
{
    const QVector<int> ids = chainIds();
    const Json::Value& fxc = m_root["preset"]["fxc"];
    QStringList out;
    for (int i = 0; i < ids.size(); ++i) {
        const Json::Value& block = fxc[std::to_string(i)];
        // Handles nested and flat blocks alike. A block without a readable name is still listed,
        // with nothing behind the colon.
        const Json::Value& fx = block.isObject() && block["fx"].isObject() ? block["fx"] : block;
        const Json::Value& name = fx.isObject() ? fx["name"] : Json::Value::nullSingleton();
        out.append(QStringLiteral("%1:%2").arg(ids[i]).arg(name.isString() ? q(name) : QString()));
    }
    return out;
}

void DeviceModel::renewChainIds() const
{
    m_chainIds.clear();
    for (int i = chainLength(); i > 0; --i)
        m_chainIds.append(++m_lastChainId);
}

int DeviceModel::chainLength() const
{
    const Json::Value& fxc = m_root["preset"]["fxc"];
    int n = 0;
    // Counts from "0" up to the first missing number, so members 0, 1 and 3 make a chain of two.
    while (fxc.isObject() && fxc.isMember(std::to_string(n)))
        ++n;
    return n;
}

bool DeviceModel::insertBlock(int position, const Json::Value& block)
{
    const int n = chainLength();
    if (position < 0 || position > n || n >= kMaxChain)
        return false;
    // The identities are fetched before the shift. Once the chain is longer, chainIds() would see
    // a mismatch and renumber every block.
    const QVector<int> ids = chainIds();
    Json::Value& fxc = m_root["preset"]["fxc"];
    // Runs from the end downwards so that no block is overwritten before it has been copied.
    // Inserting at 1 into three blocks copies 1 to 2 only after 2 has gone to 3.
    for (int i = n; i > position; --i)
        fxc[std::to_string(i)] = fxc[std::to_string(i - 1)];
    fxc[std::to_string(position)] = block;
    m_chainIds = ids;
    m_chainIds.insert(position, ++m_lastChainId);
    QVector<int> map;
    // Maps old places to new ones for the links: inserting at 1 into three blocks gives 0, 2, 3.
    for (int i = 0; i < n; ++i)
        map.append(i < position ? i : i + 1);
    remapLinks(map);
    return true;
}

bool DeviceModel::removeBlock(int position)
{
    const int n = chainLength();
    if (position < 0 || position >= n)
        return false;
    const QVector<int> ids = chainIds();
    Json::Value& fxc = m_root["preset"]["fxc"];
    // Here the shift runs upwards. Deleting 1 of four copies 2 to 1 and 3 to 2, and then the
    // leftover "3" is removed, which would otherwise still count as a block.
    for (int i = position; i < n - 1; ++i)
        fxc[std::to_string(i)] = fxc[std::to_string(i + 1)];
    fxc.removeMember(std::to_string(n - 1));
    m_chainIds = ids;
    m_chainIds.remove(position);
    QVector<int> map;
    // Deleting 1 of four gives 0, -1, 1, 2, where -1 marks the block that is gone.
    for (int i = 0; i < n; ++i)
        map.append(i < position ? i : (i == position ? -1 : i - 1));
    remapLinks(map);
    return true;
}

bool DeviceModel::reorderChain(const QVector<int>& oldPositions)
{
    const int n = chainLength();
    if (oldPositions.size() != n)
        return false;
    QVector<int> newOfOld(n, -1);
    // Accepts only a true reordering, with each old place named once, and builds the reverse map
    // for the links on the way: 1, 2, 0 becomes 2, 0, 1. Nothing has been changed if it fails.
    for (int i = 0; i < n; ++i) {
        const int old = oldPositions[i];
        if (old < 0 || old >= n || newOfOld[old] != -1)
            return false;
        newOfOld[old] = i;
    }
    const QVector<int> ids = chainIds();
    Json::Value& fxc = m_root["preset"]["fxc"];
    // The whole chain is copied first, because blocks may trade places in a cycle and no direction
    // of copying would spare them all.
    const Json::Value before = fxc;
    for (int i = 0; i < n; ++i)
        fxc[std::to_string(i)] = before[std::to_string(oldPositions[i])];
    m_chainIds.clear();
    for (int i = 0; i < n; ++i)
        m_chainIds.append(ids[oldPositions[i]]);
    remapLinks(newOfOld);
    return true;
}

// Controllers refer to blocks by position, so every chain edit has to pass its map of old to new
// places here; otherwise a controller would go on to steer whichever block moved into the old
// place.
void DeviceModel::remapLinks(const QVector<int>& newPositionOfOld)
{
    Json::Value& ctrls = m_root["preset"]["ctrls"];
    if (!ctrls.isObject())
        return;
    static const QRegularExpression linkForm(QStringLiteral("^\\.\\./\\.\\./fxc/([0-9]+)(/.*)$"));
    for (const std::string& name : ctrls.getMemberNames()) {
        Json::Value& ctrl = ctrls[name];
        if (!ctrl.isObject() || !ctrl["LNK"].isString())
            continue;
        const auto m = linkForm.match(q(ctrl["LNK"]));
        if (!m.hasMatch())
            continue;
        // A link to a place the old chain did not have is left as it is.
        const int old = m.captured(1).toInt();
        if (old >= newPositionOfOld.size())
            continue;
        const int now = newPositionOfOld[old];
        // After an insert at 1, "../../fxc/2/fx/MID" becomes "../../fxc/3/fx/MID". If the block is
        // gone, the link is emptied and the controller's other values stay.
        ctrl["LNK"] = now < 0 ? std::string() : s(QStringLiteral("../../fxc/%1%2").arg(now).arg(m.captured(2)));
    }
}

bool DeviceModel::changeModel(int position, const QString& componentId)
{
    const EmuModel* model = m_catalogue.findByComponentId(componentId);
    Json::Value* block = resolve(QStringLiteral("preset/fxc/%1").arg(position));
    if (!model || !block)
        return false;
    // Saved first, since the block is replaced by the new model's defaults and the on/off setting
    // is the one value carried over. The position does not change, so identity and links need no
    // update.
    const Json::Value enable = (*block)["ENABLE"];
    Json::Value fresh = m_catalogue.blockFor(*model);
    if (enable.isIntegral())
        fresh["ENABLE"] = enable;
    *block = fresh;
    return true;
}

QVector<Json::Value> DeviceModel::changeModelOnDevice(int position, const QString& componentId, bool* ok)
{
    QVector<Json::Value> out;
    // The device's model knob offers the models of the block's own kind only.
    const Json::Value block = value(QStringLiteral("preset/fxc/%1").arg(position));
    const Json::Value& named = block.isObject() && block["fx"].isObject() ? block["fx"]["name"] : block["name"];
    const QString current = named.isString() ? QString::fromStdString(named.asString()) : QString();
    // The kind is the part before the first dot, "eq" in "eq.EQ". Blocks that name their model
    // directly are compared in the same way as nested ones.
    const bool sameKind = current.section(QLatin1Char('.'), 0, 0) == componentId.section(QLatin1Char('.'), 0, 0);
    const bool done = sameKind && changeModel(position, componentId);
    if (ok)
        *ok = done;
    if (done) {
        markDirty(true);
        Json::Value n = message("np", QStringLiteral("preset/fxc/%1/fx/name").arg(position));
        n.append(s(componentId));
        notify(&out, n);
    }
    return out;
}

QVector<Json::Value> DeviceModel::setValueOnDevice(const QString& path, const Json::Value& v, bool* ok)
{
    QVector<Json::Value> out;
    // The device's own knobs turn parameters of blocks it has: a value never makes
    // a block in a chain slot that holds none.
    const QStringList fields = splitPath(path);
    // Only paths that go inside a block are held back; one that names a whole chain place has
    // three fields and may still write a block there.
    const bool noBlock = fields.size() > 3 && fields[0] == QLatin1String("preset") && fields[1] == QLatin1String("fxc")
        && !resolveConst(QStringLiteral("preset/fxc/") + fields[2]);
    // Unlike handleSp this goes through setValue, which neither compares kinds nor needs the field
    // to exist, so a script can give the device unusual values.
    const bool done = !path.isEmpty() && !noBlock && setValue(path, v);
    if (ok)
        *ok = done;
    if (!done)
        return out;
    if (path.startsWith(QLatin1String("preset/")))
        markDirty(true);
    keepWahRangeWithPedal(path, v);
    Json::Value n = message("np", path);
    n.append(v);
    notify(&out, n);
    return out;
}

// The pedal's range in its wah role is the wah's sweep range: whenever the device
// tells a new MIN or MAX of it, the chain's first wah block holds it as its own MIN
// or MAX too, where that block has the parameter.
void DeviceModel::keepWahRangeWithPedal(const QString& path, const Json::Value& v)
{
    static const QString pedal = QStringLiteral("preset/ctrls/altTreadle/");
    const QString key = path.startsWith(pedal) ? path.mid(pedal.size()) : QString();
    if ((key != QLatin1String("MIN") && key != QLatin1String("MAX")) || !v.isIntegral())
        return;
    const QString wah = EmuCatalogue::prefixForCategory(2) + QLatin1Char('.');
    for (int i = 0, n = chainLength(); i < n; ++i) {
        const QString fx = QStringLiteral("preset/fxc/%1/fx").arg(i);
        // Blocks of other kinds, and flat ones without "fx/name", are passed over.
        if (!q(value(fx + QStringLiteral("/name"))).startsWith(wah))
            continue;
        Json::Value* param = resolve(fx + QLatin1Char('/') + key);
        // Written straight into the tree, without a notification of its own.
        if (param && sameKind(*param, v))
            *param = v;
        // Ends the search at the first wah even if it lacks the parameter, so a second wah in the
        // chain is never touched.
        return;
    }
}

QVector<Json::Value> DeviceModel::selectPresetOnDevice(bool user, int slot, bool* ok)
{
    QVector<Json::Value> out;
    const QString from = QStringLiteral("banks/%1/%2").arg(user ? "user" : "factory").arg(slot);
    // The load clears the dirty flag and sets "LAST PRES"; a slot that does not exist fails here
    // and produces no notification.
    const bool done = copyPreset(from, QStringLiteral("preset"));
    if (ok)
        *ok = done;
    if (done) {
        Json::Value n = message("cm", from);
        n.append("preset");
        notify(&out, n);
    }
    return out;
}

QVector<Json::Value> DeviceModel::storePresetOnDevice(int slot, bool* ok)
{
    QVector<Json::Value> out;
    const QString to = QStringLiteral("banks/user/%1").arg(slot);
    // The last argument marks the logged write as made on the device and not by the host.
    const bool done = copyPreset(QStringLiteral("preset"), to, true);
    if (ok)
        *ok = done;
    if (done)
        notify(&out, storeNote(to));
    return out;
}

QVector<Json::Value> DeviceModel::addBlockOnDevice(int position, const QString& componentId, bool* ok)
{
    QVector<Json::Value> out;
    const EmuModel* model = m_catalogue.findByComponentId(componentId);
    // The model is tested first because blockFor needs one; an unknown name ends here with the
    // chain unchanged.
    const bool done = model && insertBlock(position, m_catalogue.blockFor(*model));
    if (ok)
        *ok = done;
    if (done) {
        markDirty(true);
        Json::Value n = message("nac", QStringLiteral("preset/fxc/%1").arg(position));
        n.append(m_root["preset"]["fxc"][std::to_string(position)]);
        notify(&out, chainNote(n, position));
    }
    return out;
}

QVector<Json::Value> DeviceModel::deleteBlockOnDevice(int position, bool* ok)
{
    QVector<Json::Value> out;
    const bool done = removeBlock(position);
    if (ok)
        *ok = done;
    if (done) {
        markDirty(true);
        // The position is the one the block had before removal, as in the host's own delete.
        notify(&out, chainNote(message("ndc", QStringLiteral("preset/fxc/%1").arg(position)), position));
    }
    return out;
}

QVector<Json::Value> DeviceModel::moveBlockOnDevice(int from, int to, bool* ok)
{
    QVector<Json::Value> out;
    const int n = chainLength();
    bool done = from >= 0 && from < n && to >= 0 && to < n;
    QVector<int> order;
    if (done) {
        for (int i = 0; i < n; ++i)
            order.append(i);
        // Moving 0 to 2 in a chain of four turns 0, 1, 2, 3 into 1, 2, 0, 3, which is already the
        // form reorderChain expects: old positions listed by new place.
        order.move(from, to);
        done = reorderChain(order);
    }
    if (ok)
        *ok = done;
    if (done) {
        markDirty(true);
        Json::Value n2 = message("nsc", QStringLiteral("preset/fxc"));
        Json::Value arr(Json::arrayValue);
        for (int o : order)
            arr.append(o);
        n2.append(arr);
        // The moved block's new place is known here, so it need not be worked out from the order
        // as handleShc does.
        notify(&out, chainNote(n2, to));
    }
    return out;
}

} // namespace ZREmu

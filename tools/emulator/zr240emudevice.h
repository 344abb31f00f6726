#pragma once
// The emulated device's memory and its answers: a tree of named properties
// ("preset", "system/...", "banks/user/n", "banks/factory/n", "STATE", "VERSION"),
// the verbs that read and change it, the firmware-update mode, and the
// notifications a subscribed host receives (any host, with notifyUnsubscribed).
// Pure logic: no threads, no I/O.
#include "zr240emucatalogue.h"

#include <json/json.h>

#include <QByteArray>
#include <QString>
#include <QVector>

#include <random>
#include <utility>

namespace ZREmu {

struct FlashWrite
{
    qint64 address = 0;
    QByteArray data;
};

// One write into a user slot, and where its content came from. Origins: "user:n" and
// "factory:n" for a preset loaded from that slot (and for the buffer once stored into
// slot n), "file:<name>" for a preset the host sent whole into the edit buffer, "data"
// for a preset the host sent straight into the slot, "value" for one field set there.
// Kept beside the memory for tests; the host never sees it.
struct SlotWrite
{
    int slot = -1;
    QString origin;
    QString verb;      // "mc", "ssc", "sp"; "device" for the device's own store
    QString name;      // the slot's preset name after the write
    bool byDevice = false;
};

// Item 2 of a plain chain notification: drawn (seeded) from the three forms, or always one.
enum class ChainNotePath { Drawn, Chain, Component, Preset };
// The place a plain component path names: drawn (seeded) from the three, or always one.
enum class ChainNotePlace { Drawn, Changed, Last, Random };

// When a request's notifications go out: with its answer, after it; `Late`, right after
// the answer to the host's next request, or after 150 ms without one; `Early`, before it.
enum class EchoTiming { WithAnswer, Late, Early };

struct DeviceOptions
{
    int versionValue = 0x01020304;     // "VERSION"
    int versionAfterUpdate = 0;        // "VERSION" once a firmware update completed (0: unchanged)
    int statePollsAfterComplete = 1;   // "STATE" reads that still answer update mode after COMPLETE
    bool notifyChainEdits = true;      // "nac", "ndc", "nsc" and the model-name "np" for the host's chain edits
    // The chain notifications say only that the chain changed: no item 3, and item 2 drawn
    // from "preset/fxc", a component path preset/fxc/i and "preset", where i is any place:
    // drawn from the changed block's (for a move its new place; of the host's shuffle, the
    // block that moved farthest), the last member's (the one that vanished for a delete,
    // the new one for an add) and a random place of the chain. With this they name the
    // place as well: "nac" the block's component path and the block, "ndc" the component
    // path, "nsc" "preset/fxc" and the old position of each block in the new order.
    bool chainNotesWithPlaces = false;
    quint32 chainNoteSeed = 0;         // seeds the draws of the plain chain notifications' item 2
    ChainNotePath chainNotePath = ChainNotePath::Drawn; // the plain form's item 2
    ChainNotePlace chainNotePlace = ChainNotePlace::Drawn; // the place its component path names
    // A store made on the device (or the host's, with notifyHostMoves) names the slot it
    // filled as the "cm"'s item 3; without it the "cm" is ["cm", s, "preset"].
    bool storeNotesWithSlot = false;
    bool notifyHostMoves = false;      // "cm" also for the host's own "mc" (store and select)
    bool notifyHostValues = false;     // "np" echo for the host's own "sp"
    EchoTiming echoTiming = EchoTiming::WithAnswer; // a request's notifications beside its answer
    // Late, a delay drawn up to this many ms (seeded by `echoDelaySeed`) in place of the
    // wait for the next answer (0: none).
    int lateEchoMaxMs = 0;
    quint32 echoDelaySeed = 0;
    bool unbalancedBracketNames = false; // every seventh slot gets a name with a lone bracket
    bool notifyUnsubscribed = false;   // notifications also while the host has not subscribed (yet)
    // Every Nth data frame the device writes goes out twice with the same id, as when the
    // host's acknowledgement of it was lost (0: none).
    int resendDataFrameEvery = 0;
    // The device leaves the bus on this flash command and comes back as a fresh port, as it
    // does when it restarts into its loader or into new firmware: "" (never), "flash/ENTER BANK"
    // or "flash/COMPLETE". It goes once the host took in its answer (at once when it does not
    // answer) and comes back `reenumerateAwayMs` later (never when negative). Restarted after
    // COMPLETE, it reports normal operation at once.
    QString reenumerateOn;
    bool reenumerateAnswers = true;
    int reenumerateAwayMs = 300;
};

class DeviceModel
{
public:
    explicit DeviceModel(const EmuCatalogue& catalogue, const DeviceOptions& options = DeviceOptions());

    // Answers one host request. Returns the reply without its item 1 (the caller stamps
    // the device's serial), or a null value when the device does not answer. Notifications
    // caused by the request are appended to `notifications` (only while notifies()).
    Json::Value handle(const Json::Value& request, QVector<Json::Value>* notifications);

    // Things done "on the device" by its user. Each returns the notifications a subscribed
    // host receives (empty unless notifies()); false/empty results mean refused.
    QVector<Json::Value> setValueOnDevice(const QString& path, const Json::Value& value, bool* ok = nullptr);
    QVector<Json::Value> selectPresetOnDevice(bool user, int slot, bool* ok = nullptr);
    QVector<Json::Value> storePresetOnDevice(int slot, bool* ok = nullptr);
    QVector<Json::Value> addBlockOnDevice(int position, const QString& componentId, bool* ok = nullptr);
    QVector<Json::Value> deleteBlockOnDevice(int position, bool* ok = nullptr);
    QVector<Json::Value> moveBlockOnDevice(int from, int to, bool* ok = nullptr);
    // Another model in the block at `position`, with that model's values; the host hears the model's name.
    QVector<Json::Value> changeModelOnDevice(int position, const QString& componentId, bool* ok = nullptr);

    // Direct access for tests and the control commands (no notification).
    Json::Value value(const QString& path) const; // null when missing
    bool setValue(const QString& path, const Json::Value& value); // creates missing leaves
    Json::Value preset() const { return value(QStringLiteral("preset")); }
    void setUserPreset(int slot, const Json::Value& preset);
    void setFactoryPreset(int slot, const Json::Value& preset);
    void setPresetName(bool user, int slot, const QString& name);

    // Where the edit buffer's content and each user slot's came from, and every write into a user slot.
    QString bufferOrigin() const { return m_bufferOrigin; }
    QString userOrigin(int slot) const;
    const QVector<SlotWrite>& slotWrites() const { return m_slotWrites; }

    // The identity of each block of the edit buffer's chain, in chain order. A block keeps
    // its identity through moves, model changes and the other blocks' adds and deletes; a
    // block added gets a new one, and a buffer loaded or sent whole gets new ones for all.
    // Kept beside the memory for tests, as the origins are; the host never sees it.
    QVector<int> chainIds() const;
    // The same with each block's model: "7:dist.FUZZ".
    QStringList chainByIdentity() const;

    bool subscribed() const { return m_subscribed; }
    // Whether the device's changes reach the host now: subscribed, or a device that does not wait for it.
    bool notifies() const { return m_subscribed || m_options.notifyUnsubscribed; }
    void setSubscribed(bool on) { m_subscribed = on; }
    int state() const;
    void setState(int state);
    bool inUpdateMode() const { return state() != 0; }
    const QVector<FlashWrite>& flashWrites() const { return m_flashWrites; }
    int completeCount() const { return m_completeCount; }
    // True once after a request that makes the device re-enumerate (DeviceOptions::reenumerateOn).
    bool takeReenumeration() { return std::exchange(m_reenumerate, false); }
    DeviceOptions& options() { return m_options; }

    static QStringList splitPath(const QString& path);

private:
    Json::Value* resolve(const QString& path);
    const Json::Value* resolveConst(const QString& path) const;
    Json::Value reply(const char* verb, const Json::Value& request) const;
    Json::Value ack(const Json::Value& request) const { return reply("ack", request); }
    Json::Value nack(const Json::Value& request) const { return reply("nack", request); }

    Json::Value handleRp(const Json::Value& req);
    Json::Value handleRc(const Json::Value& req);
    Json::Value handleSp(const Json::Value& req, QVector<Json::Value>* out);
    Json::Value handleSsc(const Json::Value& req, QVector<Json::Value>* out);
    Json::Value handleMc(const Json::Value& req, QVector<Json::Value>* out);
    Json::Value handleDc(const Json::Value& req, QVector<Json::Value>* out);
    Json::Value handleShc(const Json::Value& req, QVector<Json::Value>* out);
    Json::Value handleWf(const Json::Value& req);

    // Chain operations shared by the host's verbs and the device-side actions.
    int chainLength() const;
    bool insertBlock(int position, const Json::Value& block);
    bool removeBlock(int position);
    bool reorderChain(const QVector<int>& oldPositions);
    void remapLinks(const QVector<int>& newPositionOfOld); // -1: unlink
    bool changeModel(int position, const QString& componentId);
    bool copyPreset(const QString& from, const QString& to, bool byDevice = false);
    void logSlotWrite(int slot, const QString& origin, const char* verb, bool byDevice);
    void markDirty(bool dirty);
    void renewChainIds() const;
    void keepWahRangeWithPedal(const QString& path, const Json::Value& value);
    void notify(QVector<Json::Value>* out, const Json::Value& message) const;
    // A chain notification, once the chain changed: `rich` as it is, with
    // chainNotesWithPlaces; otherwise its verb with item 2 "preset/fxc", a component
    // path or "preset", the component path naming `position` (the changed block's) or
    // another place.
    Json::Value chainNote(const Json::Value& rich, int position);
    Json::Value storeNote(const QString& slotPath) const;

    // The 198 stored presets are made on first use: most tests never read most of them.
    void makeSlot(bool user, int slot) const;
    void materialize(const QString& path) const;
    void markMade(bool user, int slot) const;

    const EmuCatalogue& m_catalogue;
    DeviceOptions m_options;
    mutable Json::Value m_root;
    mutable QVector<bool> m_made[2]; // [0] factory, [1] user
    bool m_subscribed = false;
    int m_pollsBeforeNormal = -1; // >=0 after COMPLETE: STATE reads left before leaving update mode
    int m_completeCount = 0;
    bool m_reenumerate = false;
    QVector<FlashWrite> m_flashWrites;
    QString m_bufferOrigin = QStringLiteral("user:0");
    QVector<QString> m_userOrigins; // empty entries: the slot's own content since start
    QVector<SlotWrite> m_slotWrites;
    mutable QVector<int> m_chainIds;
    mutable int m_lastChainId = 0;
    std::mt19937 m_draw;          // the plain chain notifications' item 2
    std::mt19937 m_placeDraw;     // the place their component path names
    quint32 m_drawSeed = 0;
};

} // namespace ZREmu

#pragma once
// An emulated ZR240 on a pseudo-terminal, for tests, benchmarks and trying the
// editor without the hardware. It speaks the device's framed JSON protocol on the
// master side of a pty; the host opens the slave side (or a symlink to it) as its
// serial port. All I/O runs on a thread of the emulator's own; every public
// function is thread-safe.
//
//   ZR240Emulator emu;
//   emu.start(dir.filePath("zr240"));          // symlink that comes and goes with unplug/replug
//   qputenv("ZR240_PORT", emu.portPath().toUtf8());
//   ... run the host ...
//   QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbIs("sbs"), 5000));
#include "zr240emudevice.h"

#include <json/json.h>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// One message the host sent, as the emulator received it.
struct ZR240HostMessage
{
    int index = -1;          // position in the log
    qint64 elapsedMs = 0;    // since start()
    QDateTime time;          // wall clock of arrival, in UTC: local time would read the time-zone
                             // database on the emulator's thread, racing the program's own date conversions
    Json::Value message;     // the parsed array; for "wf" item 4 holds the block's raw bytes
    QByteArray raw;          // the bytes as received ("wf": without the block's data)
    QByteArray blockData;    // "wf" only: the block's raw bytes
    bool garbled = false;    // did not parse as a JSON array
    bool refused = false;    // a Refuse fault answered it "nack"
    bool held = false;       // a Hold fault kept its answer back
    QVector<int> chainIds;   // the edit buffer's chain by block identity as it arrived (see chainIds())

    QString verb() const;    // item 0, "" when not a string
    int serial() const;      // item 1, -1 when not a number
    QString path() const;    // item 2 when it is a string
    Json::Value item(int i) const;
    QString text() const { return QString::fromUtf8(raw); }
};

// A change of the edit buffer's chain, by block identity or model, as the device made it.
struct ZR240ChainChange
{
    int hostIndex = -1;  // the host message that made it (its index in the log); -1: the device's own act
    QString cause;       // the host message's text, or the device's act ("add 2 mod.RINGMOD", "select user 4")
    QStringList before;  // the chain by identity before it, "7:dist.FUZZ" in chain order
    QStringList after;   // and after it
};

// A rule that changes how the device answers matching requests.
struct ZR240Fault
{
    enum Action {
        Delay,    // answer after `delayMs`
        NoAnswer, // acknowledge the frames but never answer the message
        Refuse,   // answer "nack" without touching the device's state, after `delayMs`
        TooDeep,  // answer with the reply's verb and serials around a payload nested 1200 deep
        Hold,     // answer only when releaseHeld() is called (the request takes effect at once;
                  // releaseHeldNotifications() sends what it notified before the answer)
    };
    Action action = NoAnswer;
    QString verb;     // "" or "*": any verb
    QString path;     // "" or "*": any path; a trailing "*" matches a prefix
    int delayMs = 0;
    int count = -1;   // how many matches it applies to; -1 forever
};

class ZR240Emulator : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString cataloguePath;           // empty: the source tree's catalogue, else a built-in model set
        ZREmu::DeviceOptions device;
        bool pacing = false;             // 57600 baud: 5760 bytes per second each way
        int frameChunk = 512;            // message bytes per device frame (above 249 uses the 16-bit length form)
        int replyLatencyMs = 0;          // every answer waits this long (the acknowledgements do not)
    };

    explicit ZR240Emulator(QObject* parent = nullptr);
    explicit ZR240Emulator(const Options& options, QObject* parent = nullptr);
    ~ZR240Emulator() override;

    // Opens the pseudo-terminal and starts the I/O thread. With a link path, keeps a
    // symlink there to the slave (removed on unplug, made again on replug).
    bool start(const QString& linkPath = QString());
    void stop();
    QString slavePath() const;
    QString linkPath() const;
    QString portPath() const; // the link when there is one, else the slave
    bool isPlugged() const;
    void unplug();            // the port goes away (link removed, pty closed); memory is kept
    bool replug();            // a fresh pty, the link made again at the same name
    static QString defaultCataloguePath();
    bool catalogueFromFile() const;

    // ---- the device's memory
    Json::Value deviceValue(const QString& path) const;            // null when missing
    bool setDeviceValue(const QString& path, const Json::Value& v); // silently, no notification
    Json::Value currentPreset() const { return deviceValue(QStringLiteral("preset")); }
    Json::Value userPreset(int slot) const { return deviceValue(QStringLiteral("banks/user/%1").arg(slot)); }
    Json::Value factoryPreset(int slot) const { return deviceValue(QStringLiteral("banks/factory/%1").arg(slot)); }
    void setUserPreset(int slot, const Json::Value& preset);
    void setFactoryPreset(int slot, const Json::Value& preset);
    void setPresetName(bool user, int slot, const QString& name);
    // A preset object of the kind the device ships with, built from the catalogue's models.
    Json::Value samplePreset(const QString& name, int variation = 0) const;
    void setState(int state);
    void setVersion(int version);
    void setSyncId(const QString& id);
    bool isSubscribed() const;
    QVector<ZREmu::FlashWrite> flashWrites() const;
    int flashCompleteCount() const;
    // Provenance, for soaks: where the edit buffer's content came from, and every
    // write into a user slot from `from` on (see ZREmu::SlotWrite).
    QString bufferOrigin() const;
    QVector<ZREmu::SlotWrite> slotWrites(int from = 0) const;
    // The edit buffer's chain by identity (see ZREmu::DeviceModel::chainIds): each block's
    // identity in chain order, and the same with each block's model, "7:dist.FUZZ".
    QVector<int> chainIds() const;
    QStringList chainByIdentity() const;
    // Every change of that chain from the `from`th on, in the order the device made them:
    // the host's messages and the device's own acts (a test's poke of the buffer among them).
    QVector<ZR240ChainChange> chainChanges(int from = 0) const;
    int chainChangeCount() const;
    void setDeviceOptions(const ZREmu::DeviceOptions& options); // notification policy, update-mode polls, versions
    ZREmu::DeviceOptions deviceOptions() const;

    // ---- things the user does on the device (notify a subscribed host, or any with notifyUnsubscribed)
    bool setValueOnDevice(const QString& path, const Json::Value& value);
    bool selectPresetOnDevice(bool user, int slot);
    bool storePresetOnDevice(int slot);
    bool addBlockOnDevice(int position, const QString& componentId);
    bool deleteBlockOnDevice(int position);
    bool moveBlockOnDevice(int from, int to);
    bool changeModelOnDevice(int position, const QString& componentId);
    void requestResubscribe();                       // ["np", s, "SUBSCRIBE", 1]
    bool sendNotification(const Json::Value& message); // any array, item 1 gets the device's serial; false while the device does not notify
    void sendMessage(const Json::Value& message);      // the same, also when not subscribed

    // ---- faults
    void dropNextAcks(int count = 1);      // do not acknowledge the next host data frames
    void corruptNextChecksums(int count = 1); // the next device frames carry a wrong checksum
    void sendJunk(const QByteArray& bytes);   // raw bytes on the line, outside any frame
    void sendGarbled(const QByteArray& text); // a framed message text that is not valid JSON
    void sendRawPayload(const QByteArray& payload); // any bytes as one framed message
    // Message text a host wrote before, as if its frames had come: the first frames of
    // a message whose end never did (a program ended in the middle of writing it).
    // The device's parser holds them and reads what comes next as their continuation.
    void holdHostText(const QByteArray& text);
    void addFault(const ZR240Fault& fault);
    void clearFaults();
    void setPacing(bool on);
    bool pacing() const;
    void setReplyLatency(int ms);
    // Answers and notifications kept back by a Hold fault: how many, and sending them now
    // (request by request in the order they were kept, each answer before what its request
    // notified). releaseHeldNotifications() sends only the notifications, so that a test
    // can have an echo arrive before its answer; releaseHeld() then sends the answers.
    // An unplug drops them with the link.
    int heldCount() const;
    void releaseHeld();
    void releaseHeldNotifications();
    // True when everything the device has sent was read by the host: nothing queued,
    // due later or part-written here, and no byte waiting on the host's side of the line.
    bool outputDrained() const;
    // True while notifications of a request wait to go out late (DeviceOptions::echoTiming).
    bool lateNotificationsWaiting() const;
    // True when the host acknowledged the last data frame the device wrote: its
    // serial layer has taken in everything sent (a frame it dropped keeps this false
    // until a later one is acknowledged).
    bool outputAcknowledged() const;

    // ---- what the host sent
    QVector<ZR240HostMessage> hostMessages() const;
    int hostMessageCount() const;
    void clearLog();
    int hostAckCount() const;       // acknowledgement frames the host sent
    int badChecksumCount() const;   // host frames dropped for a wrong checksum
    int junkByteCount() const;      // host bytes outside any frame or message
    int deviceAckCount() const;     // acknowledgements the device sent

    using Predicate = std::function<bool(const ZR240HostMessage&)>;
    // Waits, running the calling thread's event loop, for a logged message at or after
    // `fromIndex` that matches. True and `found` filled when one came within the time-out.
    bool waitForHostMessage(const Predicate& predicate, int timeoutMs = 5000,
                            ZR240HostMessage* found = nullptr, int fromIndex = 0);
    // Waits until `count` matching messages at or after `fromIndex` have been logged.
    bool waitForHostMessages(const Predicate& predicate, int count, int timeoutMs = 5000, int fromIndex = 0);
    // Messages at or after `fromIndex` that match.
    QVector<ZR240HostMessage> hostMessagesMatching(const Predicate& predicate, int fromIndex = 0) const;

    static Predicate verbIs(const QString& verb);
    static Predicate verbAndPath(const QString& verb, const QString& path);

signals:
    // Emitted from the I/O thread: connect with a queued or auto connection.
    void hostMessageReceived(int index);
    void plugChanged(bool plugged);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

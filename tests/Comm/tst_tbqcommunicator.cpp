// The message layer: wire text, serials, dispatch of replies, notifications
// and lost messages, time-outs, Reset(), and the cut of received text.
#include "pseudoiapcommunicator.h"
#include "tbqcommunicator.h"
#include "zrcommconstants.h"
#include "zrjson.h"

#include <QtTest>

#include <memory>
#include <thread>

namespace {
struct Call
{
    bool hadReply = false;
    Json::Value reply;
    void* context = nullptr;
};
QList<Call> g_calls;
QList<TBQCommunicator::EventType> g_events;
bool g_lockFreeAtEvent = true;

void recordReply(TBQMessage* reply, void* context)
{
    Call call;
    call.hadReply = reply != nullptr;
    if (reply)
        call.reply = *reply;
    call.context = context;
    g_calls << call;
    delete reply;
}

bool mutexFreeForOtherThreads()
{
    bool free = false;
    std::thread other([&free] {
        free = tbqCommMutex.try_lock();
        if (free)
            tbqCommMutex.unlock();
    });
    other.join();
    return free;
}

void recordEvent(TBQCommunicator::EventType type)
{
    g_events << type;
    if (type == TBQCommunicator::NotificationQueued || type == TBQCommunicator::LostMessageQueued)
        g_lockFreeAtEvent = g_lockFreeAtEvent && mutexFreeForOtherThreads();
}

Json::Value json(const char* text)
{
    Json::Value v;
    if (!ZRJson::parseComplete(std::string(text), v))
        qFatal("bad test JSON: %s", text);
    return v;
}

// Device data frames carrying `text`, as the device sends them.
QByteArray deviceFrames(const QByteArray& text)
{
    static uint16_t tid = 0;
    QByteArray out;
    for (int pos = 0; pos < text.size(); pos += 4096) {
        const QByteArray part = text.mid(pos, 4096);
        QByteArray body = QByteArray("\x00\x42", 2) + char(tid >> 8) + char(tid & 0xFF) + QByteArray(2, '\0') + part;
        ++tid;
        QByteArray summed = QByteArray(1, '\0') + char(body.size() >> 8) + char(body.size() & 0xFF) + body;
        const auto* raw = reinterpret_cast<const uint8_t*>(summed.constData());
        out += '\x55' + summed + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 0, summed.size()));
    }
    return out;
}

void deviceSends(const QByteArray& text)
{
    const QByteArray frames = deviceFrames(text);
    TBQCommunicator::GetInstance()->ReceiveBytes(frames.constData(), frames.size());
}

// The message bytes of every data frame queued for the port (acks skipped).
QByteArray sentText()
{
    QByteArray text;
    while (int length = comm.headLength()) {
        QByteArray frame(length, 0);
        comm.nextTransmit(frame.data(), length);
        if (uint8_t(frame[3]) == PseudoiAPCommunicator::HostDataTransfer)
            text += frame.mid(8, length - 9);
    }
    comm.clearWaitingForAck();
    return text;
}

int send(const char* request, float timeout = 30.0f, void* context = nullptr)
{
    TBQMessage message(json(request));
    TBQCommunicator::GetInstance()->SendAsyncRequest(&message, context, recordReply, timeout);
    return message[1].asInt();
}

// What a pacing consumer saw, in order: "verb path=value" for a notification,
// "reply" for a reply.
QStringList g_seen;

void recordSeen(TBQCommunicator::EventType type)
{
    if (type != TBQCommunicator::NotificationQueued)
        return;
    std::unique_ptr<TBQMessage> note(TBQCommunicator::GetInstance()->NextNotification());
    g_seen << QStringLiteral("%1 %2=%3")
                  .arg(QString::fromStdString((*note)[0].asString()), QString::fromStdString((*note)[2].asString()),
                       QString::fromStdString(ZRJson::compact((*note)[3])));
}

void recordSeenReply(TBQMessage* reply, void*)
{
    g_seen << QStringLiteral("reply");
    delete reply;
}
} // namespace

class tst_TBQCommunicator : public QObject
{
    Q_OBJECT
    TBQCommunicator* layer = nullptr;

private slots:
    void initTestCase()
    {
        layer = TBQCommunicator::GetInstance();
        QCOMPARE(TBQCommunicator::GetInstance(), layer);
        layer->SetEventCallback(recordEvent);
    }
    void init()
    {
        layer->Reset();
        g_calls.clear();
        g_events.clear();
        g_lockFreeAtEvent = true;
    }

    void verbTable_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        const char* requests[] = {"mc", "moveComp", "rc", "reqComp", "rp", "reqProp", "sp", "setProp", "sbs",
                                  "subscribe"};
        const char* replies[] = {"ack", "nack", "rcr", "reqCompReply", "rpr", "reqPropReply"};
        const char* notes[] = {"np", "notifyProp", "compMoved", "cm", "ndc", "nac", "notifyDeleteComp", "nsc",
                               "notifyShuffleComp", "rsync"};
        for (const char* v : requests)
            QTest::newRow(v) << QStringLiteral("[\"%1\",1]").arg(QLatin1String(v)) << int(TBQMessage::Request);
        for (const char* v : replies)
            QTest::newRow(v) << QStringLiteral("[\"%1\",1]").arg(QLatin1String(v)) << int(TBQMessage::Reply);
        for (const char* v : notes)
            QTest::newRow(v) << QStringLiteral("[\"%1\",1]").arg(QLatin1String(v)) << int(TBQMessage::Notification);
        QTest::newRow("case matters") << "[\"NP\",1]" << int(TBQMessage::Unknown);
        QTest::newRow("sent-only verb") << "[\"wf\",1]" << int(TBQMessage::Unknown);
        QTest::newRow("verb not a string") << "[1,2]" << int(TBQMessage::Unknown);
        QTest::newRow("empty array") << "[]" << int(TBQMessage::Unknown);
        QTest::newRow("object") << "{\"np\":1}" << int(TBQMessage::Unknown);
    }
    void verbTable()
    {
        QFETCH(QString, message);
        QFETCH(int, type);
        QCOMPARE(int(TBQMessage(json(qPrintable(message))).GetType()), type);
    }

    void wireBytes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("compact") << "[ \"sp\", 3, \"preset/fxc/0/fx/GAIN\", 42 ]"
                                 << QByteArray("[\"sp\",3,\"preset/fxc/0/fx/GAIN\",42]");
        QTest::newRow("UTF-8 name") << QString::fromUtf8("[\"sp\",1,\"preset/name\",\"Größe ☃\"]")
                                    << QString::fromUtf8("[\"sp\",1,\"preset/name\",\"Größe ☃\"]").toUtf8();
        QTest::newRow("brackets and quotes in a name")
            << "[\"sp\",1,\"preset/name\",\"Lead ]\\\"[\"]" << QByteArray("[\"sp\",1,\"preset/name\",\"Lead ]\\\"[\"]");
        // Typed text that looks like a raw-byte escape stays text.
        QTest::newRow("escape outside a firmware block")
            << "[\"sp\",1,\"preset/name\",\"\\\\u005D\\\\u0022\"]"
            << QByteArray("[\"sp\",1,\"preset/name\",\"\\\\u005D\\\\u0022\"]");
        QTest::newRow("firmware block data")
            << "[\"wf\",7,4096,4,\"\\\\u00FF\\\\u5d22\"]" << QByteArray("[\"wf\",7,4096,4,\"\x00\xFF\x5D\x22\"]", 22);
        QTest::newRow("only the data item of a block")
            << "[\"wf\",7,\"\\\\u0041\\\\u0042\",4,\"\\\\u0043\\\\u0044\"]"
            << QByteArray("[\"wf\",7,\"\\\\u0041\\\\u0042\",4,\"\x00" "C\x00" "D\"]", 34);
        QTest::newRow("broken escapes copied")
            << "[\"wf\",7,0,2,\"\\\\u00G1\\\\u12\"]" << QByteArray("[\"wf\",7,0,2,\"\\\\u00G1\\\\u12\"]");
        QTest::newRow("literal backslash before an escape")
            << "[\"wf\",7,0,2,\"\\\\\\\\u0041\"]" << QByteArray("[\"wf\",7,0,2,\"\\\\\x00" "A\"]", 19);
    }
    void wireBytes()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, wire);
        QCOMPARE(TBQMessage::WireBytes(json(message.toUtf8().constData())), wire);
    }

    void requestStampsSerialAndGoesOutWhole()
    {
        TBQCommunicator::_nextSerialNumber = 65534;
        QCOMPARE(send("[\"rp\",999,\"VERSION\"]"), 65534);
        QCOMPARE(send("[\"rp\",999,\"STATE\"]"), 65535);
        QCOMPARE(send("[\"wf\",0,0,2,\"\\\\u0102\"]"), 0);
        QCOMPARE(sentText(), QByteArray("[\"rp\",65534,\"VERSION\"][\"rp\",65535,\"STATE\"][\"wf\",0,0,2,\"\x01\x02\"]"));
        // A 600-byte request travels in three frames and arrives intact.
        const QString longName(560, QLatin1Char('n'));
        TBQMessage big(json("[\"sp\",0,\"preset/name\",\"\"]"));
        big[3] = longName.toStdString();
        layer->SendAsyncRequest(&big, nullptr, recordReply, 30.0f);
        QCOMPARE(comm.headLength(), 249 + 9);
        QCOMPARE(sentText(), QByteArray::fromStdString(ZRJson::compact(big)));
    }

    void dispatch_data()
    {
        QTest::addColumn<QByteArray>("received"); // %1 stands for the pending request's serial
        QTest::addColumn<QString>("outcome");      // reply, ended (no reply), notification or lost
        QTest::newRow("reply by item 2") << QByteArray("[\"rpr\",17,%1,3]") << "reply";
        QTest::newRow("ack") << QByteArray("[\"ack\",17,%1]") << "reply";
        QTest::newRow("unknown verb takes the reply path") << QByteArray("[\"zz\",1,%1]") << "reply";
        QTest::newRow("bracket in a reply string") << QByteArray("[\"rpr\",17,%1,\"a ]\\\"] b\"]") << "reply";
        QTest::newRow("notification whatever item 2") << QByteArray("[\"np\",3,%1,80]") << "notification";
        QTest::newRow("notification with ] in a name")
            << QByteArray("[\"np\",3,\"preset/name\",\"Lead ]\"]") << "notification";
        QTest::newRow("other serial") << QByteArray("[\"rpr\",17,60000,3]") << "lost";
        QTest::newRow("no request serial") << QByteArray("[\"ack\",4]") << "lost";
        QTest::newRow("serial as text") << QByteArray("[\"rpr\",17,\"%1\",3]") << "lost";
        QTest::newRow("nested, no verb") << QByteArray("[1,[2]]") << "lost";
        QTest::newRow("only partly readable") << QByteArray("[\"rpr\",17,%1,3 x]") << "lost";
        QTest::newRow("garbage before") << QByteArray("x[\"rpr\",17,%1,3]") << "lost";
        // Past the depth limit the payload is never read, but a sound head still ends its request.
        const QByteArray deep = QByteArray("{\"a\":").repeated(1200) + "0" + QByteArray("}").repeated(1200);
        QTest::newRow("reply nested too deep") << QByteArray("[\"rcr\",17,%1," + deep + "]") << "ended";
        QTest::newRow("too deep in arrays") << QByteArray("[\"ack\", 17 ,\n%1," + QByteArray("[").repeated(70)
                                                          + QByteArray("]").repeated(70) + "]")
                                            << "ended";
        QTest::newRow("too deep, serial as text") << QByteArray("[\"rcr\",17,\"%1\"," + deep + "]") << "lost";
        QTest::newRow("too deep, other serial") << QByteArray("[\"rcr\",17,60000," + deep + "]") << "lost";
        QTest::newRow("too deep, notification") << QByteArray("[\"np\",3,%1," + deep + "]") << "lost";
        QTest::newRow("too deep, unknown verb") << QByteArray("[\"zz\",3,%1," + deep + "]") << "lost";
        QTest::newRow("shallow but unreadable, sound head") << QByteArray("[\"rcr\",17,%1,{\"a\":}]") << "lost";
    }
    void dispatch()
    {
        QFETCH(QByteArray, received);
        QFETCH(QString, outcome);
        int context = 0;
        const int serial = send("[\"rp\",0,\"VERSION\"]", 30.0f, &context);
        const QByteArray text = QByteArray(received).replace("%1", QByteArray::number(serial));
        deviceSends(text);
        layer->DoReceive();
        QVERIFY(g_lockFreeAtEvent);
        if (outcome == QLatin1String("ended")) {
            // As at a time-out: the callback without a reply, nothing queued, nothing left.
            QCOMPARE(g_calls.size(), 1);
            QVERIFY(!g_calls[0].hadReply);
            QCOMPARE(g_calls[0].context, static_cast<void*>(&context));
            QVERIFY(g_events.isEmpty());
            QCOMPARE(layer->PendingRequestCount(), 0);
            QCOMPARE(layer->NextMessageSize(), 0);
            return;
        }
        if (outcome == QLatin1String("reply")) {
            QCOMPARE(g_calls.size(), 1);
            QVERIFY(g_calls[0].hadReply);
            QCOMPARE(g_calls[0].reply, json(text.constData()));
            QCOMPARE(g_calls[0].context, static_cast<void*>(&context));
            QVERIFY(g_events.isEmpty());
            // The request is gone: the same reply again is lost.
            deviceSends(text);
            layer->DoReceive();
            QCOMPARE(g_events, QList<TBQCommunicator::EventType>{TBQCommunicator::LostMessageQueued});
            return;
        }
        QVERIFY(g_calls.isEmpty());
        if (outcome == QLatin1String("notification")) {
            QCOMPARE(g_events, QList<TBQCommunicator::EventType>{TBQCommunicator::NotificationQueued});
            QCOMPARE(layer->PeekNextNotification(), layer->PeekNextNotification());
            TBQMessage* note = layer->NextNotification();
            QVERIFY(note);
            QCOMPARE(Json::Value(*note), json(text.constData()));
            delete note;
            QVERIFY(!layer->NextNotification());
        } else {
            QCOMPARE(g_events, QList<TBQCommunicator::EventType>{TBQCommunicator::LostMessageQueued});
            TBQMessage* lost = layer->NextLostMessage();
            QVERIFY(lost);
            delete lost;
            QVERIFY(!layer->NextLostMessage());
        }
        QVERIFY(mutexFreeForOtherThreads());
        // Nothing was left over in the buffer, and the request is still pending.
        QCOMPARE(layer->NextMessageSize(), 0);
        deviceSends(QStringLiteral("[\"ack\",1,%1]").arg(serial).toUtf8());
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
    }

    void oneMessagePerStep()
    {
        const int serial = send("[\"rp\",0,\"STATE\"]");
        deviceSends(QStringLiteral("[\"np\",1,\"a\",1][\"rpr\",2,%1,0]").arg(serial).toUtf8());
        layer->DoReceive();
        QCOMPARE(g_events.size(), 1);
        QVERIFY(g_calls.isEmpty());
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
        delete layer->NextNotification();
    }

    void cut_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("length");
        QTest::newRow("nested") << QByteArray("[1,[2]]tail") << 7;
        QTest::newRow("incomplete") << QByteArray("[1,[2]") << 0;
        QTest::newRow("closer before opener") << QByteArray("]x[1]") << 5;
        QTest::newRow("bracket in string") << QByteArray("[\"a]\"]") << 6;
        QTest::newRow("escaped quote in string") << QByteArray("[\"a\\\"]\",1]") << 10;
        QTest::newRow("escaped backslash ends string") << QByteArray("[\"a\\\\\"]x") << 7;
        QTest::newRow("stray quote before the message") << QByteArray("\"[1]") << 4;
    }
    void cut()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, length);
        TBQMessageCutter whole;
        QCOMPARE(whole.nextMessageSize(buffer), length);
        // The same answer when the bytes arrive one at a time.
        TBQMessageCutter chunked;
        QByteArray grown;
        int found = 0;
        for (char c : buffer) {
            grown += c;
            if ((found = chunked.nextMessageSize(grown)))
                break;
        }
        QCOMPARE(found, length);
    }

    void timeoutCallsBackWithNull()
    {
        int context = 0;
        send("[\"rp\",0,\"VERSION\"]", 0.05f, &context);
        QVERIFY(!sentText().isEmpty());
        layer->DoReceive();
        QVERIFY(g_calls.isEmpty());
        // A frame of another request still queued behind the lost ack is discarded.
        send("[\"rp\",0,\"STATE\"]", 30.0f);
        char frame[64];
        comm.nextTransmit(frame, int(sizeof frame));
        send("[\"rp\",0,\"STATE\"]", 30.0f);
        QVERIFY(comm.waitingForAck());
        QTest::qWait(70);
        // A complete message waiting goes first, and the time-out in the same step.
        deviceSends("[\"np\",1,\"a\",1]");
        layer->DoReceive();
        QCOMPARE(g_events.last(), TBQCommunicator::NotificationQueued);
        delete layer->NextNotification();
        QCOMPARE(g_calls.size(), 1);
        QVERIFY(!g_calls[0].hadReply);
        QCOMPARE(g_calls[0].context, static_cast<void*>(&context));
        QVERIFY(!comm.waitingForAck());
        QCOMPARE(comm.headLength(), 0);
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
    }

    // A device that never stops sending must not hold a request past its time-out,
    // nor lose its own messages when the time-out clears a lost frame's leftovers.
    void timeoutHoldsUnderAFlood()
    {
        const int serial = send("[\"rp\",0,\"VERSION\"]", 0.05f);
        send("[\"rp\",0,\"STATE\"]", 30.0f);
        sentText();
        const qint64 expiry = TBQCommunicator::NowMs() + 50;
        int sent = 0;
        int received = 0;
        // Two notifications arrive for every one handled: the backlog only grows.
        while (g_calls.isEmpty() && TBQCommunicator::NowMs() < expiry + 5000) {
            deviceSends(QStringLiteral("[\"np\",1,\"a\",%1][\"np\",1,\"a\",%2]").arg(sent).arg(sent + 1).toUtf8());
            sent += 2;
            layer->DoReceive();
            while (TBQMessage* note = layer->NextNotification()) {
                QCOMPARE((*note)[3].asInt(), received++);
                delete note;
            }
        }
        QCOMPARE(g_calls.size(), 1);
        QVERIFY(!g_calls[0].hadReply);
        QVERIFY(TBQCommunicator::NowMs() < expiry + 1000);
        // The backlog is intact and drains in order; a late reply is lost, not taken.
        deviceSends(QStringLiteral("[\"rpr\",2,%1,0]").arg(serial).toUtf8());
        for (int i = 0; i <= sent - received; ++i)
            layer->DoReceive();
        while (TBQMessage* note = layer->NextNotification()) {
            QCOMPARE((*note)[3].asInt(), received++);
            delete note;
        }
        QCOMPARE(received, sent);
        QCOMPARE(g_calls.size(), 1);
        delete layer->NextLostMessage();
    }

    // The serial thread sleeps until the earliest time-out, so it must be the earliest.
    void nextTimeoutIsTheEarliestPending()
    {
        QCOMPARE(layer->NextTimeoutMs(), qint64(-1));
        const qint64 before = TBQCommunicator::NowMs();
        send("[\"rp\",0,\"A\"]", 30.0f);
        send("[\"rp\",0,\"B\"]", 2.0f);
        send("[\"rp\",0,\"C\"]", 10.0f);
        const qint64 after = TBQCommunicator::NowMs();
        QVERIFY(layer->NextTimeoutMs() >= before + 2000);
        QVERIFY(layer->NextTimeoutMs() <= after + 2000);
        layer->Reset();
        QCOMPARE(layer->NextTimeoutMs(), qint64(-1));
    }

    // The tail of a message lost with a bad frame must not swallow the messages after it.
    void unfinishedMessageIsDroppedAtTimeOut()
    {
        send("[\"rp\",0,\"VERSION\"]", 0.05f);
        const int serial = send("[\"rp\",0,\"STATE\"]", 30.0f);
        sentText();
        deviceSends("[\"rpr\",7,0,{\"name\":\"lost ta");
        layer->DoReceive();
        QVERIFY(g_calls.isEmpty());
        QTest::qWait(70);
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
        QVERIFY(!g_calls[0].hadReply);
        deviceSends(QStringLiteral("[\"rpr\",8,%1,0]").arg(serial).toUtf8());
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 2);
        QVERIFY(g_calls[1].hadReply);
    }

    // After a time-out drops a half-read message, its rest (a name holding "[")
    // arrives in later frames: it is skipped whole, and the next message counts.
    void restOfADroppedMessageIsNeverTakenForANewOne()
    {
        send("[\"rp\",0,\"VERSION\"]", 0.05f);
        sentText();
        const QByteArray reply = "[\"rcr\",7,0,{\"preset\":{\"name\":\"Lead [2] ] [\",\"PRS LEVL\":50}}]";
        const QByteArray frames = deviceFrames(reply.left(20)) + deviceFrames(reply.mid(20, 10));
        TBQCommunicator::GetInstance()->ReceiveBytes(frames.constData(), frames.size());
        layer->DoReceive();
        QTest::qWait(70);
        layer->DoReceive(); // the time-out drops the half message
        QCOMPARE(g_calls.size(), 1);
        QVERIFY(!g_calls[0].hadReply);
        const QByteArray rest = deviceFrames(reply.mid(30, 6)) + deviceFrames(reply.mid(36));
        TBQCommunicator::GetInstance()->ReceiveBytes(rest.constData(), rest.size());
        deviceSends("[\"np\",9,\"preset/name\",\"after\"]");
        for (int i = 0; i < 8; ++i)
            layer->DoReceive();
        TBQMessage* note = layer->NextNotification();
        QVERIFY(note);
        QCOMPARE(QString::fromStdString((*note)[3].asString()), QStringLiteral("after"));
        delete note;
        QVERIFY(!layer->NextNotification());
        // Nothing of the rest was taken for a message.
        while (TBQMessage* lost = layer->NextLostMessage()) {
            QVERIFY(!lost->isArray());
            delete lost;
        }
    }

    // A reset cuts the link: every pending request ends once, in the order sent,
    // told apart from a time-out, and only after the link is clean.
    void resetEndsEveryPendingRequestOnce()
    {
        static QList<bool> cutAtReset;
        static bool linkCleanAtCall = true;
        cutAtReset.clear();
        struct Watch
        {
            static void call(TBQMessage* reply, void* context)
            {
                cutAtReset << TBQCommunicator::EndingAtReset();
                linkCleanAtCall = linkCleanAtCall && !comm.waitingForAck()
                    && !TBQCommunicator::GetInstance()->PeekNextNotification();
                recordReply(reply, context);
            }
        };
        int first = 0;
        int second = 0;
        TBQCommunicator::_nextSerialNumber = 65535; // the order holds across the serials' wrap
        for (int* context : { &first, &second }) {
            TBQMessage message(json("[\"rp\",0,\"VERSION\"]"));
            // The second ends sooner, so an ending by time-out order would call it first;
            // both stay far from their time-out however slow the build.
            layer->SendAsyncRequest(&message, context, Watch::call, context == &first ? 30.0f : 20.0f);
        }
        const int serial = 65535;
        char frame[64];
        QVERIFY(comm.nextTransmit(frame, int(sizeof frame)) > 0);
        QVERIFY(comm.waitingForAck()); // its acknowledgement never comes
        deviceSends("[\"np\",1,\"a\",1][\"np\",1,\"b\"");
        layer->DoReceive();
        QCOMPARE(g_events.size(), 1);
        layer->Reset();
        QCOMPARE(g_calls.size(), 2);
        QCOMPARE(g_calls[0].context, static_cast<void*>(&first));
        QCOMPARE(g_calls[1].context, static_cast<void*>(&second));
        QVERIFY(!g_calls[0].hadReply && !g_calls[1].hadReply);
        QCOMPARE(cutAtReset, QList<bool>({ true, true }));
        QVERIFY(linkCleanAtCall);
        QVERIFY(!TBQCommunicator::EndingAtReset());
        QCOMPARE(layer->PendingRequestCount(), 0);
        QVERIFY(!layer->NextNotification());
        QVERIFY(!comm.waitingForAck());
        QVERIFY(!comm.hasData());
        QTest::qWait(20);
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 2); // no time-out call after the reset's ending
        layer->Reset();
        QCOMPARE(g_calls.size(), 2);
        // The first request of the new connection goes out at once.
        send("[\"rp\",0,\"STATE\"]");
        QVERIFY(comm.nextTransmit(frame, int(sizeof frame)) > 0);
        // A late reply to a cut request is lost; the half message is gone.
        deviceSends(QStringLiteral("[\"rpr\",1,%1,0]").arg(serial).toUtf8());
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 2);
        QCOMPARE(g_events.last(), TBQCommunicator::LostMessageQueued);
        delete layer->NextLostMessage();
    }

    void replyHandlerMaySendMore()
    {
        static int chained = -1;
        struct Chain
        {
            static void first(TBQMessage* reply, void*)
            {
                delete reply;
                TBQMessage next(json("[\"rp\",0,\"STATE\"]"));
                TBQCommunicator::GetInstance()->SendAsyncRequest(&next, nullptr, recordReply, 5.0f);
                chained = next[1].asInt();
            }
        };
        TBQMessage request(json("[\"rp\",0,\"VERSION\"]"));
        layer->SendAsyncRequest(&request, nullptr, Chain::first, 5.0f);
        deviceSends(QStringLiteral("[\"rpr\",1,%1,\"1.0\"]").arg(request[1].asInt()).toUtf8());
        layer->DoReceive();
        QCOMPARE(chained, (request[1].asInt() + 1) % 65536);
        deviceSends(QStringLiteral("[\"rpr\",1,%1,0]").arg(chained).toUtf8());
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
    }

    // A consumer that has one notification in hand gets the rest as they arrived, a
    // value dropped only where a later one for its address follows it with no chain
    // notification or reply between.
    void pacingMergesOnlyStaleValues_data()
    {
        QTest::addColumn<QByteArray>("stream"); // %1: the pending request's serial
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("values merge, order kept")
            << QByteArray("[\"np\",1,\"a\",1][\"np\",2,\"a\",2][\"np\",3,\"b\",3][\"np\",4,\"a\",4]")
            << QStringList{"np a=1", "np b=3", "np a=4"};
        QTest::newRow("a chain change keeps both sides")
            << QByteArray("[\"np\",1,\"a\",1][\"np\",2,\"a\",2][\"nsc\",3,\"preset/fxc\",0][\"np\",4,\"a\",3]")
            << QStringList{"np a=1", "np a=2", "nsc preset/fxc=0", "np a=3"};
        QTest::newRow("a selection keeps both sides")
            << QByteArray("[\"np\",1,\"a\",1][\"np\",2,\"a\",2][\"cm\",3,\"banks/user/4\",0][\"np\",4,\"a\",3]")
            << QStringList{"np a=1", "np a=2", "cm banks/user/4=0", "np a=3"};
        QTest::newRow("a reply keeps both sides, in arrival order")
            << QByteArray("[\"np\",1,\"a\",1][\"np\",2,\"a\",2][\"rpr\",3,%1,0][\"np\",4,\"a\",3]")
            << QStringList{"np a=1", "np a=2", "reply", "np a=3"};
        QTest::newRow("model changes never merge")
            << QByteArray("[\"np\",1,\"a\",1][\"np\",2,\"p/fxc/1/fx/name\",\"x\"][\"np\",3,\"p/fxc/1/fx/name\",\"y\"]")
            << QStringList{"np a=1", "np p/fxc/1/fx/name=\"x\"", "np p/fxc/1/fx/name=\"y\""};
    }
    void pacingMergesOnlyStaleValues()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, seen);
        g_seen.clear();
        layer->SetEventCallback(recordSeen);
        layer->SetNotificationWindow(1);
        TBQMessage request(json("[\"rp\",0,\"STATE\"]"));
        layer->SendAsyncRequest(&request, nullptr, recordSeenReply, 30.0f);
        deviceSends(stream.replace("%1", QByteArray::number(request[1].asInt())));
        for (int i = 0; i < 10; ++i)
            layer->DoReceive();
        for (int i = 0; i < 10; ++i) {
            layer->NotificationHandled();
            layer->DoReceive();
        }
        QVERIFY(!layer->HasReleasableNotifications());
        layer->SetNotificationWindow(0);
        layer->SetEventCallback(recordEvent);
        QCOMPARE(g_seen, seen);
    }

    // Many messages waiting: each is taken without moving the rest, so a backlog is
    // worked through in one step per message and all of it arrives.
    void longBacklogIsTakenInOrder()
    {
        QByteArray text;
        constexpr int kCount = 20000;
        for (int i = 0; i < kCount; ++i)
            text += "[\"np\",1,\"a\"," + QByteArray::number(i) + "]";
        static int announced = 0;
        announced = 0;
        layer->SetEventCallback([](TBQCommunicator::EventType type) {
            announced += type == TBQCommunicator::NotificationQueued;
        });
        deviceSends(text);
        for (int i = 0; i < kCount; ++i)
            layer->DoReceive();
        layer->SetEventCallback(recordEvent);
        QCOMPARE(announced, kCount);
        for (int i = 0; i < kCount; ++i) {
            std::unique_ptr<TBQMessage> note(layer->NextNotification());
            QVERIFY(note);
            QCOMPARE((*note)[3].asInt(), i);
        }
        QCOMPARE(layer->NextMessageSize(), 0);
    }

    // The rest of an oversized message, in many frames, is skipped in one step and
    // logged once; the message behind it is the next one handled.
    void restOfAnOversizedMessageIsSkippedAtOnce()
    {
        const int serial = send("[\"rp\",0,\"VERSION\"]");
        QByteArray frames = deviceFrames("[\"np\",1,\"x\",\"" + QByteArray(1100 * 1024, 'a'));
        TBQCommunicator::GetInstance()->ReceiveBytes(frames.constData(), frames.size());
        layer->DoReceive(); // the cap drops the buffer
        frames = deviceFrames(QByteArray(2 * 1024 * 1024, 'a') + "\"]");
        frames += deviceFrames(QStringLiteral("[\"rpr\",1,%1,0]").arg(serial).toUtf8());
        TBQCommunicator::GetInstance()->ReceiveBytes(frames.constData(), frames.size());
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
        QVERIFY(g_calls[0].hadReply);
    }

    // A flood of distinct addresses fills what may wait for the consumer: the link
    // then takes no more messages until the consumer catches up, and loses none.
    void distinctAddressesPastTheCapWait()
    {
        static int announced = 0;
        announced = 0;
        layer->SetEventCallback([](TBQCommunicator::EventType type) {
            if (type == TBQCommunicator::NotificationQueued) {
                delete TBQCommunicator::GetInstance()->NextNotification();
                ++announced;
            }
        });
        layer->SetNotificationWindow(1);
        const int count = ZR::kHeldNotificationCap + 10;
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "[\"np\",1,\"a" + QByteArray::number(i) + "\",0]";
        deviceSends(text);
        for (int i = 0; i < count; ++i)
            layer->DoReceive();
        QCOMPARE(announced, 1);
        QVERIFY(!layer->MessageReady()); // the serial thread sleeps until the consumer says it caught up
        while (announced < count) {
            const int before = announced;
            layer->NotificationHandled();
            layer->DoReceive();
            QVERIFY(announced > before);
        }
        QCOMPARE(layer->NextMessageSize(), 0);
        layer->SetNotificationWindow(0);
        layer->SetEventCallback(recordEvent);
    }

    void oversizedBufferIsDroppedAndResynchronised()
    {
        const int serial = send("[\"rp\",0,\"VERSION\"]");
        deviceSends("[\"rpr\",1,0,\"" + QByteArray(1100 * 1024, 'a'));
        layer->DoReceive();
        QVERIFY(g_events.isEmpty());
        QCOMPARE(layer->NextMessageSize(), 0);
        // The rest of the oversized text is skipped up to the next message.
        deviceSends("aaaa\"]]");
        deviceSends(QStringLiteral("[\"rpr\",1,%1,0]").arg(serial).toUtf8());
        layer->DoReceive(); // skips the rest
        layer->DoReceive();
        QCOMPARE(g_calls.size(), 1);
        QVERIFY(g_calls[0].hadReply);
    }
};

QTEST_GUILESS_MAIN(tst_TBQCommunicator)
#include "tst_tbqcommunicator.moc"

// The frame layer, byte for byte: cutting messages into data frames, the
// acknowledgement frame, and reassembling what the device sends.
#include "pseudoiapcommunicator.h"
#include "zrcommconstants.h"

#include <QtTest>

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A frame as the device sends it: 55 [length] 00 command id [session] payload checksum.
QByteArray deviceFrame(uint8_t command, uint16_t tid, const QByteArray& message, bool skipByte = false,
                       bool longLength = false, bool corrupt = false)
{
    QByteArray body;
    body.append(char(0x00));
    body.append(char(command));
    body.append(char(tid >> 8));
    body.append(char(tid & 0xFF));
    if (command == PseudoiAPCommunicator::AccessoryDataTransfer)
        body.append("\x00\x00", 2);
    body.append(message);
    QByteArray lengthBytes;
    if (longLength || body.size() > 255) {
        lengthBytes.append(char(0));
        lengthBytes.append(char(body.size() >> 8));
        lengthBytes.append(char(body.size() & 0xFF));
    } else {
        lengthBytes.append(char(body.size()));
    }
    QByteArray summed = lengthBytes + body;
    const auto* raw = reinterpret_cast<const uint8_t*>(summed.constData());
    uint8_t checksum = PseudoiAPCommunicator::calciAPCheckSum(raw, 0, summed.size());
    if (corrupt)
        checksum = uint8_t(checksum + 1);
    QByteArray frame = skipByte ? QByteArray("\xFF\x55", 2) : QByteArray("\x55", 1);
    return frame + summed + char(checksum);
}

QByteArray hostAck(uint16_t tid)
{
    QByteArray f = hex("5506 0002") + char(tid >> 8) + char(tid & 0xFF) + hex("0042");
    const auto* raw = reinterpret_cast<const uint8_t*>(f.constData());
    return f + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, f.size()));
}

// Everything queued for the port, frame by frame.
QList<QByteArray> drain(PseudoiAPCommunicator& c)
{
    QList<QByteArray> frames;
    while (int length = c.headLength()) {
        QByteArray frame(length, 0);
        if (c.nextTransmit(frame.data(), length) != length)
            break;
        frames << frame;
    }
    return frames;
}

QByteArray readAll(PseudoiAPCommunicator& c)
{
    QByteArray out;
    char buf[7]; // small on purpose: reads come in chunks
    while (int n = c.read(buf, int(sizeof buf)))
        out.append(buf, n);
    return out;
}

// The line's clock as the tests play it.
qint64 gNowMs = 0;
qint64 testClock()
{
    return gNowMs;
}

// Counts the frame layer's "BAD iAP" log lines while it lives.
class BadLineCounter
{
public:
    BadLineCounter()
    {
        s_lines = 0;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.startsWith(QLatin1String("BAD iAP")))
                ++s_lines;
        });
    }
    ~BadLineCounter() { qInstallMessageHandler(m_previous); }
    int lines() const { return s_lines; }

private:
    static inline int s_lines = 0;
    QtMessageHandler m_previous = nullptr;
};

enum class Arrival { AtOnce, ByteByByte, WithPauses };
// Where the junk falls: before a message, between two frames of one, or right
// before the device's acknowledgement of a frame of ours.
enum class Place { Idle, MidMessage, BeforeAck };
} // namespace
Q_DECLARE_METATYPE(Arrival)
Q_DECLARE_METATYPE(Place)

class tst_PseudoiAPCommunicator : public QObject
{
    Q_OBJECT
private slots:
    void shortMessageFrameIsExact()
    {
        PseudoiAPCommunicator c;
        c.write("[1]", 3);
        c.flush();
        QCOMPARE(c.headLength(), 12);
        const QList<QByteArray> frames = drain(c);
        QCOMPARE(frames.size(), 1);
        // 09+43+5B+31+5D = 0x135, so the checksum is 0x100 - 0x35.
        QCOMPARE(frames[0], hex("55 09 00 43 0000 0000 5B315D CB"));
    }

    void cutIntoFrames_data()
    {
        QTest::addColumn<int>("messageLength");
        QTest::addColumn<int>("firstId");
        QTest::addColumn<QList<int>>("chunks");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("one byte") << 1 << 0 << QList<int>{1} << QList<int>{0};
        QTest::newRow("249 bytes fill one frame") << 249 << 7 << QList<int>{249} << QList<int>{7};
        QTest::newRow("250 bytes need two") << 250 << 7 << QList<int>{249, 1} << QList<int>{7, 8};
        QTest::newRow("three frames") << 600 << 0 << QList<int>{249, 249, 102} << QList<int>{0, 1, 2};
        QTest::newRow("id wraps to 0") << 250 << 65535 << QList<int>{249, 1} << QList<int>{65535, 0};
    }
    void cutIntoFrames()
    {
        QFETCH(int, messageLength);
        QFETCH(int, firstId);
        QFETCH(QList<int>, chunks);
        QFETCH(QList<int>, ids);
        PseudoiAPCommunicator c;
        c.setNextTransactionId(uint16_t(firstId));
        QByteArray message(messageLength, 0);
        for (int i = 0; i < messageLength; ++i)
            message[i] = char('a' + i % 26);
        c.write(message.constData(), 100 < messageLength ? 100 : messageLength);
        if (messageLength > 100)
            c.write(message.constData() + 100, messageLength - 100);
        c.flush();
        const QList<QByteArray> frames = drain(c);
        QCOMPARE(frames.size(), chunks.size());
        QByteArray joined;
        for (int i = 0; i < frames.size(); ++i) {
            const QByteArray& f = frames[i];
            const int n = chunks[i];
            QCOMPARE(f.size(), n + 9);
            QCOMPARE(uint8_t(f[0]), uint8_t(0x55));
            QCOMPARE(int(uint8_t(f[1])), n + 6);
            QCOMPARE(f.mid(2, 2), hex("0043"));
            QCOMPARE((uint8_t(f[4]) << 8) | uint8_t(f[5]), ids[i]);
            QCOMPARE(f.mid(6, 2), hex("0000"));
            const auto* raw = reinterpret_cast<const uint8_t*>(f.constData());
            QCOMPARE(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, f.size()), uint8_t(0));
            joined += f.mid(8, n);
        }
        QCOMPARE(joined, message);
        QCOMPARE(int(c.nextTransactionId()), (firstId + chunks.size()) % 65536);
    }

    void ackOfDeviceDataFrameIsExact()
    {
        PseudoiAPCommunicator c;
        const QByteArray frame = deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 0x1234, "[\"x\"]");
        c.receive(frame.constData(), frame.size());
        QCOMPARE(drain(c), QList<QByteArray>{hex("55 06 00 02 12 34 00 42 70")});
        QCOMPARE(readAll(c), QByteArray("[\"x\"]"));
        QVERIFY(!c.hasData());
        QVERIFY(!c.waitingForAck()); // our acknowledgements are never awaited
    }

    void reassemble_data()
    {
        const auto data = [](uint16_t tid, const QByteArray& m, bool ff = false, bool longLength = false,
                             bool corrupt = false) {
            return deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, tid, m, ff, longLength, corrupt);
        };
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("acked");

        QTest::newRow("one frame") << QList<QByteArray>{data(1, "[1,2]")} << QByteArray("[1,2]") << QList<int>{1};
        QTest::newRow("FF before start") << QList<QByteArray>{data(2, "[3]", true)} << QByteArray("[3]")
                                         << QList<int>{2};
        QTest::newRow("lone FF drops both bytes")
            << QList<QByteArray>{QByteArray("\xFF\x41", 2) + data(3, "[4]")} << QByteArray("[4]") << QList<int>{3};
        QTest::newRow("garbage first") << QList<QByteArray>{"noise!" + data(4, "[5]")} << QByteArray("[5]")
                                       << QList<int>{4};
        QTest::newRow("16-bit length") << QList<QByteArray>{data(5, "[6]", false, true)} << QByteArray("[6]")
                                       << QList<int>{5};
        const QByteArray big(1000, 'z');
        QTest::newRow("16-bit length, 1000 bytes") << QList<QByteArray>{data(6, big)} << big << QList<int>{6};
        const QByteArray whole = data(7, "[\"split\"]");
        QList<QByteArray> bytes;
        for (char b : whole)
            bytes << QByteArray(1, b);
        QTest::newRow("byte by byte") << bytes << QByteArray("[\"split\"]") << QList<int>{7};
        QTest::newRow("two frames in one read") << QList<QByteArray>{data(8, "[1,") + data(9, "2]")}
                                                << QByteArray("[1,2]") << QList<int>{8, 9};
        QTest::newRow("bad checksum: no ack, no payload")
            << QList<QByteArray>{data(10, "[bad]", false, false, true) + data(11, "[ok]")} << QByteArray("[ok]")
            << QList<int>{11};
        QTest::newRow("bad lingo resynchronises")
            << QList<QByteArray>{hex("55 07 01 42 0000 0000 00") + data(12, "[x]")} << QByteArray("[x]")
            << QList<int>{12};
        QTest::newRow("bad command resynchronises")
            << QList<QByteArray>{hex("55 07 00 43 0000 0000 00") + data(13, "[y]")} << QByteArray("[y]")
            << QList<int>{13};
        // A data frame whose length cannot hold its session bytes is dropped whole.
        QByteArray tooShort = hex("55 05 00 42 0001 00");
        const auto* raw = reinterpret_cast<const uint8_t*>(tooShort.constData());
        tooShort.append(char(PseudoiAPCommunicator::calciAPCheckSum(raw, 1, tooShort.size())));
        QTest::newRow("data frame too short") << QList<QByteArray>{tooShort + data(14, "[z]")} << QByteArray("[z]")
                                              << QList<int>{14};
        // A corrupt 16-bit length past the cap is no frame: the next 55 starts one at once.
        QTest::newRow("length past the cap") << QList<QByteArray>{hex("55 00 40 01 00 42 0000") + data(15, "[w]")}
                                             << QByteArray("[w]") << QList<int>{15};
        const QByteArray atCap(16 * 1024 - 6, 'c');
        QTest::newRow("length at the cap") << QList<QByteArray>{data(16, atCap)} << atCap << QList<int>{16};
    }

    // Junk right before a good frame: a header bent by noise that claims bytes of
    // real frames, or a stray start byte or two whose header would take the good
    // frame's start byte for its length, lingo or command. Every good frame behind
    // it, at idle, between two frames of one message or behind the device's
    // acknowledgement of ours, is read once as soon as its own last byte is in,
    // however the bytes come, and acknowledged once; the episode is one log line.
    void junkNeverLosesTheFrameBehind_data()
    {
        QTest::addColumn<QByteArray>("junk");
        QTest::addColumn<Place>("place");
        QTest::addColumn<Arrival>("arrival");
        const QList<QPair<const char*, QByteArray>> junks{
            {"short, 16 claimed", hex("55 10 00 42 0001 0000 00")},
            {"short, 255 claimed", hex("55 FF 00 42 0000 0000 00")},
            {"short ack, 255 claimed", hex("55 FF 00 41 0000 00")},
            {"long, 32 claimed", hex("55 00 0020 00 42 0000 0000")},
            {"long, 1 KiB claimed", hex("55 00 0400 00 42 0000 0000")},
            {"long, 16383 claimed", hex("55 00 3FFF 00 42 0000 0000")},
            {"long, at the cap", hex("55 00 4000 00 41 0000 0000")},
            {"after FF, long, 16383 claimed", hex("FF 55 00 3FFF 00 42 0000 0000")},
            // Complete before the good frame's end, its checksum being the good
            // frame's fifth byte: only the good frame's first bytes are inside it.
            {"bad checksum over a frame's start", hex("55 0A 00 42 0003 0000 0000")},
            // Stray bytes: the good frame's start byte is read as their header's
            // length, lingo or command, or its length byte as their lingo.
            {"stray 55", hex("55")},
            {"stray 55 55", hex("55 55")},
            {"stray 55 06", hex("55 06")},
            {"stray 55 06 00", hex("55 06 00")},
            {"stray 55 41", hex("55 41")},
            {"stray 55 00 3F", hex("55 00 3F")},
            {"stray FF 55", hex("FF 55")},
            {"stray FF 55 06", hex("FF 55 06")},
        };
        const QList<QPair<const char*, Place>> places{
            {"at idle", Place::Idle}, {"mid-message", Place::MidMessage}, {"before an ack", Place::BeforeAck}};
        const QList<QPair<const char*, Arrival>> arrivals{
            {"at once", Arrival::AtOnce}, {"byte by byte", Arrival::ByteByByte}, {"with pauses", Arrival::WithPauses}};
        for (const auto& junk : junks)
            for (const auto& place : places)
                for (const auto& arrival : arrivals)
                    QTest::addRow("%s, %s, %s", junk.first, place.first, arrival.first)
                        << junk.second << place.second << arrival.second;
    }
    void junkNeverLosesTheFrameBehind()
    {
        QFETCH(QByteArray, junk);
        QFETCH(Place, place);
        QFETCH(Arrival, arrival);
        gNowMs = 1000;
        BadLineCounter log;
        PseudoiAPCommunicator c;
        c.setClock(&testClock);

        // The message bytes of each good data frame, in line order, and where each
        // frame's last byte lies on the line.
        QList<QByteArray> messages;
        QList<int> ends;
        QByteArray line;
        const auto addFrame = [&](const QByteArray& message) {
            line += deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, uint16_t(20 + messages.size()), message);
            messages << message;
            ends << line.size();
        };
        if (place == Place::MidMessage)
            addFrame("[\"np\",1,\"pre");
        line += junk;
        constexpr uint16_t kSentTid = 0x0107;
        if (place == Place::BeforeAck) {
            c.setNextTransactionId(kSentTid);
            c.write("[0]", 3);
            c.flush();
            QCOMPARE(drain(c).size(), 1);
            QVERIFY(c.waitingForAck());
            line += deviceFrame(PseudoiAPCommunicator::AccessoryAck, kSentTid, {});
        }
        const int firstBehind = messages.size();
        addFrame(place == Place::MidMessage ? "set/a\",1]" : "[\"np\",1,\"preset/a\",1]");
        addFrame("[\"cm\",2,\"user\",4]");
        addFrame(QByteArray(300, 'L'));

        // Byte by byte, or in pieces of seven with a silence just short of the limit
        // between them, the serial thread giving the layer its chance to give up
        // after each.
        const int piece = arrival == Arrival::AtOnce ? line.size() : arrival == Arrival::ByteByByte ? 1 : 7;
        QByteArray payload;
        for (int at = 0; at < line.size(); at += piece) {
            const int n = qMin(piece, line.size() - at);
            c.receive(line.constData() + at, n);
            if (arrival == Arrival::WithPauses) {
                gNowMs += ZR::kFrameSilenceMs - 1;
                c.expireStalledFrame();
            }
            payload += readAll(c);
            QByteArray due; // every frame whose last byte is in
            for (int i = 0; i < messages.size() && ends[i] <= at + n; ++i)
                due += messages[i];
            QVERIFY2(payload == due, qPrintable(QStringLiteral("%1 bytes in").arg(at + n)));
            // The acknowledgement was read by the time the frame behind it was.
            if (place == Place::BeforeAck && ends[firstBehind] <= at + n)
                QVERIFY(!c.waitingForAck());
        }
        QCOMPARE(log.lines(), 1);
        QList<QByteArray> acks;
        for (int i = 0; i < messages.size(); ++i)
            acks << hostAck(uint16_t(20 + i));
        QCOMPARE(drain(c), acks);
        QCOMPARE(c.msUntilStalledFrameExpires(), qint64(-1));
    }

    // A real long frame whose bytes come one at a time, each a little sooner than
    // the silence limit, is read whole; a header with nothing behind it is given up
    // once the line stays silent that long, with one log line, and what comes next
    // is read at once.
    void silenceGivesUpOnlyAStalledHeader()
    {
        gNowMs = 5000;
        BadLineCounter log;
        PseudoiAPCommunicator c;
        c.setClock(&testClock);
        QByteArray text(2000, 'U'); // start bytes all through it
        for (int i = 0; i < text.size(); i += 50)
            text[i] = '\0';
        const QByteArray real = deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 3, text, false, true);
        for (int i = 0; i < real.size(); ++i) {
            c.receive(real.constData() + i, 1);
            gNowMs += ZR::kFrameSilenceMs - 1;
            c.expireStalledFrame();
            if (i + 1 < real.size())
                QVERIFY(!c.hasData());
        }
        QCOMPARE(readAll(c), text);
        QCOMPARE(log.lines(), 0);

        const QByteArray junk = hex("55 00 3FFF 00 42 0000 0000");
        c.receive(junk.constData(), junk.size());
        QCOMPARE(c.msUntilStalledFrameExpires(), qint64(ZR::kFrameSilenceMs));
        gNowMs += ZR::kFrameSilenceMs - 1;
        c.expireStalledFrame();
        QCOMPARE(c.msUntilStalledFrameExpires(), qint64(1));
        gNowMs += 1;
        c.expireStalledFrame();
        QCOMPARE(c.msUntilStalledFrameExpires(), qint64(-1));
        QCOMPARE(log.lines(), 1);
        const QByteArray next = deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 4, "[\"x\"]");
        c.receive(next.constData(), next.size());
        QCOMPARE(readAll(c), QByteArray("[\"x\"]"));
    }

    // The device sends a data frame again when our acknowledgement of it was lost:
    // it is acknowledged again and its bytes are not read twice.
    void retransmittedFrameIsReadOnce_data()
    {
        const auto data = [](uint16_t tid, const QByteArray& m) {
            return deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, tid, m);
        };
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("acked");
        QTest::newRow("whole message sent again") << QList<QByteArray>{data(5, "[1]"), data(5, "[1]")}
                                                  << QByteArray("[1]") << QList<int>{5, 5};
        QTest::newRow("first cut sent again") << QList<QByteArray>{data(5, "[\"ab"), data(5, "[\"ab") + data(6, "c\"]")}
                                              << QByteArray("[\"abc\"]") << QList<int>{5, 5, 6};
        QTest::newRow("sent again after FF") << QList<QByteArray>{data(7, "[2]"), QByteArray(1, '\xFF') + data(7, "[2]")}
                                             << QByteArray("[2]") << QList<int>{7, 7};
        QTest::newRow("same id, other bytes: read") << QList<QByteArray>{data(5, "[1]"), data(5, "[3]")}
                                                    << QByteArray("[1][3]") << QList<int>{5, 5};
        QTest::newRow("same bytes, next id: read") << QList<QByteArray>{data(5, "[1]"), data(6, "[1]")}
                                                   << QByteArray("[1][1]") << QList<int>{5, 6};
    }
    void retransmittedFrameIsReadOnce()
    {
        reassemble();
    }

    // The message layer learns where each frame's payload begins, whatever the read sizes.
    void readReportsFrameStarts()
    {
        PseudoiAPCommunicator c;
        const QByteArray frames = deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 1, "[\"a\",1]")
                                  + deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 2, "bc")
                                  + deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 3, "[\"d\",2]");
        c.receive(frames.constData(), frames.size());
        QList<int> starts;
        int offset = 0;
        char buffer[3];
        std::vector<int> inRead;
        while (int n = c.read(buffer, int(sizeof buffer), &inRead)) {
            for (int s : inRead)
                starts << offset + s;
            offset += n;
        }
        QCOMPARE(offset, 16);
        QCOMPARE(starts, (QList<int>{0, 7, 9}));
    }
    void reassemble()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, acked);
        PseudoiAPCommunicator c;
        for (const QByteArray& r : reads)
            QCOMPARE(c.receive(r.constData(), r.size()), r.size());
        QCOMPARE(readAll(c), payload);
        QList<QByteArray> expected;
        for (int tid : acked)
            expected << hostAck(uint16_t(tid));
        QCOMPARE(drain(c), expected);
    }

    // Junk is dropped byte by byte while the reader hunts for the next frame:
    // the log gets one line for each run of it, not one for each byte.
    void oneLogLinePerDiscardedRun_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QByteArray>("payload");
        const auto data = [](uint16_t tid, const QByteArray& m, bool corrupt = false) {
            return deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, tid, m, false, false, corrupt);
        };
        // A full-size frame whose lingo byte is wrong: its 16 KiB body is scanned as junk.
        QByteArray badLingo = data(1, QByteArray(16 * 1024 - 6, 'j'));
        badLingo[4] = char(0x07);
        QTest::newRow("16 KiB frame with a bad lingo") << QList<QByteArray>{badLingo + data(2, "[a]")} << 1
                                                        << QByteArray("[a]");
        QByteArray noise(16 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 131 + 7) % 251 == 0x55 ? 0x56 : (i * 131 + 7) % 251);
        QList<QByteArray> byteByByte;
        for (int i = 0; i < 64; ++i)
            byteByByte << noise.mid(i, 1);
        byteByByte << data(3, "[b]");
        QTest::newRow("noise a byte per read") << byteByByte << 1 << QByteArray("[b]");
        QTest::newRow("every kind in one run")
            << QList<QByteArray>{"xx" + hex("55 07 01 42 0000 0000 00") + hex("55 00 40 01 00 42 0000")
                                 + data(4, "[bad]", true) + data(5, "[c]")}
            << 1 << QByteArray("[c]");
        QTest::newRow("two runs split by a good frame")
            << QList<QByteArray>{noise.left(500) + data(6, "[d") + noise.left(500), data(7, "]")} << 2
            << QByteArray("[d]");
        QTest::newRow("clean traffic logs nothing") << QList<QByteArray>{data(8, "[e") + data(9, "]")} << 0
                                                    << QByteArray("[e]");
    }

    void oneLogLinePerDiscardedRun()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(int, lines);
        QFETCH(QByteArray, payload);
        static int logged = 0;
        logged = 0;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (text.startsWith(QLatin1String("BAD iAP")))
                    ++logged;
            });
        PseudoiAPCommunicator c;
        for (const QByteArray& r : reads)
            c.receive(r.constData(), r.size());
        qInstallMessageHandler(previous);
        QCOMPARE(logged, lines);
        QCOMPARE(readAll(c), payload);
    }

    void fewerThanNineBytesWait()
    {
        PseudoiAPCommunicator c;
        c.write("[]", 2);
        c.flush();
        QVERIFY(!drain(c).isEmpty());
        QVERIFY(c.waitingForAck());
        // The device's acknowledgement is 7 bytes: not examined until more arrive.
        const QByteArray ack = deviceFrame(PseudoiAPCommunicator::AccessoryAck, 0, {});
        QCOMPARE(ack.size(), 7);
        c.receive(ack.constData(), ack.size());
        QVERIFY(c.waitingForAck());
        const QByteArray next = deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 1, "[]");
        c.receive(next.constData(), next.size());
        QVERIFY(!c.waitingForAck());
        QCOMPARE(readAll(c), QByteArray("[]"));
    }

    void stopAndWaitOnAcks()
    {
        PseudoiAPCommunicator c;
        c.setNextTransactionId(40);
        c.write("[0]", 3);
        c.flush();
        c.sendAckForTID(9);
        char buf[16];
        QCOMPARE(c.nextTransmit(buf, 5), 0); // does not fit: nothing taken
        QCOMPARE(c.nextTransmit(buf, int(sizeof buf)), 12);
        QVERIFY(c.waitingForAck());
        QCOMPARE(c.nextTransmit(buf, int(sizeof buf)), 9); // our ack frame is not awaited
        const QByteArray other = deviceFrame(PseudoiAPCommunicator::AccessoryAck, 41, {})
                                 + deviceFrame(PseudoiAPCommunicator::AccessoryAck, 41, {});
        c.receive(other.constData(), other.size());
        QVERIFY(c.waitingForAck()); // an id that is not awaited changes nothing
        const QByteArray mine = deviceFrame(PseudoiAPCommunicator::AccessoryAck, 40, {}) + QByteArray(2, '\0');
        c.receive(mine.constData(), mine.size());
        QVERIFY(!c.waitingForAck());
    }

    void clearingKeepsTheRestOfABegunMessage()
    {
        // The device's acknowledgement of a message's first frame is lost and a
        // time-out clears the queue: the device already holds the start of that
        // message, so its remaining frames must still follow, or the device takes
        // every later message for the missing end and the link goes deaf.
        PseudoiAPCommunicator c;
        const QByteArray message = "[\"ssc\",1,\"" + QByteArray(600, 'a') + "\"]";
        c.write(message.constData(), message.size());
        c.flush();
        c.write("[2]", 3);
        c.flush();
        c.sendAckForTID(7);
        QByteArray first(c.headLength(), 0);
        QCOMPARE(c.nextTransmit(first.data(), first.size()), first.size());
        QVERIFY(c.waitingForAck());
        c.clearWaitingForAck();
        QVERIFY(!c.waitingForAck());
        const QList<QByteArray> rest = drain(c);
        QCOMPARE(rest.size(), 2); // its two continuation frames; "[2]" and the ack behind it are dropped
        QByteArray sent = first.mid(8, first.size() - 9);
        for (const QByteArray& frame : rest) {
            QCOMPARE(uint8_t(frame[3]), uint8_t(PseudoiAPCommunicator::HostDataTransfer));
            sent += frame.mid(8, frame.size() - 9);
        }
        QCOMPARE(sent, message);

        // Once that message is out, a clear drops everything not yet begun.
        c.write("[3]", 3);
        c.flush();
        c.clearWaitingForAck();
        QCOMPARE(c.headLength(), 0);
    }

    void clearingAndReset()
    {
        PseudoiAPCommunicator c;
        c.write("[1]", 3);
        c.flush();
        char buf[16];
        c.nextTransmit(buf, int(sizeof buf));
        c.write("[2]", 3);
        c.flush();
        c.write("[3]", 3); // staged, not flushed
        // clearWaitingForAck forgets the awaited ack and the queue, not the staging.
        c.clearWaitingForAck();
        QVERIFY(!c.waitingForAck());
        QCOMPARE(c.headLength(), 0);
        c.flush();
        QCOMPARE(drain(c).size(), 1);

        // reset() also forgets staged bytes, a half-received frame and unread payload.
        c.write("[4]", 3);
        const QByteArray data = deviceFrame(PseudoiAPCommunicator::AccessoryDataTransfer, 5, "[5]");
        c.receive(data.constData(), data.size());
        c.receive(data.constData(), 10);
        c.reset();
        QVERIFY(!c.waitingForAck());
        QVERIFY(!c.hasData());
        QCOMPARE(c.headLength(), 0);
        c.flush();
        QCOMPARE(c.headLength(), 0);
        // The next frame is read cleanly, not glued to the old half.
        c.receive(data.constData(), data.size());
        QCOMPARE(readAll(c), QByteArray("[5]"));
    }

    // The serial thread sleeps until this hook rings: a flush that queues frames
    // must ring it, or its request waits for the thread's next device check.
    void flushRingsTheHookWhenItQueuedFrames()
    {
        static int rings = 0;
        rings = 0;
        PseudoiAPCommunicator c;
        c.setFramesQueuedHook([] { ++rings; });
        c.flush();
        QCOMPARE(rings, 0);
        const QByteArray text(600, 'x');
        c.write(text.constData(), text.size());
        c.flush();
        QCOMPARE(rings, 1);
    }
};

QTEST_GUILESS_MAIN(tst_PseudoiAPCommunicator)
#include "tst_pseudoiapcommunicator.moc"

// ctest-labels: tsan
// The device emulator: its frame and message codecs byte for byte, the device's
// answers and memory, and the whole thing over a real pseudo-terminal.
#include "zr240emucatalogue.h"
#include "zr240emucontrol.h"
#include "zr240emudevice.h"
#include "zr240emuframe.h"
#include "zr240emulator.h"
#include "zr240emumessage.h"

#include "tbqcommunicator.h"
#include "zrdevicefixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace ZREmu;

Q_DECLARE_METATYPE(Json::Value)

namespace {
// fromHex skips characters that are not hex digits, and the compiler joins neighbouring literals,
// so a frame can be written as header, payload and checksum pieces: "5508..." "5b5d" "f7" is one
// byte string.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

Json::Value parse(const char* text)
{
    // A mistake in a test's own JSON ends the whole program through qFatal instead of going on
    // with a null value, which a later check could mistake for something the device did.
    Json::Value v;
    if (!parseJson(QByteArray(text), v))
        qFatal("bad JSON in test: %s", text);
    return v;
}

// Gives an empty string for anything that has no verb: a null value, an empty array or a first
// item that is not text. Callers can therefore write verbOf(messages.value(0)); if nothing arrived
// the comparison fails with an empty verb instead of indexing into an empty list.
QString verbOf(const Json::Value& m) { return m.isArray() && m.size() && m[0].isString() ? QString::fromStdString(m[0].asString()) : QString(); }

// Plays the host on the slave side: writes hand-made frames, acknowledges and
// collects the device's messages.
class PtyHost
{
public:
    explicit PtyHost(const QString& path)
    {
        // O_NONBLOCK lets the read loop in readFor end when the line is empty, and O_NOCTTY keeps
        // the pseudo-terminal from becoming the test's controlling terminal. O_CLOEXEC keeps the
        // descriptor out of the programs that Child spawns, where it would hold the slave side
        // open.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0) {
            // Raw mode is needed because the frames are binary: a terminal in its usual mode would
            // echo bytes back, translate line ends, act on control characters and hold input back
            // until a newline.
            termios t{};
            ::tcgetattr(m_fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~PtyHost()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    // The descriptor is non-blocking, so a full line shows as a short or refused write; that is
    // recorded as a failure and not retried. QCOMPARE returns from this helper alone, so the
    // calling test runs on with the failure already noted.
    void writeRaw(const QByteArray& bytes) { QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size())); }
    // One message in as many 249-byte host frames as it takes.
    void send(const QByteArray& text)
    {
        // A frame's length counts six bytes besides the payload, so 249 payload bytes give 255,
        // the largest length one byte can hold. A text of 600 bytes goes out as 249, 249 and 102,
        // each frame under its own transaction id; an empty text sends nothing. Cuts fall at
        // bytes, possibly inside a UTF-8 letter, and the receiver has to join them.
        for (int at = 0; at < text.size(); at += 249)
            writeRaw(buildHostData(m_tid++, text.mid(at, 249)));
    }

    // Reads for up to `ms`, until `until` holds for what came so far.
    QByteArray readFor(int ms, const std::function<bool(const QByteArray&)>& until = {})
    {
        // Without a condition this takes the full `ms` even when the bytes came at once. What was
        // read is added to m_raw and stays there: the return value is a copy of everything not yet
        // decoded, including bytes from earlier calls.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            // Short waits of 20 ms let the loop look at the deadline and the condition regularly.
            // The result of poll is not needed, since the non-blocking read below finds out by
            // itself whether there is anything.
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            char buf[4096];
            ssize_t n;
            // Reads until the line has nothing more to give. An empty line, an end of file and a
            // port that was taken away all end this inner loop in the same way, and the outer loop
            // then goes on until its deadline.
            while ((n = ::read(m_fd, buf, sizeof buf)) > 0)
                m_raw.append(buf, int(n));
            if (until && until(m_raw))
                break;
        }
        return m_raw;
    }

    // Device data frames received so far, decoded to messages (the raw buffer is consumed).
    QVector<Json::Value> messages(int expected, int ms = 3000)
    {
        // Ends when enough messages came or the time is over, so the list can be shorter than
        // expected, or longer when one slice of reading brought several. Callers check the size,
        // and a call such as messages(1, 300) with an expected size of 0 shows that the device
        // stayed quiet for that long.
        QVector<Json::Value> out;
        QElapsedTimer timer;
        timer.start();
        while (out.size() < expected && timer.elapsed() < ms) {
            readFor(50);
            // Decoding also acknowledges: a data frame gets its host acknowledgement here, not
            // when its bytes are read. A test that calls only readFor leaves the device's frames
            // unacknowledged.
            decode(&out);
        }
        return out;
    }
    // These three counters run from the opening of the port and are not reset by messages(). A
    // frame with a wrong checksum counts as bad and as neither of the others.
    int acksSeen() const { return m_acks; }
    int dataFrames() const { return m_dataFrames; }
    int badFrames() const { return m_bad; }

private:
    // Takes whole frames off the front of m_raw and leaves an unfinished one for the next call.
    // For each data frame it checks the checksum, acknowledges, and passes the payload to the
    // splitter, which puts messages together across frames.
    void decode(QVector<Json::Value>* out)
    {
        for (;;) {
            // 0x55 starts a frame. Bytes before it are dropped, and a buffer without any 0x55 is
            // dropped whole, so junk does not reach the messages; a test that wants to see junk
            // has to look at readFor's bytes.
            const int start = m_raw.indexOf(char(0x55));
            if (start < 0) {
                m_raw.clear();
                return;
            }
            m_raw.remove(0, start);
            // Four bytes are enough to read either form of the length. The wait cannot hold up a
            // complete short frame, because even an acknowledgement has nine bytes.
            if (m_raw.size() < 4)
                return;
            int length = uint8_t(m_raw[1]);
            // Index of the first byte after the length, the one from which the length counts: 2 in
            // the short form, 4 in the long one. The command, transaction id and payload are all
            // found relative to it, so both forms share the code below.
            int lingo = 2;
            // A length byte of 0 announces the long form, with the real length in the next two
            // bytes, high byte first. A payload of 300 bytes has length 306, sent as 00 01 32.
            if (length == 0) {
                length = (uint8_t(m_raw[2]) << 8) | uint8_t(m_raw[3]);
                lingo = 4;
            }
            // The start byte and length bytes, then the counted bytes, then one checksum byte. The
            // frame 55 08 00 42 00 07 00 00 5b 5d f7 has length 8, so 2 + 8 + 1 = 11 bytes.
            const int total = lingo + length + 1;
            if (m_raw.size() < total)
                return;
            const QByteArray frame = m_raw.left(total);
            // Removed before the checksum is looked at, so that a bad frame is stepped over as a
            // whole and the loop moves on to what follows it.
            m_raw.remove(0, total);
            // The checksum covers everything between the start byte and itself, which is total - 2
            // bytes beginning at index 1.
            if (frameChecksum(frame.constData() + 1, total - 2) != uint8_t(frame[total - 1])) {
                // A bad frame is counted but not acknowledged, and its payload does not reach the
                // splitter.
                ++m_bad;
                continue;
            }
            const uint8_t command = uint8_t(frame[lingo + 1]);
            // An acknowledgement is only counted. It must not be acknowledged in turn, and it
            // carries no message text.
            if (command == AccessoryAck) {
                ++m_acks;
                continue;
            }
            ++m_dataFrames;
            // The payload starts six bytes after the counted part begins: one byte, the command,
            // two bytes of transaction id and two more. That is why its size is length - 6.
            m_payload.append(frame.mid(lingo + 6, length - 6));
            const uint16_t tid = uint16_t((uint8_t(frame[lingo + 2]) << 8) | uint8_t(frame[lingo + 3]));
            // The acknowledgement repeats the transaction id of the device's frame. The emulator
            // counts these, which answersOverPtyWithImmediateAcks compares with the number of data
            // frames seen here.
            writeRaw(buildHostAck(tid));
            // The splitter keeps an unfinished message between calls, so a preset spread over
            // several frames comes out as one value. Garbled text and junk are left out without a
            // failure.
            for (const HostText& t : m_splitter.feed(m_payload))
                if (t.kind == HostText::Message)
                    out->append(t.value);
            // The splitter has taken these bytes over; left in place they would be fed to it a
            // second time together with the next frame.
            m_payload.clear();
        }
    }

    int m_fd = -1;
    // Transaction id for the next frame from send(). It starts at 0 and wraps after 0xFFFF; frames
    // written with writeRaw bring their own id and do not move it.
    uint16_t m_tid = 0;
    // Bytes read but not yet decoded; between calls of messages() at most the beginning of an
    // unfinished frame is left here.
    QByteArray m_raw;
    QByteArray m_payload;
    // Has to live as long as the port is open, since it holds the part of a message whose next
    // frame is still to come.
    HostMessageSplitter m_splitter;
    int m_acks = 0;
    int m_bad = 0;
    int m_dataFrames = 0;
};

// A catalogue path that does not exist makes the emulator fall back to its built-in models, so the
// tests that use these options do not depend on the catalogue file in the source tree.
ZR240Emulator::Options builtInOptions()
{
    ZR240Emulator::Options o;
    o.cataloguePath = QStringLiteral("/nonexistent/catalogue.xml");
    return o;
}
} // namespace

// Works from the inside out: the frame and message codecs on plain bytes, then DeviceModel through
// direct calls, then ZR240Emulator over a pseudo-terminal with PtyHost as the host, and at the end
// the application's own link in PtyHost's place. The class has no members, and each test builds
// its own device or emulator, so those tests can run singly; a slot ending in _data supplies the
// rows of the slot it is named after.
class tst_ZR240Emulator : public QObject
{
    Q_OBJECT

private slots:
    // ---- frames
    void frameBuilders_data();
    void frameBuilders();
    void frameReader_data();
    void frameReader();
    void longDeviceFrameUsesSixteenBitLength();

    // ---- messages
    void splitter_data();
    void splitter();
    void compactTextIsUtf8WithoutBlanks();

    // ---- catalogue and presets
    void catalogueFromXmlFixture();
    void missingCatalogueFallsBackToBuiltInModels();
    void presetsCarryAwkwardNames();
    void hostileSlotsHoldValuesNoControlShows();

    // ---- device answers
    void requests_data();
    void requests();
    void chainEditsRenumberLinksAndNotify();
    void blocksKeepTheirIdentityThroughEveryChainEdit();
    void chainChangesNameWhatMadeThem();
    void storeAndSelectTrackLastPresetAndDirtyFlag();
    void deviceSideActionsNotifyOnlyWhileSubscribed();
    void notificationForms_data();
    void notificationForms();
    void plainChainNoteDrawIsSeeded();
    void plainChainNotePath_data();
    void plainChainNotePath();
    void provenanceFollowsTheBufferIntoEverySlotWrite();
    void firmwareUpdateHandshake();

    // ---- over the pseudo-terminal
    void answersOverPtyWithImmediateAcks();
    void firmwareBlockCarriesRawBytes();
    void faultsChangeWhatTheHostSees();
    void heldAnswerAndItsNotificationsGoApart();
    void echoTiming();
    void unplugRemovesLinkAndReplugRestoresIt();
    void reenumerationOnAFlashCommand_data();
    void reenumerationOnAFlashCommand();
    void waitForHostMessageRunsTheEventLoop();
    void pacingSlowsTheLine();
    void controlCommands();
    void programStartsWithLinkAndTakesCommands();

    // ---- with the application's own device link
    void roundTripWithTheApplicationsMessageLayer();
};

// ------------------------------------------------------------------ frames

void tst_ZR240Emulator::frameBuilders_data()
{
    // The expected bytes are written by hand, so that an error shared by the builders and
    // frameChecksum cannot hide. The last literal in a row is the checksum: the number that brings
    // the sum of the bytes after 0x55 to a multiple of 256. In the first row 06 00 02 12 34 00 42
    // sum to 0x90, and 0x100 - 0x90 = 0x70.
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("host ack 0x1234") << buildHostAck(0x1234) << hex("5506000212340042" "70");
    // 06 00 41 12 34 00 43 sum to 0xD0: checksum 0x30
    QTest::newRow("device ack 0x1234") << buildAccessoryAck(0x1234) << hex("5506004112340043" "30");
    // The largest id fills both of its bytes and pushes the sum past 256: 06 00 41 FF FF 00 43
    // give 0x288, of which the low byte 0x88 counts, so the checksum is 0x78.
    QTest::newRow("device ack wraps id") << buildAccessoryAck(0xFFFF) << hex("550600" "41FFFF0043" "78");
    // 08 00 42 00 07 00 00 5b 5d sum to 0x109: checksum 0xf7
    QTest::newRow("device data []") << buildAccessoryData(7, "[]") << hex("5508004200070000" "5b5d" "f7");
}

void tst_ZR240Emulator::frameBuilders()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex text, so that a failure prints the two frames in a form that can be
    // read byte by byte.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void tst_ZR240Emulator::frameReader_data()
{
    // The pieces stand for what single reads from the line bring; they go to one reader in order.
    // A row expects one letter for each item the reader reports.
    QTest::addColumn<QVector<QByteArray>>("pieces");
    QTest::addColumn<QString>("kinds"); // D data, A ack, C bad checksum, J junk
    QTest::addColumn<QByteArray>("payload"); // of the first data frame

    const QByteArray data = buildHostData(5, "[\"rp\",1,\"STATE\"]");
    // The same frame with its checksum one too high and everything else intact, so the checksum
    // alone decides the outcome.
    QByteArray bad = data;
    bad[bad.size() - 1] = char(bad[bad.size() - 1] + 1);
    QTest::newRow("data frame") << QVector<QByteArray>{data} << "D" << QByteArray("[\"rp\",1,\"STATE\"]");
    // A 0xFF directly before the start byte belongs to the frame and is not reported as junk;
    // compare the row with 00 ff 01, which gives a J.
    QTest::newRow("0xFF lead-in") << QVector<QByteArray>{QByteArray(1, char(0xFF)) + data} << "D" << QByteArray("[\"rp\",1,\"STATE\"]");
    // The first cut falls inside the header, after the third byte. The second, at byte 10, falls
    // two bytes into the payload, which begins at index 8.
    QTest::newRow("in pieces") << QVector<QByteArray>{data.left(3), data.mid(3, 7), data.mid(10)} << "D"
                               << QByteArray("[\"rp\",1,\"STATE\"]");
    QTest::newRow("host ack") << QVector<QByteArray>{buildHostAck(9)} << "A" << QByteArray();
    QTest::newRow("wrong checksum") << QVector<QByteArray>{bad} << "C" << QByteArray();
    // Three stray bytes in a row are reported as one junk item, not as three.
    QTest::newRow("junk then frame") << QVector<QByteArray>{hex("00ff01") + data} << "JD" << QByteArray("[\"rp\",1,\"STATE\"]");
    // The reader takes the host's side of the protocol, so a well-formed frame with a command that
    // the device sends is junk to it. The data frame right behind it must still be found.
    QTest::newRow("device command from host is junk") << QVector<QByteArray>{buildAccessoryAck(1) + data} << "JD"
                                                       << QByteArray("[\"rp\",1,\"STATE\"]");
    // length byte 0 and a 16-bit length of 8: "[]" in the long form
    QByteArray longForm = hex("55" "000008" "00430001" "0000" "5b5d");
    // The checksum is not in the frame yet, so leaving out the start byte makes it size - 1 bytes.
    // The length of 8 is six bytes of header and the two of "[]".
    longForm.append(char(frameChecksum(longForm.constData() + 1, longForm.size() - 1)));
    QTest::newRow("16-bit length") << QVector<QByteArray>{longForm} << "D" << QByteArray("[]");
}

// One reader gets all the pieces, so a frame cut between two calls is completed from what the
// reader kept of the first.
void tst_ZR240Emulator::frameReader()
{
    QFETCH(QVector<QByteArray>, pieces);
    QFETCH(QString, kinds);
    QFETCH(QByteArray, payload);
    HostFrameReader reader;
    QString seen;
    QByteArray firstPayload;
    for (const QByteArray& piece : pieces) {
        for (const HostFrame& f : reader.feed(piece)) {
            // The kind is used as an index into the four letters, so this line depends on the
            // order of the enum: data, acknowledgement, bad checksum, junk, counted from 0. A kind
            // added or moved there needs the same change here.
            seen += QLatin1Char("DACJ"[f.kind]);
            if (f.kind == HostFrame::Data && firstPayload.isEmpty())
                firstPayload = f.payload;
        }
    }
    QCOMPARE(seen, kinds);
    QCOMPARE(firstPayload, payload);
    // Nothing may stay behind once the last piece is handled; a leftover would be put in front of
    // the next frame from the host.
    QCOMPARE(reader.buffered(), 0);
}

// 300 payload bytes and six of header make 306, too much for one length byte. That byte is then 0
// and the next two hold 0x0132, so the frame has 1 + 3 + 306 + 1 = 311 bytes.
void tst_ZR240Emulator::longDeviceFrameUsesSixteenBitLength()
{
    const QByteArray payload(300, 'x');
    const QByteArray frame = buildAccessoryData(1, payload);
    QCOMPARE(uint8_t(frame[1]), uint8_t(0));
    QCOMPARE((uint8_t(frame[2]) << 8) | uint8_t(frame[3]), 306);
    QCOMPARE(frame.size(), 1 + 3 + 306 + 1);
    // size - 2 leaves out the start byte and the checksum itself. In the long form the zero byte
    // and both length bytes are part of the sum.
    QCOMPARE(frameChecksum(frame.constData() + 1, frame.size() - 2), uint8_t(frame.back()));
    // Up to 251 payload bytes still fit the one-byte form (length 255).
    QCOMPARE(uint8_t(buildAccessoryData(1, QByteArray(249, 'x'))[1]), uint8_t(255));
}

// ------------------------------------------------------------------ messages

void tst_ZR240Emulator::splitter_data()
{
    // Each piece is the payload of one frame. Message borders and frame borders are independent of
    // each other: a message may span several pieces, and a piece may hold several messages.
    QTest::addColumn<QVector<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("expected"); // "M:<compact>", "G", "J:<size>"

    QTest::newRow("one") << QVector<QByteArray>{"[\"rp\",0,\"STATE\"]"} << QStringList{"M:[\"rp\",0,\"STATE\"]"};
    QTest::newRow("two back to back") << QVector<QByteArray>{"[\"rp\",0,\"STATE\"][\"sbs\",1,\"\",1]"}
                                      << QStringList{"M:[\"rp\",0,\"STATE\"]", "M:[\"sbs\",1,\"\",1]"};
    // The cut is inside a string, where the splitter has to remember both the open bracket and the
    // open quote until the next piece.
    QTest::newRow("split across frames") << QVector<QByteArray>{"[\"sp\",4,\"preset/na", "me\",\"A\"]"}
                                         << QStringList{"M:[\"sp\",4,\"preset/name\",\"A\"]"};
    // Brackets inside a string must not count: taken as structure, the first ] in "Solo ] [x"
    // would end the message in the middle of the name. The escaped quotes must not end the string
    // either.
    QTest::newRow("brackets and quotes in a name")
        << QVector<QByteArray>{"[\"sp\",2,\"preset/name\",\"Solo ] [x \\\"q\\\"\"]"}
        << QStringList{"M:[\"sp\",2,\"preset/name\",\"Solo ] [x \\\"q\\\"\"]"};
    // A run of closing brackets that belongs to no message comes out as one junk item with its
    // size, and the message directly after it is read normally.
    QTest::newRow("resync run before a message") << QVector<QByteArray>{QByteArray(240, ']') + "[\"rp\",3,\"VERSION\"]"}
                                                 << QStringList{"J:240", "M:[\"rp\",3,\"VERSION\"]"};
    // The brackets match but the text between them is not valid JSON, so the end of the message is
    // known while its value is not.
    QTest::newRow("garbled") << QVector<QByteArray>{"[\"rp\",,]"} << QStringList{"G"};
    // The six data bytes are 22 5d 00 ff 5b 5c: a quote, a closing bracket, a zero, 0xFF, an
    // opening bracket and a backslash. Read as JSON text they would end the string at once. The
    // length is passed to QByteArray because the zero would cut a C string short.
    QByteArray block = "[\"wf\",9,-2147483648,6,\"";
    block += QByteArray("\"]\x00\xff[\\", 6);
    block += "\"][\"rp\",10,\"STATE\"]";
    // The first cut, at 20, comes just before the count, so the splitter does not yet know how
    // many bytes to take. The second piece brings the count, the quote and exactly the six data
    // bytes, and the third starts with the closing quote. In the expected text B: is followed by
    // the data in hex and by the raw message with its data left out.
    QTest::newRow("wf block read by its count")
        << QVector<QByteArray>{block.left(20), block.mid(20, 9), block.mid(29)}
        << QStringList{"B:225d00ff5b5c [\"wf\",9,-2147483648,6,\"\"]", "M:[\"rp\",10,\"STATE\"]"};
}

// Turns each item the splitter reports into a short text, so that a row's whole result is one list
// and the order of messages, garbled text and junk is checked along with their content.
void tst_ZR240Emulator::splitter()
{
    QFETCH(QVector<QByteArray>, pieces);
    QFETCH(QStringList, expected);
    HostMessageSplitter splitter;
    QStringList seen;
    for (const QByteArray& piece : pieces) {
        for (const HostText& t : splitter.feed(piece)) {
            // A block is also of kind Message, so it has to be tested for first. Its bytes must be
            // in both places, item 4 of the value and blockData, while raw shows an empty string
            // where they were.
            if (t.kind == HostText::Message && !t.blockData.isEmpty()) {
                QCOMPARE(t.value[4].asString(), t.blockData.toStdString());
                seen << QStringLiteral("B:") + t.blockData.toHex() + QLatin1Char(' ') + QString::fromUtf8(t.raw);
            } else if (t.kind == HostText::Message) {
                seen << QStringLiteral("M:") + QString::fromUtf8(compactJson(t.value));
            } else if (t.kind == HostText::Garbled) {
                seen << QStringLiteral("G");
            } else {
                seen << QStringLiteral("J:%1").arg(t.raw.size());
            }
        }
    }
    QCOMPARE(seen, expected);
    // All of the input has been accounted for; text still held here would become the beginning of
    // the next message.
    QCOMPARE(splitter.buffered(), 0);
}

void tst_ZR240Emulator::compactTextIsUtf8WithoutBlanks()
{
    Json::Value m(Json::arrayValue);
    m.append("rpr");
    m.append(1);
    m.append(2);
    m.append(QStringLiteral("Grüße \"100%\" [x]").toStdString());
    QCOMPARE(compactJson(m), QStringLiteral("[\"rpr\",1,2,\"Grüße \\\"100%\\\" [x]\"]").toUtf8());
    // The keys are set as b, then a, and written as a, then b. This fixed order is what lets other
    // tests compare objects as strings, such as the reply to an "rc" of "system".
    Json::Value o(Json::objectValue);
    o["b"] = 1;
    o["a"]["c"] = "d";
    QCOMPARE(compactJson(o), QByteArray("{\"a\":{\"c\":\"d\"},\"b\":1}"));
}

// ------------------------------------------------------------------ catalogue

void tst_ZR240Emulator::catalogueFromXmlFixture()
{
    // The fixture goes to a temporary folder that is deleted with `dir`, and the file is closed
    // before loading so that all of its text has reached the disk.
    QTemporaryDir dir;
    const QString path = dir.filePath("cat.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0"?>
<ZRPedal version="1.0">
 <Effects>
  <Category type="Distortion"><SubCategory>
    <Distortion address="TS9" displayName="Screamer"><Switch x="1"/><Params>
      <Param address="ENABLE" value="1"/><Param address="DRIVE" value="40" minValue="0" maxValue="100"/></Params></Distortion>
    <Other address="IGNORED"/>
  </SubCategory><SubCategory><Distortion address="SECOND"><Params/></Distortion></SubCategory></Category>
  <Category type="Bogus"><SubCategory><Bogus address="NOPE"/></SubCategory></Category>
  <Category type="Mod"><SubCategory><Chorus address="CH1"><Params><Param address="ENABLE" value="1"/></Params></Chorus></SubCategory>
   <SubCategory><Flanger address="FL1"><Params><Param address="ENABLE" value="0"/></Params></Flanger></SubCategory></Category>
  <Category type="EQ"><SubCategory><EQ address="EQ"><Params><Param address="ENABLE" value="1"/><Param address="LOW FREQ" value="12"/></Params></EQ></SubCategory></Category>
 </Effects>
 <Cabinets><Category type="Cabinet"><SubCategory><Cab address="C412" id="7"/></SubCategory></Category></Cabinets>
 <Amplifiers><Category type="Amp"><SubCategory><Amp1 address="PLEXI" cabType="C412"><Params>
   <Param address="ENABLE" value="1"/><Param address="GAIN" value="5"/><Param address="CABINET" value="0"/></Params></Amp1></SubCategory></Category></Amplifiers>
</ZRPedal>)");
    f.close();

    EmuCatalogue cat;
    QVERIFY(cat.load(path));
    QStringList ids;
    for (const EmuModel& m : cat.models())
        ids << m.componentId();
    // Both the selection and the order count. Left out are the element IGNORED, whose tag is not
    // its category's, SECOND from the second distortion subcategory, and the category Bogus. Mod
    // does give a model from each of its two subcategories, CH1 and FL1.
    QCOMPARE(ids, (QStringList{"dist.TS9", "mod.CH1", "mod.FL1", "eq.EQ", "amp.PLEXI"}));
    QCOMPARE(cat.cabinets().size(), 1);

    // The amplifier's block names its default cabinet by id; EQ is flat, others nested.
    const Json::Value amp = cat.blockFor(*cat.findByComponentId("amp.PLEXI"));
    // The file gives CABINET the value 0, but cabType names C412, whose id is 7, and that id is
    // what the block has to hold.
    QCOMPARE(amp["fx"]["CABINET"].asInt(), 7);
    QCOMPARE(amp["ENABLE"].asInt(), 1);
    // The on/off state belongs to the block and not to the model's values, so ENABLE is beside
    // "fx" and must not be repeated inside it.
    QVERIFY(!amp["fx"].isMember("ENABLE"));
    const Json::Value eq = cat.blockFor(*cat.findByComponentId("eq.EQ"));
    // In a flat block the name and the values are directly in the block, without "fx". Code that
    // walks a chain has to look for the name in both places.
    QCOMPARE(eq["name"].asString(), std::string("eq.EQ"));
    QCOMPARE(eq["LOW FREQ"].asInt(), 12);
    QVERIFY(!eq.isMember("fx"));
}

void tst_ZR240Emulator::missingCatalogueFallsBackToBuiltInModels()
{
    EmuCatalogue cat;
    // load() reports the failure but leaves the catalogue usable: the checks below find models in
    // the same object. fromFile() tells the two cases apart afterwards.
    QVERIFY(!cat.load("/nonexistent/ZRPedalInfo.xml"));
    QVERIFY(!cat.fromFile());
    for (int category : {2, 3, 4, 6, 7, 8, 9, 10, 11, 15})
        QVERIFY2(cat.firstOfCategory(category), qPrintable(QString::number(category)));
    QVERIFY(cat.findByComponentId("vol.VOLUME"));
    QVERIFY(cat.findByComponentId("eq.EQ"));
    // The source tree's catalogue, once it exists, is what the emulator reads by default.
    if (QFileInfo::exists(ZR240Emulator::defaultCataloguePath())) {
        EmuCatalogue real;
        QVERIFY(real.load(ZR240Emulator::defaultCataloguePath()));
        QVERIFY(real.firstOfCategory(6));
    }
}

void tst_ZR240Emulator::presetsCarryAwkwardNames()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    QString all;
    // Both banks have 99 slots, 0 to 98. The names are gathered over all of them, because the
    // awkward characters only need to occur somewhere and not in every name.
    for (int i = 0; i < 99; ++i) {
        const Json::Value p = device.value(QStringLiteral("banks/factory/%1").arg(i));
        QVERIFY(p["fxc"].isObject() && p["ctrls"].isObject() && p["PRS LEVL"].isIntegral() && p["FACTMODIFY"].isIntegral());
        QVERIFY(p["fxc"].size() >= 2 && p["fxc"].size() <= 10);
        all += QString::fromStdString(p["name"].asString()) + QString::fromStdString(device.value(QStringLiteral("banks/user/%1/name").arg(i)).asString());
    }
    for (const char* piece : {"ü", "\"", "%", "[", "]", "日本"})
        QVERIFY2(all.contains(QString::fromUtf8(piece)), piece);

    // Asked for by an option, since a name with an unmatched bracket breaks any reader that counts
    // brackets without minding quotes. User slot 6 is one that then holds such a name.
    DeviceOptions opts;
    opts.unbalancedBracketNames = true;
    DeviceModel odd(cat, opts);
    QVERIFY(QString::fromStdString(odd.value("banks/user/6/name").asString()).count('[')
            != QString::fromStdString(odd.value("banks/user/6/name").asString()).count(']'));
}

void tst_ZR240Emulator::hostileSlotsHoldValuesNoControlShows()
{
    // The same hostile data whichever catalogue the emulator reads.
    EmuCatalogue builtIn;
    builtIn.loadBuiltIn();
    EmuCatalogue file;
    // Unlike the tests on the built-in models, this one needs the source tree's catalogue to be
    // present and readable.
    QVERIFY(file.load(ZR240Emulator::defaultCataloguePath()));
    for (const EmuCatalogue* cat : {&builtIn, &file}) {
        DeviceModel device(*cat);
        // Reads a path below one user slot: at(80, "PRS LEVL") asks for "banks/user/80/PRS LEVL".
        auto at = [&device](int slot, const char* path) {
            return device.value(QStringLiteral("banks/user/%1/").arg(slot) + QString::fromUtf8(path));
        };
        // The values are written out as numbers and not taken from the catalogue, so both
        // catalogues must produce identical data in slots 80 to 83. Anything that looks at these
        // slots can rely on the same positions and values.
        QCOMPARE(at(80, "fxc/1/fx/MID").asInt(), 97);
        QCOMPARE(at(80, "fxc/1/fx/TREBLE").asInt(), 92);
        QCOMPARE(at(80, "fxc/0/ENABLE").asInt(), 2);
        QCOMPARE(at(80, "PRS LEVL").asInt(), 130);
        QCOMPARE(at(81, "fxc/3/VOLUME").asInt(), 140);
        QCOMPARE(at(81, "PRS LEVL").asInt(), -4);
        QCOMPARE(at(82, "fxc/0/fx/PEDAL").asInt(), 150);
        QCOMPARE(at(82, "fxc/0/fx/WAH LEVL").asInt(), 30);
        QCOMPARE(at(82, "ctrls/altTreadle/MAX").asInt(), 200);
        QCOMPARE(at(82, "ctrls/lfo1/WAVEFORM").asInt(), 9);
        // This slot has no level at all, which is a different case from a level out of range: the
        // value is null while the chain is still there.
        QVERIFY(at(83, "PRS LEVL").isNull());
        QVERIFY(at(83, "fxc").size() >= 2);
        // The slots on either side of the hostile range have to stay ordinary.
        QVERIFY(at(79, "PRS LEVL").isIntegral() && at(84, "PRS LEVL").isIntegral());

        // Every other ranged parameter of a hostile block lies past an end of its range.
        const Json::Value eq = at(81, "fxc/2");
        const EmuModel* eqModel = cat->findByComponentId(QString::fromStdString(eq["name"].asString()));
        QVERIFY(eqModel);
        // The equaliser is a flat block, so its parameters are read from the block itself. ENABLE
        // is a switch without such a range and is left out; each of the others must lie below its
        // minimum or above its maximum.
        for (const EmuParam& p : eqModel->params) {
            const int v = eq[p.key.toStdString()].asInt();
            if (p.key != QLatin1String("ENABLE"))
                QVERIFY2(v < p.minValue || v > p.maxValue, qPrintable(p.key));
        }

        // Names with brackets, quotes and letters past ASCII.
        QString names;
        for (int slot = 80; slot < 84; ++slot)
            names += QString::fromStdString(at(slot, "name").asString());
        for (const char* refused : {"[", "]", "\"", "ß", "Ü"})
            QVERIFY2(names.contains(QString::fromUtf8(refused)), refused);
    }
}

// ------------------------------------------------------------------ device answers

void tst_ZR240Emulator::requests_data()
{
    // Each row is one request to a fresh device. A reply starts with its verb, the device's own
    // serial and the serial of the request it answers; a row's request serial therefore comes back
    // as the third item.
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");  // compact reply with device serial 0
    QTest::addColumn<QString>("path");   // checked afterwards (optional)
    QTest::addColumn<QString>("value");  // its compact value

    QTest::newRow("rp STATE") << R"(["rp",5,"STATE"])" << R"(["rpr",0,5,0])" << "" << "";
    // 16909060 is 0x01020304, the same number that programStartsWithLinkAndTakesCommands reads
    // from the running program.
    QTest::newRow("rp VERSION") << R"(["rp",6,"VERSION"])" << R"(["rpr",0,6,16909060])" << "" << "";
    QTest::newRow("rp missing") << R"(["rp",7,"system/NOPE"])" << R"(["nack",0,7])" << "" << "";
    // The name in this slot comes from the generated presets, so no exact reply is given.
    // requests() then checks the verb, the serial 8 and that the value is a string.
    QTest::newRow("rp user name") << R"(["rp",8,"banks/user/98/name"])" << "" << "" << "";
    QTest::newRow("sp level") << R"(["sp",9,"preset/PRS LEVL",80])" << R"(["ack",0,9])" << "system/PRESETDIRTY" << "1";
    // The type counts as well as the value: "80" as text is refused where 80 is taken, and a
    // refused write must not mark the buffer as changed.
    QTest::newRow("sp level as string refused") << R"(["sp",9,"preset/PRS LEVL","80"])" << R"(["nack",0,9])"
                                                << "system/PRESETDIRTY" << "0";
    QTest::newRow("sp sync") << R"(["sp",1,"system/SYNC","00FF"])" << R"(["ack",0,1])" << "system/SYNC" << R"("00FF")";
    QTest::newRow("sp usb rec") << R"(["sp",1,"system/USB REC",12])" << R"(["ack",0,1])" << "system/USB REC" << "12";
    QTest::newRow("sp parameter") << R"(["sp",2,"preset/fxc/0/fx/THRESH",77])" << R"(["ack",0,2])"
                                  << "preset/fxc/0/fx/THRESH" << "77";
    QTest::newRow("sp cabinet") << R"(["sp",2,"preset/fxc/2/fx/CABINET",2])" << R"(["ack",0,2])" << "preset/fxc/2/fx/CABINET" << "2";
    // The cabinet has to exist. After the refusal the path still holds the 1 from the chain that
    // requests() sets up.
    QTest::newRow("sp unknown cabinet") << R"(["sp",2,"preset/fxc/2/fx/CABINET",99])" << R"(["nack",0,2])"
                                        << "preset/fxc/2/fx/CABINET" << "1";
    // Writing a model's name replaces the block's values by those of the new model: GAIN goes from
    // 55 to 80, and LEVEL 60 appears although the request mentions neither.
    QTest::newRow("sp model name changes the model") << R"(["sp",2,"preset/fxc/1/fx/name","dist.FUZZ"])" << R"(["ack",0,2])"
                                                     << "preset/fxc/1/fx" << R"({"GAIN":80,"LEVEL":60,"name":"dist.FUZZ"})";
    QTest::newRow("sp unknown model") << R"(["sp",2,"preset/fxc/1/fx/name","dist.NOPE"])" << R"(["nack",0,2])"
                                      << "preset/fxc/1/fx/name" << R"("dist.OVERDRIVE")";
    QTest::newRow("sp unknown parameter") << R"(["sp",2,"preset/fxc/0/fx/NOPE",1])" << R"(["nack",0,2])" << "" << "";
    QTest::newRow("sp link") << R"(["sp",3,"preset/ctrls/ctrlC/LNK","../../fxc/0/ENABLE"])" << R"(["ack",0,3])"
                             << "preset/ctrls/ctrlC/LNK" << R"("../../fxc/0/ENABLE")";
    QTest::newRow("sp factory refused") << R"(["sp",3,"banks/factory/1/name","x"])" << R"(["nack",0,3])" << "" << "";
    // The flash commands take the string "1"; the number 1 is refused and the state stays 0. The
    // next row sends the string and gets state 1.
    QTest::newRow("enter bank needs the string 1") << R"(["sp",4,"flash/ENTER BANK",1])" << R"(["nack",0,4])" << "STATE" << "0";
    QTest::newRow("enter bank") << R"(["sp",4,"flash/ENTER BANK","1"])" << R"(["ack",0,4])" << "STATE" << "1";
    QTest::newRow("complete outside update mode") << R"(["sp",4,"flash/COMPLETE","1"])" << R"(["nack",0,4])" << "" << "";
    QTest::newRow("subscribe") << R"(["sbs",10,"",1])" << R"(["ack",0,10])" << "" << "";
    QTest::newRow("subscribe not on root") << R"(["sbs",10,"preset",1])" << R"(["nack",0,10])" << "" << "";
    // The answer to "rc" wraps the subtree in an object under the last part of its path, here
    // "system". For a bank slot that key is the slot's number.
    QTest::newRow("rc system") << R"(["rc",11,"system"])"
                               << R"(["rcr",0,11,{"system":{"FSWMODE":0,"LAST PRES":0,"MODE":0,"PDL CAL":0,"PRESETDIRTY":0,"SYNC":"","USB PBKQ":50,"USB REC":12,"VERBOSE":0}}])"
                               << "" << "";
    QTest::newRow("rc missing slot") << R"(["rc",12,"banks/user/99"])" << R"(["nack",0,12])" << "" << "";
    QTest::newRow("ssc ctrls") << R"(["ssc",13,"preset/ctrls",{"ctrlB":{"LNK":"../../fxc/1/ENABLE"}}])" << R"(["ack",0,13])"
                               << "preset/ctrls/ctrlB/LNK" << R"("../../fxc/1/ENABLE")";
    // With an empty path the object's own key says what is replaced, here the whole edit buffer.
    QTest::newRow("import") << R"(["ssc",14,"",{"preset":{"name":"Imp","PRS LEVL":3,"FACTMODIFY":0,"fxc":{},"ctrls":{}}}])"
                            << R"(["ack",0,14])" << "preset/name" << R"("Imp")";
    QTest::newRow("import of a non-object refused") << R"(["ssc",14,"",{"preset":5}])" << R"(["nack",0,14])" << "" << "";
    // The keys of the object name the slots to write, and the last one allowed is 98, as the
    // refused paste into 99 shows.
    QTest::newRow("paste into slot") << R"(["ssc",15,"banks/user",{"4":{"name":"Pasted ü","fxc":{}}}])" << R"(["ack",0,15])"
                                     << "banks/user/4/name" << R"("Pasted ü")";
    QTest::newRow("paste beyond 98 refused") << R"(["ssc",15,"banks/user",{"99":{"name":"x"}}])" << R"(["nack",0,15])" << "" << "";
    // A request the device does not know still gets an answer with its serial, so the host is not
    // left waiting.
    QTest::newRow("unknown verb") << R"(["rca",16,"preset"])" << R"(["nack",0,16])" << "" << "";
    QTest::newRow("dc out of range") << R"(["dc",17,"preset/fxc/9"])" << R"(["nack",0,17])" << "" << "";
    // The list must name each old position once; [0,0] names one twice and would lose a block.
    QTest::newRow("shc not a permutation") << R"(["shc",18,"preset/fxc",[0,0]])" << R"(["nack",0,18])" << "" << "";
    QTest::newRow("wf outside update mode") << R"(["wf",19,0,2,"ab"])" << R"(["nack",0,19])" << "" << "";
}

void tst_ZR240Emulator::requests()
{
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QString, path);
    QFETCH(QString, value);
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    // A known chain in the edit buffer: gate, drive, amplifier.
    device.setValue("preset", parse(R"({"name":"T","PRS LEVL":50,"FACTMODIFY":1,
        "fxc":{"0":{"ENABLE":1,"fx":{"name":"gate.NOISEGATE","THRESH":30}},
               "1":{"ENABLE":1,"fx":{"name":"dist.OVERDRIVE","GAIN":55}},
               "2":{"ENABLE":1,"fx":{"name":"amp.BRITCRUNCH","GAIN":60,"CABINET":1}}},
        "ctrls":{"ctrlA":{"LNK":""},"ctrlB":{"LNK":""},"ctrlC":{"LNK":""}}})"));
    // Collects what the device would tell the host. It has to stay empty for every row, the one
    // that subscribes included, because a subscription by itself produces no notification.
    QVector<Json::Value> notes;
    const Json::Value r = device.handle(parse(request.toUtf8().constData()), &notes);
    if (!reply.isEmpty())
        QCOMPARE(QString::fromUtf8(compactJson(r)), reply);
    else
        QVERIFY(verbOf(r) == "rpr" && r[3].isString() && r[2].asInt() == 8);
    // Looks into the device's memory after the answer, so that a request acknowledged without
    // effect, or refused and still carried out, is caught.
    if (!path.isEmpty())
        QCOMPARE(QString::fromUtf8(compactJson(device.value(path))), value);
    QVERIFY(notes.isEmpty()); // nobody subscribed
}

// Links name a block by its position, so an edit of the chain must rewrite them or a control would
// move on to another block. The test lets one chain go through all the edits and compares order,
// links and notifications after each.
void tst_ZR240Emulator::chainEditsRenumberLinksAndNotify()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    device.setValue("preset/fxc", parse(R"({"0":{"ENABLE":1,"fx":{"name":"gate.NOISEGATE"}},
        "1":{"ENABLE":1,"fx":{"name":"dist.OVERDRIVE"}},"2":{"ENABLE":0,"fx":{"name":"amp.BRITCRUNCH","CABINET":1}}})"));
    device.setValue("preset/ctrls", parse(R"({"ctrlA":{"LNK":"../../fxc/1/ENABLE"},"ctrlB":{"LNK":"../../fxc/0/ENABLE"},
        "treadle":{"LNK":"../../fxc/2/fx/GAIN","MIN":0,"MAX":100}})"));
    QVector<Json::Value> notes;
    // Without this subscription the edits below would succeed but leave `notes` empty.
    QCOMPARE(verbOf(device.handle(parse(R"(["sbs",1,"",1])"), &notes)), QStringLiteral("ack"));

    struct Step
    {
        const char* request;
        const char* note;       // verb of the notification, "" for none
        const char* ids;        // component ids of the chain afterwards, by position
        const char* links;      // ctrlA, ctrlB, treadle links' positions ("-" unlinked)
    };
    // The list in "shc" gives the old position for each new place: [1,2,0] puts the drive first,
    // the amplifier second and the gate last. ctrlA follows the drive from 1 to 0, ctrlB the gate
    // from 0 to 2, the treadle the amplifier from 2 to 1, hence "0 2 1". Deleting the block at 0
    // later clears ctrlA's link and moves the other two down by one. The steps build on each other
    // and cannot be reordered.
    const Step steps[] = {
        {R"(["shc",2,"preset/fxc",[1,2,0]])", "nsc", "dist amp gate", "0 2 1"},
        {R"(["ssc",3,"preset/fxc",{"1":{"ENABLE":1,"fx":{"name":"dly.TAPE","TIME":300}}}])", "nac", "dist dly amp gate", "0 3 2"},
        {R"(["dc",4,"preset/fxc/0"])", "ndc", "dly amp gate", "- 2 1"},
        {R"(["ssc",5,"preset/fxc/0",{"fx":{"name":"rvb.HALL"}}])", "np", "rvb amp gate", "- 2 1"},
        {R"(["ssc",6,"preset/fxc/0",{"fx":{"name":"rvb.NOSUCH"}}])", "", "rvb amp gate", "- 2 1"},
    };
    for (const Step& step : steps) {
        // Cleared for each step, so the size checked below counts this step's notifications alone.
        notes.clear();
        const Json::Value r = device.handle(parse(step.request), &notes);
        // An empty `note` stands for a refused step: the answer must be a nack, and nothing may be
        // announced.
        QCOMPARE(verbOf(r), QString(*step.note ? "ack" : "nack"));
        QCOMPARE(notes.size(), *step.note ? 1 : 0);
        if (*step.note)
            QCOMPARE(verbOf(notes[0]), QString(step.note));
        QStringList ids, links;
        const Json::Value fxc = device.value("preset/fxc");
        // The chain is an object with the keys "0", "1" and so on, not an array. Counting up to
        // size() finds all blocks only if the edits left no gap in the numbers; with a gap an
        // empty id would show in the comparison.
        for (Json::ArrayIndex i = 0; i < fxc.size(); ++i) {
            const Json::Value& b = fxc[std::to_string(i)];
            ids << QString::fromStdString(b["fx"]["name"].asString()).section('.', 0, 0);
        }
        for (const char* c : {"ctrlA", "ctrlB", "treadle"}) {
            const QString l = QString::fromStdString(device.value(QStringLiteral("preset/ctrls/%1/LNK").arg(c)).asString());
            // Split at the slashes, "../../fxc/1/ENABLE" gives "..", "..", "fxc", "1", "ENABLE",
            // so part 3, counted from 0, is the position.
            links << (l.isEmpty() ? QStringLiteral("-") : l.section('/', 3, 3));
        }
        QCOMPARE(ids.join(' '), QString(step.ids));
        QCOMPARE(links.join(' '), QString(step.links));
    }
    // The model change keeps the block's on/off state and reports the new id.
    QCOMPARE(device.value("preset/fxc/0/ENABLE").asInt(), 1);
    QCOMPARE(device.value("system/PRESETDIRTY").asInt(), 1);
}

// The identity a soak checks a gesture's block by: kept through moves, model
// changes and the other blocks' adds and deletes, by the host's verbs and the
// device's own acts alike; new for a block added and for a buffer loaded whole.
void tst_ZR240Emulator::blocksKeepTheirIdentityThroughEveryChainEdit()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    device.setValue("preset/fxc", parse(R"({"0":{"ENABLE":1,"fx":{"name":"gate.NOISEGATE"}},
        "1":{"ENABLE":1,"fx":{"name":"dist.OVERDRIVE"}},"2":{"ENABLE":0,"fx":{"name":"amp.BRITCRUNCH","CABINET":1}}})"));
    QVector<Json::Value> notes;
    // Identities as letters in the order they are first met: A B C for the chain above.
    QMap<int, QChar> letters;
    // Writes the chain as one letter per block. An identity met for the first time gets the next
    // free letter, so the call itself extends `letters`; the actual identity numbers do not matter
    // to the test.
    auto chain = [&] {
        QString out;
        for (int id : device.chainIds()) {
            if (!letters.contains(id))
                letters.insert(id, QChar('A' + letters.size()));
            out += letters.value(id);
        }
        return out;
    };
    QCOMPARE(chain(), QStringLiteral("ABC"));
    // The steps run on one device, and each starts from the chain the last one left. [2,0,1]
    // brings C to the front of ABC; the block added at 1 is new and becomes D, giving CDAB;
    // deleting position 0 takes C away. Later "move 3 0" turns EDAB into BEDA. An empty `chain`
    // marks a buffer replaced whole.
    const struct
    {
        const char* request; // a host request, or a device act: "add N", "delete N", "move F T", "model N", "select N"
        const char* chain;
    } steps[] = {
        { R"(["shc",1,"preset/fxc",[2,0,1]])", "CAB" },
        { R"(["ssc",2,"preset/fxc",{"1":{"ENABLE":1,"fx":{"name":"dly.TAPE","TIME":300}}}])", "CDAB" },
        { R"(["dc",3,"preset/fxc/0"])", "DAB" },
        { R"(["ssc",4,"preset/fxc/2",{"fx":{"name":"dist.FUZZ"}}])", "DAB" },
        { R"(["sp",5,"preset/fxc/0/fx/name","dly.DIGITAL"])", "DAB" },
        { R"(["dc",6,"preset/fxc/7"])", "DAB" }, // refused: nothing changes
        { "add 0", "EDAB" },
        { "move 3 0", "BEDA" },
        { "delete 1", "BDA" },
        { "model 0", "BDA" },
        { R"(["mc",7,"banks/user/4","preset"])", "" }, // a whole preset: all new, checked below
        { "select 5", "" },
        { R"(["ssc",8,"",{"preset":{"name":"File","fxc":{"0":{"ENABLE":1,"fx":{"name":"rvb.HALL"}}}}}])", "" },
    };
    for (const auto& step : steps) {
        // A JSON request is split too, but its first part begins with a bracket and matches none
        // of the words, so it reaches handle() in the last branch.
        const QStringList act = QString::fromLatin1(step.request).split(' ');
        if (act[0] == QLatin1String("add"))
            device.addBlockOnDevice(act[1].toInt(), "vol.VOLUME");
        else if (act[0] == QLatin1String("delete"))
            device.deleteBlockOnDevice(act[1].toInt());
        else if (act[0] == QLatin1String("move"))
            device.moveBlockOnDevice(act[1].toInt(), act[2].toInt());
        else if (act[0] == QLatin1String("model")) {
            bool ok = false;
            // By then the block at 0 is B, the drive of the first chain. The device offers a block
            // only models of its own kind, so the new model has to be a "dist" one.
            device.changeModelOnDevice(act[1].toInt(), "dist.OVERDRIVE", &ok);
            QVERIFY(ok);
        }
        else if (act[0] == QLatin1String("select"))
            device.selectPresetOnDevice(true, act[1].toInt());
        else
            device.handle(parse(step.request), &notes);
        if (*step.chain) {
            QCOMPARE(chain(), QString::fromLatin1(step.chain));
            continue;
        }
        // A buffer replaced whole holds none of the identities met so far.
        const int known = letters.size();
        const QString now = chain();
        QCOMPARE(now.size(), device.value("preset/fxc").size());
        for (const QChar c : now)
            QVERIFY2(c.unicode() >= 'A' + known, qPrintable(now));
    }
}

// The log of chain changes a soak walks: each change with the chain before and
// after it and what made it, a host message by its place in the host's log, the
// device's own act by its words; a read and a refused request log nothing.
void tst_ZR240Emulator::chainChangesNameWhatMadeThem()
{
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    const QStringList start = emu.chainByIdentity();
    // Three blocks are needed: one is deleted, and two must be left for the move.
    QVERIFY(start.size() >= 3);
    // Changes may already be in the log from the start, so only those from this count on are
    // compared.
    const int from = emu.chainChangeCount();
    host.send(R"(["rc",0,"preset"])");
    host.send(R"(["dc",1,"preset/fxc/9"])");
    host.send(R"(["dc",2,"preset/fxc/0"])");
    // Waiting for all three answers makes sure that the emulator has carried out the requests
    // before the move on this thread; otherwise the order in the log could vary.
    QCOMPARE(host.messages(3).size(), 3);
    QVERIFY(emu.moveBlockOnDevice(1, 0));
    const QVector<ZR240ChainChange> changes = emu.chainChanges(from);
    // Three requests and one act on the device, but two changes: the read and the delete at
    // position 9, which the chain does not have, leave no entry.
    QCOMPARE(changes.size(), 2);
    // Counted from 0 over all of the host's messages, including those that changed nothing, so the
    // delete is number 2.
    QCOMPARE(changes[0].hostIndex, 2);
    QCOMPARE(changes[0].cause, QStringLiteral(R"(["dc",2,"preset/fxc/0"])"));
    QCOMPARE(changes[0].before, start);
    QCOMPARE(changes[0].after, start.mid(1));
    QCOMPARE(changes[1].hostIndex, -1);
    QCOMPARE(changes[1].cause, QStringLiteral("move 1 0"));
    QCOMPARE(changes[1].before, start.mid(1));
    QCOMPARE(changes[1].after, emu.chainByIdentity());
    // After the delete the chain starts with the old second and third blocks. Moving position 1 to
    // 0 then puts the old third one first.
    QCOMPARE(changes[1].after.value(0), start.value(2));
}

void tst_ZR240Emulator::storeAndSelectTrackLastPresetAndDirtyFlag()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    QVector<Json::Value> notes;
    device.handle(parse(R"(["sp",1,"preset/name","Grüße [1]"])"), &notes);
    QCOMPARE(device.value("system/PRESETDIRTY").asInt(), 1);
    // "mc" copies from its first path to its second. From "preset" to a slot it is a store: the
    // slot becomes the last preset and the buffer is no longer marked as changed.
    QCOMPARE(verbOf(device.handle(parse(R"(["mc",2,"preset","banks/user/7"])"), &notes)), QStringLiteral("ack"));
    QCOMPARE(QString::fromStdString(device.value("banks/user/7/name").asString()), QStringLiteral("Grüße [1]"));
    QCOMPARE(device.value("system/LAST PRES").asInt(), 7);
    QCOMPARE(device.value("system/PRESETDIRTY").asInt(), 0);

    QCOMPARE(verbOf(device.handle(parse(R"(["mc",3,"banks/factory/2","preset"])"), &notes)), QStringLiteral("ack"));
    // User and factory slots share one numbering: 0 to 98 are the user's, and a factory slot has
    // 99 added, so factory 2 is 101.
    QCOMPARE(device.value("system/LAST PRES").asInt(), 101);
    QCOMPARE(device.value("preset"), device.value("banks/factory/2"));
    // Refused are a store into the factory bank, a slot past 98, a slot number with a leading zero
    // and a copy from slot to slot without the buffer.
    for (const char* refused : {R"(["mc",4,"preset","banks/factory/2"])", R"(["mc",4,"banks/user/99","preset"])",
                                R"(["mc",4,"banks/user/07","preset"])", R"(["mc",4,"banks/user/1","banks/user/2"])"})
        QCOMPARE(verbOf(device.handle(parse(refused), &notes)), QStringLiteral("nack"));
    QVERIFY(notes.isEmpty());

    // Host moves are not echoed unless asked for.
    device.options().notifyHostMoves = true;
    // Both are needed for the echo: the option set above and a subscription.
    device.setSubscribed(true);
    device.handle(parse(R"(["mc",5,"banks/user/3","preset"])"), &notes);
    // value(0) gives a null value when nothing was sent, so the test fails in the comparison and
    // not by reading past the end.
    QCOMPARE(QString::fromUtf8(compactJson(notes.value(0))), QStringLiteral(R"(["cm",0,"banks/user/3","preset"])"));
}

// Where every user slot's content came from: a store carries the buffer's origin,
// a slot sent whole is "data", and only the device's own store counts as the device's.
void tst_ZR240Emulator::provenanceFollowsTheBufferIntoEverySlotWrite()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    QVector<Json::Value> notes;
    // A fresh device has user slot 0 in its buffer.
    QCOMPARE(device.bufferOrigin(), QStringLiteral("user:0"));
    // A store does two things to the record: the slot gets the origin the buffer had, and the
    // buffer from then on counts as coming from that slot. Storing user 3's edited content into 7
    // therefore logs "7 user:3" while the buffer becomes "user:7". Edits do not change the origin,
    // and neither do writes to other slots.
    const struct
    {
        const char* request; // empty: the device stores into slot 9 by itself
        const char* buffer;  // the buffer's origin afterwards
    } steps[] = {
        { R"(["mc",1,"banks/user/3","preset"])", "user:3" },
        { R"(["sp",2,"preset/name","Edited"])", "user:3" },
        { R"(["mc",3,"preset","banks/user/7"])", "user:7" },
        { R"(["mc",4,"banks/factory/2","preset"])", "factory:2" },
        { R"(["mc",5,"preset","banks/user/5"])", "user:5" },
        { R"(["ssc",6,"",{"preset":{"name":"From File","fxc":{}}}])", "file:From File" },
        { "", "user:9" },
        { R"(["ssc",7,"banks/user",{"12":{"name":"Pasted","fxc":{}}}])", "user:9" },
        { R"(["sp",8,"banks/user/12/name","Renamed"])", "user:9" },
        { R"(["mc",9,"preset","banks/user/99"])", "user:9" }, // refused: nothing written
    };
    for (const auto& step : steps) {
        if (*step.request)
            device.handle(parse(step.request), &notes);
        else
            device.storePresetOnDevice(9);
        QCOMPARE(device.bufferOrigin(), QLatin1String(step.buffer));
    }
    const QVector<SlotWrite> writes = device.slotWrites();
    // One line per write: slot, origin, verb, name, and " device" if the device did it. The texts
    // go into a single call of arg(), which fills them in one pass, so a percent sign in a
    // preset's name is not taken for a placeholder.
    QStringList got;
    for (const SlotWrite& w : writes)
        got << QStringLiteral("%1 %2 %3 %4%5").arg(w.slot).arg(w.origin, w.verb, w.name, w.byDevice ? " device" : "");
    const QString factoryName = QString::fromStdString(device.value("banks/factory/2/name").asString());
    // Four stores and slot writes by host and device and one renaming are listed in order; the
    // refused store into 99 is missing, as are the loads into the buffer. In the entry for slot 9
    // the first "device" is the verb and the last one the mark for the device's own act.
    QCOMPARE(got, (QStringList { QStringLiteral("7 user:3 mc Edited"), QStringLiteral("5 factory:2 mc ") + factoryName,
                                 QStringLiteral("9 file:From File device From File device"),
                                 QStringLiteral("12 data ssc Pasted"), QStringLiteral("12 value sp Renamed") }));
    // The slot keeps the origin its content had before the store. A slot nobody wrote to names
    // itself, as slot 1 does in the next line.
    QCOMPARE(device.userOrigin(7), QStringLiteral("user:3"));
    QCOMPARE(device.userOrigin(1), QStringLiteral("user:1"));
}

void tst_ZR240Emulator::deviceSideActionsNotifyOnlyWhileSubscribed()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceModel device(cat);
    device.setValue("preset/fxc", parse(R"({"0":{"ENABLE":1,"fx":{"name":"dist.FUZZ"}},
        "1":{"ENABLE":1,"fx":{"name":"amp.CLEANTWIN"}},"2":{"ENABLE":1,"fx":{"name":"rvb.HALL"}}})"));
    bool ok = false;
    // No notification does not mean that nothing happened: `ok` tells whether the act was carried
    // out, the returned list only what the host would hear.
    QVERIFY(device.setValueOnDevice("system/USB REC", 3, &ok).isEmpty());
    QVERIFY(ok);
    // A device that does not wait for the subscription tells every change at once.
    device.options().notifyUnsubscribed = true;
    const QVector<Json::Value> early = device.selectPresetOnDevice(true, 4);
    QCOMPARE(early.size(), 1);
    QCOMPARE(QString::fromUtf8(compactJson(early[0])), QStringLiteral(R"(["cm",0,"banks/user/4","preset"])"));
    QCOMPARE(device.setValueOnDevice("system/USB REC", 5).size(), 1);
    device.options().notifyUnsubscribed = false;
    device.setSubscribed(true);
    // The forms that name what changed, so that each act's place shows (the plain ones: notificationForms).
    device.options().chainNotesWithPlaces = true;
    device.options().storeNotesWithSlot = true;
    // For any other number than one notification it returns a text such as "0 notes", so the
    // failed comparison shows how many there were.
    auto one = [](const QVector<Json::Value>& v) { return v.size() == 1 ? QString::fromUtf8(compactJson(v[0])) : QString("%1 notes").arg(v.size()); };
    // Notifications taken straight from the model carry the serial 0, one after the other. Over
    // the line the emulator numbers them, as the 1 in unplugRemovesLinkAndReplugRestoresIt shows.
    QCOMPARE(one(device.setValueOnDevice("preset/PRS LEVL", 70)), QStringLiteral(R"(["np",0,"preset/PRS LEVL",70])"));
    // A knob of a block the chain does not hold: refused, no block made.
    QVERIFY(device.setValueOnDevice("preset/fxc/7/fx/GAIN", 20, &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(device.value("preset/fxc/7").isNull());
    QCOMPARE(one(device.selectPresetOnDevice(true, 12)), QStringLiteral(R"(["cm",0,"banks/user/12","preset"])"));
    QCOMPARE(device.value("system/LAST PRES").asInt(), 12);
    QCOMPARE(one(device.storePresetOnDevice(5)), QStringLiteral(R"(["cm",0,"preset","banks/user/5"])"));
    // Choosing a preset has replaced the buffer, so the known chain has to be set again before the
    // positions below mean anything.
    device.setValue("preset/fxc", parse(R"({"0":{"ENABLE":1,"fx":{"name":"dist.FUZZ"}},
        "1":{"ENABLE":1,"fx":{"name":"amp.CLEANTWIN"}},"2":{"ENABLE":1,"fx":{"name":"rvb.HALL"}}})"));
    QCOMPARE(one(device.deleteBlockOnDevice(0)), QStringLiteral(R"(["ndc",0,"preset/fxc/0"])"));
    // After the delete the chain is amplifier and reverb. The order [1,0] says that the old second
    // block is now first, which the next line confirms.
    QCOMPARE(one(device.moveBlockOnDevice(0, 1)), QStringLiteral(R"(["nsc",0,"preset/fxc",[1,0]])"));
    QCOMPARE(device.value("preset/fxc/0/fx/name").asString(), std::string("rvb.HALL"));
    QVERIFY(one(device.addBlockOnDevice(2, "vol.VOLUME")).startsWith(QStringLiteral(R"(["nac",0,"preset/fxc/2",{)")));
    QCOMPARE(device.value("preset/fxc/2/name").asString(), std::string("vol.VOLUME")); // flat block
    // The model knob offers the block's own kind only: a reverb does not become a distortion.
    QVERIFY(device.changeModelOnDevice(0, "dist.FUZZ", &ok).isEmpty());
    QVERIFY(!ok);
    QCOMPARE(device.value("preset/fxc/0/fx/name").asString(), std::string("rvb.HALL"));
    // Another model takes that model's values, and the host hears only its name.
    device.setValue("preset/fxc/0", parse(R"({"ENABLE":1,"fx":{"name":"dist.OTHER","GAIN":3}})"));
    QCOMPARE(one(device.changeModelOnDevice(0, "dist.FUZZ")), QStringLiteral(R"(["np",0,"preset/fxc/0/fx/name","dist.FUZZ"])"));
    // The block held GAIN 3; 80 is the new model's own value. The notification above named only
    // the model, so a host has to fetch or know the values itself.
    QCOMPARE(device.value("preset/fxc/0/fx/GAIN").asInt(), 80);
    QVERIFY(device.changeModelOnDevice(0, "dist.NOPE", &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(device.selectPresetOnDevice(false, 99, &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(device.addBlockOnDevice(0, "dist.NOPE", &ok).isEmpty());
    QVERIFY(!ok);
}

namespace {
// One act on `device`: a host request (a JSON array), or the device's own
// "store N", "add POS ID", "delete POS", "move FROM TO". Returns what it notified.
QVector<Json::Value> act(DeviceModel& device, const QString& what)
{
    QVector<Json::Value> notes;
    // A request that is not acknowledged adds the text "refused" to the list. Callers that expect
    // exactly one notification then fail, even though the function has no other way to report it.
    if (what.startsWith(QLatin1Char('['))) {
        Json::Value request;
        if (!parseJson(what.toUtf8(), request))
            qFatal("bad JSON in test: %s", qPrintable(what));
        if (verbOf(device.handle(request, &notes)) != QLatin1String("ack"))
            notes.append(Json::Value("refused"));
        return notes;
    }
    const QStringList w = what.split(QLatin1Char(' '));
    // Stays false when the first word is none of the four, so a misspelt act in a test counts as
    // refused too.
    bool ok = false;
    if (w[0] == QLatin1String("store"))
        notes = device.storePresetOnDevice(w[1].toInt(), &ok);
    else if (w[0] == QLatin1String("add"))
        notes = device.addBlockOnDevice(w[1].toInt(), w[2], &ok);
    else if (w[0] == QLatin1String("delete"))
        notes = device.deleteBlockOnDevice(w[1].toInt(), &ok);
    else if (w[0] == QLatin1String("move"))
        notes = device.moveBlockOnDevice(w[1].toInt(), w[2].toInt(), &ok);
    if (!ok)
        notes.append(Json::Value("refused"));
    return notes;
}

// Writes the chain straight into the memory, which sends no notification even to a subscribed
// host. Positions 0, 1 and 2 are then a drive, an amplifier and a reverb, as the rows and paths
// below assume.
void threeBlocks(DeviceModel& device)
{
    device.setValue("preset/fxc", parse(R"({"0":{"ENABLE":1,"fx":{"name":"dist.FUZZ"}},
        "1":{"ENABLE":1,"fx":{"name":"amp.CLEANTWIN"}},"2":{"ENABLE":1,"fx":{"name":"rvb.HALL"}}})"));
}
} // namespace

// By default a chain notification says only that the chain changed and a store
// only that the buffer went somewhere: no item 3, and the chain's item 2 one of
// "preset/fxc", the block's component path and "preset". The options give the
// forms that name the place, the block, the order and the slot.
void tst_ZR240Emulator::notificationForms_data()
{
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("plain");    // exact, or "chain N": a plain chain note for block N
    QTest::addColumn<QString>("rich");     // exact, or its beginning when it ends in "{"
    QTest::addColumn<bool>("hostMoves");

    // With [1,2,0] the block from 0 ends at 2, two places away, while the other two move by one.
    // It counts as the moved block, and 2 is its new place.
    QTest::newRow("host shuffle: the block moved farthest") << R"(["shc",2,"preset/fxc",[1,2,0]])" << "chain 2"
        << R"(["nsc",0,"preset/fxc",[1,2,0]])" << false;
    QTest::newRow("host add") << R"(["ssc",3,"preset/fxc",{"1":{"ENABLE":1,"fx":{"name":"dly.TAPE","TIME":300}}}])"
        << "chain 1" << R"(["nac",0,"preset/fxc/1",{)" << false;
    QTest::newRow("host delete") << R"(["dc",4,"preset/fxc/1"])" << "chain 1" << R"(["ndc",0,"preset/fxc/1"])" << false;
    QTest::newRow("device add") << "add 2 vol.VOLUME" << "chain 2" << R"(["nac",0,"preset/fxc/2",{)" << false;
    QTest::newRow("device delete") << "delete 0" << "chain 0" << R"(["ndc",0,"preset/fxc/0"])" << false;
    // "move 0 2" takes the first block to the end and closes the gap, so the old positions in
    // their new order are 1, 2, 0. The move up in the next row gives 2, 0, 1.
    QTest::newRow("device move down: its new place") << "move 0 2" << "chain 2" << R"(["nsc",0,"preset/fxc",[1,2,0]])" << false;
    QTest::newRow("device move up: its new place") << "move 2 0" << "chain 0" << R"(["nsc",0,"preset/fxc",[2,0,1]])" << false;
    QTest::newRow("device store") << "store 5" << R"(["cm",0,"preset"])" << R"(["cm",0,"preset","banks/user/5"])" << false;
    // The last column is true for the "mc" rows, because the device echoes the host's own moves of
    // presets only with that option on.
    QTest::newRow("host store echoed") << R"(["mc",5,"preset","banks/user/7"])" << R"(["cm",0,"preset"])"
        << R"(["cm",0,"preset","banks/user/7"])" << true;
    // A selection's source is the slot in every form, and a model change is a value notification.
    QTest::newRow("host selection echoed") << R"(["mc",6,"banks/user/3","preset"])" << R"(["cm",0,"banks/user/3","preset"])"
        << R"(["cm",0,"banks/user/3","preset"])" << true;
    QTest::newRow("host model change") << R"(["ssc",7,"preset/fxc/0",{"fx":{"name":"dist.OVERDRIVE"}}])"
        << R"(["np",0,"preset/fxc/0/fx/name","dist.OVERDRIVE"])" << R"(["np",0,"preset/fxc/0/fx/name","dist.OVERDRIVE"])"
        << false;
}

void tst_ZR240Emulator::notificationForms()
{
    QFETCH(QString, act);
    QFETCH(QString, plain);
    QFETCH(QString, rich);
    QFETCH(bool, hostMoves);
    EmuCatalogue cat;
    cat.loadBuiltIn();
    // Both forms are checked in one test, each on a fresh device, since the act changes the chain.
    for (const bool withPlaces : {false, true}) {
        DeviceOptions options; // the plain forms are the default
        options.notifyHostMoves = hostMoves;
        if (withPlaces) {
            options.chainNotesWithPlaces = true;
            options.storeNotesWithSlot = true;
        }
        DeviceModel device(cat, options);
        device.setSubscribed(true);
        threeBlocks(device);
        // The local text `act` hides the function of the same name, so the function is called with
        // its scope.
        const QVector<Json::Value> notes = ::act(device, act);
        QCOMPARE(notes.size(), 1);
        const QString text = QString::fromUtf8(compactJson(notes[0]));
        if (withPlaces) {
            // An added block is sent with all its values. The row gives the text up to the opening
            // brace and leaves the values open.
            if (rich.endsWith(QLatin1Char('{')))
                QVERIFY2(text.startsWith(rich), qPrintable(text));
            else
                QCOMPARE(text, rich);
        } else if (plain.startsWith(QLatin1String("chain "))) {
            // A component path names any place of the chain, or the one just past it.
            static const QRegularExpression forms(QStringLiteral("^preset(/fxc(/[0-3])?)?$"));
            // The verb is the same in both forms, so it is taken from the expected rich text:
            // between the first two quotes of ["nsc",0,... is nsc.
            QCOMPARE(verbOf(notes[0]), rich.section(QLatin1Char('"'), 1, 1));
            // The plain form has just a verb, a serial and a path. The path is drawn for each
            // notification, so any of its forms is accepted, with a place from 0 to 3: the chain
            // has three blocks, or four after an add.
            QVERIFY2(notes[0].size() == 3 && notes[0][2].isString(), qPrintable(text));
            QVERIFY2(forms.match(QString::fromStdString(notes[0][2].asString())).hasMatch(), qPrintable(text));
        } else {
            QCOMPARE(text, plain);
        }
    }
}

// The plain chain notes' item 2 is drawn: the same seed gives the same forms, and a
// handful of notes shows all three, so nothing that reads the wire can count on one.
void tst_ZR240Emulator::plainChainNoteDrawIsSeeded()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    // Every call builds a new device, so the draw starts again from the seed and two calls with
    // the same seed can be compared.
    const auto forms = [&cat](quint32 seed) {
        DeviceOptions options;
        options.chainNoteSeed = seed;
        DeviceModel device(cat, options);
        device.setSubscribed(true);
        threeBlocks(device);
        QStringList seen;
        // Six rounds of an add and a delete give twelve notifications, and each round leaves the
        // chain as it was, with three blocks.
        for (int i = 0; i < 6; ++i) {
            for (const char* what : { "add 1 vol.VOLUME", "delete 1" }) {
                const QVector<Json::Value> notes = ::act(device, QLatin1String(what));
                // If an act does not produce exactly one notification, "?" enters the list and the
                // comparison of the sets fails.
                const QString path = notes.size() == 1 ? QString::fromStdString(notes[0][2].asString()) : "?";
                // The place in a component path varies as well, so these paths are counted as one
                // form, "block".
                seen << (path.startsWith(QLatin1String("preset/fxc/")) ? QStringLiteral("block") : path);
            }
        }
        return seen;
    };
    for (const quint32 seed : { 0u, 1u, 7u }) {
        const QStringList seen = forms(seed);
        QCOMPARE(forms(seed), seen);
        QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()),
                 (QSet<QString> { "preset/fxc", "block", "preset" }));
    }
    QVERIFY(forms(0) != forms(1));
}

// A plain chain note's path in one form, and the place its component path names:
// the changed block's, the last member's (the one that vanished, for a delete) or,
// drawn, any of them and others.
void tst_ZR240Emulator::plainChainNotePath_data()
{
    // The enums are passed as int because a column of their own type would need a metatype
    // declaration; plainChainNotePath casts them back.
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("place");
    QTest::addColumn<QStringList>("paths"); // what twelve deletes of the first block name
    using P = ChainNotePath;
    using W = ChainNotePlace;
    // These two paths name no block, so the setting for the place has no influence on them.
    QTest::newRow("the chain") << int(P::Chain) << int(W::Drawn) << QStringList { "preset/fxc" };
    QTest::newRow("the preset") << int(P::Preset) << int(W::Drawn) << QStringList { "preset" };
    QTest::newRow("the changed block") << int(P::Component) << int(W::Changed) << QStringList { "preset/fxc/0" };
    // The first block is deleted, but the chain shrinks at its end: three blocks become two, and
    // the position that no longer exists is 2.
    QTest::newRow("the vanished last member") << int(P::Component) << int(W::Last) << QStringList { "preset/fxc/2" };
    QTest::newRow("any place") << int(P::Component) << int(W::Drawn)
                               << QStringList { "preset/fxc/0", "preset/fxc/1", "preset/fxc/2" };
}

void tst_ZR240Emulator::plainChainNotePath()
{
    QFETCH(int, path);
    QFETCH(int, place);
    QFETCH(QStringList, paths);
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceOptions options;
    options.chainNotePath = ChainNotePath(path);
    options.chainNotePlace = ChainNotePlace(place);
    DeviceModel device(cat, options);
    device.setSubscribed(true);
    threeBlocks(device);
    QSet<QString> seen;
    // Each round deletes the first block and puts one back, so that every delete meets a chain of
    // three and the possible places stay 0 to 2. Twelve rounds give the drawn place room to show
    // all three; the paths of the adds are not collected.
    for (int i = 0; i < 12; ++i) {
        const QVector<Json::Value> notes = ::act(device, QStringLiteral("delete 0"));
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes[0].size(), 3u);
        seen.insert(QString::fromStdString(notes[0][2].asString()));
        QCOMPARE(::act(device, QStringLiteral("add 0 vol.VOLUME")).size(), 1);
    }
    QCOMPARE(seen, QSet<QString>(paths.cbegin(), paths.cend()));
}

void tst_ZR240Emulator::firmwareUpdateHandshake()
{
    EmuCatalogue cat;
    cat.loadBuiltIn();
    DeviceOptions opts;
    // After COMPLETE two questions for the state are still answered with 1, and the third gets 0.
    // This is the wait a host has to sit through after an update.
    opts.statePollsAfterComplete = 2;
    opts.versionAfterUpdate = 0x01020305;
    DeviceModel device(cat, opts);
    QVector<Json::Value> notes;
    auto ask = [&](const char* text) { return QString::fromUtf8(compactJson(device.handle(parse(text), &notes))); };

    QCOMPARE(ask(R"(["sp",1,"flash/ENTER BANK","1"])"), QStringLiteral(R"(["ack",0,1])"));
    QCOMPARE(ask(R"(["rp",2,"STATE"])"), QStringLiteral(R"(["rpr",0,2,1])"));
    // Update mode: everything but the state, version and flash is refused.
    QCOMPARE(ask(R"(["rc",3,"preset"])"), QStringLiteral(R"(["nack",0,3])"));
    QCOMPARE(ask(R"(["sbs",4,"",1])"), QStringLiteral(R"(["nack",0,4])"));
    // The block's bytes arrive raw inside the string (the splitter reads them by count).
    Json::Value wf = parse(R"(["wf",5,4096,4,""])");
    // The length is given because the first byte is 0, and a plain C string would be empty.
    wf[4] = std::string("\x00\xff]\"", 4);
    QCOMPARE(QString::fromUtf8(compactJson(device.handle(wf, &notes))), QStringLiteral(R"(["ack",0,5])"));
    // Here the count agrees with the data, three bytes each, so it can only be the odd number that
    // is refused. In the next request the count is even but the data is one byte short.
    QCOMPARE(ask(R"(["wf",6,0,3,"abc"])"), QStringLiteral(R"(["nack",0,6])"));  // odd count
    QCOMPARE(ask(R"(["wf",7,0,4,"abc"])"), QStringLiteral(R"(["nack",0,7])"));  // count disagrees with the data
    // The two refused blocks have left nothing in the record.
    QCOMPARE(device.flashWrites().size(), 1);
    QCOMPARE(device.flashWrites()[0].address, qint64(4096));
    QCOMPARE(device.flashWrites()[0].data, QByteArray("\x00\xff]\"", 4));

    QCOMPARE(ask(R"(["sp",8,"flash/COMPLETE","1"])"), QStringLiteral(R"(["ack",0,8])"));
    QCOMPARE(ask(R"(["rp",9,"STATE"])"), QStringLiteral(R"(["rpr",0,9,1])"));
    QCOMPARE(ask(R"(["rp",10,"STATE"])"), QStringLiteral(R"(["rpr",0,10,1])"));
    QCOMPARE(ask(R"(["rp",11,"STATE"])"), QStringLiteral(R"(["rpr",0,11,0])"));
    // The new number shows only after the update has finished: 16909061 is 0x01020305, one more
    // than before.
    QCOMPARE(ask(R"(["rp",12,"VERSION"])"), QStringLiteral(R"(["rpr",0,12,16909061])"));
    // The same kind of request was refused in update mode; with the state back at 0 the memory can
    // be read again.
    QCOMPARE(ask(R"(["rc",13,"preset/name"])"), QStringLiteral(R"(["rcr",0,13,{"name":"My Tone U1"}])"));
}

// ------------------------------------------------------------------ over the pseudo-terminal

void tst_ZR240Emulator::answersOverPtyWithImmediateAcks()
{
    QTemporaryDir dir;
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start(dir.filePath("zr240")));
    QCOMPARE(emu.portPath(), dir.filePath("zr240"));
    // The path a host opens is a symbolic link to the pseudo-terminal, so it can keep its name
    // while the terminal behind it changes.
    QVERIFY(QFileInfo(emu.portPath()).isSymLink());
    PtyHost host(emu.portPath());
    QVERIFY(host.isOpen());

    // Hand-made bytes of ["rp",0,"STATE"] in one host frame with transaction id 0.
    host.writeRaw(hex("5516004300000000") + QByteArray("[\"rp\",0,\"STATE\"]") + hex("7c"));
    const QVector<Json::Value> first = host.messages(1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(QString::fromUtf8(compactJson(first[0])), QStringLiteral(R"(["rpr",0,0,0])"));
    // One host frame, one acknowledgement, separate from the answer.
    QCOMPARE(host.acksSeen(), 1);

    // A preset is longer than one frame and travels in several, long ones in the 16-bit form.
    host.send(R"(["sbs",1,"",1])");
    host.send(R"(["rc",2,"banks/factory/5"])");
    const QVector<Json::Value> more = host.messages(2);
    QCOMPARE(more.size(), 2);
    QCOMPARE(verbOf(more[0]), QStringLiteral("ack"));
    QCOMPARE(verbOf(more[1]), QStringLiteral("rcr"));
    // The subtree comes under the last part of the requested path, "5", and has to equal the
    // preset in the emulator's memory.
    QCOMPARE(more[1][3]["5"], emu.factoryPreset(5));
    QVERIFY(emu.isSubscribed());
    QCOMPARE(host.badFrames(), 0);

    // A long host message (several host frames) is reassembled; the log keeps it whole.
    const QString name = QStringLiteral("Ça \"va\" 100% [ok] ") + QString(300, QChar(0x00fc));
    Json::Value sp(Json::arrayValue);
    sp.append("sp");
    sp.append(3);
    sp.append("preset/name");
    sp.append(name.toStdString());
    // In UTF-8 this message has 646 bytes and travels as 249, 249 and 148. The first cut falls
    // inside one of the two-byte letters, so joining has to happen on bytes before any text is
    // decoded.
    host.send(compactJson(sp));
    QCOMPARE(verbOf(host.messages(1).value(0)), QStringLiteral("ack"));
    QCOMPARE(QString::fromStdString(emu.deviceValue("preset/name").asString()), name);
    ZR240HostMessage logged;
    // The message is already in the log; the wait also finds entries that came earlier and returns
    // at once.
    QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath("sp", "preset/name"), 1000, &logged));
    QCOMPARE(logged.serial(), 3);
    QCOMPARE(logged.item(3).asString(), name.toStdString());
    QVERIFY(logged.elapsedMs >= 0 && logged.time.isValid());
    // Whole messages are counted, not frames: the long rename is one of the four.
    QCOMPARE(emu.hostMessageCount(), 4);
    QVERIFY(host.dataFrames() > 4); // the factory preset took more than one frame
    // The emulator reads the last acknowledgements in its own time after the host wrote them, so
    // the count is tried repeatedly.
    QTRY_COMPARE(emu.hostAckCount(), host.dataFrames());
}

void tst_ZR240Emulator::firmwareBlockCarriesRawBytes()
{
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    // Blocks are refused outside update mode, so this has to come first.
    host.send(R"(["sp",0,"flash/ENTER BANK","1"])");
    QByteArray data;
    // 7 and 256 have no common factor, so every run of 256 steps goes through all byte values
    // once, and the block holds each of them 16 times.
    for (int i = 0; i < 4096; ++i)
        data.append(char(i * 7 + 3)); // every byte value, '"', '[', ']' and 0 among them
    const QByteArray block = "[\"wf\",1,-2147483648,4096,\"" + data + "\"]";
    host.send(block);
    // Follows the block directly: it is answered only if the splitter stopped exactly after the
    // 4096 bytes and the closing characters.
    host.send(R"(["rp",2,"STATE"])");
    const QVector<Json::Value> replies = host.messages(3);
    QCOMPARE(replies.size(), 3);
    QCOMPARE(verbOf(replies[1]), QStringLiteral("ack"));
    QCOMPARE(replies[1][2].asInt(), 1);
    QCOMPARE(emu.flashWrites().size(), 1);
    // The address is read as a signed number, so the lowest 32-bit value stays negative in the
    // 64-bit field.
    QCOMPARE(emu.flashWrites()[0].address, qint64(-2147483648LL));
    QCOMPARE(emu.flashWrites()[0].data, data);
    const ZR240HostMessage wf = emu.hostMessagesMatching(ZR240Emulator::verbIs("wf")).value(0);
    // In the log the bytes are kept apart from the text. raw has an empty string in their place,
    // which keeps the logged message readable.
    QCOMPARE(wf.blockData, data);
    QCOMPARE(wf.raw, QByteArray("[\"wf\",1,-2147483648,4096,\"\"]"));
}

void tst_ZR240Emulator::faultsChangeWhatTheHostSees()
{
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());

    // A dropped acknowledgement: the message is still answered.
    emu.dropNextAcks(1);
    host.send(R"(["rp",0,"STATE"])");
    QCOMPARE(host.messages(1).size(), 1);
    QCOMPARE(host.acksSeen(), 0);

    // A corrupted checksum: the host sees a bad frame and no message.
    emu.corruptNextChecksums(1);
    host.send(R"(["rp",1,"STATE"])");
    // The damaged frame does not get past the checksum, so there is no message. The short limit
    // keeps this check for silence from costing the usual three seconds.
    QCOMPARE(host.messages(1, 400).size(), 0);
    QCOMPARE(host.badFrames(), 1);

    // Mute, refuse and delay by verb and path; a count limits a fault.
    emu.addFault({ZR240Fault::NoAnswer, "rp", "banks/user/*", 0, 1});
    // A fault lists its kind, the verb, the path, a delay in milliseconds and how often it
    // applies. "*" matches anything, and -1 sets no limit, while the fault above works once.
    emu.addFault({ZR240Fault::Refuse, "*", "system/SYNC", 0, -1});
    emu.addFault({ZR240Fault::Delay, "rp", "VERSION", 300, -1});
    QElapsedTimer timer;
    timer.start();
    // Request 2 uses up the single mute. Request 3 has to wait 300 ms, 4 is refused at once, and 5
    // asks for the same name as 2 but is answered again. The answers therefore arrive as 4, 5, 3.
    host.send(R"(["rp",2,"banks/user/4/name"])");
    host.send(R"(["rp",3,"VERSION"])");
    host.send(R"(["sp",4,"system/SYNC","AB"])");
    host.send(R"(["rp",5,"banks/user/4/name"])");
    const QVector<Json::Value> replies = host.messages(3);
    QCOMPARE(replies.size(), 3);
    QCOMPARE(verbOf(replies[0]), QStringLiteral("nack"));
    QCOMPARE(replies[0][2].asInt(), 4);
    QCOMPARE(replies[1][2].asInt(), 5);
    QCOMPARE(replies[2][2].asInt(), 3); // the delayed answer comes last
    QVERIFY(timer.elapsed() >= 300);
    QCOMPARE(emu.deviceValue("system/SYNC").asString(), std::string()); // refused: unchanged
    QCOMPARE(host.messages(1, 300).size(), 0);                          // the muted request never gets one

    // A held answer: the request takes effect at once, its answer goes out only when
    // released; the line is drained once the host has read it.
    emu.clearFaults();
    emu.addFault({ZR240Fault::Hold, "sp", "system/SYNC", 0, 1});
    host.send(R"(["sp",6,"system/SYNC","CD"])");
    // The emulator works on its own thread, so the test has to wait until the request has been
    // taken in.
    QTRY_COMPARE(emu.heldCount(), 1);
    QCOMPARE(emu.deviceValue("system/SYNC").asString(), std::string("CD"));
    QCOMPARE(host.messages(1, 300).size(), 0);
    emu.releaseHeld();
    const QVector<Json::Value> released = host.messages(1);
    QCOMPARE(released.size(), 1);
    QCOMPARE(released[0][2].asInt(), 6);
    QCOMPARE(emu.heldCount(), 0);
    QTRY_VERIFY(emu.outputDrained());

    // Junk and a garbled message reach the host as they are.
    emu.sendJunk(hex("00ff11"));
    emu.sendGarbled("[\"rpr\",9,");
    // The raw bytes are examined here because messages() would drop the junk and the garbled text.
    // The check for the beginning works because the decoding before it has emptied the buffer.
    QVERIFY(host.readFor(1000, [](const QByteArray& raw) { return raw.contains("[\"rpr\",9,"); }).startsWith(hex("00ff11")));

    // Junk and bad frames from the host are counted and skipped.
    QByteArray bad = buildHostData(50, "[\"rp\",9,\"STATE\"]");
    // Flips one bit of the checksum, so the frame is complete and of the right length but must be
    // rejected.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    // Number of messages logged so far. The wait below begins at this index, and the last check
    // uses it to show that one message was added.
    const int before = emu.hostMessageCount();
    host.writeRaw(hex("0102") + bad);
    // One message in two frames, sent straight after junk and a bad frame: the reader has to find
    // the next start byte, and the rejected text must not end up in front of this message.
    host.send("[\"rp\",10,\"ST");
    host.send("ATE\"]");
    QVERIFY(emu.waitForHostMessage([](const ZR240HostMessage& m) { return m.serial() == 10; }, 2000, nullptr, before));
    QCOMPARE(emu.badChecksumCount(), 1);
    QCOMPARE(emu.junkByteCount(), 2);
    QCOMPARE(emu.hostMessageCount(), before + 1);
}

// A held request's echo can be sent before its answer or after it: a test arranges
// either order of what the device says about one request.
void tst_ZR240Emulator::heldAnswerAndItsNotificationsGoApart()
{
    ZR240Emulator::Options options = builtInOptions();
    options.device.chainNotesWithPlaces = true;
    ZR240Emulator emu(options);
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    host.send(R"(["sbs",0,"",1])");
    QCOMPARE(verbOf(host.messages(1).value(0)), QStringLiteral("ack"));
    // The test deletes three blocks, one at position 1 and two at position 0.
    QVERIFY(emu.chainIds().size() >= 3);

    // Replaces the device's serial by a fixed letter, because it counts on through the test and is
    // not what is being compared. Each message is taken as a copy so that it can be changed.
    const auto texts = [](const QVector<Json::Value>& messages) {
        QStringList out;
        for (Json::Value m : messages) {
            m[1] = "s"; // the device's own serial
            out << QString::fromUtf8(compactJson(m));
        }
        return out;
    };
    // The echo first, then the answer.
    emu.addFault({ZR240Fault::Hold, "dc", "*", 0, 1});
    host.send(R"(["dc",1,"preset/fxc/1"])");
    // Two things are held for one request: its answer and the notification it caused.
    QTRY_COMPARE(emu.heldCount(), 2);
    emu.releaseHeldNotifications();
    QCOMPARE(texts(host.messages(1)), QStringList { R"(["ndc","s","preset/fxc/1"])" });
    // Only the notification went out; the answer is still held and is released separately below.
    QCOMPARE(emu.heldCount(), 1);
    QCOMPARE(host.messages(1, 300).size(), 0);
    emu.releaseHeld();
    QCOMPARE(texts(host.messages(1)), QStringList { R"(["ack","s",1])" });
    QCOMPARE(emu.heldCount(), 0);

    // Released whole, each answer goes before its echo, request by request.
    emu.addFault({ZR240Fault::Hold, "dc", "*", 0, 2});
    host.send(R"(["dc",2,"preset/fxc/0"])");
    host.send(R"(["dc",3,"preset/fxc/0"])");
    // Two requests with an answer and a notification each.
    QTRY_COMPARE(emu.heldCount(), 4);
    emu.releaseHeld();
    QCOMPARE(texts(host.messages(4)), (QStringList { R"(["ack","s",2])", R"(["ndc","s","preset/fxc/0"])",
                                                     R"(["ack","s",3])", R"(["ndc","s","preset/fxc/0"])" }));
    QTRY_VERIFY(emu.outputDrained());
}

// When a request's notifications go: with the answer, after it; early, before it;
// late, right after the next request's answer, or after a quiet spell when none
// comes (the output is not drained meanwhile); with a drawn delay, later still.
void tst_ZR240Emulator::echoTiming()
{
    ZR240Emulator::Options options = builtInOptions();
    options.device.chainNotesWithPlaces = true;
    ZR240Emulator emu(options);
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    host.send(R"(["sbs",0,"",1])");
    QCOMPARE(verbOf(host.messages(1).value(0)), QStringLiteral("ack"));
    const auto texts = [](const QVector<Json::Value>& messages) {
        QStringList out;
        for (Json::Value m : messages) {
            m[1] = "s";
            out << QString::fromUtf8(compactJson(m));
        }
        return out;
    };
    // Reads the current options, changes the two timing fields and writes the whole set back, so
    // the other settings, such as the notes with places, stay in force. It can be called between
    // requests on a running emulator.
    const auto timing = [&emu](EchoTiming when, int maxMs = 0) {
        DeviceOptions device = emu.deviceOptions();
        device.echoTiming = when;
        device.lateEchoMaxMs = maxMs;
        emu.setDeviceOptions(device);
    };
    const QString ndc = R"(["ndc","s","preset/fxc/0"])";
    // Adds blocks at the front so that there are enough for the five deletes of position 0 that
    // follow.
    for (int i = 0; i < 3; ++i)
        QVERIFY(emu.addBlockOnDevice(0, QStringLiteral("vol.VOLUME")));
    // Collects the notifications of the three adds, which would otherwise be counted with the
    // first delete.
    QCOMPARE(host.messages(3).size(), 3);

    host.send(R"(["dc",1,"preset/fxc/0"])");
    QCOMPARE(texts(host.messages(2)), (QStringList { R"(["ack","s",1])", ndc }));

    timing(EchoTiming::Early);
    host.send(R"(["dc",2,"preset/fxc/0"])");
    QCOMPARE(texts(host.messages(2)), (QStringList { ndc, R"(["ack","s",2])" }));

    timing(EchoTiming::Late);
    host.send(R"(["dc",3,"preset/fxc/0"])");
    QCOMPARE(texts(host.messages(1)), QStringList { R"(["ack","s",3])" });
    // A waiting notification counts as output still to come, so a test that waits for
    // outputDrained() will not miss it.
    QVERIFY(!emu.outputDrained());
    QVERIFY(emu.lateNotificationsWaiting());
    // Any next request will do: its answer goes first, and the late notification follows right
    // behind it.
    host.send(R"(["rp",4,"STATE"])");
    QCOMPARE(texts(host.messages(2)), (QStringList { R"(["rpr","s",4,0])", ndc }));
    QTRY_VERIFY(emu.outputDrained());
    host.send(R"(["dc",5,"preset/fxc/0"])");
    // No further request comes this time, so the notification is released by the quiet spell. Only
    // the lower limit of 100 ms is checked, since a busy machine may add to it.
    QElapsedTimer quiet;
    quiet.start();
    QCOMPARE(texts(host.messages(2)), (QStringList { R"(["ack","s",5])", ndc }));
    QVERIFY(quiet.elapsed() >= 100);

    // With a drawn delay of up to 400 ms the notification can come before or after the answer to
    // request 7. So only the first message is compared by position, and the other two are looked
    // for anywhere in the list.
    timing(EchoTiming::Late, 400);
    host.send(R"(["dc",6,"preset/fxc/0"])");
    host.send(R"(["rp",7,"STATE"])");
    const QStringList drawn = texts(host.messages(3, 1500));
    QCOMPARE(drawn.size(), 3);
    QCOMPARE(drawn.mid(0, 1), QStringList { R"(["ack","s",6])" });
    QVERIFY2(drawn.contains(ndc) && drawn.contains(R"(["rpr","s",7,0])"), qPrintable(drawn.join(' ')));
    QTRY_VERIFY(emu.outputDrained());
}

void tst_ZR240Emulator::unplugRemovesLinkAndReplugRestoresIt()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("port");
    ZR240Emulator emu(builtInOptions());
    QSignalSpy plug(&emu, &ZR240Emulator::plugChanged);
    QVERIFY(emu.start(link));
    const QString firstSlave = emu.slavePath();
    {
        PtyHost host(link);
        host.send(R"(["sbs",0,"",1])");
        QCOMPARE(host.messages(1).size(), 1);
        QVERIFY(emu.isSubscribed());
        // Changed by the device itself, so the subscribed host hears of it. Its serial is 1
        // because the acknowledgement before it had 0.
        emu.setValueOnDevice("preset/PRS LEVL", 42);
        QCOMPARE(QString::fromUtf8(compactJson(host.messages(1).value(0))), QStringLiteral(R"(["np",1,"preset/PRS LEVL",42])"));
        emu.unplug();
    }
    // exists() follows a link and is also false for one that points nowhere; the second check
    // makes sure that the link itself is gone.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    QVERIFY(!emu.isPlugged());
    // The subscription belongs to the connection and ends with it, while the memory survives, as
    // the level read at the end shows.
    QVERIFY(!emu.isSubscribed());

    QVERIFY(emu.replug());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(link).symLinkTarget() == emu.slavePath());
    // One signal each for the start, the unplugging and the plugging in again.
    QCOMPARE(plug.size(), 3);
    PtyHost again(link);
    again.send(R"(["rp",0,"preset/PRS LEVL"])");
    QCOMPARE(again.messages(1).value(0)[3].asInt(), 42); // the device kept its memory
    Q_UNUSED(firstSlave);
    emu.stop();
    QVERIFY(!QFileInfo(link).isSymLink());
}

void tst_ZR240Emulator::reenumerationOnAFlashCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("back");
    QTest::addColumn<int>("stateAfter");
    // The command names the trigger, the time away in milliseconds or "never", and optionally that
    // no answer is given. The state afterwards shows that the flash command took effect in both
    // rows, answered or not.
    QTest::newRow("enter bank, answered, back") << "reenumerate enter 200" << "flash/ENTER BANK" << true << true << 1;
    QTest::newRow("complete, unanswered, not back")
        << "reenumerate complete never unanswered" << "flash/COMPLETE" << false << false << 0;
}

// The port goes once the host took in the answer (or at once without one), and a
// fresh one comes back at the same link after the time away; the memory stays.
void tst_ZR240Emulator::reenumerationOnAFlashCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, request);
    QFETCH(bool, answered);
    QFETCH(bool, back);
    QFETCH(int, stateAfter);
    QTemporaryDir dir;
    const QString link = dir.filePath("port");
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start(link));
    QCOMPARE(ZREmu::runControlCommand(emu, "reenumerate sideways"), QStringLiteral("error expected enter, complete or off"));
    QCOMPARE(ZREmu::runControlCommand(emu, command), QStringLiteral("ok"));
    // COMPLETE is refused outside update mode, so the device is put there first. It also gives the
    // state request below a known answer of 1.
    emu.setState(1);
    // The re-enumeration's news comes from the emulator's own thread, after the port
    // is already back: it is counted here, on this thread, once it arrives.
    QVector<bool> plug;
    // Belongs to the test's thread, so the queued call runs in this thread's event loop and `plug`
    // needs no lock. It is declared after `plug` and so destroyed first, which ends the connection
    // before the list goes away.
    QObject here;
    connect(&emu, &ZR240Emulator::plugChanged, &here, [&plug](bool plugged) { plug.append(plugged); }, Qt::QueuedConnection);
    {
        PtyHost host(link);
        host.send(R"(["rp",0,"STATE"])"); // an answer before it does not take the port away
        QCOMPARE(host.messages(1).value(0)[3].asInt(), 1);
        QVERIFY(emu.isPlugged());
        host.send(QStringLiteral(R"(["sp",1,"%1","1"])").arg(request).toUtf8());
        // Reading the answer also acknowledges it, which is what the emulator waits for before it
        // takes the port away.
        const QVector<Json::Value> answers = host.messages(1, 1000);
        QCOMPARE(answers.size(), answered ? 1 : 0);
        QTRY_VERIFY(!emu.isPlugged());
        QVERIFY(!QFileInfo(link).isSymLink());
    }
    if (back) {
        // The port can be back before the queued signals have been delivered, so both are waited
        // for, one after the other.
        QTRY_VERIFY(emu.isPlugged());
        QTRY_COMPARE(plug, QVector<bool>({false, true}));
    } else {
        // Clearly longer than the 200 ms of the other row: a port that was going to return by
        // itself would be back by now.
        QTest::qWait(500);
        QVERIFY(!emu.isPlugged());
        QVERIFY(emu.replug());
    }
    PtyHost again(link);
    again.send(R"(["rp",2,"STATE"])");
    QCOMPARE(again.messages(1).value(0)[3].asInt(), stateAfter);
    QCOMPARE(ZREmu::runControlCommand(emu, "reenumerate off"), QStringLiteral("ok"));
    QVERIFY(emu.deviceOptions().reenumerateOn.isEmpty());
}

void tst_ZR240Emulator::waitForHostMessageRunsTheEventLoop()
{
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    // The host's request goes out from a timer on this thread: waiting must keep the loop running.
    QTimer::singleShot(100, [&host] { host.send(R"(["rp",0,"system/SYNC"])"); });
    ZR240HostMessage m;
    QVERIFY(emu.waitForHostMessage(ZR240Emulator::verbAndPath("rp", "system/SYNC"), 3000, &m));
    QCOMPARE(m.index, 0);
    // The search starts at index 1, so the request already in the log does not match, and the call
    // has to run into its time limit.
    QVERIFY(!emu.waitForHostMessage(ZR240Emulator::verbIs("rp"), 100, nullptr, 1));
    QTimer::singleShot(50, [&host] {
        for (int i = 1; i <= 3; ++i)
            host.send(QByteArray("[\"rp\",") + QByteArray::number(i) + ",\"STATE\"]");
    });
    QVERIFY(emu.waitForHostMessages(ZR240Emulator::verbAndPath("rp", "STATE"), 3, 3000));
    // Four "rp" messages are in the log by now; counting from index 1 leaves out the one for SYNC.
    QCOMPARE(emu.hostMessagesMatching(ZR240Emulator::verbIs("rp"), 1).size(), 3);
}

void tst_ZR240Emulator::pacingSlowsTheLine()
{
    ZR240Emulator::Options options = builtInOptions();
    options.pacing = true;
    ZR240Emulator emu(options);
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    QElapsedTimer timer;
    // Started before the request is sent, so the measured time includes the whole answer and can
    // only be too long, not too short.
    timer.start();
    host.send(R"(["rc",0,"banks/user/3"])");
    const QVector<Json::Value> reply = host.messages(1, 5000);
    QCOMPARE(reply.size(), 1);
    const int bytes = int(compactJson(reply[0]).size());
    // The limit is proportional to the size, and a very short answer would prove nothing: 576
    // bytes mean 100 ms, or 80 after the 20 ms of tolerance.
    QVERIFY(bytes > 500);
    // At 5760 bytes per second the answer cannot arrive sooner than its size allows.
    QVERIFY2(timer.elapsed() >= bytes * 1000 / 5760 - 20, qPrintable(QString::number(timer.elapsed())));
}

void tst_ZR240Emulator::controlCommands()
{
    ZR240Emulator emu(builtInOptions());
    QVERIFY(emu.start());
    PtyHost host(emu.slavePath());
    // With a subscription the commands that change something also send notifications, which are
    // compared after the loop.
    host.send(R"(["sbs",0,"",1])");
    QCOMPARE(host.messages(1).size(), 1);

    struct Case { const char* line; const char* answer; };
    // The lines run in order on one emulator and build on each other: "select factory 4" is why
    // LAST PRES reads 103, which is 99 + 4. Paths with a blank need quotes. The refused and
    // malformed lines check that each gets its own error text.
    const Case cases[] = {
        {R"(set "preset/PRS LEVL" 33)", "ok"},
        {R"(get "preset/PRS LEVL")", "33"},
        {"select factory 4", "ok"},
        {"get system/LAST PRES", "error no such path"}, // unquoted blank splits the path
        {R"(get "system/LAST PRES")", "103"},
        {"store 98", "ok"},
        {"store 99", "error refused"},
        {R"(poke "system/USB REC" 9)", "ok"},
        {R"(notify ["np",0,"system/USB PBKQ",7])", "ok"},
        {"state 2", "ok"},
        {"sync ABC", "ok"},
        {"get system/SYNC", R"("ABC")"},
        {"mute rp STATE", "ok"},
        {"delay sp * 10", "ok"},
        {"refuse sp preset/name 800", "ok"},
        {"refuse sp preset/name soon", "error bad delay"},
        {"junk zz", "error expected hex bytes"},
        {"frobnicate", "error unknown command or arguments (try help)"},
    };
    for (const Case& c : cases)
        QCOMPARE(ZREmu::runControlCommand(emu, c.line), QString::fromUtf8(c.answer));
    const QVector<Json::Value> notes = host.messages(4);
    QStringList verbs;
    for (const Json::Value& n : notes)
        verbs << verbOf(n) + QLatin1Char(' ') + QString::fromStdString(n[2].asString());
    // Four lines were heard by the host: set, select, store and the hand-written notify. "poke"
    // changed USB REC without a word, and the refused store is missing as well. The store shows
    // only "preset", since the plain form does not name the slot.
    QCOMPARE(verbs, (QStringList{"np preset/PRS LEVL", "cm banks/factory/4", "cm preset", "np system/USB PBKQ"}));
    QCOMPARE(emu.deviceValue("STATE").asInt(), 2);
    emu.setDeviceValue("preset", emu.samplePreset(QStringLiteral("Sample ü"), 3));
    QCOMPARE(ZREmu::runControlCommand(emu, R"(get "preset/name")"), QStringLiteral(R"("Sample ü")"));
    // The chain by identity: a move keeps every block's, an add brings a new one.
    const QStringList before = ZREmu::runControlCommand(emu, "chain").split(' ');
    QVERIFY(before.size() >= 2);
    QCOMPARE(ZREmu::runControlCommand(emu, "move 0 1"), QStringLiteral("ok"));
    QStringList moved = before;
    // Makes the same move on the list from before, so the expectation holds for whatever chain the
    // sample preset has.
    moved.move(0, 1);
    QCOMPARE(ZREmu::runControlCommand(emu, "chain").split(' '), moved);
    QCOMPARE(emu.chainByIdentity(), moved);
    // Each entry starts with the identity number, followed by a colon.
    QCOMPARE(emu.chainIds().value(1), before[0].section(':', 0, 0).toInt());
    QVERIFY(ZREmu::runControlCommand(emu, "log 2").contains("[\"sbs\",0,\"\",1]"));
    bool quit = false;
    QCOMPARE(ZREmu::runControlCommand(emu, "quit", &quit), QStringLiteral("ok"));
    QVERIFY(quit);
    // Quotes keep a blank inside one argument, and an empty pair of quotes still counts as an
    // argument.
    QCOMPARE(ZREmu::splitCommandLine(R"(a "b c" "" d)"), (QStringList{"a", "b c", "", "d"}));
}

namespace {
// The program as a child process with pipes on stdin and stdout (spawned directly:
// QProcess's helper thread trips ThreadSanitizer inside Qt at exit).
class Child
{
public:
    bool start(const QString& program, const QStringList& args, const QString& folder = QString())
    {
        int in[2], out[2];
        // All four ends are marked to close on exec. In the child the two copies made by dup2 stay
        // open as stdin and stdout, and the originals vanish; a child holding the writing end of
        // its own input would not see it end.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const QByteArray cwd = QFile::encodeName(folder);
        // Changes the folder in the child alone. The test's own working folder stays as it is, and
        // a relative socket path can still be tried.
        if (!folder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
        // argv holds pointers into these byte arrays, so the list is complete before the pointers
        // are taken, and it lives until after the spawn.
        QList<QByteArray> storage{QFile::encodeName(program)};
        for (const QString& a : args)
            storage.append(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends were just closed in this process. Only the parent's two ends are kept,
        // and reading is non-blocking so that readAll() returns at once when there is nothing.
        m_in = in[1];
        m_out = out[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);
        return rc == 0;
    }
    void write(const QByteArray& bytes) { QCOMPARE(::write(m_in, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size())); }
    // Returns everything the program has written since its start, not just what is new. Several
    // checks can therefore look at the same output, one after the other.
    QByteArray readAll()
    {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_out, buf, sizeof buf)) > 0)
            m_output.append(buf, int(n));
        return m_output;
    }
    // True once the program has ended by itself (and from then on), with its exit
    // status (-1: a signal ended it).
    bool exited(int* code)
    {
        int status = 0;
        // A child can be collected only once, so its status is stored and the pid cleared; later
        // calls answer from m_exitCode.
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        *code = m_exitCode;
        // -2 means that no end has been seen here, so a child that was not started, or was ended
        // by terminate(), does not count as having exited by itself.
        return m_pid == -1 && m_exitCode != -2;
    }
    // SIGTERM, then the exit status (-1 when it did not end in time).
    int terminate(int ms)
    {
        ::kill(m_pid, SIGTERM);
        QElapsedTimer timer;
        timer.start();
        int status = 0;
        while (timer.elapsed() < ms) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Waits with the event loop running, in steps of 20 ms. If the time runs out, m_pid
            // stays set and the destructor ends the program by force.
            QTest::qWait(20);
        }
        return -1;
    }
    ~Child()
    {
        // A child still running is killed and then collected, so a failed test leaves neither a
        // process nor a zombie behind.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_in);
        ::close(m_out);
    }

private:
    pid_t m_pid = -1;
    int m_exitCode = -2; // not ended by itself (yet)
    int m_in = -1;
    int m_out = -1;
    QByteArray m_output;
};
} // namespace

void tst_ZR240Emulator::programStartsWithLinkAndTakesCommands()
{
    const QString program = QStringLiteral(ZR_TEST_BINARY_DIR "/bin/zr240-emulator");
    if (!QFileInfo::exists(program))
        QSKIP("zr240-emulator not built");
    QTemporaryDir dir;
    const QString link = dir.filePath("zr");
    const QString control = dir.filePath("ctl");
    Child process;
    QVERIFY(process.start(program, {"--link", link, "--catalogue", "/nonexistent.xml", "--control", control, "--latency", "200"}));
    // The program needs a moment to come up; the link's appearance is the sign that the port can
    // be opened.
    QTRY_VERIFY(QFileInfo(link).isSymLink());
    PtyHost host(link);
    QElapsedTimer timer;
    timer.start();
    host.send(R"(["rp",0,"VERSION"])");
    QCOMPARE(host.messages(1).value(0)[3].asInt(), 0x01020304);
    // The lower limit follows from the latency of 200 ms on the command line.
    QVERIFY(timer.elapsed() >= 200);

    // The same commands on the local control socket.
    QLocalSocket socket;
    socket.connectToServer(control);
    QVERIFY(socket.waitForConnected(2000));
    // Three commands in one write: the program has to take them apart at the newlines and answer
    // with one line each. The latency is switched off from here on.
    socket.write("latency 0\nset \"system/USB REC\" 5\nget \"system/USB REC\"\n");
    QByteArray answers;
    QTRY_VERIFY((answers += socket.readAll()).count('\n') == 3);
    QCOMPARE(answers, QByteArray("ok\nok\n5\n"));
    process.write("status\nlog\n");
    QTRY_VERIFY(process.readAll().contains("[\"rp\",0,\"VERSION\"]"));
    // The status line came before the log and is still in the collected output, because readAll()
    // returns all of it.
    QVERIFY(process.readAll().contains("plugged=1 subscribed=0"));

    // The same program as a client of that socket: unplug and plug in again from a shell.
    const auto send = [&](const QStringList& commands, const QByteArray& answers, const QString& name,
                          const QString& folder = QString()) {
        QStringList args { "--control", name };
        for (const QString& c : commands)
            args << "--send" << c;
        // Each call starts a new client process, which sends its commands, prints the answers and
        // ends. Its exit status is 1 if the first answer is an error and 0 otherwise, so a shell
        // script can test it.
        Child client;
        QVERIFY(client.start(program, args, folder));
        int code = -2;
        QTRY_VERIFY(client.exited(&code));
        // The client has ended, so all of its output is already in the pipe and one read is
        // enough.
        QCOMPARE(client.readAll(), answers);
        QCOMPARE(code, answers.startsWith("error") ? 1 : 0);
    };
    // messages=1 counts the host's VERSION request; commands over the control socket are not host
    // messages.
    send({ "unplug", "status" }, "ok\nplugged=0 subscribed=0 state=0 port=" + link.toUtf8() + " messages=1 pacing=0\n", control);
    QVERIFY(!QFileInfo(link).isSymLink());
    // A relative path names the same socket (as scripts/run prints it, from the source folder).
    send({ "replug" }, "ok\n", QStringLiteral("./ctl"), dir.path());
    QVERIFY(QFileInfo(link).isSymLink());
    send({ "help" }, ZREmu::controlHelp().toUtf8() + "\n", control);
    send({ "select user 200" }, "error refused\n", control);
    QCOMPARE(process.terminate(5000), 0); // SIGTERM: a clean end that removes the link
    QVERIFY(!QFileInfo(link).isSymLink());
}

namespace {
// Atomic so that the layer may call back from a thread other than the test's while the test reads
// the number.
std::atomic<int> gNotificationsQueued{0};
void countEvents(TBQCommunicator::EventType type)
{
    if (type == TBQCommunicator::NotificationQueued)
        ++gNotificationsQueued;
}

// Guards gReply and gReplied, which are written in the callback and read by the waiting test.
std::mutex gReplyMutex;
std::unique_ptr<TBQMessage> gReply;
// A flag of its own, because the reply can be null on a time-out: the pointer alone could not tell
// "answered with nothing" from "not answered yet".
bool gReplied = false;
void keepReply(TBQMessage* reply, void*)
{
    // The callback takes over the reply; reset() makes gReply its owner and deletes one that was
    // still there.
    std::lock_guard<std::mutex> lock(gReplyMutex);
    gReply.reset(reply);
    gReplied = true;
}

// One request through the application's layer; the reply, or null on time-out.
std::unique_ptr<TBQMessage> ask(const Json::Value& request)
{
    {
        // Clears what the last request left. The lock ends with the inner block, before the
        // request is sent, because the callback needs the same mutex.
        std::lock_guard<std::mutex> lock(gReplyMutex);
        gReply.reset();
        gReplied = false;
    }
    TBQMessage message;
    // Assigns only the JSON part of the message; a TBQMessage is a Json::Value with more to it,
    // and the rest stays as constructed.
    static_cast<Json::Value&>(message) = request;
    TBQCommunicator::GetInstance()->SendAsyncRequest(&message, nullptr, keepReply, 5.0f);
    (void)QTest::qWaitFor([] {
        std::lock_guard<std::mutex> lock(gReplyMutex);
        return gReplied;
    }, 7000);
    // Taken again for the hand-over. The move leaves gReply empty, and the caller owns the reply.
    std::lock_guard<std::mutex> lock(gReplyMutex);
    return std::move(gReply);
}
} // namespace

// The same device as before, but with the application's communicator as the host, so both sides of
// the protocol are checked against each other and not against this file's own PtyHost.
void tst_ZR240Emulator::roundTripWithTheApplicationsMessageLayer()
{
    ZR240Emulator::Options options;
    options.device.unbalancedBracketNames = true; // names with a lone "[" or "]" must survive the host's reader
    ZRDeviceFixture device(ZRDeviceFixture::NoOptions, options);
    ZR240Emulator& emu = device.emu();
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    // Set before the device starts and removed after it stops, so that events during the
    // connection are covered and none arrives once the test is over.
    layer->SetEventCallback(countEvents);
    QVERIFY(device.start());

    auto reply = ask(parse(R"(["rp",0,"STATE"])"));
    QVERIFY(reply);
    QCOMPARE(QString::fromUtf8(compactJson((*reply)[3])), QStringLiteral("0"));
    reply = ask(parse(R"(["sbs",0,"",1])"));
    QVERIFY(reply && verbOf(*reply) == QLatin1String("ack"));
    QVERIFY(emu.isSubscribed());

    // A whole preset: several device frames, the long length form among them.
    reply = ask(parse(R"(["rc",0,"banks/factory/6"])"));
    QVERIFY(reply);
    QCOMPARE((*reply)[3]["6"], emu.factoryPreset(6));
    // Names with quotes, percent signs, brackets and non-ASCII letters, both ways.
    reply = ask(parse(R"(["rp",0,"banks/user/13/name"])"));
    QVERIFY(reply);
    QCOMPARE((*reply)[3], emu.deviceValue("banks/user/13/name"));
    Json::Value rename = parse(R"(["sp",0,"preset/name",""])");
    // The name is put in as a value and not written into the JSON text, so its quotes and brackets
    // need no escaping here.
    rename[3] = QStringLiteral("Ça \"va\" 100% ] [ 日本").toStdString();
    reply = ask(rename);
    QVERIFY(reply && verbOf(*reply) == QLatin1String("ack"));
    QCOMPARE(emu.deviceValue("preset/name"), rename[3]);

    // A notification from the device reaches the layer's queue.
    const int before = gNotificationsQueued;
    QVERIFY(emu.setValueOnDevice("preset/PRS LEVL", 77));
    // The notification passes through the line and the layer before it is counted, so the test
    // waits for it.
    QTRY_COMPARE(gNotificationsQueued.load(), before + 1);
    std::unique_ptr<TBQMessage> note(layer->NextNotification());
    QVERIFY(note);
    // Cuts off the verb and the serial, which are the first two parts between commas, and compares
    // the path and the value.
    QCOMPARE(QString::fromUtf8(compactJson(*note)).section(',', 2), QStringLiteral(R"("preset/PRS LEVL",77])"));

    // A block: the host turns each backslash-u escape into its two raw bytes.
    reply = ask(parse(R"(["sp",0,"flash/ENTER BANK","1"])"));
    QVERIFY(reply && verbOf(*reply) == QLatin1String("ack"));
    Json::Value wf = parse(R"(["wf",0,65536,6,""])");
    // The doubled backslashes put the escapes themselves into the string. Each stands for two
    // bytes, high one first: 00 FF, then 5D 22 for ] and a quote, then 5B 0A for [ and a line end.
    // That makes the six bytes the request announces.
    wf[4] = "\\u00FF\\u5D22\\u5B0A";
    reply = ask(wf);
    QVERIFY(reply && verbOf(*reply) == QLatin1String("ack"));
    QCOMPARE(emu.flashWrites().value(0).data, QByteArray("\x00\xff]\"[\n", 6));
    // Ends update mode directly, without COMPLETE; in that mode the request for the level further
    // down would be refused.
    emu.setState(0);

    // Unplugged and plugged in again at the same name.
    emu.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(device.removals, 1, 5000);
    QVERIFY(emu.replug());
    // The second detection: the first was the one at the start. The longer limit allows for the
    // layer noticing the port by itself.
    QTRY_COMPARE_WITH_TIMEOUT(device.detections, 2, 5000);
    reply = ask(parse(R"(["rp",0,"preset/PRS LEVL"])"));
    QVERIFY(reply);
    QCOMPARE((*reply)[3].asInt(), 77);

    device.stop();
    layer->SetEventCallback(nullptr);
}

// Gives the test an event loop without a display, which the timers, queued signals and waits above
// need. The moc file is included below because the class with Q_OBJECT is declared in this source
// file.
QTEST_GUILESS_MAIN(tst_ZR240Emulator)
#include "tst_zr240emulator.moc"

// The firmware flasher against the device emulator over a real pseudo-terminal.
// ctest-labels: tsan
// ctest-timeout: 300
#include "zrcommunicationmanager.h"
#include "zrsettings.h"
#include "tbqcommunicator.h"
#include "tbqupdater.h"
#include "zr240emulator.h"
#include "zrcommconstants.h"
#include "zrfirmwareimage.h"
#include "zrtransfergate.h"
#include "zrdevicefixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
struct SectionSpec
{
    quint32 address;
    int length;
};

QByteArray word(quint32 v)
{
    QByteArray b(4, 0);
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

QByteArray sectionData(int index, int length)
{
    QByteArray data(length, 0);
    for (int i = 0; i < length; ++i)
        data[i] = char((i * 7 + index * 31 + (i >> 8)) & 0xFF);
    return data;
}

QByteArray makeImage(const QVector<SectionSpec>& sections)
{
    QByteArray image = word(0xC0FFEE01);
    for (int i = 0; i < sections.size(); ++i)
        image += word(sections[i].address) + word(quint32(sections[i].length)) + sectionData(i, sections[i].length);
    return image;
}

bool isBlock(const ZR240HostMessage& m)
{
    return m.verb() == QLatin1String("wf");
}
bool isStateQuestion(const ZR240HostMessage& m)
{
    return m.verb() == QLatin1String("rp") && m.path() == QLatin1String("STATE");
}
bool isPath(const ZR240HostMessage& m, const char* path)
{
    return m.verb() == QLatin1String("sp") && m.path() == QLatin1String(path);
}
} // namespace

class tst_TBQUpdater : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    TBQUpdater* m_pUpdater = nullptr;

    bool runImage(const QByteArray& image, int timeoutMs = 20000)
    {
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        if (!m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()))
            return false;
        return done.wait(timeoutMs) && done.count() == 1;
    }

    QVector<ZR240HostMessage> sent(bool (*pred)(const ZR240HostMessage&)) { return m_device.emu().hostMessagesMatching(pred); }

private slots:
    void initTestCase()
    {
        ZRCommunicationManager::getInstance();
        // The layer is reset once: a reset at a later detection would drop the
        // callbacks of the flasher's requests that are still waiting for their time-out.
        QVERIFY(m_device.start(false));
        TBQCommunicator::GetInstance()->Reset();
        m_pUpdater = TBQUpdater::instance();
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));
    }

    void cleanupTestCase()
    {
        m_device.stop();
    }

    void init()
    {
        m_device.emu().clearFaults();
        m_device.emu().setState(0);
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.statePollsAfterComplete = 0;
        options.reenumerateOn.clear();
        m_device.emu().setDeviceOptions(options);
        m_pUpdater->setQuestionBudgetMs(120000);
        m_pUpdater->setPauseMs(ZR::kUpdaterPauseMs);
        if (!m_device.emu().isPlugged()) { // a case left the device away
            QSignalSpy detected(m_device.thread(), &ZRSerialCommunicationThread::deviceDetected);
            QVERIFY(m_device.emu().replug());
            QVERIFY(detected.wait(10000));
        }
        QTest::qWait(50); // answers of an earlier case settle before the log is cleared
        m_device.emu().clearLog();
    }

    void oneSectionIsCutIntoBlocks()
    {
        const quint32 address = 0x00200000;
        const QByteArray image = makeImage({ { address, 10000 } });
        QCOMPARE(image.size(), 10012);
        // The last block is answered late, so COMPLETE can only come early if it did not wait.
        m_device.emu().addFault({ ZR240Fault::Delay, "wf", "", 800, -1 });
        const int before = m_device.emu().flashWrites().size();
        QVERIFY(runImage(image));

        const QVector<ZR240HostMessage> blocks = sent(isBlock);
        QCOMPARE(blocks.size(), 3);
        const QVector<qint64> addresses { address, address + 4096, address + 8192 };
        const QVector<int> lengths { 4096, 4096, 1808 };
        QByteArray written;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(blocks[i].item(2).asInt64(), addresses[i]);
            QCOMPARE(blocks[i].item(3).asInt(), lengths[i]);
            QCOMPARE(blocks[i].blockData.size(), lengths[i]);
            written += blocks[i].blockData;
        }
        QCOMPARE(written, sectionData(0, 10000));
        QCOMPARE(m_device.emu().flashWrites().size() - before, 3);

        const QVector<ZR240HostMessage> complete
            = m_device.emu().hostMessagesMatching([](const ZR240HostMessage& m) { return isPath(m, "flash/COMPLETE"); });
        QCOMPARE(complete.size(), 1);
        QVERIFY(complete[0].index > blocks[2].index);
        QVERIFY2(complete[0].elapsedMs - blocks[2].elapsedMs < 500, "COMPLETE waited for the last block's answer");
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));
        QCOMPARE(m_device.emu().deviceValue("STATE").asInt(), 0);
    }

    void twoSectionsRestartTheAddress()
    {
        const QByteArray image = makeImage({ { 0x1000, 4100 }, { 0x80000000, 6 } });
        QVERIFY(runImage(image));
        const QVector<ZR240HostMessage> blocks = sent(isBlock);
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks[0].item(2).asInt64(), qint64(0x1000));
        QCOMPARE(blocks[1].item(2).asInt64(), qint64(0x1000 + 4096));
        QCOMPARE(blocks[1].item(3).asInt(), 4);
        // A top bit set goes out as a negative JSON integer.
        QCOMPARE(blocks[2].item(2).asInt64(), qint64(qint32(0x80000000)));
        QCOMPARE(blocks[2].blockData, sectionData(1, 6));
    }

    void updateModeHandshake_data()
    {
        QTest::addColumn<int>("startState");
        QTest::addColumn<bool>("dropOut");
        QTest::addColumn<int>("enterBanks");
        QTest::newRow("normal device is switched") << 0 << false << 1;
        QTest::newRow("already in update mode") << 1 << false << 0;
        QTest::newRow("drops out after the pause") << 0 << true << 2;
    }
    void updateModeHandshake()
    {
        QFETCH(int, startState);
        QFETCH(bool, dropOut);
        QFETCH(int, enterBanks);
        m_device.emu().setState(startState);
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        const QByteArray image = makeImage({ { 0x40, 8 } });
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        if (dropOut) {
            ZR240HostMessage enter;
            QVERIFY(m_device.emu().waitForHostMessage(ZR240Emulator::verbAndPath("sp", "flash/ENTER BANK"), 5000, &enter));
            QTest::qWait(250); // inside the 750 ms pause the device leaves update mode again
            m_device.emu().setState(0);
        }
        QVERIFY(done.wait(15000));
        const auto enters
            = m_device.emu().hostMessagesMatching([](const ZR240HostMessage& m) { return isPath(m, "flash/ENTER BANK"); });
        QCOMPARE(enters.size(), enterBanks);
        QCOMPARE(sent(isBlock).size(), 1);
        // The first block follows a STATE answer given at least one pause after the first question.
        const auto questions = sent(isStateQuestion);
        QVERIFY(questions.size() >= 2);
        QVERIFY(sent(isBlock)[0].elapsedMs - questions[0].elapsedMs >= 700);
    }

    void refusedSectionRestartsFromItsStart()
    {
        // Two blocks; the first refused three times, then accepted.
        m_device.emu().addFault({ ZR240Fault::Refuse, "wf", "", 0, 3 });
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        QVERIFY(runImage(makeImage({ { 0x100, 8192 } })));
        const auto blocks = sent(isBlock);
        QCOMPARE(blocks.size(), 5);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(blocks[i].item(2).asInt64(), qint64(0x100));
        QCOMPARE(blocks[4].item(2).asInt64(), qint64(0x100 + 4096));
        QCOMPARE(failed.count(), 0);
    }

    void fourthRefusalStopsTheRun()
    {
        m_device.emu().addFault({ ZR240Fault::Refuse, "wf", "", 0, -1 });
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        const QByteArray image = makeImage({ { 0x100, 8192 } });
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        QVERIFY(failed.wait(10000));
        QTest::qWait(500);
        QCOMPARE(sent(isBlock).size(), 4);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
        // Idle after giving up, so a later run's progress is never read from this one.
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));
        QCOMPARE(
            m_device.emu().hostMessagesMatching([](const ZR240HostMessage& m) { return isPath(m, "flash/COMPLETE"); }).size(),
            0);
    }

    void blockTimeoutIsReportedEvenWhenTheRetrySucceeds()
    {
        m_device.emu().addFault({ ZR240Fault::NoAnswer, "wf", "", 0, 1 });
        QSignalSpy timeouts(m_pUpdater, &TBQUpdater::updaterTimeout);
        // Two blocks: the first one's answer is awaited before the second goes out.
        QVERIFY(runImage(makeImage({ { 0x300, 8192 } }), 30000));
        QCOMPARE(timeouts.count(), 1);
        const auto blocks = sent(isBlock);
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks[1].item(2).asInt64(), qint64(0x300));
        QVERIFY(blocks[1].elapsedMs - blocks[0].elapsedMs >= 9500);
    }

    void pollsUntilTheDeviceLeavesUpdateMode()
    {
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.statePollsAfterComplete = 2; // STATE answers 1, 1, 0
        m_device.emu().setDeviceOptions(options);
        // COMPLETE's own answer comes during the pause and must change nothing.
        m_device.emu().addFault({ ZR240Fault::Delay, "sp", "flash/COMPLETE", 300, -1 });
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        QVERIFY(runImage(makeImage({ { 0x500, 64 } })));
        QTest::qWait(300);
        QCOMPARE(done.count(), 1);
        const auto complete
            = m_device.emu().hostMessagesMatching([](const ZR240HostMessage& m) { return isPath(m, "flash/COMPLETE"); });
        QCOMPARE(complete.size(), 1);
        const auto polls = m_device.emu().hostMessagesMatching(isStateQuestion, complete[0].index);
        QCOMPARE(polls.size(), 3);
        QVERIFY(polls[0].elapsedMs - complete[0].elapsedMs >= 700);
    }

    void questionsGiveUpAfterTheirBudget()
    {
        m_device.emu().addFault({ ZR240Fault::Refuse, "rp", "STATE", 0, -1 });
        m_pUpdater->setQuestionBudgetMs(400);
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        const QByteArray image = makeImage({ { 0x100, 8 } });
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        QVERIFY(failed.wait(5000));
        const int asked = sent(isStateQuestion).size();
        QVERIFY(asked >= 2);
        QTest::qWait(300);
        QCOMPARE(sent(isStateQuestion).size(), asked);
        QCOMPARE(sent(isBlock).size(), 0);
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));
    }

    void aLaterBlockThatKeepsFailingEndsTheRun()
    {
        // With the device unplugged nothing answers: the test gives the answers itself.
        QSignalSpy removed(m_device.thread(), &ZRSerialCommunicationThread::deviceRemoved);
        m_device.emu().unplug();
        QVERIFY(removed.wait(10000));
        auto reply = [](const char* verb, int value) {
            TBQMessage m;
            m[0] = verb;
            m[1] = 1;
            m[2] = 0;
            m[3] = value;
            return m;
        };
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        const QByteArray image = makeImage({ { 0x9000, 3 * 4096 } });
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        TBQMessage inUpdateMode = reply("rpr", 1);
        m_pUpdater->advance(&inUpdateMode);
        QTRY_COMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Check_After_Entering_Update_Mode));
        m_pUpdater->advance(&inUpdateMode);
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Send_Block));

        // A time-out while the port is closed is dropped.
        sendAsyncRequestCallbacks(nullptr, m_pUpdater->currentRun());
        QCOMPARE(m_pUpdater->position.load(), 12 + 4096);

        // The first block is taken, the second always refused: each refusal sends the
        // section again from its start, whose first block's answer clears the retry count.
        TBQMessage ack = reply("ack", 0);
        TBQMessage nack = reply("nack", 0);
        int rounds = 0;
        while (failed.isEmpty() && rounds < 50) {
            m_pUpdater->advance(&ack);
            QCOMPARE(m_pUpdater->position.load(), 12 + 2 * 4096);
            m_pUpdater->advance(&nack);
            ++rounds;
        }
        QCOMPARE(failed.count(), 1);
        QVERIFY(rounds <= 10);
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));

        TBQCommunicator::GetInstance()->Reset();
        QSignalSpy detected(m_device.thread(), &ZRSerialCommunicationThread::deviceDetected);
        QVERIFY(m_device.emu().replug());
        QVERIFY(detected.wait(10000));
        TBQCommunicator::GetInstance()->Reset();
    }

    void malformedImagesAreRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("fault");
        const QByteArray good = makeImage({ { 0x10, 8 } });
        QTest::newRow("shorter than its header")
            << QByteArray(3, 'x') << int(ZRFirmwareImage::Fault::ShorterThanHeader);
        QTest::newRow("header only") << word(1) << int(ZRFirmwareImage::Fault::NoSection);
        // Spare bytes are no section.
        QTest::newRow("header and 1 byte") << word(1) + QByteArray(1, 0) << int(ZRFirmwareImage::Fault::NoSection);
        QTest::newRow("header and 7 bytes") << word(1) + QByteArray(7, 0) << int(ZRFirmwareImage::Fault::NoSection);
        // Eight bytes after a section are the next one's header.
        QTest::newRow("8 bytes after a section claiming more")
            << good + word(0x20) + word(2) << int(ZRFirmwareImage::Fault::SectionPastEnd);
        QTest::newRow("section past the end")
            << good.left(good.size() - 2) << int(ZRFirmwareImage::Fault::SectionPastEnd);
        QTest::newRow("length near 4 GiB")
            << word(1) + word(0) + word(0xFFFFFFFE) + QByteArray(8, 0) << int(ZRFirmwareImage::Fault::SectionPastEnd);
        QTest::newRow("odd length") << word(1) + word(0) + word(3) + QByteArray(3, 0)
                                    << int(ZRFirmwareImage::Fault::OddLength);
    }
    void malformedImagesAreRefusedBeforeAnythingIsSent()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, fault);
        QCOMPARE(int(ZRFirmwareImage::parse(image).fault), fault);
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        const int stateBefore = m_pUpdater->state;
        QVERIFY(!m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(m_pUpdater->state.load(), stateBefore);
        QTest::qWait(200);
        QCOMPARE(m_device.emu().hostMessageCount(), 0);
    }

    // Fewer than 8 bytes after the last section are ignored: every block is written,
    // and COMPLETE then waits for the last block's answer. Eight or more are read as
    // the next section's header (one claiming more than follows: "malformed" above).
    void spareBytesAfterTheLastSection_data()
    {
        QTest::addColumn<QByteArray>("spare");
        QTest::addColumn<int>("sections");
        for (int n : { 0, 1, 5, 7 })
            QTest::addRow("%d spare bytes", n) << QByteArray(n, char(0xA5)) << 1;
        QTest::newRow("14 bytes: a section of 6") << word(0x90) + word(6) + sectionData(1, 6) << 2;
        QTest::newRow("21 bytes: a section of 6 and 7 spare")
            << word(0x90) + word(6) + sectionData(1, 6) + QByteArray(7, char(0xA5)) << 2;
    }
    void spareBytesAfterTheLastSection()
    {
        QFETCH(QByteArray, spare);
        QFETCH(int, sections);
        const QByteArray image = makeImage({ { 0x600, 64 } }) + spare;
        const ZRFirmwareImage::Layout layout = ZRFirmwareImage::parse(image);
        QVERIFY(layout.isValid());
        QCOMPARE(layout.sections.size(), sections);
        const ZRFirmwareImage::Section last = layout.sections.last();
        const bool padded = image.size() > last.dataOffset + int(last.length);

        // The last block's answer is kept back until COMPLETE had its chance to go out
        // (the blocks before it pass the first rule untouched).
        m_device.emu().addFault({ ZR240Fault::Delay, "wf", "", 0, sections - 1 });
        m_device.emu().addFault({ ZR240Fault::Hold, "wf", "", 0, 1 });
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        QTRY_COMPARE(m_device.emu().heldCount(), 1);
        const auto isComplete = [](const ZR240HostMessage& m) { return isPath(m, "flash/COMPLETE"); };
        if (padded) {
            QTest::qWait(300);
            QCOMPARE(m_device.emu().hostMessagesMatching(isComplete).size(), 0);
        } else {
            // The block ends the image: COMPLETE goes out straight after it.
            QVERIFY(m_device.emu().waitForHostMessage(isComplete, 5000));
        }
        m_device.emu().releaseHeld();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);

        const QVector<ZR240HostMessage> blocks = sent(isBlock);
        QCOMPARE(blocks.size(), sections);
        QCOMPARE(blocks[0].blockData, sectionData(0, 64));
        QCOMPARE(blocks.last().item(2).asInt64(), qint64(last.address));
        QCOMPARE(blocks.last().blockData, image.mid(last.dataOffset, int(last.length)));
        const auto complete = m_device.emu().hostMessagesMatching(isComplete);
        QCOMPARE(complete.size(), 1);
        QVERIFY(complete[0].index > blocks.last().index);
    }

    // The device re-enumerates on ENTER BANK or COMPLETE: its port goes after the answer
    // and comes back soon, or not at all. Before COMPLETE the write is cut and nothing
    // more is sent, even when the device is back before the pause ends (the pause is
    // made long here so that it surely is); after COMPLETE the device has the whole
    // image and restarts with it: the run is complete.
    void portLostAcrossAFlashCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("complete");
        QTest::newRow("ENTER BANK, back quickly") << "flash/ENTER BANK" << true << false;
        QTest::newRow("ENTER BANK, not back") << "flash/ENTER BANK" << false << false;
        QTest::newRow("COMPLETE, back quickly") << "flash/COMPLETE" << true << true;
        QTest::newRow("COMPLETE, not back") << "flash/COMPLETE" << false << true;
    }
    void portLostAcrossAFlashCommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, back);
        QFETCH(bool, complete);
        ZREmu::DeviceOptions options = m_device.emu().deviceOptions();
        options.reenumerateOn = command;
        options.reenumerateAwayMs = back ? 300 : -1;
        m_device.emu().setDeviceOptions(options);
        if (!complete)
            m_pUpdater->setPauseMs(4000);
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        QSignalSpy removed(m_device.thread(), &ZRSerialCommunicationThread::deviceRemoved);
        QSignalSpy detected(m_device.thread(), &ZRSerialCommunicationThread::deviceDetected);
        ZRTransferGate* gate = ZRTransferGate::instance();
        QFile file(m_device.homePath() + QStringLiteral("/reenumerated.KlvBin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(makeImage({ { 0x100, 8192 } }) + QByteArray(5, 0)); // COMPLETE after the last answer
        file.close();
        m_device.thread()->setFwFilePath(file.fileName());
        const int completes = m_device.emu().flashCompleteCount();
        QVERIFY(m_device.thread()->writeFirmwareToDevice());

        QVERIFY(removed.wait(15000));
        QTRY_COMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));
        QCOMPARE(gate->running(), ZRTransferGate::Kind::None);
        if (back) {
            QVERIFY(detected.wait(10000));
            if (!complete)
                QTest::qWait(4500); // past the end of the pause the run was in
        } else {
            QTest::qWait(complete ? 1000 : 4500);
        }
        QCOMPARE(done.count(), complete ? 1 : 0);
        QCOMPARE(failed.count(), 0); // a cut write is told by whoever follows the device
        QCOMPARE(sent(isBlock).size(), complete ? 2 : 0);
        QCOMPARE(m_device.emu().flashCompleteCount(), completes + (complete ? 1 : 0));
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));
    }

    void wellFormedLayoutsAreRead()
    {
        const QByteArray image = makeImage({ { 0xA, 4 }, { 0xB, 0 }, { 0xC, 2 } });
        const ZRFirmwareImage::Layout layout = ZRFirmwareImage::parse(image);
        QVERIFY(layout.isValid());
        QCOMPARE(layout.sections.size(), 3);
        QCOMPARE(layout.sections[0].dataOffset, 12);
        QCOMPARE(layout.sections[2].address, quint32(0xC));
        QCOMPARE(layout.sections[2].dataOffset, 12 + 4 + 8 + 8);
    }

    void imageFileHandOff()
    {
        ZRSettings* settings = ZRSettings::getInstance();
        settings->m_dtLastCheckedDate = QDateTime();
        settings->writeSettings();

        // A file that cannot be read: reported, nothing sent, nothing stamped.
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        m_device.thread()->setFwFilePath(m_device.homePath() + QStringLiteral("/missing.KlvBin"));
        QVERIFY(!m_device.thread()->writeFirmwareToDevice());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!settings->m_dtLastCheckedDate.isValid());
        // Free at once: the road that asked must not take it for another transfer's hold.
        QCOMPARE(ZRTransferGate::instance()->running(), ZRTransferGate::Kind::None);

        // A readable image is written, and the date is stamped as the writing starts.
        QFile file(m_device.homePath() + QStringLiteral("/good.KlvBin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(makeImage({ { 0x700, 16 } }));
        file.close();
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        m_device.thread()->setFwFilePath(file.fileName());
        m_device.thread()->writeFirmwareToDevice();
        QVERIFY(settings->m_dtLastCheckedDate.isValid());
        QVERIFY(done.wait(10000));
        QCOMPARE(sent(isBlock).size(), 1);
        QCOMPARE(sent(isBlock)[0].blockData, sectionData(0, 16));
    }

    // A write stopped by the user and written again at once: the stopped run's end,
    // still on its way, must not free the device under the new write.
    void aStoppedWritesLateEndLeavesTheNextWriteItsHold()
    {
        ZRTransferGate* gate = ZRTransferGate::instance();
        QFile file(m_device.homePath() + QStringLiteral("/again.KlvBin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(makeImage({ { 0x800, 16 } }));
        file.close();
        m_device.thread()->setFwFilePath(file.fileName());

        // Stopped in the pause after entering update mode, when none of its questions is out.
        m_pUpdater->setPauseMs(60000);
        QVERIFY(m_device.thread()->writeFirmwareToDevice());
        QTRY_COMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Wait_After_Entering_Update_Mode));
        ZRCommunicationManager::getInstance()->stopTransferForClose();
        QCOMPARE(gate->running(), ZRTransferGate::Kind::None);
        QCOMPARE(m_pUpdater->state.load(), int(TBQUpdater::State_Done));

        m_pUpdater->setPauseMs(ZR::kUpdaterPauseMs);
        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        QVERIFY(m_device.thread()->writeFirmwareToDevice());
        bool reached = false; // posted after whatever the stop posted
        QMetaObject::invokeMethod(m_pUpdater, [&reached] { reached = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(reached);
        QCOMPARE(gate->running(), ZRTransferGate::Kind::Firmware);
        QVERIFY(done.wait(10000));
        QCOMPARE(gate->running(), ZRTransferGate::Kind::None);
    }

    // The device answers a stopped run's question only once the next run asked its
    // own, and was switched to update mode in between: the stale "normal mode" belongs
    // to no one, and the next run goes on from its own answer, without switching again.
    void aStoppedRunsLateAnswerDoesNotStepTheNextRun()
    {
        m_device.emu().addFault({ ZR240Fault::Hold, "rp", "STATE", 0, 2 });
        const QByteArray image = makeImage({ { 0x40, 8 } });
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        QTRY_COMPARE(m_device.emu().heldCount(), 1);
        m_pUpdater->cancel();
        m_device.emu().setState(1);

        QSignalSpy done(m_pUpdater, &TBQUpdater::firmwareUpdateComplete);
        QSignalSpy failed(m_pUpdater, &TBQUpdater::updateFailed);
        QVERIFY(m_pUpdater->sendUpdate(reinterpret_cast<const unsigned char*>(image.constData()), image.size()));
        QTRY_COMPARE(m_device.emu().heldCount(), 2);
        m_device.emu().releaseHeld(); // the stopped run's answer first, then the new run's
        QVERIFY(done.wait(15000));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(m_device.emu().hostMessagesMatching([](const ZR240HostMessage& m) {
            return isPath(m, "flash/ENTER BANK");
        }).size(), 0);
        QCOMPARE(sent(isBlock).size(), 1);
    }
};

QTEST_MAIN(tst_TBQUpdater)
#include "tst_tbqupdater.moc"

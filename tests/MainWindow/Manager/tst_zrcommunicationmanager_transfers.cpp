// The communication manager's preset transfers against the emulated device:
// what goes on the wire, the signals, the files, and every way a transfer fails.
// ctest-labels: tsan
// ctest-timeout: 300
#include "zrbackupfile.h"
#include "zrbackuptransfer.h"
#include "zrcommunicationmanager.h"
#include "zrslowbuild.h"
#include "zrtransfergate.h"
#include "zrconnectionevents.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrdevicevocabulary.h"
#include "zrjson.h"
#include "zrmanagerprobe.h"
#include "zrmanagerstate.h"
#include "zrnamesync.h"
#include "zrpresetfile.h"
#include "zrrestoretransfer.h"
#include "zrsharedflags.h"
#include "zrtestenv.h"

#include <QtTest>

namespace {
using Emu = ZR240Emulator;

// Decodes the JSON text as UTF-8, so the result compares equal with the UTF-8 literals below. A
// preset without a "name" gives an empty string.
QString name(const Json::Value& preset)
{
    return QString::fromStdString(preset["name"].asString());
}

// Names that test the backup's record cutting and the text encodings.
const QStringList kTrickyNames {
    QString::fromUtf8("Gr\xc3\xbcn \"Lead\" 100%"),
    QStringLiteral("Solo ## 2"),
    QStringLiteral("End##"),
    QStringLiteral("##"),
    QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac [Rhythm]"),
};
} // namespace

// One emulated device and one manager serve the whole class, and Qt Test runs the slots in the
// order they stand here. State therefore carries over: the tricky names put into slots 10 to 14
// are read by later tests, the paste test changes slots 7, 9 and 30, and the round-trip restore
// reads the file the backup test left in the private home. A typical test creates its spies, notes
// the host message count, calls the manager, waits for a signal and then counts what went over the
// wire. Keep the order when adding tests.
class tst_ZRCommunicationManagerTransfers : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    // The manager singleton, set in initTestCase and destroyed in cleanupTestCase through its
    // static pointer, so it must not be used after that.
    ZRCommunicationManager* m = nullptr;

    Emu& emu() { return m_device.emu(); }

    // Messages of one verb and path the host sent since `from`.
    int sent(const QString& verb, const QString& path, int from)
    {
        return emu().hostMessagesMatching(Emu::verbAndPath(verb, path), from).size();
    }

    // A complete backup of the device's user presets, made here rather than read from a file.
    QByteArray backupOfDevice()
    {
        // The records are joined in slot order with nothing between them, because each record
        // brings its own end marker. The text shows the device at the moment of the call, so take
        // it before a test changes any preset.
        QByteArray text;
        for (int slot = 0; slot < 99; ++slot)
            text += ZRBackupFile::recordText(emu().userPreset(slot));
        return text;
    }

private slots:
    void initTestCase()
    {
        // A failed check in this function makes Qt Test skip the test functions, so none of them
        // runs with a null manager or without a device.
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start());
        // Index and slot differ by 10: "End##" is index 2 and lands in slot 12, which the paste
        // test copies from, and index 0 lands in slot 10, which the export test writes out.
        for (int i = 0; i < kTrickyNames.size(); ++i)
            emu().setPresetName(true, 10 + i, kTrickyNames.at(i));
    }

    void cleanup()
    {
        // Runs after each test, passed or failed. Faults go first, because one that was not used
        // up, such as the slot 50 refusal in the unwritable backup case, would otherwise hit the
        // requests still draining here or those of the next test.
        emu().clearFaults();
        ZRTestManager::waitPumpIdle(m);
        // A transfer a test set going (the names read again after a cut restore) runs
        // beside the pump: the next test starts once it has ended, or its own would be refused.
        QTRY_VERIFY_WITH_TIMEOUT(!ZRTransferGate::instance()->isRunning(), 60000 * ZRTest::kSlowBuild);
    }

    void cleanupTestCase()
    {
        // The device stops while the manager still exists, so the link is not shut down around a
        // deleted object.
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
    }

    void connectionStartReadsStateVersionAndSubscribes()
    {
        // A QSignalSpy records only what is emitted after its construction, so the spies are set
        // up before the first request.
        QSignalSpy state(m, &ZRCommunicationManager::currentStateInfo);
        QSignalSpy resend(m, &ZRCommunicationManager::resendStateRequest);
        QSignalSpy version(m, &ZRCommunicationManager::currentFirmwareVersion);
        QSignalSpy versionFailed(ZRConnectionEvents::instance(), &ZRConnectionEvents::firmwareVersionFailed);
        QSignalSpy subscribed(m, &ZRCommunicationManager::subscribedToDevice);
        QSignalSpy box(m, &ZRCommunicationManager::showMessageBox);

        // State 2 must raise the global updater flag and state 0 must lower it. The second read
        // also leaves the flag down for the tests that follow.
        emu().setState(2);
        const int from = emu().hostMessageCount();
        m->getStateInformation();
        QTRY_COMPARE(state.size(), 1);
        QVERIFY(bIsInUpdaterMode);
        emu().setState(0);
        m->getStateInformation();
        QTRY_COMPARE(state.size(), 2);
        QVERIFY(!bIsInUpdaterMode);
        QCOMPARE(sent("rp", "STATE", from), 2);

        // A refused state read is asked again like a time-out.
        emu().addFault({ ZR240Fault::Refuse, "rp", "STATE", 0, 1 });
        m->getStateInformation();
        QTRY_COMPARE(resend.size(), 1);
        // Still the two answers from above: the refused read asks for a resend and reports no
        // state.
        QCOMPARE(state.size(), 2);

        // The version word is unsigned: the top bit does not spread.
        emu().setVersion(int(0x80010203u));
        // The word is shown as four hex bytes, highest first: 0x80010203 becomes 80.01.02.03. As
        // an int it is negative, so a plain signed shift by 24 bits would give ffffff80 for the
        // first byte instead of 80.
        m->getFirmwareVersion();
        QTRY_COMPARE(version.size(), 1);
        QCOMPARE(version.at(0).at(0).toString(), QStringLiteral("80.01.02.03"));
        QCOMPARE(g_fwVersion, QStringLiteral("80.01.02.03"));
        emu().addFault({ ZR240Fault::Refuse, "rp", "VERSION", 0, 1 });
        m->getFirmwareVersion();
        QTRY_COMPARE(versionFailed.size(), 1);
        // A refused read leaves the last known version text in place rather than clearing it.
        QCOMPARE(g_fwVersion, QStringLiteral("80.01.02.03"));
        // The Preferences dialog's read updates the text and tells nobody.
        emu().setVersion(0x01020304);
        m->getFirmwareVersionForDialog();
        QTRY_COMPARE(g_fwVersion, QStringLiteral("01.02.03.04"));
        QCOMPARE(version.size(), 1);

        const int subFrom = emu().hostMessageCount();
        m->subscribeToDevice();
        QTRY_COMPARE(subscribed.size(), 1);
        const auto sbs = emu().hostMessagesMatching(Emu::verbIs("sbs"), subFrom);
        QCOMPARE(sbs.size(), 1);
        QCOMPARE(sbs.at(0).path(), QString());
        // The path is empty and item(3) carries the value of the message, here the number 1. Later
        // tests read item(3) in the same way for copies and writes.
        QCOMPARE(sbs.at(0).item(3), Json::Value(1));
        emu().addFault({ ZR240Fault::Refuse, "sbs", "*", 0, 1 });
        m->subscribeToDevice();
        QTRY_COMPARE(box.size(), 1);
        QCOMPARE(box.at(0).at(0).toString(), QStringLiteral("Failed to load presets. Please reconnect the device."));
        // The refused subscription shows the message box but must not count as subscribed, so the
        // total stays at the one success.
        QCOMPARE(subscribed.size(), 1);
    }

    void syncIdIsWrittenThenReported()
    {
        QSignalSpy inFile(m, &ZRCommunicationManager::updateSyncIdInFile);
        QSignalSpy received(m, &ZRCommunicationManager::syncDataReceived);
        QSignalSpy missing(ZRConnectionEvents::instance(), &ZRConnectionEvents::syncDataUnavailable);
        QSignalSpy box(m, &ZRCommunicationManager::showMessageBox);

        // The new id comes back from the call itself, as 32 upper-case hex digits, while the
        // signal that puts it in the file is waited for. The two must carry the same id, and so
        // must the device.
        const QString id = m->updateSyncIDInDevice();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch());
        QTRY_COMPARE(inFile.size(), 1);
        QCOMPARE(inFile.at(0).at(0).toString(), id);
        QCOMPARE(QString::fromStdString(emu().deviceValue("system/SYNC").asString()), id);
        // The shared id text is empty again once the write has been reported, so no pending id is
        // left behind for a later answer to pick up.
        QVERIFY(gStrSyncID.isEmpty());

        m->readSyncIdFromDevice();
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), id);

        // A refused id is not written anywhere, and the user hears of it.
        emu().addFault({ ZR240Fault::Refuse, "sp", "system/SYNC", 0, 1 });
        m->updateSyncIDInDevice();
        QTRY_COMPARE(box.size(), 1);
        // The count stays at one, from the accepted id: the refused call must not reach the file,
        // or file and device would hold different ids.
        QCOMPARE(inFile.size(), 1);

        // A device whose id is no text: reported as missing.
        emu().setDeviceValue("system/SYNC", 42);
        m->readSyncIdFromDevice();
        QTRY_COMPARE(missing.size(), 1);
        QCOMPARE(received.size(), 1);
    }

    void usbSettingsAreReadAndCoalesced()
    {
        QSignalSpy usb(m, &ZRCommunicationManager::UpdateUsbInfo);
        emu().setDeviceValue("system/USB REC", 12);
        emu().setDeviceValue("system/USB PBKQ", 50);
        m->getUsbPlaybackOnDevice();
        QTRY_COMPARE(usb.size(), 1);
        // The playback value comes first and the record value second, so 50 belongs to "USB PBKQ"
        // and 12 to "USB REC". The two settings have different values so that a swap would show.
        QCOMPARE(usb.at(0), (QList<QVariant> { 50, 12 }));

        const int from = emu().hostMessageCount();
        // Five changes made without returning to the event loop, as when a slider is dragged. The
        // requests still waiting are merged, and only the newest value, 5, goes out.
        for (int mix = 1; mix <= 5; ++mix)
            m->updateUsbPlaybackOnDevice(mix);
        QTRY_COMPARE(emu().deviceValue("system/USB PBKQ"), Json::Value(5));
        // The count is taken only after the queue has drained, so a late extra write would still
        // be seen.
        ZRTestManager::waitPumpIdle(m);
        QCOMPARE(sent("sp", "system/USB PBKQ", from), 1);
    }

    void quickStoreCleansOnlyWhenTheDeviceTakesIt()
    {
        QSignalSpy dirty(m, &ZRCommunicationManager::presetDirty);
        QSignalSpy renamed(m, &ZRCommunicationManager::updatePresetName);
        QSignalSpy box(m, &ZRCommunicationManager::showMessageBox);

        // Slot 7 holds a preset marked dirty, which is what makes a store worth sending.
        ZRTestManager::setUserModel(m, 7, QStringLiteral("Stored"), true);
        int from = emu().hostMessageCount();
        emu().addFault({ ZR240Fault::Refuse, "mc", "preset", 0, 1 });
        m->onSavePresetClicked();
        QTRY_COMPARE(box.size(), 1);
        // After the refusal the edit is still unsaved, so the dirty mark stays and neither
        // presetDirty nor updatePresetName is emitted. That also lets the second click below send
        // the store again.
        QVERIFY(m->m_pDeviceData->isDirty);
        QCOMPARE(dirty.size(), 0);
        QCOMPARE(renamed.size(), 0);

        m->onSavePresetClicked();
        QTRY_COMPARE(renamed.size(), 1);
        const auto mc = emu().hostMessagesMatching(Emu::verbIs("mc"), from);
        // Two copies were sent since the start of the test: index 0 is the refused one and index 1
        // the one that was taken.
        QCOMPARE(mc.size(), 2);
        QCOMPARE(mc.at(1).path(), QStringLiteral("preset"));
        // In an "mc" message the path is the source and item(3) the destination. Copying "preset"
        // to "banks/user/7" stores the edit buffer, and selecting a preset is the same message the
        // other way round.
        QCOMPARE(mc.at(1).item(3), Json::Value("banks/user/7"));
        QCOMPARE(renamed.at(0), (QList<QVariant> { QStringLiteral("Stored"), 7 }));
        QCOMPARE(dirty.size(), 1);
        QCOMPARE(dirty.at(0), (QList<QVariant> { false, QStringLiteral("Stored*") }));
        QVERIFY(!m->m_pDeviceData->isDirty);

        // A clean preset, or a factory one, sends nothing.
        from = emu().hostMessageCount();
        // The store above cleared the dirty mark, so this click covers the clean case. The next
        // one is dirty but belongs to a factory preset, which cannot be stored over.
        m->onSavePresetClicked();
        m->m_pDeviceData->isDirty = true;
        m->m_pDeviceData->isUserPreset = false;
        m->onSavePresetClicked();
        // That nothing was sent cannot be waited for with QTRY, so the test gives the queue a
        // fixed time in which a wrong message would show up.
        QTest::qWait(200);
        QCOMPARE(emu().hostMessageCount(), from);
    }

    void storeNewKeepsItsOwnSlotAndName()
    {
        QSignalSpy saved(m, &ZRCommunicationManager::updateDbAfterSaveNew);
        // The model is the device's: Store New stores only a preset read from it.
        Json::Value current = emu().userPreset(4);
        current["name"] = "Current";
        current[ZRVocab::kLevelKey] = 61;
        QVERIFY(m_device.loadPreset(current, 4));

        // The first Store New is held up; a second one starts meanwhile.
        emu().addFault({ ZR240Fault::Delay, "sp", "preset/name", 400, 1 });
        // With the first name write held for 400 ms, the second call starts while the first is
        // unfinished. Had the two shared one place for target slot and name, the first record
        // would come back with slot 20 or the name "Current".
        const int from = emu().hostMessageCount();
        m->onSaveNewClicked(3, QStringLiteral("First"));
        m->onSaveNewClicked(20, QStringLiteral("Current")); // its own name: no rename step
        QTRY_COMPARE(saved.size(), 2);
        // Keyed by slot, so the comparison does not depend on which of the two stores is reported
        // first.
        QMap<int, QString> records;
        for (const auto& args : saved) {
            // The signal carries a raw pointer and its receiver owns the record, so the test
            // deletes it. This holds wherever stPresetData pointers are taken from a spy.
            auto* record = args.at(0).value<stPresetData*>();
            // False marks a Store New. The paste test sees the same signal with true.
            QVERIFY(!args.at(1).toBool());
            QCOMPARE(record->type, 1);
            // The preset has no known modification value to report, and -1 stands for unknown. The
            // level of 61 set on the current preset does reach the record.
            QCOMPARE(record->factModify, -1);
            QCOMPARE(record->presetVolume, 61);
            records.insert(record->presetIndex, record->name);
            delete record;
        }
        QCOMPARE(records, (QMap<int, QString> { { 3, QStringLiteral("First") }, { 20, QStringLiteral("Current") } }));
        QCOMPARE(sent("sp", "preset/name", from), 1);
        QCOMPARE(name(emu().userPreset(3)), QStringLiteral("First"));

        // A refused name step copies nothing; a slot outside 0..98 sends nothing.
        saved.clear();
        const int before = emu().hostMessageCount();
        emu().addFault({ ZR240Fault::Refuse, "sp", "preset/name", 0, 1 });
        m->onSaveNewClicked(0, QStringLiteral("Never"));
        m->onSaveNewClicked(99, QStringLiteral("Nowhere"));
        QTRY_COMPARE(sent("sp", "preset/name", before), 1);
        QTest::qWait(300);
        // A copy here would mean that slot 0 was stored under the old name after its refused name
        // step, or that slot 99 got past the range check.
        QCOMPARE(emu().hostMessagesMatching(Emu::verbIs("mc"), before).size(), 0);
        QCOMPARE(saved.size(), 0);
    }

    void selectionKeepsOnlyTheNewest()
    {
        QSignalSpy selected(m, &ZRCommunicationManager::userPresetSelected);
        const int from = emu().hostMessageCount();
        // Both selections are made before the event loop runs. The second replaces the first while
        // it is waiting, so user slot 5 never reaches the wire and factory slot 2 is the one copy
        // sent.
        m->moveToPreset(5, true);
        m->moveToPreset(2, false);
        ZRTestManager::waitPumpIdle(m);
        const auto mc = emu().hostMessagesMatching(Emu::verbIs("mc"), from);
        QCOMPARE(mc.size(), 1);
        QCOMPARE(mc.at(0).path(), QStringLiteral("banks/factory/2"));
        QCOMPARE(mc.at(0).item(3), Json::Value("preset"));
        // The manager's own idea of the selection must follow the message that went out, not the
        // one that was dropped.
        QVERIFY(!m->m_bIsUserPreset);
        QCOMPARE(m->m_strPresetIndex, QStringLiteral("2"));
        QCOMPARE(selected.size(), 1); // told once, when the device took the one sent
    }

    void pasteWritesOnlyOverAUserPreset()
    {
        QSignalSpy saved(m, &ZRCommunicationManager::updateDbAfterSaveNew);
        // parseDataFromDb makes slot 12 the current model and the copy is taken from that model.
        // Loading slot 30 afterwards makes it the paste target, so the copy must hold its own data
        // and not look at the model again.
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().userPreset(12))), 12, true);
        m->copyDeviceDataForPasting();
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().userPreset(30))), 30, true);

        int from = emu().hostMessageCount();
        m->pastePreset(30, m->askedGeneration());
        QTRY_COMPARE(saved.size(), 1);
        const auto ssc = emu().hostMessagesMatching(Emu::verbAndPath("ssc", "banks/user"), from);
        QCOMPARE(ssc.size(), 1);
        // The write goes to "banks/user" with an object whose member names are the slots. Exactly
        // one member, "30", means no other slot is touched.
        QCOMPARE(ssc.at(0).item(3).getMemberNames(), (std::vector<std::string> { "30" }));
        QCOMPARE(name(emu().userPreset(30)), kTrickyNames.at(2));
        auto* record = saved.at(0).at(0).value<stPresetData*>();
        // True tells the receiver that an existing user preset was overwritten by a paste.
        QVERIFY(saved.at(0).at(1).toBool());
        QCOMPARE(record->presetIndex, 30);
        QCOMPARE(record->name, kTrickyNames.at(2));
        delete record;

        // Two quick pastes, into slot 7 and then slot 9: each answer reports its own slot.
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().userPreset(7))), 7, true);
        // The model moves on to slot 9 before the answer for slot 7 can arrive. If the slot were
        // read from the model when the answer came, both records would say 9.
        m->pastePreset(7, m->askedGeneration());
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().userPreset(9))), 9, true);
        m->pastePreset(9, m->askedGeneration());
        // Three in all: the paste into slot 30 plus these two, which is why the checks below use
        // indexes 1 and 2.
        QTRY_COMPARE(saved.size(), 3);
        QCOMPARE(saved.at(1).at(0).value<stPresetData*>()->presetIndex, 7);
        QCOMPARE(saved.at(2).at(0).value<stPresetData*>()->presetIndex, 9);
        QCOMPARE(saved.at(2).at(0).value<stPresetData*>()->name, kTrickyNames.at(2));
        delete saved.at(1).at(0).value<stPresetData*>();
        delete saved.at(2).at(0).value<stPresetData*>();
        QCOMPARE(name(emu().userPreset(7)), kTrickyNames.at(2));

        // With a factory preset on the device nothing is overwritten.
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().factoryPreset(1))), 1, false);
        from = emu().hostMessageCount();
        m->pastePreset(1, m->askedGeneration());
        QTest::qWait(1200);
        QCOMPARE(sent("ssc", "banks/user", from), 0);
    }

    void importSendsTheCleanedPresetOrFails()
    {
        QSignalSpy hidden(m, &ZRCommunicationManager::hideProgressDialog);
        Json::Value preset = emu().userPreset(0);
        preset["name"] = "Imported";
        bool hadAmp = false;
        // Each block whose effect name begins with "amp." gets a CABINET of -1, a value the import
        // must take out before sending. rfind with position 0 tests just the start of the name.
        for (const std::string& position : preset["fxc"].getMemberNames()) {
            Json::Value& block = preset["fxc"][position];
            if (block.isMember("fx") && block["fx"]["name"].asString().rfind("amp.", 0) == 0) {
                block["fx"]["CABINET"] = -1;
                hadAmp = true;
            }
        }
        // Without an amp block in the preset the check for removed CABINET members would pass with
        // nothing to remove, so the test insists on having had one.
        QVERIFY(hadAmp);
        int from = emu().hostMessageCount();
        m->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(preset)));
        // An import is one write at the root with the whole preset under "preset". It goes to the
        // edit buffer and not to a user slot.
        QTRY_COMPARE(sent("ssc", "", from), 1);
        const Json::Value sentPreset = emu().hostMessagesMatching(Emu::verbAndPath("ssc", ""), from).at(0).item(3)["preset"];
        QCOMPARE(QString::fromStdString(sentPreset["name"].asString()), QStringLiteral("Imported"));
        for (const Json::Value& block : sentPreset["fxc"])
            QVERIFY(!block.isMember("fx") || !block["fx"].isMember("CABINET"));
        // The model takes over the imported preset as well, so the program shows what the device
        // now holds.
        QTRY_COMPARE(m->m_pDeviceData->presetName, QStringLiteral("Imported"));

        // Refused: the box closes with words that blame the device, not the file.
        QSignalSpy refused(ZRConnectionEvents::instance(), &ZRConnectionEvents::importFailedOnDevice);
        emu().addFault({ ZR240Fault::Refuse, "ssc", "", 0, 1 });
        // Drops what the successful import emitted, so the zero below speaks for the refused one
        // alone. A refusal is told through importFailedOnDevice and not through
        // hideProgressDialog.
        hidden.clear();
        m->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(preset)));
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("The device refused the preset. Nothing was imported."));
        QCOMPARE(hidden.size(), 0);
        // Unparsable, cut short, or not a preset: the box closes as failed.
        from = emu().hostMessageCount();
        const QByteArray text = ZRPresetFile::presetFileText(preset);
        // Four different faults: an array instead of an object, JSON that ends after a key, a real
        // preset file without its last three bytes, and valid JSON that has a name but no effects.
        for (const QByteArray& bad : { QByteArray("[1,2]"), QByteArray("{\"name\":"), text.left(text.size() - 3),
                                       QByteArray("{\"name\":\"x\"}") })
            m->onImportClicked(QString::fromUtf8(bad));
        // Compared at once and without waiting: bad text is turned down inside the call itself,
        // before any request is queued.
        QCOMPARE(hidden.size(), 4);
        for (const QList<QVariant>& args : qAsConst(hidden))
            QCOMPARE(args.at(0).toBool(), false);
        QTest::qWait(200);
        QCOMPARE(sent("ssc", "", from), 0);
    }

    void exportWritesTheFileOrSaysSo()
    {
        QSignalSpy box(m, &ZRCommunicationManager::showMessageBox);
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().userPreset(10))), 10, true);
        const QString path = m_device.homePath() + QStringLiteral("/out.zr240p");
        m->saveToFile(path);
        // The file is read right after the call, so saveToFile must have finished writing when it
        // returns.
        const QByteArray text = ZRTest::readFile(path);
        QCOMPARE(text, ZRPresetFile::presetFileText(m->prepareToSave(false, false)));
        Json::Value back;
        QVERIFY(ZRPresetFile::parsePresetText(text, back));
        // Slot 10's name has an umlaut, quotation marks and a percent sign, so the file is parsed
        // again to prove that they survive the escaping.
        QCOMPARE(name(back), kTrickyNames.at(0));
        QCOMPARE(box.size(), 0);

        // The parent folder does not exist, so the file cannot be created and the user gets one
        // message box.
        m->saveToFile(m_device.homePath() + QStringLiteral("/no/such/folder/out.zr240p"));
        QCOMPARE(box.size(), 1);
    }

    void userPresetNamesInSlotOrderThenTheLastPreset()
    {
        QSignalSpy shown(m, &ZRCommunicationManager::showProgressDialogForPresetName);
        QSignalSpy rows(m, &ZRCommunicationManager::insertRowInDbForPreset);
        QSignalSpy progress(m, &ZRCommunicationManager::updateProgressDialogForPresetName);
        QSignalSpy tree(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QSignalSpy selected(m, &ZRCommunicationManager::userPresetSelected);
        // The number counts through both banks: 0 to 98 are the user slots and factory presets
        // follow from 99. So 104 is factory preset 104 - 99 = 5, which the end of this test
        // expects.
        emu().setDeviceValue("system/LAST PRES", 104);
        const int from = emu().hostMessageCount();
        m->loadUserPresetNamesFromDevice(0);
        QTRY_COMPARE_WITH_TIMEOUT(tree.size(), 1, 20000);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(rows.size(), 99);
        for (int slot = 0; slot < 99; ++slot) {
            QCOMPARE(rows.at(slot).at(1).toInt(), slot);
            QCOMPARE(rows.at(slot).at(0).toString(), name(emu().userPreset(slot)));
            // Progress is the slot plus one, except at the end: slot 0 reports 1, slot 97 reports
            // 98 and slot 98 jumps to 100, so the dialog finishes full although there are only 99
            // names.
            QCOMPARE(progress.at(slot).at(0).toInt(), slot < 98 ? slot + 1 : 100);
        }
        QTRY_COMPARE(sent("rp", "system/LAST PRES", from), 1);
        QTRY_COMPARE(m->m_strPresetIndex, QStringLiteral("5"));
        QVERIFY(!m->m_bIsUserPreset);
        QCOMPARE(selected.last().at(0).toBool(), false);
        // The counter goes back to zero at the end, so the next sync starts at the first slot.
        QCOMPARE(m->nameSync()->gUserPresetNameCounter, 0);
    }

    void userPresetNamesFailOnSilenceOrOddReplies_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("time-out at slot 40") << true;
        QTest::newRow("number as name at slot 40") << false;
    }
    void userPresetNamesFailOnSilenceOrOddReplies()
    {
        QFETCH(bool, silent);
        QSignalSpy rows(m, &ZRCommunicationManager::insertRowInDbForPreset);
        QSignalSpy failed(m, &ZRCommunicationManager::loadingPresetsFailed);
        // Kept so that the last line can put the name back. The odd value 7 would otherwise stay
        // on the device for the tests that follow.
        const Json::Value oldName = emu().deviceValue("banks/user/40/name");
        // Asked again a few times before the sync gives up.
        const int tries = ZRCommunicationManager::kReadRetries + 1;
        if (silent)
            emu().addFault({ ZR240Fault::NoAnswer, "rp", "banks/user/40/name", 0, tries });
        else
            emu().setDeviceValue("banks/user/40/name", 7);
        const int from = emu().hostMessageCount();
        m->loadUserPresetNamesFromDevice(0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        // A number in place of a name is retried just as often as silence, so both rows of the
        // table expect the same count.
        QCOMPARE(sent("rp", "banks/user/40/name", from), tries);
        // Slots 0 to 39 were reported before the sync gave up at slot 40, and none after it.
        QCOMPARE(rows.size(), 40);
        QCOMPARE(m->nameSync()->gUserPresetNameCounter, 0);
        // The pump is free again (it may already have sent whatever else was waiting).
        QTRY_VERIFY_WITH_TIMEOUT(m->m_bIsReadyForNextRequest, 5000);
        emu().setDeviceValue("banks/user/40/name", oldName);
    }

    void backupWritesAllPresetsInOneFile()
    {
        QSignalSpy progress(m, &ZRCommunicationManager::updateBackUpProgressDialog);
        QSignalSpy failed(m, &ZRCommunicationManager::backUpOrRestoreFailed);
        const QString path = m_device.homePath() + QStringLiteral("/all.zr240b");
        // Removes an earlier file, so the bytes compared below can only come from this backup.
        QFile::remove(path);
        m->m_strBackUpFilePath = path;
        // The path and the counter are set before the transfer starts, as each caller in these
        // tests does.
        m->resetCounter();
        const int from = emu().hostMessageCount();
        m->backUpPresets(0);
        QTRY_COMPARE_WITH_TIMEOUT(progress.size(), 99, 20000);
        QCOMPARE(failed.size(), 0);
        QByteArray expected;
        for (int slot = 0; slot < 99; ++slot) {
            expected += ZRBackupFile::recordText(emu().userPreset(slot));
            // The second argument is the percentage: slot plus one, then 100 for slot 98. The
            // third is true for each preset that was backed up.
            QCOMPARE(progress.at(slot).at(1).toInt(), slot < 98 ? slot + 1 : 100);
            QVERIFY(progress.at(slot).at(2).toBool());
        }
        const QByteArray bytes = ZRTest::readFile(path);
        QCOMPARE(bytes, expected);
        QVERIFY(bytes.contains("\"name\" : \"Gr\\u00fcn \\\"Lead\\\" 100%\""));
        // Inside a name "##" is followed by the closing quotation mark, while a record's end
        // marker stands on a line of its own after the brace. That difference lets a reader cut
        // the file without splitting this preset.
        QVERIFY(bytes.contains("\"name\" : \"End##\"\n"));
        QVERIFY(bytes.endsWith("}\n##"));
        const auto reads = emu().hostMessagesMatching(Emu::verbIs("rc"), from);
        QCOMPARE(reads.size(), 99);
        QCOMPARE(reads.at(98).path(), QStringLiteral("banks/user/98"));
        QCOMPARE(m->backupTransfer()->gPresetCounter, 0);
        // The backup gives the request queue back at its end. If this flag stayed false, later
        // requests would wait.
        QVERIFY(m->m_bIsReadyForNextRequest);
        QVERIFY(m->m_bIsBackUpReady);
    }

    void backupFailuresLeaveNoHalfFile_data()
    {
        QTest::addColumn<bool>("unwritable");
        QTest::newRow("refused read mid-backup") << false;
        QTest::newRow("file cannot be written") << true;
    }
    void backupFailuresLeaveNoHalfFile()
    {
        QFETCH(bool, unwritable);
        QSignalSpy progress(m, &ZRCommunicationManager::updateBackUpProgressDialog);
        QSignalSpy failed(m, &ZRCommunicationManager::backUpOrRestoreFailed);
        QSignalSpy reload(m, &ZRCommunicationManager::updatePresetsUI);
        const QString path = unwritable ? m_device.homePath() + QStringLiteral("/missing/b.zr240b")
                                        : m_device.homePath() + QStringLiteral("/half.zr240b");
        if (!unwritable) {
            QFile f(path);
            // Makes the empty file beforehand, so the size check at the end can tell a discarded
            // backup from one that was cut off halfway.
            QVERIFY(f.open(QIODevice::WriteOnly)); // created empty, as the toolbar does
        }
        emu().addFault({ ZR240Fault::Refuse, "rc", "banks/user/50", 0, 1 });
        m->m_strBackUpFilePath = path;
        m->resetCounter();
        m->backUpPresets(0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        // True names a backup as the transfer that failed. The restore tests expect false from the
        // same signal.
        QCOMPARE(failed.at(0).at(0).toBool(), true);
        QCOMPARE(reload.size(), 1);
        // The read of slot 50 is refused after slots 0 to 49 have reported, which makes 50. With
        // an unwritable path there is no progress at all.
        QCOMPARE(progress.size(), unwritable ? 0 : 50);
        // Gives a second failure report time to arrive: one broken backup must be reported once.
        QTest::qWait(300);
        QCOMPARE(failed.size(), 1);
        if (unwritable)
            QVERIFY(!QFile::exists(path));
        else
            QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(m->backupTransfer()->gPresetCounter, 0);
        QVERIFY(m->m_bIsReadyForNextRequest);
    }

    // Restores the file the backup test wrote.
    void restoreRoundTripsABackup()
    {
        // This is the file from backupWritesAllPresetsInOneFile, so the two tests belong together
        // and this one has nothing to restore when it is run alone.
        const QString path = m_device.homePath() + QStringLiteral("/all.zr240b");
        const QByteArray text = ZRTest::readFile(path);
        QList<Json::Value> originals;
        for (int slot = 0; slot < 99; ++slot)
            originals << emu().userPreset(slot);
        // The names are changed after the originals were taken. A restore that wrote nothing would
        // otherwise still find equal presets and pass.
        for (int slot = 0; slot < 99; ++slot)
            emu().setPresetName(true, slot, QStringLiteral("Overwritten"));

        QSignalSpy stored(m, &ZRCommunicationManager::updateDbAfterRestorePreset);
        QSignalSpy progress(m, &ZRCommunicationManager::updateRestoreProgressDialog);
        QSignalSpy reload(m, &ZRCommunicationManager::updatePresetsUI);
        // User slot 12 is the selection before the restore, and the copy expected at the end of
        // the test comes from it.
        ZRTestManager::setUserModel(m, 12, QStringLiteral("Before"), false);
        const int from = emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(text), 0);
        QTRY_COMPARE_WITH_TIMEOUT(progress.size(), 99, 20000);
        for (int slot = 0; slot < 99; ++slot) {
            QCOMPARE(emu().userPreset(slot), originals.at(slot));
            auto* record = stored.at(slot).at(0).value<stPresetData*>();
            QCOMPARE(record->presetIndex, slot);
            QCOMPARE(record->type, 1);
            QCOMPARE(record->name, name(originals.at(slot)));
            // A preset without a level or FACTMODIFY keeps it unknown.
            const Json::Value& original = originals.at(slot);
            // A missing member gives -1 and not 0, since 0 could be a real level. The receiver can
            // then tell unknown from silent.
            QCOMPARE(record->presetVolume, original.isMember("PRS LEVL") ? original["PRS LEVL"].asInt() : -1);
            QCOMPARE(record->factModify, original.isMember("FACTMODIFY") ? original["FACTMODIFY"].asInt() : -1);
            delete record;
        }
        QCOMPARE(progress.last().at(1).toInt(), 100);
        QCOMPARE(reload.size(), 1);
        // The selected user slot is selected again, then the edit buffer read.
        QTRY_VERIFY(!emu().hostMessagesMatching(Emu::verbAndPath("rc", "preset"), from).isEmpty());
        QCOMPARE(emu().hostMessagesMatching(Emu::verbAndPath("mc", "banks/user/12"), from).size(), 1);
        // One write for each slot, with no slot sent twice.
        QCOMPARE(sent("ssc", "banks/user", from), 99);
    }

    // The device stores its buffer into slot 3 while a restore runs, and the restore
    // then rewrites slot 3. At its end the program is still reading which preset the
    // device holds: that answer decides what is selected again, not the slot shown
    // before. With no answer at all, nothing is selected again, then or later.
    void restoreEndsOnTheSlotTheDeviceStoredInto_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the device says") << true;
        QTest::newRow("the device never says") << false;
    }
    void restoreEndsOnTheSlotTheDeviceStoredInto()
    {
        QFETCH(bool, answered);
        const QByteArray text = backupOfDevice();
        QSignalSpy stored(m, &ZRCommunicationManager::updateDbAfterRestorePreset);
        QSignalSpy progress(m, &ZRCommunicationManager::updateRestoreProgressDialog);
        ZRTestManager::setUserModel(m, 12, QStringLiteral("Before"), false);
        // The first read and each of its retries are refused, so the program never learns which
        // preset the device holds.
        if (!answered)
            emu().addFault({ ZR240Fault::Refuse, "rp", "system/LAST PRES", 0, 1 + ZRCommunicationManager::kReadRetries });
        // The spy was connected before this lambda and direct connections run in order, so the
        // size is already 1 when slot 0's record arrives. The device then stores into slot 3
        // before the restore has come to that slot, and the restore overwrites it.
        QMetaObject::Connection store = connect(m, &ZRCommunicationManager::updateDbAfterRestorePreset, this, [&] {
            if (stored.size() == 1)
                QVERIFY(emu().storePresetOnDevice(3));
        });
        const int from = emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(text), 0);
        QTRY_COMPARE_WITH_TIMEOUT(progress.size(), 99, 20000);
        disconnect(store);
        for (const QVariantList& record : stored)
            delete record.at(0).value<stPresetData*>();
        QTRY_VERIFY(!emu().hostMessagesMatching(Emu::verbAndPath("rc", "preset"), from).isEmpty());
        ZRTestManager::waitPumpIdle(m);
        // Slot 12 was shown before the restore but is out of date after the device's own store, so
        // it must not be selected in either case.
        QCOMPARE(sent("mc", "banks/user/12", from), 0);
        QCOMPARE(sent("mc", "banks/user/3", from), answered ? 1 : 0);
        if (answered) {
            // The edit buffer must end up with what the restore wrote to slot 3, not with what the
            // device had stored there.
            QTRY_COMPARE(emu().currentPreset(), emu().userPreset(3));
            return;
        }
        // A later store of the device's, whose slot the restore also wrote, is only read.
        QVERIFY(emu().storePresetOnDevice(5));
        // The program still follows the device's new store and shows slot 5, but it only reads it.
        QTRY_COMPARE(m->m_strPresetIndex, QStringLiteral("5"));
        ZRTestManager::waitPumpIdle(m);
        QCOMPARE(sent("mc", "banks/user", from), 0);
    }

    void badRestoreFilesSendNothing_data()
    {
        const QByteArray good = backupOfDevice();
        // The last marker starts at size - 3, so a search back from size - 4 passes over it and
        // finds the one before. Adding 3 keeps that marker, and the cut leaves 98 whole records,
        // slots 0 to 97.
        const int lastRecord = good.lastIndexOf("\n##", good.size() - 4) + 3; // just after record 98's "##"
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("98 records") << good.left(lastRecord);
        // Twenty bytes off the end take away the last record's closing brace and marker, while the
        // 98 records before it stay whole.
        QTest::newRow("truncated record") << good.left(good.size() - 20);
        QTest::newRow("empty") << QByteArray();
    }
    void badRestoreFilesSendNothing()
    {
        QFETCH(QByteArray, text);
        QSignalSpy failed(m, &ZRCommunicationManager::backUpOrRestoreFailed);
        const int from = emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(text), 0);
        // Checked without waiting: the whole text is tested inside the call, before slot 0 is
        // written, so a bad file cannot leave the device partly restored.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toBool(), false);
        QTest::qWait(200);
        QCOMPARE(sent("ssc", "banks/user", from), 0);
        QVERIFY(m->m_bIsReadyForNextRequest);
    }

    void restoreStopsAtARefusal()
    {
        const QByteArray text = backupOfDevice();
        QSignalSpy failed(m, &ZRCommunicationManager::backUpOrRestoreFailed);
        QSignalSpy stored(m, &ZRCommunicationManager::updateDbAfterRestorePreset);
        QSignalSpy names(m, &ZRCommunicationManager::insertRowInDbForPreset);
        QSignalSpy synced(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        // Slot 3's write is refused: slots 0..2 stay written, nothing after is sent.
        // Each stored preset is handed on before the next slot's write goes out.
        QMetaObject::Connection watch = connect(m, &ZRCommunicationManager::updateDbAfterRestorePreset, this, [&] {
            // Three stored records mean slots 0 to 2 are done, so a refusal set here hits the next
            // write, slot 3. It is good for one message only, so a restore that carried on would
            // get through and be noticed.
            if (stored.size() == 3)
                emu().addFault({ ZR240Fault::Refuse, "ssc", "banks/user", 0, 1 });
        });
        const int from = emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(text), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        disconnect(watch);
        QCOMPARE(stored.size(), 3);
        qDeleteAll(QList<stPresetData*> { stored.at(0).at(0).value<stPresetData*>(),
                                          stored.at(1).at(0).value<stPresetData*>(),
                                          stored.at(2).at(0).value<stPresetData*>() });
        // Three accepted writes plus the refused one. A fifth would mean the restore went on after
        // the failure.
        QCOMPARE(sent("ssc", "banks/user", from), 4);
        QCOMPARE(m->restoreTransfer()->gPresetCounter, 0);
        // Some slots hold the backup's presets, the others their own: every name is
        // read from the device again.
        QVERIFY(synced.wait(30000));
        QCOMPARE(names.size(), ZR::kPresetSlotCount);
        // Slot 3 kept its own preset, so the name reported for it must be the one on the device.
        QCOMPARE(names.at(3).at(0).toString(), QString::fromStdString(emu().userPreset(3)["name"].asString()));
        // Whatever the failure set going ends: the queue ends idle, not stuck.
        ZRTestManager::waitPumpIdle(m);
    }

    // The cable pulled and put back within a write's time-out: the reset of the link
    // at the new detection ends the unanswered write, and the restore fails once.
    void restoreCutByAQuickReplugFails()
    {
        const QByteArray text = backupOfDevice();
        QSignalSpy failed(m, &ZRCommunicationManager::backUpOrRestoreFailed);
        QSignalSpy stored(m, &ZRCommunicationManager::updateDbAfterRestorePreset);
        QMetaObject::Connection watch = connect(m, &ZRCommunicationManager::updateDbAfterRestorePreset, this, [&] {
            // Slots 0 to 3 are stored at this point, so the write left without an answer is the
            // fifth, slot 4.
            if (stored.size() == 4)
                emu().addFault({ ZR240Fault::NoAnswer, "ssc", "banks/user", 0, 1 });
        });
        const int from = emu().hostMessageCount();
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(text), 0);
        // The cable is pulled only after the fifth write has gone out, so the restore is surely
        // waiting for an answer when the link drops.
        QVERIFY(emu().waitForHostMessages(Emu::verbAndPath("ssc", "banks/user"), 5, 10000, from));
        disconnect(watch);
        emu().unplug();
        // The closed port must be seen before the device comes back. Otherwise the replug could
        // pass unnoticed and there would be no new detection.
        QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 5000);
        QVERIFY(emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(failed.at(0).at(0).toBool(), false);
        QCOMPARE(stored.size(), 4);
        QCOMPARE(m->restoreTransfer()->gPresetCounter, 0);
        // Four answered writes and one without an answer. The unanswered one must not be sent
        // again on the new connection.
        QCOMPARE(sent("ssc", "banks/user", from), 5);
        for (const QList<QVariant>& args : qAsConst(stored))
            delete args.at(0).value<stPresetData*>();
        // Opens the request queue by hand and subscribes again, so the next test begins on a
        // working connection.
        m->m_bIsReadyForNextRequest = true;
        QVERIFY(m_device.subscribe());
    }

    // Last: it pulls the cable.
    // A store and a paste still waiting behind an unanswered request when the port
    // closes belong to that connection: none of it reaches the next one, whatever
    // preset the device then holds.
    void wholePresetWorkDiesWithItsConnection()
    {
        m->parseDataFromDb(QString::fromStdString(ZRJson::styled(emu().userPreset(20))), 20, true);
        m->copyDeviceDataForPasting();
        // Slot 21 is a dirty user preset, so both the store and the paste below are allowed and
        // get as far as the queue.
        ZRTestManager::setUserModel(m, 21, QStringLiteral("Old connection"), true);
        m->m_bIsReadyForNextRequest = false; // a request in flight: the store and the paste wait
        m->onSavePresetClicked();
        m->pastePreset(21, m->askedGeneration());
        m->getPresetDirtyFlagFromDevice(); // asks about the preset of this connection
        // The store and the paste are each one waiting step, and the paste is also listed as
        // pending. This proves there is work to lose before the cable is pulled.
        QCOMPARE(ZRManagerProbe::of(m).steps(), 2);
        QCOMPARE(ZRManagerProbe::of(m).m_pendingPastes.size(), 1);

        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 5000);
        // All of it ends while the device is away, before another connection exists
        // (which may then ask the dirty mark of its own preset).
        QTRY_VERIFY(ZRManagerProbe::of(m).steps() == 0 && ZRManagerProbe::of(m).m_pendingPastes.isEmpty()
                    && !m->requestWaitsFor(QStringLiteral("system/PRESETDIRTY")));
        // Counted while the device is away, so whatever the new connection sends falls after this
        // mark.
        const int from = emu().hostMessageCount();
        QVERIFY(emu().replug());
        QTRY_VERIFY_WITH_TIMEOUT(ZRCommunicationManager::isPortOpen(), 5000);
        // Lets the queue run again. If it stayed blocked, the two zero counts below would prove
        // nothing.
        m->m_bIsReadyForNextRequest = true;
        QTest::qWait(1000); // pump ticks on the new connection
        QCOMPARE(sent("mc", "preset", from), 0);
        QCOMPARE(sent("ssc", "banks/user", from), 0);
    }

    void restoreFailsWhenThePortCloses()
    {
        const QByteArray text = backupOfDevice();
        QSignalSpy failed(m, &ZRCommunicationManager::backUpOrRestoreFailed);
        QSignalSpy progress(m, &ZRCommunicationManager::updateRestoreProgressDialog);
        QSignalSpy stored(m, &ZRCommunicationManager::updateDbAfterRestorePreset);
        // Slows the writes down: at 300 ms each, 99 slots need about 30 seconds, so the cable is
        // surely pulled in the middle.
        emu().addFault({ ZR240Fault::Delay, "ssc", "banks/user", 300, -1 });
        m->resetCounter();
        m->restorePresets(QString::fromUtf8(text), 0);
        // Waits for two finished slots, so the port closes on a restore that is really under way.
        QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 2, 5000 * ZRTest::kSlowBuild);
        emu().unplug();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        // False because the transfer that failed is a restore.
        QCOMPARE(failed.at(0).at(0).toBool(), false);
        QVERIFY(progress.size() < 99);
        QCOMPARE(m->restoreTransfer()->gPresetCounter, 0);
        // The failure may be taken in before the closed port is: what it set going ends
        // with the link, and the queue is not left waiting.
        QTRY_VERIFY_WITH_TIMEOUT(m->m_bIsReadyForNextRequest, 10000);
        for (const QList<QVariant>& args : qAsConst(stored)) // the receiver owns each stored record
            delete args.at(0).value<stPresetData*>();
    }

};

// Runs under a QCoreApplication, so signals and timers work without a display. The moc file is
// included below because a Q_OBJECT class defined in a source file needs its generated code in the
// same unit.
QTEST_GUILESS_MAIN(tst_ZRCommunicationManagerTransfers)
#include "tst_zrcommunicationmanager_transfers.moc"

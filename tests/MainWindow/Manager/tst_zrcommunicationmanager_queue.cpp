// ctest-labels: tsan
// ctest-timeout: 600
// ctest-part: eachRequestLandsOnItsPresetOrNowhere/3 tsan device
// The manager's one ordered queue against the emulated device: every request in
// the order asked, latest-wins merging in place, and each request bound to the
// edit buffer it was asked for, while the device selects another preset, refuses,
// answers late or is unplugged at each step of a store, a paste, an import and a
// plain edit.
#include "zr240emulator.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrconnectionevents.h"
#include "zrconstants.h"
#include "zrdatamanager.h"
#include "zrdevicefixture.h"
#include "zrjson.h"
#include "zrmanagerprobe.h"
#include "zrpresetfile.h"
#include "zrpresetfixture.h"
#include "zrtestenv.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
using Emu = ZR240Emulator;
const char kGain[] = "preset/fxc/0/fx/GAIN";
const char kLow[] = "preset/fxc/1/LOW";
const char kStoreFailed[] = "Failed to store preset. Please try again.";
const char kStoreNewFailed[] = "Failed to store preset. Please connect the device to your computer and try again.";
const char kPasteDropped[] = "The device changed presets. Nothing was pasted.";
const char kRenameRefused[] = "The device did not take the new name.";
const char kRenameUnanswered[] = "The device did not answer the rename. The name was read again from the device.";
const char kRenameDropped[] = "The device changed presets. The new name was not sent.";
const char kRenameLanded[] = "The device changed presets as the new name was sent. The name shown is the one the device holds now. It is not stored.";
const char kStoredAnother[] = "The device changed presets while storing: the slot may hold the preset it "
                              "changed to. The slot's name was read again from the device.";
const char kSelectionRefused[] = "The device did not load the preset. Please try again.";
const char kSelectionUnanswered[] = "The device did not answer the preset selection. The preset was read again from the device.";
const char kImportUnanswered[] = "The device did not answer the import. The preset was read again from the device.";
const char kImportDropped[] = "The device changed presets or went away. Nothing was imported.";
const char kPasteRefused[] = "The device refused the paste. Nothing was pasted.";
const char kPasteUnanswered[] = "The device did not answer the paste. The slot's name was read again from the device.";
// A refusal blames neither the file nor the connection.
const char kImportRefused[] = "The device refused the preset. Nothing was imported.";
const char kStoreNewRefused[] = "The device refused to store the preset. Nothing was stored.";
const char kStoreUnanswered[] = "The device did not answer the store. The slot's name was read again from the device.";

Json::Value preset(const QString& name, int gain, int low)
{
    Json::Value p = ZRTestPreset::make(name);
    p["fxc"]["0"]["fx"]["GAIN"] = gain;
    p["fxc"]["1"]["LOW"] = low;
    return p;
}

using Checks = QList<QPair<QString, Json::Value>>;
} // namespace

Q_DECLARE_METATYPE(Checks)

class tst_ZRCommunicationManagerQueue : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device;
    ZRCommunicationManager* m = nullptr;

    Emu& emu() { return m_device.emu(); }

    // The requests about presets and slots since `from`, as "verb path [value]".
    QStringList wire(int from)
    {
        QStringList out;
        // A fresh list of our own: the emulator's log grows on its thread meanwhile.
        const QVector<ZR240HostMessage> messages = emu().hostMessagesMatching(
            [](const ZR240HostMessage& msg) {
                const bool ours = msg.verb() == "sp" || msg.verb() == "mc" || msg.verb() == "ssc";
                return ours && !msg.path().startsWith(QLatin1String("system"));
            },
            from);
        for (const ZR240HostMessage& msg : messages) {
            QString line = msg.verb() + QLatin1Char(' ') + (msg.path().isEmpty() ? QStringLiteral("/") : msg.path());
            if (msg.verb() == "sp" && msg.item(3).isInt())
                line += QLatin1Char(' ') + QString::number(msg.item(3).asInt());
            else if (msg.verb() == "mc")
                line += QLatin1Char(' ') + QString::fromStdString(msg.item(3).asString());
            out << line;
        }
        return out;
    }

    void unplug()
    {
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 5000);
    }

    void plugBack()
    {
        QVERIFY(emu().replug());
        QVERIFY(m_device.waitConnected(m_device.detections + 1));
        m->m_bIsReadyForNextRequest = true; // the answer in flight was lost with the port
        QVERIFY(m_device.subscribe());
        QTest::qWait(1200); // pump ticks on the new connection
    }

    void replug()
    {
        unplug();
        plugBack();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
        ZRDataManager::getInstance()->readPedalInfoFromXML();
        m = ZRCommunicationManager::getInstance();
        QVERIFY(m_device.start());
        QVERIFY(m_device.subscribe());
    }

    void cleanup()
    {
        emu().clearFaults();
        QVERIFY(m_device.settle());
    }

    void cleanupTestCase()
    {
        m_device.stop();
        delete ZRCommunicationManager::m_pInstance;
    }

    // A newer value for the same path takes the waiting one's place, but never
    // crosses a chain edit or a model change asked in between.
    void requestsGoInTheOrderAsked()
    {
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Order"), 40, 12), 2));
        emu().addFault({ ZR240Fault::Delay, "sp", "preset/PRS LEVL", 600, 1 });
        const int from = emu().hostMessageCount();
        m->updatePresetLevel(51, m->askedGeneration()); // in flight while the rest is asked
        QTRY_COMPARE(wire(from).size(), 1);
        ZRTestEdits::value(m, 1, kGain);
        ZRTestEdits::value(m, 2, kLow);
        ZRTestEdits::value(m, 3, kGain); // merges into the waiting GAIN 1, ahead of LOW
        m->updateAmpModelOnDevice(m->getAmpPedalDataAtIndex(0), QStringLiteral("amp.TWEED"), m->askedGeneration());
        ZRTestEdits::value(m, 4, kGain); // after the model change: its own place
        QVERIFY(m_device.settle());
        QCOMPARE(wire(from), (QStringList { "sp preset/PRS LEVL 51", "sp preset/fxc/0/fx/GAIN 3",
                                 "sp preset/fxc/1/LOW 2", "ssc preset/fxc/0", "sp preset/fxc/0/fx/GAIN 4" }));
        QCOMPARE(emu().deviceValue(kGain).asInt(), 4);

        // Quick clicks in the library: the last selection takes the first one's place.
        const int again = emu().hostMessageCount();
        m->m_bIsReadyForNextRequest = false;
        m->moveToPreset(5, true);
        m->getCurrentPreset();
        m->moveToPreset(6, true);
        m->getCurrentPreset();
        QCOMPARE(ZRManagerProbe::of(m).m_mapOfRequests.size(), 2);
        m->m_bIsReadyForNextRequest = true;
        QVERIFY(m_device.settle());
        QCOMPARE(wire(again), QStringList { "mc banks/user/6 preset" });
        QCOMPARE(m->m_strPresetIndex, QStringLiteral("6"));
    }

    // A click while the names are read: the sync's own read of the last preset,
    // answered before the selection, must not take the slot the device confirmed.
    void selectionDuringTheNameSyncKeepsItsSlot()
    {
        emu().setUserPreset(2, preset(QStringLiteral("Two"), 40, 12));
        emu().setUserPreset(5, preset(QStringLiteral("Five"), 50, 15));
        QVERIFY(m_device.loadPreset(emu().userPreset(2), 2));
        QVERIFY(emu().setDeviceValue(QStringLiteral("system/LAST PRES"), 2));
        emu().addFault({ ZR240Fault::Delay, "rp", "banks/user/40/name", 300, 1 });
        QSignalSpy done(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        const int from = emu().hostMessageCount();
        m->loadUserPresetNamesFromDevice(0);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rp", "banks/user/40/name"), 10000, nullptr, from));
        m->moveToPreset(5, true); // what a click on row 5 asks
        m->getCurrentPreset();
        QVERIFY(done.wait(30000));
        QVERIFY(m_device.settle(600));
        QCOMPARE(m->m_strPresetIndex, QStringLiteral("5"));
        QCOMPARE(m->m_pDeviceData->presetIndex, QStringLiteral("5"));
        QCOMPARE(m->m_pDeviceData->presetName, QStringLiteral("Five"));
        // A knob and Quick Store land on preset 5 and its slot; slot 2 keeps its preset.
        const int edits = emu().hostMessageCount();
        ZRTestEdits::value(m, 77, kGain);
        m->onSavePresetClicked();
        QVERIFY(m_device.settle(300));
        QCOMPARE(wire(edits), (QStringList { "sp preset/fxc/0/fx/GAIN 77", "mc preset banks/user/5" }));
        QCOMPARE(emu().userPreset(2)["name"], Json::Value("Two"));
        QCOMPARE(emu().userPreset(5)["fxc"]["0"]["fx"]["GAIN"], Json::Value(77));
    }

    // A Quick Store asked while the device's word on the edited mark is awaited,
    // which then says nothing is unsaved: the store ends, stored, with nothing sent,
    // and the request asked after it goes out.
    void quickStoreWithNothingUnsavedEndsAndThePumpGoesOn()
    {
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Clean"), 40, 12), 3));
        QVERIFY(emu().setDeviceValue(QStringLiteral("system/PRESETDIRTY"), 0));
        QVERIFY(m_device.settle());
        QVERIFY(!m->m_pDeviceData->isDirty);
        QSignalSpy finished(ZRConnectionEvents::instance(), &ZRConnectionEvents::quickStoreFinished);
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        const int from = emu().hostMessageCount();
        m->getPresetDirtyFlagFromDevice();
        m->onSavePresetClicked();
        m->updateUsbPlaybackOnDevice(3); // a setting, asked after the store
        QVERIFY(m_device.settle());
        QCOMPARE(emu().hostMessagesMatching(Emu::verbAndPath("rp", "system/PRESETDIRTY"), from).size(), 1);
        QCOMPARE(wire(from), QStringList());
        QCOMPARE(emu().hostMessagesMatching(Emu::verbAndPath("sp", "system/USB PBKQ"), from).size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QVERIFY(boxes.isEmpty());
        QVERIFY(m->m_bIsReadyForNextRequest);
    }

    // The device reports a value of its own for an address while ours for it is sent
    // and not yet answered: it answers in order, so it took ours after its own, and
    // the views and the model keep ours.
    void aDeviceValueBeforeTheAnswerToOursKeepsOurs()
    {
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Cross"), 40, 12), 3));
        QSignalSpy amp(m, &ZRCommunicationManager::ampKnobValueChanged);
        QSignalSpy pedal(m, &ZRCommunicationManager::pedalKnobValueChanged);
        emu().addFault({ ZR240Fault::Hold, "sp", kGain, 0, 1 });
        const int from = emu().hostMessageCount();
        ZRTestEdits::value(m, 55, kGain);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("sp", kGain), 5000, nullptr, from));
        QVERIFY(emu().setValueOnDevice(QString::fromLatin1(kGain), Json::Value(9)));
        emu().releaseHeld(); // the answer to ours, after the device's news
        QVERIFY(m_device.settle());
        QCOMPARE(amp.size() + pedal.size(), 0);
        QCOMPARE(ZRManagerProbe::of(m).m_requestsOut.size(), 0);
        // Once answered, the device's own next value is taken.
        QVERIFY(emu().setValueOnDevice(QString::fromLatin1(kGain), Json::Value(10)));
        QTRY_COMPARE(amp.size() + pedal.size(), 1);
    }

    // A read the model depends on is refused or left unanswered: the read of the
    // preset the device moved to by itself, or the edited mark read after a refused
    // edit. The program asks again rather than show what the device no longer holds.
    void aReadTheModelNeedsIsAskedAgain_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("fault");
        QTest::newRow("device selects, read refused") << "select" << int(ZR240Fault::Refuse);
        QTest::newRow("device selects, read unanswered") << "select" << int(ZR240Fault::NoAnswer);
        QTest::newRow("edit refused, edited mark refused") << "edit" << int(ZR240Fault::Refuse);
        QTest::newRow("device stores, slot's name refused") << "store" << int(ZR240Fault::Refuse);
        // The selection is taken but answered after its time-out: the read of which
        // preset the device holds then is refused.
        QTest::newRow("selection answered late, last preset refused") << "late" << int(ZR240Fault::Refuse);
    }

    void aReadTheModelNeedsIsAskedAgain()
    {
        QFETCH(QString, road);
        QFETCH(int, fault);
        const auto action = ZR240Fault::Action(fault);
        emu().setUserPreset(6, preset(QStringLiteral("Six"), 60, 20));
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Two"), 40, 12), 2));
        if (road == "select") {
            emu().addFault({ action, "rc", "preset", 0, 1 });
            QVERIFY(emu().selectPresetOnDevice(true, 6));
            QTRY_COMPARE_WITH_TIMEOUT(m->m_pDeviceData->presetName, QStringLiteral("Six"), 20000);
            QVERIFY(m_device.settle(300));
            QCOMPARE(m->m_strPresetIndex, QStringLiteral("6"));
            QCOMPARE(m->prepareToSave(false, false)["fxc"]["1"]["LOW"], Json::Value(20));
            return;
        }
        if (road == "late") {
            emu().addFault({ ZR240Fault::Delay, "mc", "banks/user/6", 16000, 1 });
            emu().addFault({ action, "rp", "system/LAST PRES", 0, 1 });
            m->moveToPreset(6, true); // what a click on row 6 asks
            QTRY_COMPARE_WITH_TIMEOUT(m->m_pDeviceData->presetName, QStringLiteral("Six"), 40000);
            QVERIFY(m_device.settle(300));
            QCOMPARE(m->m_strPresetIndex, QStringLiteral("6"));
            QVERIFY(m->m_bIsUserPreset);
            return;
        }
        if (road == "store") {
            // The row of the slot the device stored into by itself shows the slot's name.
            QSignalSpy names(m, &ZRCommunicationManager::updatePresetNameInPresetTree);
            emu().addFault({ action, "*", "*", 0, 1 }); // the read after the store's news
            QVERIFY(emu().storePresetOnDevice(9));
            QTRY_VERIFY_WITH_TIMEOUT(!names.isEmpty(), 20000);
            QVERIFY(m_device.settle(300));
            QCOMPARE(names.last(), (QList<QVariant> { QStringLiteral("Two"), 9 }));
            return;
        }
        // The first edit is taken and leaves the preset edited; the second is refused,
        // and the re-read after it reads the edited mark too.
        ZRTestEdits::value(m, 77, kGain);
        QVERIFY(m_device.settle(300));
        emu().addFault({ ZR240Fault::Refuse, "sp", kLow, 0, 1 });
        emu().addFault({ action, "rp", "system/PRESETDIRTY", 0, 1 });
        const int from = emu().hostMessageCount();
        ZRTestEdits::value(m, 5, kLow);
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("rc", "preset"), 5000, nullptr, from));
        QVERIFY(m_device.settle(300));
        QCOMPARE(m->prepareToSave(false, false)["fxc"]["0"]["fx"]["GAIN"], Json::Value(77));
        QVERIFY(m->m_pDeviceData->isDirty);
    }

    // Copy right after a row click: until the device's preset is read, the model
    // is the preset being left, and nothing is copied; then the new one is.
    void copyTakesThePresetOnceTheDeviceHoldsIt()
    {
        emu().setUserPreset(6, preset(QStringLiteral("Six"), 60, 20));
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Two"), 40, 12), 2));
        QVERIFY(m->copyShownPreset());
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        m->moveToPreset(6, true); // what a click on row 6 asks
        m->getCurrentPreset();
        QVERIFY(!m->copyShownPreset());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(ZRManagerProbe::of(m).m_pCopiedDeviceData->presetName, QStringLiteral("Two"));
        QTRY_VERIFY_WITH_TIMEOUT(m->modelShowsEditBuffer(), 5000);
        QVERIFY(m->copyShownPreset());
        QCOMPARE(ZRManagerProbe::of(m).m_pCopiedDeviceData->presetName, QStringLiteral("Six"));
        QVERIFY(m_device.settle());
    }

    // An import the device took: the model is the preset its edit buffer holds, so
    // Copy (and Store New) take it without a read of their own.
    // Unplugged, the pump drops what waits and then sleeps, so that nothing wakes an
    // idle program for it; the port's opening wakes it, and an edit asked while no
    // port was open never reaches the next connection.
    void thePumpSleepsWhileUnpluggedAndWakesWithThePort()
    {
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Asleep"), 40, 12), 2));
        unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRManagerProbe::pump()->isActive(), 5000);
        ZRTestEdits::value(m, 9, kGain);
        const int from = emu().hostMessageCount();
        plugBack();
        QVERIFY(ZRManagerProbe::pump()->isActive());
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Awake"), 40, 12), 2));
        ZRTestEdits::value(m, 7, kGain);
        QVERIFY(m_device.settle());
        QCOMPARE(wire(from).filter(QStringLiteral("GAIN")), QStringList { "sp preset/fxc/0/fx/GAIN 7" });
    }

    void anImportTakenIsThePresetOnShow()
    {
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Two"), 40, 12), 2));
        QSignalSpy imported(m, &ZRCommunicationManager::hideProgressDialog);
        m->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(preset(QStringLiteral("Imported"), 40, 66))));
        QTRY_COMPARE_WITH_TIMEOUT(imported.size(), 1, 5000);
        QVERIFY(m_device.settle());
        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        QVERIFY(m->modelShowsEditBuffer());
        QVERIFY(m->copyShownPreset());
        QCOMPARE(boxes.size(), 0);
        QCOMPARE(ZRManagerProbe::of(m).m_pCopiedDeviceData->presetName, QStringLiteral("Imported"));
    }

    // A device that refuses a read every time: each of these reads goes out four
    // times in all (asked again three times), then the program stops asking.
    void aReadIsAskedAgainThreeTimesAtMost_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("the preset after the device's own selection") << "rc" << "preset";
        QTest::newRow("the edited mark") << "rp" << "system/PRESETDIRTY";
        QTest::newRow("a slot's name") << "rp" << "banks/user/9/name";
    }

    void aReadIsAskedAgainThreeTimesAtMost()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Two"), 40, 12), 2));
        emu().addFault({ ZR240Fault::Refuse, verb, path, 0, -1 });
        const int from = emu().hostMessageCount();
        if (path == "preset")
            QVERIFY(emu().selectPresetOnDevice(true, 6));
        else if (path == "system/PRESETDIRTY")
            m->getPresetDirtyFlagFromDevice();
        else
            m->rereadUserSlotName(9);
        QVERIFY(emu().waitForHostMessages(Emu::verbAndPath(verb, path), 4, 10000, from));
        QVERIFY(m_device.settle(1200));
        QCOMPARE(emu().hostMessagesMatching(Emu::verbAndPath(verb, path), from).size(), 4);
        QVERIFY(ZRManagerProbe::of(m).m_requestsOut.isEmpty());
        emu().clearFaults();
        if (path == "preset") // the device's preset is shown again at the next read
            m->getCurrentPreset();
    }

    // Two values wait behind an answer the device keeps for 600 ms; a store, a
    // paste, an import, a rename or a selection is asked behind them; then the
    // device does something: selects another preset, refuses, answers late,
    // answers after the time-out, or is unplugged before ("unplug") or after
    // ("cut") the operation went out; or the name sync starts ("sync").
    void eachRequestLandsOnItsPresetOrNowhere_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("expectedWire");
        QTest::addColumn<Checks>("checks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("edited"); // -1: not checked

        const QString gain = QStringLiteral("sp preset/fxc/0/fx/GAIN 77");
        const QString low = QStringLiteral("sp preset/fxc/1/LOW 5");
        const QString store = QStringLiteral("mc preset banks/user/2");
        const auto at = [](const char* path, const Json::Value& v) { return qMakePair(QString::fromLatin1(path), v); };

        QTest::newRow("edit, answered") << "edit" << "" << QStringList { gain, low }
                                        << Checks { at("preset/fxc/1/LOW", 5), at("banks/user/2/fxc/1/LOW", 12) }
                                        << "" << 1;
        QTest::newRow("edit, device selects") << "edit" << "select" << QStringList { gain }
                                              << Checks { at("preset/name", "Six"), at("preset/fxc/1/LOW", 20) }
                                              << "" << -1;
        QTest::newRow("edit, refused") << "edit" << "refuse" << QStringList { gain, low }
                                       << Checks { at("preset/fxc/1/LOW", 12) } << "" << 1;
        QTest::newRow("edit, unplugged") << "edit" << "unplug" << QStringList { gain }
                                         << Checks { at("preset/fxc/1/LOW", 12) } << "" << -1;

        QTest::newRow("quick store, answered") << "quick" << "" << QStringList { gain, low, store }
                                               << Checks { at("banks/user/2/fxc/1/LOW", 5) } << "" << 0;
        QTest::newRow("quick store, device selects")
            << "quick" << "select" << QStringList { gain }
            << Checks { at("banks/user/2/fxc/1/LOW", 12), at("preset/name", "Six") } << kStoreFailed << -1;
        QTest::newRow("quick store, refused") << "quick" << "refuse" << QStringList { gain, low, store }
                                              << Checks { at("banks/user/2/fxc/1/LOW", 12) } << kStoreFailed << 1;
        // An edit made while the store is on its way is not in the slot: the mark stays.
        QTest::newRow("quick store, answered late")
            << "quick" << "late" << QStringList { gain, low, store, "sp preset/fxc/1/LOW 3" }
            << Checks { at("banks/user/2/fxc/1/LOW", 5), at("preset/fxc/1/LOW", 3) } << "" << 1;
        QTest::newRow("quick store, unplugged") << "quick" << "unplug" << QStringList { gain }
                                                << Checks { at("banks/user/2/fxc/1/LOW", 12) } << kStoreFailed << -1;
        QTest::newRow("quick store, cut") << "quick" << "cut" << QStringList { gain, low, store }
                                          << Checks { at("banks/user/2/fxc/1/LOW", 12) } << kStoreUnanswered << -1;
        // Stored at once, answered after the time-out: the user is told the store went
        // unanswered, not that it failed, and the edited mark goes with the device's word.
        QTest::newRow("quick store, answered after the time-out")
            << "quick" << "timeout" << QStringList { gain, low, store } << Checks { at("banks/user/2/fxc/1/LOW", 5) }
            << kStoreUnanswered << 0;

        const QString storeNew = QStringLiteral("mc preset banks/user/9");
        QTest::newRow("store new, answered") << "new" << "" << QStringList { gain, low, storeNew }
                                             << Checks { at("banks/user/9/name", "Two"), at("banks/user/9/fxc/1/LOW", 5) }
                                             << "" << -1;
        QTest::newRow("store new, device selects") << "new" << "select" << QStringList { gain }
                                                   << Checks { at("banks/user/9/name", "Nine") } << kStoreFailed << -1;
        QTest::newRow("store new, refused") << "new" << "refuse" << QStringList { gain, low, storeNew }
                                            << Checks { at("banks/user/9/name", "Nine") } << kStoreNewRefused << -1;
        // An edit asked after Store New is meant for the stored preset: it goes out once stored.
        QTest::newRow("store new, answered late")
            << "new" << "late" << QStringList { gain, low, storeNew, "sp preset/fxc/1/LOW 3" }
            << Checks { at("banks/user/9/fxc/1/LOW", 5), at("preset/fxc/1/LOW", 3) } << "" << -1;
        QTest::newRow("store new, unplugged") << "new" << "unplug" << QStringList { gain }
                                              << Checks { at("banks/user/9/name", "Nine") } << kStoreFailed << -1;
        // The name was taken, the copy refused: the edit buffer holds the name,
        // unstored; the next Quick Store stores it and the library shows it.
        QTest::newRow("store new named, copy refused")
            << "newNamed" << "refuse" << QStringList { gain, low, "sp preset/name", storeNew }
            << Checks { at("banks/user/9/name", "Nine"), at("preset/name", "Fresh") } << kStoreNewRefused << 1;
        // The device selects preset 6 after taking the name, before the copy reaches
        // it: the copy stores preset 6. The user is told and the row shows it.
        QTest::newRow("store new named, device selects before the copy")
            << "newNamed" << "selectBeforeCopy" << QStringList { gain, low, "sp preset/name", storeNew }
            << Checks { at("banks/user/9/name", "Six"), at("preset/name", "Six") } << kStoredAnother << -1;
        // Asked while our own selection of preset 6 waits: the dialog showed preset
        // 2's name, and the copy would store preset 6 under it. Nothing is stored.
        QTest::newRow("store new behind our own selection")
            << "selectThenNew" << "" << QStringList { gain, low, "mc banks/user/6 preset" }
            << Checks { at("banks/user/9/name", "Nine"), at("preset/name", "Six") } << kStoreFailed << -1;
        // The name step answered after the time-out: the device took the name, and
        // the program shows the name the device's edit buffer holds, unstored.
        QTest::newRow("store new named, the name answered after the time-out")
            << "newNamed" << "nameTimeout" << QStringList { gain, low, "sp preset/name" }
            << Checks { at("banks/user/9/name", "Nine"), at("preset/name", "Fresh") } << kStoreNewFailed << -1;
        // The device selects preset 6 while the store is on its way and answers only
        // after the program gave the store up: the store may have reached it before or
        // after its move, which only the slot can tell. The user is told so, not that
        // the store failed, and the row shows what the slot holds (here: stored first).
        QTest::newRow("quick store, device selects while it is sent, unanswered")
            << "quick" << "selectWhileSentUnanswered" << QStringList { gain, low, store }
            << Checks { at("banks/user/2/fxc/1/LOW", 5), at("preset/name", "Six") } << kStoredAnother << -1;
        // The device stores its buffer into slot 6 by itself while our store is on its
        // way and takes ours after its own: its last preset names ours, not the slot
        // it stored into. Which slot it stored into is not known: every name is read.
        QTest::newRow("quick store, the device stores into another slot while it is sent")
            << "quick" << "deviceStoresWhileSent" << QStringList { gain, low, store }
            << Checks { at("banks/user/2/fxc/1/LOW", 5), at("banks/user/6/fxc/1/LOW", 5), at("banks/user/6/name", "Two") }
            << "" << 0;
        QTest::newRow("store new named, device selects while the copy is sent, unanswered")
            << "newNamed" << "selectWhileSentUnanswered" << QStringList { gain, low, "sp preset/name", storeNew }
            << Checks { at("banks/user/9/name", "Fresh"), at("preset/name", "Six") } << kStoredAnother << -1;
        QTest::newRow("store new, cut") << "new" << "cut" << QStringList { gain, low, storeNew }
                                        << Checks { at("banks/user/9/name", "Nine") } << kStoreUnanswered << -1;
        // The device changed no preset of its own: it is not said to have.
        QTest::newRow("store new, answered after the time-out")
            << "new" << "timeout" << QStringList { gain, low, storeNew }
            << Checks { at("banks/user/9/name", "Two"), at("banks/user/9/fxc/1/LOW", 5) } << kStoreUnanswered << 0;

        const QString paste = QStringLiteral("ssc banks/user");
        QTest::newRow("paste, answered") << "paste" << "" << QStringList { gain, low, paste }
                                         << Checks { at("banks/user/2/name", "Copy"), at("banks/user/2/fxc/1/LOW", 44) }
                                         << "" << -1;
        QTest::newRow("paste, device selects") << "paste" << "select" << QStringList { gain }
                                               << Checks { at("banks/user/2/name", "Two") } << kPasteDropped << -1;
        QTest::newRow("paste, refused") << "paste" << "refuse" << QStringList { gain, low, paste }
                                        << Checks { at("banks/user/2/name", "Two") } << kPasteRefused << -1;
        QTest::newRow("paste, unplugged") << "paste" << "unplug" << QStringList { gain }
                                          << Checks { at("banks/user/2/name", "Two") } << kPasteDropped << -1;
        QTest::newRow("paste, cut") << "paste" << "cut" << QStringList { gain, low, paste }
                                    << Checks { at("banks/user/2/name", "Two") } << kPasteUnanswered << -1;
        // The device took it after the time-out: the row learns so from the device.
        QTest::newRow("paste, answered after the time-out")
            << "paste" << "timeout" << QStringList { gain, low, paste }
            << Checks { at("banks/user/2/name", "Copy") } << kPasteUnanswered << -1;

        const QString rename = QStringLiteral("sp preset/name");
        QTest::newRow("rename, answered") << "rename" << "" << QStringList { gain, low, rename }
                                          << Checks { at("preset/name", "Zed"), at("banks/user/2/name", "Two") }
                                          << "" << 1;
        // Not taken: the name the edit buffer holds is read back and shown.
        QTest::newRow("rename, refused") << "rename" << "refuse" << QStringList { gain, low, rename }
                                         << Checks { at("preset/name", "Two") } << kRenameRefused << -1;
        // Unanswered: the name the edit buffer holds is read back, taken or not.
        QTest::newRow("rename, cut") << "rename" << "cut" << QStringList { gain, low, rename }
                                     << Checks { at("preset/name", "Two") } << kRenameUnanswered << -1;
        QTest::newRow("rename, answered after the time-out")
            << "rename" << "timeout" << QStringList { gain, low, rename }
            << Checks { at("preset/name", "Zed"), at("banks/user/2/name", "Two") } << kRenameUnanswered << -1;
        // Asked for preset 2, which the device has left: nothing is sent, the user is told.
        QTest::newRow("rename, device selects") << "rename" << "select" << QStringList { gain }
                                                << Checks { at("preset/name", "Six"), at("banks/user/2/name", "Two") }
                                                << kRenameDropped << -1;
        // Sent for preset 2, it reached the device after the device moved to 6 by
        // itself: 6's edit buffer took the name. The program shows what the device
        // holds and says so.
        QTest::newRow("rename, device selects while it is sent")
            << "rename" << "selectWhileSent" << QStringList { gain, low, rename }
            << Checks { at("preset/name", "Zed"), at("banks/user/6/name", "Six"), at("banks/user/2/name", "Two") }
            << kRenameLanded << -1;
        // The selection asked before the rename goes first: the name was for
        // preset 2, never for the preset the selection loads.
        QTest::newRow("rename after a selection asked before it")
            << "selectThenRename" << "" << QStringList { gain, low, "mc banks/user/9 preset" }
            << Checks { at("preset/name", "Nine"), at("banks/user/9/name", "Nine"), at("banks/user/2/name", "Two") }
            << kRenameDropped << -1;

        const QString import = QStringLiteral("ssc /");
        QTest::newRow("import, answered") << "import" << "" << QStringList { gain, low, import }
                                          << Checks { at("preset/name", "Imported"), at("preset/fxc/1/LOW", 66) }
                                          << "" << -1;
        // A good file the device never got, or never confirmed, is not blamed.
        QTest::newRow("import, device selects") << "import" << "select" << QStringList { gain }
                                                << Checks { at("preset/name", "Six") } << kImportDropped << -1;
        QTest::newRow("import, refused") << "import" << "refuse" << QStringList { gain, low, import }
                                         << Checks { at("preset/name", "Two") } << kImportRefused << -1;
        QTest::newRow("import, unplugged") << "import" << "unplug" << QStringList { gain }
                                           << Checks { at("preset/name", "Two") } << kImportDropped << -1;
        // The device took it after the time-out: the edit buffer is read again.
        QTest::newRow("import, answered after the time-out")
            << "import" << "timeout" << QStringList { gain, low, import }
            << Checks { at("preset/name", "Imported") } << kImportUnanswered << -1;
        QTest::newRow("import, cut") << "import" << "cut" << QStringList { gain, low, import }
                                     << Checks { at("preset/name", "Two") } << kImportUnanswered << -1;

        const QString select = QStringLiteral("mc banks/user/9 preset");
        QTest::newRow("selection, answered") << "select" << "" << QStringList { gain, low, select }
                                             << Checks { at("preset/name", "Nine") } << "" << -1;
        // The device's own selection came later than the click: it stands.
        QTest::newRow("selection, device selects") << "select" << "select" << QStringList { gain }
                                                   << Checks { at("preset/name", "Six") } << "" << -1;
        QTest::newRow("selection, refused") << "select" << "refuse" << QStringList { gain, low, select }
                                            << Checks { at("preset/name", "Two") } << kSelectionRefused << -1;
        // A knob of the preset on show, turned while the selection is on its way,
        // touched a block that leaves with that preset: it goes nowhere.
        QTest::newRow("selection, answered late")
            << "select" << "late" << QStringList { gain, low, select }
            << Checks { at("preset/name", "Nine"), at("preset/fxc/1/LOW", 30), at("banks/user/2/fxc/1/LOW", 12) }
            << "" << -1;
        // Taken after the time-out: the program asks the device which preset it holds.
        QTest::newRow("selection, answered after the time-out")
            << "select" << "timeout" << QStringList { gain, low, select } << Checks { at("preset/name", "Nine") }
            << kSelectionUnanswered << -1;
        QTest::newRow("selection, cut") << "select" << "cut" << QStringList { gain, low, select }
                                        << Checks { at("preset/name", "Two") } << kSelectionUnanswered << -1;

        // Our selection is on its way when the device stores into slot 6 by itself.
        QTest::newRow("selection, the device stores into another slot while it is sent")
            << "select" << "deviceStoresWhileSent" << QStringList { gain, low, select }
            << Checks { at("preset/name", "Nine"), at("banks/user/6/name", "Nine") } << "" << -1;

        // The name sync starts while the request waits: the request still lands
        // where it was meant to, and the program ends on the device's preset.
        QTest::newRow("quick store, the name sync starts")
            << "quick" << "sync" << QStringList { gain, low, store } << Checks { at("banks/user/2/fxc/1/LOW", 5) }
            << "" << 0;
        QTest::newRow("store new, the name sync starts")
            << "new" << "sync" << QStringList { gain, low, storeNew }
            << Checks { at("banks/user/9/name", "Two"), at("banks/user/9/fxc/1/LOW", 5) } << "" << -1;
        QTest::newRow("paste, the name sync starts")
            << "paste" << "sync" << QStringList { gain, low, paste }
            << Checks { at("banks/user/2/name", "Copy"), at("banks/user/2/fxc/1/LOW", 44) } << "" << -1;
        QTest::newRow("import, the name sync starts")
            << "import" << "sync" << QStringList { gain, low, import }
            << Checks { at("preset/name", "Imported"), at("preset/fxc/1/LOW", 66) } << "" << -1;
        QTest::newRow("rename, the name sync starts")
            << "rename" << "sync" << QStringList { gain, low, rename }
            << Checks { at("preset/name", "Zed"), at("banks/user/2/name", "Two") } << "" << 1;
        QTest::newRow("selection, the name sync starts") << "select" << "sync" << QStringList { gain, low, select }
                                                         << Checks { at("preset/name", "Nine") } << "" << -1;
    }

    void eachRequestLandsOnItsPresetOrNowhere()
    {
        QFETCH(QString, operation);
        QFETCH(QString, event);
        QFETCH(QStringList, expectedWire);
        QFETCH(Checks, checks);
        QFETCH(QString, message);
        QFETCH(int, edited);

        emu().setUserPreset(2, preset(QStringLiteral("Two"), 40, 12));
        emu().setUserPreset(6, preset(QStringLiteral("Six"), 60, 20));
        emu().setUserPreset(9, preset(QStringLiteral("Nine"), 40, 30));
        if (operation == "paste") {
            QVERIFY(m_device.loadPreset(preset(QStringLiteral("Copy"), 40, 44), 9));
            m->copyDeviceDataForPasting();
        }
        QVERIFY(m_device.loadPreset(preset(QStringLiteral("Two"), 40, 12), 2));
        QVERIFY(emu().setDeviceValue(QStringLiteral("system/LAST PRES"), 2));
        if (event == "deviceStoresWhileSent") {
            // Before the connection's own names sync has begun, that one reads every name.
            QSignalSpy synced(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
            m->loadUserPresetNamesFromDevice(0);
            QVERIFY(synced.wait(30000));
            QVERIFY(m_device.settle(300));
        }
        m->resetDirtyFlag();
        QVERIFY(!m->m_pDeviceData->isDirty);

        QSignalSpy boxes(m, &ZRCommunicationManager::showMessageBox);
        QSignalSpy imported(m, &ZRCommunicationManager::hideProgressDialog);
        QSignalSpy importFailed(ZRConnectionEvents::instance(), &ZRConnectionEvents::importFailedOnDevice);
        QSignalSpy storeNewFailed(ZRConnectionEvents::instance(), &ZRConnectionEvents::storeNewFailed);
        // The name the library was last given for each slot, by any road (the watches
        // end with the row, even one that failed).
        QMap<int, QString> shown;
        QObject watch;
        const auto watchNames = connect(m, &ZRCommunicationManager::updatePresetName, &watch,
                                        [&shown](const QString& name, int slot) { shown[slot] = name; });
        const auto watchRows = connect(m, &ZRCommunicationManager::insertRowInDbForPreset, &watch,
                                       [&shown](const QString& name, int slot) { shown[slot] = name; });
        const auto watchStored = connect(m, &ZRCommunicationManager::updatePresetNameInPresetTree, &watch,
                                         [&shown](const QString& name, int slot) { shown[slot] = name; });
        const auto watchRecords = connect(m, &ZRCommunicationManager::updateDbAfterSaveNew, &watch,
                                          [&shown](stPresetData* record, bool) {
                                              shown[record->presetIndex] = record->name;
                                              delete record;
                                          });
        emu().addFault({ ZR240Fault::Delay, "sp", kGain, 600, 1 });
        const int from = emu().hostMessageCount();
        ZRTestEdits::value(m, 77, kGain);
        ZRTestEdits::value(m, 5, kLow);
        // The first value goes out and is held; the second and the operation wait.
        QVERIFY(emu().waitForHostMessage(Emu::verbAndPath("sp", kGain), 3000, nullptr, from));

        const bool store = operation == "quick" || operation == "new" || operation == "newNamed";
        const bool select = operation == "select";
        const QString verb = operation == "edit" || operation == "rename" ? "sp" : store || select ? "mc" : "ssc";
        const QString path = store                   ? "preset"
            : select                                 ? "banks/user/9"
            : operation == "paste"                   ? "banks/user"
            : operation == "rename"                  ? "preset/name"
                                                     : "";
        if (event == "refuse")
            emu().addFault({ ZR240Fault::Refuse, verb, operation == "edit" ? kLow : path, 0, 1 });
        if (event == "late")
            emu().addFault({ ZR240Fault::Delay, verb, path, 1000, 1 });
        if (event == "timeout")
            emu().addFault({ ZR240Fault::Delay, verb, path, 16000, 1 });
        if (event == "nameTimeout")
            emu().addFault({ ZR240Fault::Delay, "sp", "preset/name", 16000, 1 });
        // The device's own selection the moment the edit buffer has taken the new name.
        QMetaObject::Connection selectOnName;
        if (event == "selectBeforeCopy")
            selectOnName = connect(m, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI), this,
                                   [&](const QString& title) {
                                       if (!title.contains(QLatin1String("Fresh")))
                                           return;
                                       disconnect(selectOnName);
                                       emu().selectPresetOnDevice(true, 6);
                                   });
        if (event == "cut")
            emu().addFault({ ZR240Fault::NoAnswer, verb, path, 0, 1 });
        if (event == "selectWhileSent" || event == "selectWhileSentUnanswered" || event == "deviceStoresWhileSent")
            emu().addFault({ ZR240Fault::Hold, verb, path, 0, 1 });

        if (operation == "quick") {
            m->onSavePresetClicked();
        } else if (operation == "new") {
            m->onSaveNewClicked(9, QStringLiteral("Two"));
        } else if (operation == "newNamed") {
            m->onSaveNewClicked(9, QStringLiteral("Fresh"));
        } else if (operation == "rename") {
            m->renamePresetOnDevice(QStringLiteral("Zed"));
        } else if (operation == "paste") {
            m->pastePreset(2, m->askedGeneration());
        } else if (operation == "import") {
            m->onImportClicked(QString::fromUtf8(ZRPresetFile::presetFileText(preset(QStringLiteral("Imported"), 40, 66))));
        } else if (select) {
            m->moveToPreset(9, true); // what a click on row 9 asks
            m->getCurrentPreset();
        } else if (operation == "selectThenNew") {
            m->moveToPreset(6, true);
            m->getCurrentPreset();
            m->onSaveNewClicked(9, QStringLiteral("Two"));
        } else if (operation == "selectThenRename") {
            m->moveToPreset(9, true);
            m->getCurrentPreset();
            m->renamePresetOnDevice(QStringLiteral("Zed")); // the row of preset 2, still on show
        }

        if (event == "select") {
            QVERIFY(emu().selectPresetOnDevice(true, 6));
        } else if (event == "selectWhileSent") {
            // The device moves before the name reaches it, which it then gives to 6.
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath(verb, path), 5000, nullptr, from));
            QVERIFY(emu().selectPresetOnDevice(true, 6));
            QVERIFY(emu().setDeviceValue(QStringLiteral("preset/name"), Json::Value("Zed")));
            QTRY_COMPARE(m->m_strPresetIndex, QStringLiteral("6"));
            emu().releaseHeld();
        } else if (event == "selectWhileSentUnanswered") {
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath(verb, path), 5000, nullptr, from));
            QVERIFY(emu().selectPresetOnDevice(true, 6));
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 20000); // given up at its time-out
            emu().releaseHeld();
        } else if (event == "deviceStoresWhileSent") {
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath(verb, path), 5000, nullptr, from));
            QSignalSpy told(m, &ZRCommunicationManager::dismissPresetEditedDialog);
            QVERIFY(emu().storePresetOnDevice(6));
            // Ours took effect on the device after its own store: its last preset is ours.
            QVERIFY(emu().setDeviceValue(QStringLiteral("system/LAST PRES"), select ? 9 : 2));
            QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 5000); // the store's news came in first
            emu().releaseHeld();
        } else if (event == "unplug") {
            unplug();
            // What waited for the device ends, and is told, when it goes: not when a
            // device comes back, which may be never.
            QTRY_VERIFY(ZRManagerProbe::of(m).m_mapOfRequests.isEmpty());
            if (!message.isEmpty())
                QTRY_COMPARE(boxes.size() + importFailed.size(), 1);
            plugBack();
        } else if (event == "cut") {
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath(verb, path), 5000, nullptr, from));
            replug();
        } else if (event == "timeout" || event == "nameTimeout") {
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty() || !imported.isEmpty() || !importFailed.isEmpty(), 20000);
        } else if (event == "late") {
            QVERIFY(emu().waitForHostMessage(Emu::verbAndPath(verb, path), 5000, nullptr, from));
            QTest::qWait(100);
            ZRTestEdits::value(m, 3, kLow); // while the answer is on its way
        } else if (event == "sync") {
            QSignalSpy synced(m, &ZRCommunicationManager::updateUserPresetTreeAfterSync);
            m->loadUserPresetNamesFromDevice(0);
            QVERIFY(synced.wait(30000));
        }
        QVERIFY(m_device.settle(300));
        disconnect(selectOnName);
        if (event == "selectBeforeCopy" && !wire(from).contains(expectedWire.last())) {
            // The device's news came in before the copy left: nothing was stored.
            expectedWire.removeLast();
            checks = Checks { qMakePair(QStringLiteral("banks/user/9/name"), Json::Value("Nine")) };
            message = QString::fromLatin1(kStoreFailed);
        }

        QCOMPARE(wire(from), expectedWire);
        for (const auto& check : checks)
            QCOMPARE(emu().deviceValue(check.first), check.second);
        if (event == "nameTimeout")
            QCOMPARE(m->m_pDeviceData->presetName, QStringLiteral("Fresh"));
        if (operation == "newNamed" && event != "selectBeforeCopy" && event != "nameTimeout"
            && event != "selectWhileSentUnanswered") {
            QCOMPARE(m->m_pDeviceData->presetName, QStringLiteral("Fresh"));
            QVERIFY(m->m_pDeviceData->isDirty);
            m->onSavePresetClicked();
            QVERIFY(m_device.settle(300));
            QCOMPARE(emu().userPreset(2)["name"], Json::Value("Fresh"));
            edited = 0;
        }
        disconnect(watchNames);
        disconnect(watchRows);
        disconnect(watchStored);
        disconnect(watchRecords);
        // The library shows what the device holds, never a name on a hope; the slot the
        // device stored into by itself is told its new name.
        if (event == "deviceStoresWhileSent")
            QVERIFY(shown.contains(6));
        for (const int slot : { 2, 6, 9 }) {
            const QString held = QString::fromStdString(emu().userPreset(slot)["name"].asString());
            QCOMPARE(shown.value(slot, held), held);
        }
        QStringList told;
        for (const QList<QVariant>& args : qAsConst(boxes))
            told << args.at(0).toString();
        for (const QList<QVariant>& args : qAsConst(importFailed))
            told << args.at(0).toString();
        QCOMPARE(told, message.isEmpty() ? QStringList() : QStringList { message });
        if (edited >= 0)
            QCOMPARE(m->m_pDeviceData->isDirty, bool(edited));
        if (operation == "new" || operation == "newNamed" || operation == "selectThenNew")
            QCOMPARE(storeNewFailed.size(), message.isEmpty() ? 0 : 1);
        // The model shows the name the edit buffer holds, whatever the answer; after
        // a selection the program holds the preset the device holds.
        if (operation == "import" || operation == "rename" || select || operation == "selectThenRename")
            QCOMPARE(m->m_pDeviceData->presetName, QString::fromStdString(emu().currentPreset()["name"].asString()));
        if (select || operation == "selectThenRename" || operation == "selectThenNew"
            || (operation == "new" && event == "timeout")) {
            const int last = emu().deviceValue(QStringLiteral("system/LAST PRES")).asInt();
            QCOMPARE(m->m_bIsUserPreset, last < ZR::kPresetSlotCount);
            QCOMPARE(m->m_strPresetIndex, QString::number(last % ZR::kPresetSlotCount));
        }
        if (operation == "import") {
            // The import box closes either way, and a preset the device refused is not blamed on the file.
            QCOMPARE(imported.size() + importFailed.size(), 1);
            if (!imported.isEmpty())
                QCOMPARE(imported.last().at(0).toBool(), event.isEmpty() || event == "sync");
            QCOMPARE(imported.isEmpty(),
                     event == "select" || event == "unplug" || event == "cut" || event == "timeout" || event == "refuse");
        }
    }
};

QTEST_GUILESS_MAIN(tst_ZRCommunicationManagerQueue)
#include "tst_zrcommunicationmanager_queue.moc"

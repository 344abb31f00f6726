// The manager without a device: its signals, the dirty flag, the model rebuild and
// its refresh order, the generic reply handler, the canned requests and the dispatch
// of device notifications.
#include "pseudoiapcommunicator.h"
#include "stamppedaldata.h"
#include "tbqcommunicator.h"
#include "tbqmessage.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrjson.h"
#include "zrmanagerprobe.h"
#include "zrnamesync.h"
#include "zrpresetjson.h"
#include "zrdevicevocabulary.h"
#include "zrserialcommunicationthread.h"
#include "zrsharedflags.h"
#include "zrsignallog.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using namespace ZRManagerFixture;

namespace {
ZRReply reply(const QString& text)
{
    ZRReply r;
    r.received = true;
    r.message = parse(text);
    return r;
}

// A manager showing the fixture chain as user preset 3.
void showChain(ZRCommunicationManager& manager)
{
    manager.parseDataFromDb(chainPresetText(), 3, true);
    QCOMPARE(manager.m_pDeviceData->components.size(), 4);
}
} // namespace

class tst_ZRCommunicationManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    // The manager's signals are the table its receivers connect by: every row is
    // found by its signature, in the table's order. Two rows are gone on purpose and
    // three signals stand beside the table, each with its reason; the forms default
    // arguments give are both there. Any other difference fails.
    void declaresEverySignalInOrder()
    {
        ZRCommunicationManager manager;
        ZRSignalLog log(&manager);
        const QMetaObject& meta = ZRCommunicationManager::staticMetaObject;
        const char* const table[] = {
            "operationFinished(int, bool)", "dataSent(qint64, qint64)", "firmwareUpdateComplete()",
            "refreshUI(QList<stAmpPedalData>*)", "refreshUI(ZRDeviceData*, int)", "stopLoadingUI()",
            "refreshUI(QString, int, bool)", "refreshUI(QSharedPointer<stAmpPedalData>)", "ampKnobValueChanged(int, QString)",
            "pedalKnobValueChanged(int, QString, QString)", "WahLevelValueChanged(int)", "updateCurrentPreset(int, int, QString, bool)",
            "updatePresetName(QString, int)", "updateProgressDialog(QString, int)", "updateBackUpProgressDialog(QString, int, bool)",
            "updateRestoreProgressDialog(QString, int, bool)", "backUpOrRestoreFailed(bool)", "updatePedalModel(stAmpPedalData*)",
            "updateAmpModel(stAmpPedalData*, bool)", "updateCabinetModel(stAmpPedalData*)", "syncDataReceived(QString)",
            "updateDbAfterSaveNew(stPresetData*, bool)", "updateDbAfterRestorePreset(stPresetData*)", "updatePresetsUI(QVariant, int, int)",
            "presetDirty(bool, QString)", "updateAmpPosition()", "currentFirmwareVersion(QString)",
            "currentStateInfo()", "updateExpressionParams()", "UpdateUsbInfo(int, int)",
            "UpdateUsbRecord(int)", "UpdateUsbPlayBack(int)", "updateTreadleInfo(QString, int, int)",
            "updateTreadleMinMax(QString, int, int)", "treadleLinkChangedOnDevice(QString, int)", "treadleMinChangedOnDevice(QString, int)",
            "treadleMaxChangedOnDevice(QString, int)", "lfoChanged(QString, int, int, int, int)", "updateLFOProperties(QString, int, int, int, int)",
            "lfoLinkChangedOnDevice(QString, int)", "lfoMinChangedOnDevice(QString, int)", "lfoMaxChangedOnDevice(QString, int)",
            "lfoSpeedChangedOnDevice(QString, int)", "lfoWaveformChangedOnDevice(QString, int)", "updateWahInfo(int, int)",
            "wahPedalDeleted()", "wahPedalAdded()", "altTreadleLinkChangedOnDevice(QString)",
            "altTreadleMinChangedOnDevice(QString, int)", "altTreadleMaxChangedOnDevice(QString, int)", "updateAltTreadleInfo(QString, int, int)",
            "updateAltTreadleMinMax(QString, int, int)", "insertRowInDbForPreset(QString, int)", "updateUserPresetTreeAfterSync()",
            "showProgressDialogForPresetName()", "updateProgressDialogForPresetName(int)", "wahPedalValueChanged(int)",
            "userPresetSelected(bool)", "hideProgressDialog(bool)", "updateCabinetInUI()",
            "showMessageBox(QString)", "footSwitchAssignmentChanged(int, int)", "presetLevelChanged(int)",
            "loadingPresetsFailed()", "updatePresetNameInPresetTree(QString, int)", "resendStateRequest()",
            "subscribedToDevice()", "subscribeToDeviceFailed()", "subscribeAndSyncPresets()",
            "dismissPresetEditedDialog()", "updateSyncIdInFile(QString)",
        };
        const QHash<QByteArray, QString> removed{
            {"updatePedalModel(stAmpPedalData*)",
             "removed to mend a fault: the device's new model of a block went into the record of the face at its "
             "place, so a board not yet rebuilt left the model holding the old block; the manager now puts it "
             "into the model itself"},
            {"updateAmpModel(stAmpPedalData*,bool)",
             "removed to mend a fault: as updatePedalModel, for the amplifier's face"},
        };
        const QHash<QByteArray, QString> added{
            {"editBufferNameRead(QString,int)", "the edit buffer's name read back after a rename the device did not confirm"},
            {"editsGone()", "the edits shown are gone from the device: no question about them is left to ask"},
            {"transferRunning(bool)", "a backup or a restore began or ended"},
        };
        QSet<int> rows;
        int previous = -1;
        for (const char* row : table) {
            const QByteArray signature = QMetaObject::normalizedSignature(row);
            const int index = meta.indexOfSignal(signature.constData());
            if (removed.contains(signature)) {
                QVERIFY2(index < 0, qPrintable(QStringLiteral("%1 is back; it was %2")
                                                   .arg(QString::fromLatin1(signature), removed.value(signature))));
                continue;
            }
            QVERIFY2(index >= 0, signature.constData());
            QVERIFY2(index > previous, qPrintable(QStringLiteral("%1 is out of the table's order")
                                                      .arg(QString::fromLatin1(signature))));
            previous = index;
            rows << index;
        }
        QCOMPARE(rows.size(), int(std::size(table)) - removed.size());
        // Both forms of a signal with a default argument.
        QVERIFY(meta.indexOfSignal("operationFinished(int)") >= 0);
        QVERIFY(meta.indexOfSignal("backUpOrRestoreFailed(bool,QString)") >= 0);

        // Every other signal is a listed addition, or the other form of a row with a default argument.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Signal || rows.contains(i))
                continue;
            const QByteArray signature = method.methodSignature();
            const auto formOfRow = [&](int j) {
                return j >= meta.methodOffset() && j < meta.methodCount() && rows.contains(j)
                    && meta.method(j).name() == method.name()
                    && ((meta.method(j).attributes() | method.attributes()) & QMetaMethod::Cloned);
            };
            QVERIFY2(added.contains(signature) || formOfRow(i - 1) || formOfRow(i + 1),
                     qPrintable(QStringLiteral("%1 is not in the table").arg(QString::fromLatin1(signature))));
        }
    }

    void recordsCopyDeeplyAndResetCompletely()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        ZRDeviceData& source = *manager.m_pDeviceData;
        source.isDirty = true;
        // A control binds to a live parameter before the copy is taken.
        stParamData* bound = &source.components.at(1)->data->params[1];
        ZRDeviceData copy;
        copy = source;
        // Its writes stay in the live record, and it stays bound to the live record
        // when the live list is written through again.
        bound->value = 74;
        QCOMPARE(copy.components.at(1)->data->params.at(1).value, 55);
        source.components.at(1)->data->params[0].value = 1;
        QCOMPARE(&source.components.at(1)->data->params[1], bound);
        bound->value = 55;
        QVERIFY(!copy.isDirty);
        QCOMPARE(copy.presetName, source.presetName);
        QCOMPARE(copy.lfo1Speed, 7);
        QCOMPARE(copy.ctrls, source.ctrls);
        QCOMPARE(copy.components.size(), 4);
        copy.components.at(1)->data->params[1].value = 99;
        QCOMPARE(source.components.at(1)->data->params.at(1).value, 55);
        ZRDeviceData& alias = copy;
        copy = alias; // assigning to itself changes nothing
        QCOMPARE(copy.components.size(), 4);

        // A reset frees the blocks; a record still shared elsewhere lives on.
        const QSharedPointer<stAmpPedalData> kept = copy.components.at(0)->data;
        copy.reset();
        QCOMPARE(copy.components.size(), 0);
        QCOMPARE(copy.presetLevel, -1);
        QVERIFY(copy.ctrls.isNull());
        QCOMPARE(kept->modelKey, QStringLiteral("CLASSWAH"));

        stPresetData preset;
        QCOMPARE(preset.presetIndex, -1);
        QCOMPARE(preset.type, 0);
    }

    void dirtyFlagOnlyForUserPresets()
    {
        ZRCommunicationManager manager;
        QSignalSpy dirty(&manager, &ZRCommunicationManager::presetDirty);
        manager.m_pDeviceData->presetName = QStringLiteral("Lead");
        manager.setDirtyFlag();
        QCOMPARE(dirty.count(), 0); // a factory preset stays clean
        manager.m_pDeviceData->isUserPreset = true;
        manager.setDirtyFlag();
        manager.setDirtyFlag();
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(dirty.at(0), (QList<QVariant>{true, QStringLiteral("Lead")}));
        manager.resetDirtyFlag();
        manager.resetDirtyFlag();
        QCOMPARE(dirty.count(), 2);
        QCOMPARE(dirty.at(1), (QList<QVariant>{false, QStringLiteral("Lead")}));
    }

    void libraryPresetRefreshesInFixedOrder()
    {
        ZRCommunicationManager manager;
        ZRSignalLog log(&manager);
        QSignalSpy title(&manager, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI));
        QSignalSpy model(&manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI));
        QSignalSpy lfoLink(&manager, &ZRCommunicationManager::lfoLinkChangedOnDevice);
        showChain(manager);
        QCOMPARE(log.signatures,
                 (QStringList{"userPresetSelected(bool)", "updateExpressionParams()", "refreshUI(QString,int,bool)",
                              "refreshUI(ZRDeviceData*,int)", "treadleLinkChangedOnDevice(QString,int)",
                              "treadleMinChangedOnDevice(QString,int)", "treadleMaxChangedOnDevice(QString,int)",
                              "lfoLinkChangedOnDevice(QString,int)", "lfoMinChangedOnDevice(QString,int)",
                              "lfoMaxChangedOnDevice(QString,int)", "lfoSpeedChangedOnDevice(QString,int)",
                              "lfoWaveformChangedOnDevice(QString,int)", "updateAltTreadleMinMax(QString,int,int)",
                              "wahPedalValueChanged(int)", "WahLevelValueChanged(int)"}));
        // No port: the title's user flag is false and no updateCurrentPreset went out.
        QCOMPARE(title.at(0), (QList<QVariant>{QStringLiteral("4. Lead"), 60, false}));
        QCOMPARE(model.at(0).at(0).value<ZRDeviceData*>(), manager.m_pDeviceData);
        QCOMPARE(lfoLink.at(0), (QList<QVariant>{QStringLiteral("../../fxc/2/LOW LEVL"), int(ZR_CATEGORY_EQ)}));
        QCOMPARE(manager.m_pDeviceData->presetIndex, QStringLiteral("3"));
        QVERIFY(manager.m_pDeviceData->isUserPreset);
        // The amplifier block is the one knob notifications are matched against.
        QCOMPARE(g_pAmpData, manager.m_pDeviceData->components.at(3)->data);
        // Without a device nothing is queued: a read asked now would reach another
        // preset at the next connection (with a device the read goes out, see the device tests).
        QVERIFY(ZRManagerProbe::of(manager).m_mapOfRequests.isEmpty());
    }

    void damagedLibraryPresetChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{\"name\": ";
        QTest::newRow("trailing garbage") << "{\"fxc\": {}} x";
        QTest::newRow("not an object") << "[1]";
    }
    void damagedLibraryPresetChangesNothing()
    {
        QFETCH(QString, text);
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy box(&manager, &ZRCommunicationManager::showMessageBox);
        manager.parseDataFromDb(text, 7, false);
        QCOMPARE(box.count(), 1);
        QVERIFY(box.at(0).at(0).toString().startsWith(QLatin1String("Failed to load preset.")));
        QCOMPARE(manager.m_pDeviceData->components.size(), 4);
        QCOMPARE(manager.m_strPresetIndex, QStringLiteral("3"));
    }

    void importWithoutChainClosesTheWaitBox()
    {
        ZRCommunicationManager manager;
        ZRSignalLog log(&manager);
        ZRManagerProbe::of(manager).m_importedPreset = parse(R"({"name": "Bare"})");
        manager.onPresetImportedToDevice();
        QCOMPARE(log.signatures, (QStringList{"userPresetSelected(bool)", "hideProgressDialog(bool)"}));
        QCOMPARE(manager.m_pDeviceData->presetName, QStringLiteral("Bare"));
    }

    void importRebuildsAndMarksDirty()
    {
        ZRCommunicationManager manager;
        QSignalSpy dirty(&manager, &ZRCommunicationManager::presetDirty);
        QSignalSpy hide(&manager, &ZRCommunicationManager::hideProgressDialog);
        manager.m_bIsUserPreset = true; // Import is offered for a user preset only
        ZRManagerProbe::of(manager).m_importedPreset = parse(chainPresetText(QStringLiteral("Imported")));
        manager.onPresetImportedToDevice();
        QCOMPARE(hide.count(), 1);
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(dirty.at(0), (QList<QVariant>{true, QStringLiteral("Imported")}));
    }

    void prepareToSaveWrapsThePasteCopy()
    {
        ZRCommunicationManager manager;
        showChain(manager); // slot 3
        ZRManagerProbe::of(manager).m_pCopiedDeviceData = new ZRDeviceData();
        *ZRManagerProbe::of(manager).m_pCopiedDeviceData = *manager.m_pDeviceData;
        manager.parseDataFromDb(chainPresetText(QStringLiteral("Other")), 7, true);

        const Json::Value wrapped = manager.prepareToSave(true, true);
        QCOMPARE(wrapped.getMemberNames(), (std::vector<std::string>{"7"}));
        QCOMPARE(wrapped["7"]["name"].asString(), std::string("Lead"));
        QCOMPARE(ZRManagerProbe::of(manager).m_pCopiedDeviceData->presetIndex, QStringLiteral("7"));
        QCOMPARE(ZRManagerProbe::of(manager).m_pCopiedDeviceData->presetJson,
            QString::fromStdString(ZRJson::styled(wrapped["7"])));

        // The bare object from the model, written back as the device gave it.
        const Json::Value bare = manager.prepareToSave(false, false);
        Json::Value original = parse(chainPresetText(QStringLiteral("Other")));
        QCOMPARE(bare, original);
        QCOMPARE(manager.m_pDeviceData->presetJson, QString::fromStdString(ZRJson::styled(bare)));

        // Without a paste copy the model is written.
        delete ZRManagerProbe::of(manager).m_pCopiedDeviceData;
        ZRManagerProbe::of(manager).m_pCopiedDeviceData = nullptr;
        QCOMPARE(manager.prepareToSave(false, true), bare);
    }

    void genericReplies()
    {
        ZRCommunicationManager manager;
        QSignalSpy user(&manager, &ZRCommunicationManager::userPresetSelected);
        QSignalSpy sync(&manager, &ZRCommunicationManager::syncDataReceived);

        manager.m_bIsReadyForNextRequest = false;
        manager.handleGenericReply(ZRReply()); // a time-out only re-opens the pump
        QVERIFY(manager.m_bIsReadyForNextRequest);

        manager.handleGenericReply(reply(R"(["rpr",9,4,104])"));
        QCOMPARE(manager.m_strPresetIndex, QStringLiteral("5"));
        QVERIFY(!manager.m_bIsUserPreset);
        QCOMPARE(ZRManagerProbe::of(manager).pathRequests().value("preset"), parse(R"(["rc",0,"preset"])"));
        manager.handleGenericReply(reply(R"(["rpr",9,4,98])"));
        QCOMPARE(manager.m_strPresetIndex, QStringLiteral("98"));
        QVERIFY(manager.m_bIsUserPreset);
        QCOMPARE(user.count(), 2);

        // Out of range, fractional or other kinds select nothing.
        for (const char* bad : {R"(["rpr",9,4,198])", R"(["rpr",9,4,-1])", R"(["rpr",9,4,4.5])", R"(["rpr",9,4,[1]])"})
            manager.handleGenericReply(reply(bad));
        QCOMPARE(user.count(), 2);
        QCOMPARE(manager.m_strPresetIndex, QStringLiteral("98"));

        manager.handleGenericReply(reply(R"(["rpr",9,4,"ABC"])"));
        QCOMPARE(sync.count(), 1);
        QCOMPARE(sync.at(0).at(0).toString(), QStringLiteral("ABC"));

        manager.handleGenericReply(reply(QStringLiteral(R"(["rcr",12,11,{"preset": %1, "zzz": {}}])").arg(chainPresetText())));
        QCOMPARE(manager.m_pDeviceData->components.size(), 4);
        QCOMPARE(manager.m_pDeviceData->presetIndex, QStringLiteral("98"));
        // A reply without a preset object keeps the model the views show.
        manager.handleGenericReply(reply(R"(["rcr",12,11,{}])"));
        manager.handleGenericReply(reply(R"(["rcr",12,11,{"preset": 5}])"));
        QCOMPARE(manager.m_pDeviceData->components.size(), 4);
        QVERIFY(g_pAmpData);
    }

    void cannedRequests()
    {
        QCOMPARE(ZRCommunicationManager::cannedRequest(0), parse(R"(["sbs",0,"",1])"));
        QCOMPARE(ZRCommunicationManager::cannedRequest(7), parse(R"(["rc",0,"preset"])"));
        QCOMPARE(ZRCommunicationManager::cannedRequest(16), parse(R"(["sp",0,"preset/fxc/0/WAH LEVL",11])"));
        QCOMPARE(ZRCommunicationManager::cannedRequest(39), parse(R"(["mc",0,"preset","banks/user/0"])"));
        for (int code : {-1, 2, 5, 12, 15, 40})
            QVERIFY(ZRCommunicationManager::cannedRequest(code).isNull());
    }

    // With the port closed a tick sends nothing, and what was queued ends, each
    // owner told: no device is there to take it.
    void pumpEndsQueuedWorkWhileThePortIsClosed()
    {
        ZRCommunicationManager manager;
        manager.queueValue(QStringLiteral("preset/fxc/1/fx/GAIN"), 3);
        manager.getCurrentPreset();
        int told = 0;
        manager.queueWholePresetStep([] { return true; }, [&told] { ++told; });
        ZRManagerProbe::of(manager).m_bReadPresetDataFromDevice = true;
        manager.onTimerCallback();
        QVERIFY(ZRManagerProbe::of(manager).m_mapOfRequests.isEmpty());
        QCOMPARE(told, 1);
        QVERIFY(ZRManagerProbe::of(manager).m_bReadPresetDataFromDevice);
        QVERIFY(manager.m_bIsReadyForNextRequest);
    }

    void firmwareProgressPercent()
    {
        QCOMPARE(ZRCommunicationManager::firmwareProgressPercent(4, 10, 100), 0);
        QCOMPARE(ZRCommunicationManager::firmwareProgressPercent(5, 2048, 4096), 50);
        QCOMPARE(ZRCommunicationManager::firmwareProgressPercent(5, 9996, 10000), 100);
        QCOMPARE(ZRCommunicationManager::firmwareProgressPercent(5, 9995, 10000), 99);
        QCOMPARE(ZRCommunicationManager::firmwareProgressPercent(5, 6667, 10000), 66);
        QCOMPARE(ZRCommunicationManager::firmwareProgressPercent(7, 0, 0), 100);

        ZRCommunicationManager manager;
        QSignalSpy sent(&manager, &ZRCommunicationManager::dataSent);
        QSignalSpy finished(&manager, qOverload<int, bool>(&ZRCommunicationManager::operationFinished));
        m_bIsFirmwareUpdateDone = false;
        bIsUpdatefailed = true;
        bIsInUpdaterMode = true;
        manager.handleFirmwareProgress(100);
        QCOMPARE(sent.count(), 0); // a failed transfer reports no progress, yet it finishes
        QCOMPARE(finished.count(), 1);
        QVERIFY(!bIsInUpdaterMode);
        bIsUpdatefailed = false;
        manager.handleFirmwareProgress(100);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(finished.count(), 1); // only once per transfer
        m_bIsFirmwareUpdateDone = false;
    }

    // One notification each, on the fixture chain shown as a clean user preset.
    void notifications_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("dirty");
        const QString pedal = "pedalKnobValueChanged(int,QString,QString)";
        QTest::newRow("knob on a pedal") << R"(["np",1,"preset/fxc/1/fx/GAIN",12])" << QStringList{pedal} << true;
        QTest::newRow("knob on the amplifier") << R"(["np",1,"preset/fxc/3/fx/GAIN",12])"
                                               << QStringList{"ampKnobValueChanged(int,QString)"} << true;
        // The wah page and the face (which holds the model's record) both hear the wah's values.
        QTest::newRow("wah level anywhere") << R"(["np",1,"preset/fxc/1/fx/WAH LEVL",3])"
                                            << QStringList{"WahLevelValueChanged(int)", pedal} << true;
        QTest::newRow("pedal of the wah") << R"(["np",1,"preset/fxc/0/fx/PEDAL",3])"
                                          << QStringList{"wahPedalValueChanged(int)", pedal} << true;
        QTest::newRow("pedal of another block") << R"(["np",1,"preset/fxc/1/fx/PEDAL",3])" << QStringList{pedal}
                                                << true;
        QTest::newRow("level") << R"(["np",1,"preset/PRS LEVL",80])" << QStringList{"presetLevelChanged(int)"} << true;
        QTest::newRow("level as text") << R"(["np",1,"preset/PRS LEVL","80"])" << QStringList{} << true;
        QTest::newRow("usb record") << R"(["np",1,"system/USB REC",4])" << QStringList{"UpdateUsbRecord(int)"}
                                    << false;
        QTest::newRow("usb record as text") << R"(["np",1,"system/USB REC","4"])" << QStringList{} << false;
        QTest::newRow("usb mix") << R"(["np",1,"system/USB PBKQ",4])" << QStringList{"UpdateUsbPlayBack(int)"}
                                 << false;
        QTest::newRow("other system") << R"(["np",1,"system/PDL CAL",1])" << QStringList{} << false;
        QTest::newRow("subscribe") << R"(["np",1,"SUBSCRIBE",1])" << QStringList{"subscribeAndSyncPresets()"} << false;
        QTest::newRow("model change") << R"(["np",1,"preset/fxc/1/fx/NAME","dist.SCREAMER"])"
                                      << QStringList{"refreshUI(ZRDeviceData*,int)"} << true;
        QTest::newRow("model the block has") << R"(["np",1,"preset/fxc/1/fx/name","dist.AMPDRIVR"])"
                                             << QStringList{} << true;
        QTest::newRow("amplifier change") << R"(["np",1,"preset/fxc/3/fx/name","amp.BRIT 30"])"
                                          << QStringList{"refreshUI(ZRDeviceData*,int)"} << true;
        QTest::newRow("the volume pedal as any model") << R"(["np",1,"preset/fxc/1/fx/name","vol.VOLUME"])"
                                                       << QStringList{"refreshUI(ZRDeviceData*,int)"} << true;
        QTest::newRow("unknown model ignored") << R"(["np",1,"preset/fxc/1/fx/name","dist.NOPE"])" << QStringList{}
                                               << false;
        QTest::newRow("model change past the chain") << R"(["np",1,"preset/fxc/9/fx/name","dist.SCREAMER"])"
                                                     << QStringList{} << false;
        QTest::newRow("cabinet") << R"(["np",1,"preset/fxc/3/fx/CABINET",4])"
                                 << QStringList{"updateCabinetModel(stAmpPedalData*)"} << true;
        QTest::newRow("unknown cabinet") << R"(["np",1,"preset/fxc/3/fx/CABINET",77])" << QStringList{} << false;
        QTest::newRow("footswitch link") << R"(["np",1,"preset/ctrls/ctrlB/LNK","../../fxc/2/ENABLE"])"
                                         << QStringList{"footSwitchAssignmentChanged(int,int)"} << true;
        QTest::newRow("footswitch link not text") << R"(["np",1,"preset/ctrls/ctrlB/LNK",2])" << QStringList{}
                                                  << true;
        QTest::newRow("treadle max") << R"(["np",1,"preset/ctrls/treadle/MAX",80])"
                                     << QStringList{"treadleMaxChangedOnDevice(QString,int)"} << true;
        QTest::newRow("chain changed") << R"(["nac",1,"preset/fxc",0])" << QStringList{} << false;
        QTest::newRow("preset stored") << R"(["cm",1,"preset","banks/user/3"])"
                                       << QStringList{"dismissPresetEditedDialog()"} << false;
        QTest::newRow("cm too short") << R"(["cm",1])" << QStringList{} << false;
        QTest::newRow("slot out of range") << R"(["cm",1,"banks/user/99","preset"])" << QStringList{} << false;
        // The name is no knob: it renames the model and the title, and marks nothing.
        QTest::newRow("preset name") << R"(["np",1,"preset/name","Solo"])"
                                     << QStringList{"refreshUI(QString,int,bool)"} << false;
        QTest::newRow("not an array") << R"({"np": 1})" << QStringList{} << false;
        QTest::newRow("verb not text") << R"([7,1,"preset/fxc/1/fx/GAIN",3])" << QStringList{pedal} << true;
        // A control shown 0 for it would store 0 in the model.
        QTest::newRow("value not a number") << R"(["np",1,"preset/fxc/1/fx/GAIN","12"])" << QStringList{} << true;
        QTest::newRow("no value") << R"(["np",1,"preset/fxc/1/fx/GAIN"])" << QStringList{} << true;
    }
    void notifications()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, expected);
        QFETCH(bool, dirty);
        m_bIsStartUp = false;
        m_bIsFactoryResetFromFWUpdate = false;
        std::vector<std::unique_ptr<stAmpPedalData>> received; // a receiving slot owns the records
        ZRCommunicationManager manager;
        connect(&manager, &ZRCommunicationManager::updateCabinetModel, this,
                [&](stAmpPedalData* r) { received.emplace_back(r); });
        showChain(manager);
        ZRSignalLog log(&manager);
        manager.handleNotification(parse(note));
        QStringList seen = log.signatures;
        seen.removeAll(QStringLiteral("presetDirty(bool,QString)"));
        QCOMPARE(seen, expected);
        QCOMPARE(manager.m_pDeviceData->isDirty, dirty);
        m_bIsFactoryResetFromFWUpdate = true;
    }

    // The device names the volume pedal (flat: its values beside its name) for a
    // nested block, by itself or echoing the chooser's pick: the model takes it, and
    // writes the block flat as the device holds it.
    void aVolumePedalNamedByTheDeviceIsWrittenFlat_data()
    {
        QTest::addColumn<bool>("ownPick");
        QTest::newRow("the device's own change") << false;
        QTest::newRow("the echo of the chooser's pick") << true;
    }
    void aVolumePedalNamedByTheDeviceIsWrittenFlat()
    {
        QFETCH(bool, ownPick);
        ZRCommunicationManager manager;
        showChain(manager);
        const QString volume = QStringLiteral("vol.VOLUME");
        if (ownPick) {
            // What the board does on a pick: the record takes the model, then the pick goes.
            stAmpPedalData& record = *manager.m_pDeviceData->components.at(1)->data;
            stAmpPedalData catalogue;
            bool amplifier = false;
            QVERIFY(ZRDataManager::getInstance()->getPedalDataWithAddress(QStringLiteral("VOLUME"), catalogue,
                                                                          amplifier));
            record.category = catalogue.category;
            record.modelKey = catalogue.modelKey;
            record.componentId = volume;
            record.params = catalogue.params;
            for (stParamData& param : record.params)
                param.fullAddress = ZRVocab::parameterAddress(record.devicePath, volume, param.key);
            ZRTestEdits::pick(&manager, record.position, volume);
        }
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/1/fx/name","vol.VOLUME"])"));
        QCOMPARE(manager.m_pDeviceData->components.at(1)->name, volume);
        const Json::Value block = ZRPresetJson::write(*manager.m_pDeviceData)["fxc"]["1"];
        QCOMPARE(QString::fromStdString(ZRJson::compact(block)),
                 QStringLiteral(R"({"ENABLE":1,"VOLUME":99,"name":"vol.VOLUME"})"));
    }

    void modelRecordsWithoutAReceiverAreFreed()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        // No panel is connected: the record must not be lost (the sanitizer build checks it).
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/1/fx/name","dist.SCREAMER"])"));
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/3/fx/CABINET",4])"));
        QVERIFY(manager.m_pDeviceData->isDirty);
    }

    void notificationDetails()
    {
        m_bIsStartUp = false;
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy pedal(&manager, &ZRCommunicationManager::pedalKnobValueChanged);
        QSignalSpy footSwitch(&manager, &ZRCommunicationManager::footSwitchAssignmentChanged);
        QSignalSpy subscribe(&manager, &ZRCommunicationManager::subscribeAndSyncPresets);

        manager.handleNotification(parse(R"(["np",1,"preset/fxc/1/fx/GAIN",12])"));
        QCOMPARE(pedal.at(0), (QList<QVariant>{12, QStringLiteral("preset/fxc/1"), QStringLiteral("preset/fxc/1/fx/GAIN")}));
        // Device values are passed on, and written into the model.
        QCOMPARE(manager.getAmpPedalDataAtIndex(1)->params.at(1).key, QStringLiteral("GAIN"));
        QCOMPARE(manager.getAmpPedalDataAtIndex(1)->params.at(1).value, 12);

        manager.handleNotification(parse(R"(["np",1,"preset/ctrls/ctrlC/LNK","../../fxc/3/ENABLE"])"));
        QCOMPARE(footSwitch.at(0), (QList<QVariant>{3, 4}));
        QCOMPARE(manager.getAmpPedalDataAtIndex(3)->footSwitchMask, 4);
        manager.handleNotification(parse(R"(["np",1,"preset/ctrls/ctrlC/LNK","../../fxc/3/ENABLE"])"));
        QCOMPARE(footSwitch.count(), 1); // the same link again changes nothing
        // A link to a place that holds no block is kept; the footswitch shows no block.
        manager.handleNotification(parse(R"(["np",1,"preset/ctrls/ctrlC/LNK","../../fxc/8/ENABLE"])"));
        QCOMPARE(footSwitch.at(1), (QList<QVariant>{-1, 4}));
        QCOMPARE(manager.m_pDeviceData->ctrlCSlot, 8);
        QCOMPARE(manager.m_pDeviceData->ctrls["ctrlC"]["LNK"].asString(), std::string("../../fxc/8/ENABLE"));

        // The device's new model for a block: a fresh record in the model at once,
        // addressed for its place, the block's on/off kept; the old record retires
        // with the faces and gestures bound to it.
        const QSharedPointer<stAmpPedalData> before = manager.m_pDeviceData->components.at(1)->data;
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/1/ENABLE",0])"));
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/1/fx/name","dist.SCREAMER"])"));
        const QSharedPointer<stAmpPedalData> after = manager.m_pDeviceData->components.at(1)->data;
        QVERIFY(before->retired && before->params.at(0).fullAddress.isEmpty());
        QCOMPARE(after->componentId, QStringLiteral("dist.SCREAMER"));
        QStringList addressed;
        for (const stParamData& param : after->params)
            addressed << param.fullAddress + QLatin1Char('=') + QString::number(param.value);
        QCOMPARE(addressed.first(), QStringLiteral("preset/fxc/1/ENABLE=0"));
        QVERIFY2(addressed.contains(QStringLiteral("preset/fxc/1/fx/OVERDRIV=") + QString::number(after->params.at(1).value)),
                 qPrintable(addressed.join(QLatin1Char(' '))));
        // The same model again (the echo of our own pick) keeps the record.
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/1/fx/name","dist.SCREAMER"])"));
        QCOMPARE(manager.m_pDeviceData->components.at(1)->data, after);

        // SUBSCRIBE is ignored while the connection chain runs.
        m_bIsFactoryResetFromFWUpdate = false;
        m_bIsStartUp = true;
        manager.handleNotification(parse(R"(["np",1,"SUBSCRIBE",1])"));
        QCOMPARE(subscribe.count(), 0);
        m_bIsStartUp = false;
        m_bIsFactoryResetFromFWUpdate = true;

        // The name notification renames the model and the title.
        QSignalSpy title(&manager, qOverload<QString, int, bool>(&ZRCommunicationManager::refreshUI));
        manager.handleNotification(parse(R"(["np",1,"preset/name","Solo"])"));
        QCOMPARE(manager.m_pDeviceData->presetName, QStringLiteral("Solo"));
        QCOMPARE(title.at(0).at(0).toString(), QStringLiteral("4. Solo*"));
    }

    // Every value the manager reads, given in every wrong kind: nothing may throw,
    // and a preset whose members are of the wrong kind still rebuilds what it can.
    void wrongKindsLeaveTheProgramStanding()
    {
        m_bIsStartUp = false;
        const QStringList kinds{R"("x")", "{}", R"({"a":[1]})", "[1]", "[]", "null", "1e30", "-1e30", "true", "-1", "4294967296"};
        const QStringList notePaths{"preset/fxc/1/fx/GAIN", "preset/fxc/1/ENABLE", "preset/fxc/1/fx/name",
                                    "preset/fxc/3/fx/CABINET", "preset/fxc/0/fx/PEDAL", "preset/fxc/0/fx/WAH LEVL",
                                    "system/USB REC", "system/USB PBKQ", "preset/PRS LEVL", "preset/name",
                                    "preset/ctrls/ctrlA/LNK", "preset/ctrls/treadle/LNK", "preset/ctrls/treadle/MIN",
                                    "preset/ctrls/altTreadle/MAX", "preset/ctrls/lfo1/SPEED", "preset/ctrls/lfo1/LNK",
                                    "SUBSCRIBE", "banks/user/3"};
        const QStringList presetMembers{"name", "PRS LEVL", "FACTMODIFY", "fxc", "ctrls", "fxc/1", "fxc/1/fx",
                                        "fxc/1/fx/name", "fxc/1/fx/GAIN", "fxc/2/name", "fxc/2/LOW LEVL",
                                        "fxc/3/fx/CABINET", "ctrls/ctrlA", "ctrls/ctrlA/LNK", "ctrls/treadle",
                                        "ctrls/treadle/MIN", "ctrls/lfo1/WAVEFORM"};
        std::vector<std::unique_ptr<stAmpPedalData>> received;
        ZRCommunicationManager manager;
        connect(&manager, &ZRCommunicationManager::updateCabinetModel, this,
                [&](stAmpPedalData* r) { received.emplace_back(r); });
        for (const QString& kind : kinds) {
            showChain(manager);
            for (const QString& path : notePaths) {
                for (const char* verb : {"np", "cm", "nac"})
                    manager.handleNotification(parse(QStringLiteral(R"(["%1",1,"%2",%3])").arg(verb, path, kind)));
                manager.handleNotification(parse(QStringLiteral(R"(["np",%1,"%2",3])").arg(kind, path)));
            }
            manager.handleNotification(parse(QStringLiteral(R"(["np",1,%1,3])").arg(kind)));
            manager.handleNotification(parse(QStringLiteral(R"([%1,1,"preset/fxc/1/fx/GAIN",3])").arg(kind)));
            manager.handleNotification(parse(kind));
            for (const char* verb : {"rpr", "rcr", "ack", "nack"})
                manager.handleGenericReply(reply(QStringLiteral(R"(["%1",9,4,%2])").arg(verb, kind)));
            manager.handleGenericReply(reply(QStringLiteral(R"([%1,9,4,1])").arg(kind)));
            manager.handleGenericReply(reply(kind));

            for (const QString& member : presetMembers) {
                Json::Value preset = parse(chainPresetText());
                Json::Value* at = &preset;
                const QStringList keys = member.split('/');
                for (const QString& key : keys)
                    at = &(*at)[key.toStdString()];
                *at = parse(kind);
                const QString text = QString::fromStdString(ZRJson::compact(preset));
                manager.handleGenericReply(reply(QStringLiteral(R"(["rcr",12,11,{"preset":%1}])").arg(text)));
                manager.parseDataFromDb(text, 3, true);
                (void)manager.prepareToSave(true, false);
            }
            manager.parseDataFromDb(kind, 3, true);
        }
        // Text nested past the parser's limit, from the database and inside a reply.
        const QString deep = QString(1200, '[') + QString(1200, ']');
        manager.parseDataFromDb(deep, 3, true);
        manager.handleGenericReply(reply(QStringLiteral(R"(["rcr",12,11,{"preset":{"name":"x","fxc":{"0":%1}}}])")
                                             .arg(QString(40, QLatin1Char('[')) + QString(40, QLatin1Char(']')))));
        TBQMessage message;
        QVERIFY(!TBQMessage::Parse(deep.toUtf8(), message));
        QCOMPARE(message.GetType(), TBQMessage::Unknown);
        m_bIsFactoryResetFromFWUpdate = true;
    }

    // A name reply taken after the port closed ends the chain: no row, least of all for slot -1.
    void nameChainCutByThePortClosingAddsNoRow()
    {
        TBQCommunicator::GetInstance()->Reset();
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        QSignalSpy rows(manager, &ZRCommunicationManager::insertRowInDbForPreset);
        QSignalSpy failed(manager, &ZRCommunicationManager::loadingPresetsFailed);
        ZRSerialCommunicationThread::isPortOpen = true;
        manager->loadUserPresetNamesFromDevice(0);
        // The request for slot 0 as the frame layer queued it.
        QByteArray frame(comm.headLength(), '\0');
        QVERIFY(comm.nextTransmit(frame.data(), frame.size()) > 0);
        const Json::Value request = parse(QString::fromUtf8(frame.mid(8, frame.size() - 9)));
        QCOMPARE(QString::fromStdString(request[2].asString()), QStringLiteral("banks/user/0/name"));
        // The device's answer arrives; the port closes before the manager takes it.
        const QByteArray reply = QStringLiteral(R"(["rpr",1,%1,"First"])").arg(request[1].asUInt()).toUtf8();
        QByteArray body = QByteArray("\x00\x42\x00\x01\x00\x00", 6) + reply;
        QByteArray summed = QByteArray(1, char(body.size())) + body;
        const auto* raw = reinterpret_cast<const uint8_t*>(summed.constData());
        const QByteArray bytes = '\x55' + summed + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 0, summed.size()));
        TBQCommunicator::GetInstance()->ReceiveBytes(bytes.constData(), bytes.size());
        TBQCommunicator::GetInstance()->DoReceive();
        ZRSerialCommunicationThread::isPortOpen = false;
        QTRY_COMPARE(failed.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(rows.size(), 0);
        QCOMPARE(manager->nameSync()->gUserPresetNameCounter, 0);
        delete manager;
        TBQCommunicator::GetInstance()->Reset();
    }

    // A selection sent, then the port closes and opens again, and the program asks
    // something on the new link before the reset's ending of the selection is taken
    // in: the selection still ends told, once.
    void aSelectionCutByANewLinkIsTold()
    {
        TBQCommunicator::GetInstance()->Reset();
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        QSignalSpy boxes(manager, &ZRCommunicationManager::showMessageBox);
        ZRSerialCommunicationThread::isPortOpen = true;
        manager->moveToPreset(6, true);
        manager->onTimerCallback(); // the selection goes out
        QVERIFY(ZRManagerProbe::of(manager).m_mapOfRequests.isEmpty());
        ZRSerialCommunicationThread::isPortOpen = false;
        ZRSerialCommunicationThread::isPortOpen = true;
        manager->getCurrentPreset(); // asked on the new link
        TBQCommunicator::GetInstance()->Reset(); // ends the selection unanswered
        QTRY_COMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).at(0).toString(),
                 QStringLiteral("The device did not answer the preset selection. The preset was read again from the device."));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.size(), 1);
        ZRSerialCommunicationThread::isPortOpen = false;
        delete manager;
        TBQCommunicator::GetInstance()->Reset();
    }

    // What the serial thread handed over before a re-plug, taken in by the window only
    // after it: the old connection's news changes nothing of the new one's model, and
    // its answer ends its request as cut. What is posted after the re-plug is handed on.
    void handOversOfAGoneConnection()
    {
        TBQCommunicator::GetInstance()->Reset();
        m_bIsStartUp = false;
        m_bIsFactoryResetFromFWUpdate = false;
        ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
        showChain(*manager);
        QSignalSpy knobs(manager, &ZRCommunicationManager::pedalKnobValueChanged);
        static std::vector<ZRReply> answers;
        answers.clear();
        const ZRReplyHandlerOnGui record = [](ZRCommunicationManager&, const ZRReply& r) { answers.push_back(r); };
        const auto answer = [] {
            TBQMessage message;
            message = parse(R"(["rpr",1,"system/VERSION","1.0"])");
            return new TBQMessage(message);
        };
        ZRSerialCommunicationThread::isPortOpen = true;
        ZRCommunicationManager::postNotification(parse(R"(["np",1,"preset/fxc/1/fx/GAIN",12])"));
        ZRCommunicationManager::postReply(answer(), record);
        ZRSerialCommunicationThread::isPortOpen = false;
        ZRSerialCommunicationThread::isPortOpen = true;
        QCoreApplication::processEvents();
        QCOMPARE(knobs.size(), 0);
        QVERIFY(!manager->m_pDeviceData->isDirty);
        QCOMPARE(answers.size(), size_t(1));
        QVERIFY(answers[0].cutByReset);
        QVERIFY(!answers[0].received);

        ZRCommunicationManager::postNotification(parse(R"(["np",1,"preset/fxc/1/fx/GAIN",13])"));
        ZRCommunicationManager::postReply(answer(), record);
        QTRY_COMPARE(knobs.size(), 1);
        QCOMPARE(knobs.at(0).at(0).toInt(), 13);
        QTRY_COMPARE(answers.size(), size_t(2));
        QVERIFY(answers[1].received && !answers[1].cutByReset);
        ZRSerialCommunicationThread::isPortOpen = false;
        m_bIsFactoryResetFromFWUpdate = true;
        delete manager;
        TBQCommunicator::GetInstance()->Reset();
    }

    // A level set on the device is the model's level from then on.
    void presetLevelFromTheDeviceIsKept()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        const int before = manager.m_pDeviceData->presetLevel;
        manager.handleNotification(parse(R"(["np",1,"preset/PRS LEVL",80])"));
        QCOMPARE(manager.m_pDeviceData->presetLevel, 80);
        QCOMPARE(manager.prepareToSave(false, false)["PRS LEVL"].asInt(), 80);
        // Moving the slider back to the old level is a change to send.
        manager.updatePresetLevel(before, manager.askedGeneration());
        QCOMPARE(ZRManagerProbe::of(manager).values().value("preset/PRS LEVL", -1), before);
    }

    void presetSelectionOnTheDevice()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy user(&manager, &ZRCommunicationManager::userPresetSelected);
        manager.handleNotification(parse(R"(["cm",1,"banks/factory/12","preset"])"));
        QCOMPARE(user.at(0).at(0).toBool(), false);
        QCOMPARE(manager.m_strPresetIndex, QStringLiteral("12"));
        QVERIFY(!manager.m_bIsUserPreset);
        QVERIFY(ZRManagerProbe::of(manager).m_bReadPresetDataFromDevice);
        QCOMPARE(manager.m_pDeviceData->components.size(), 0);
        // The old amplifier is gone with its chain: a knob at its position is a pedal's.
        QVERIFY(!g_pAmpData);
        QSignalSpy amp(&manager, &ZRCommunicationManager::ampKnobValueChanged);
        manager.handleNotification(parse(R"(["np",1,"preset/fxc/3/fx/GAIN",12])"));
        QCOMPARE(amp.count(), 0);

        // Two chain notifications between ticks ask for one re-read, ahead of the queue.
        manager.handleNotification(parse(R"(["nac",1,"preset/fxc",0])"));
        manager.handleNotification(parse(R"(["ndc",2,"preset/fxc",0])"));
        QVERIFY(ZRManagerProbe::chainReadDue(&manager));
        QCOMPARE(ZRManagerProbe::of(manager).pathRequests().keys(), QStringList());
        QVERIFY(manager.m_bIsPresetEditedOnDevice);
    }

    // A chain notification of the device's own tells only that the chain changed:
    // whatever place, order or block it carries, the model stays as it was, and the
    // chain is unknown until the re-read it asks for, ahead of the queue, answers.
    // A value the device sends meanwhile for a block of that chain is not placed.
    void deviceChainNewsWaitsForTheRead_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("delete, a place") << R"(["ndc",1,"preset/fxc/0"])";
        QTest::newRow("delete, the chain") << R"(["ndc",1,"preset/fxc"])";
        QTest::newRow("move, an order") << R"(["nsc",1,"preset/fxc",[3,0,1,2]])";
        QTest::newRow("move, a place") << R"(["nsc",1,"preset/fxc/3"])";
        QTest::newRow("add, a place and its block")
            << R"(["nac",1,"preset/fxc/1",{"ENABLE":1,"fx":{"name":"cmpr.DYNACOMP","SUSTAIN":20}}])";
        QTest::newRow("add, the preset") << R"(["nac",1,"preset"])";
        QTest::newRow("delete past the end") << R"(["ndc",1,"preset/fxc/4"])";
        QTest::newRow("delete of no position") << R"(["ndc",1,"preset/fxc/x"])";
        QTest::newRow("move, not a permutation") << R"(["nsc",1,"preset/fxc",[0,0,1,2]])";
        QTest::newRow("add of no model") << R"(["nac",1,"preset/fxc/1",{"ENABLE":1}])";
        QTest::newRow("delete, no path") << R"(["ndc",1])";
        QTest::newRow("add, a number for a path") << R"(["nac",1,7,{"fx":{"name":"cmpr.DYNACOMP"}}])";
    }
    void deviceChainNewsWaitsForTheRead()
    {
        QFETCH(QString, note);
        const QStringList asIs { "wah.CLASSWAH", "dist.AMPDRIVR", "eq.EQ", "amp.CLEAN 65" };
        ZRCommunicationManager manager;
        showChain(manager);
        const QSharedPointer<stAmpPedalData> drive = manager.m_pDeviceData->components.at(1)->data;
        QSignalSpy refreshed(&manager, QOverload<ZRDeviceData*, int>::of(&ZRCommunicationManager::refreshUI));
        manager.handleNotification(parse(note));
        QStringList ids;
        for (const ZRComponent* component : qAsConst(manager.m_pDeviceData->components))
            ids << component->data->componentId;
        QCOMPARE(ids, asIs);
        QCOMPARE(refreshed.count(), 0);
        QVERIFY(ZRManagerProbe::chainUnknown(&manager));
        QVERIFY(ZRManagerProbe::chainReadDue(&manager));
        QCOMPARE(ZRManagerProbe::of(manager).pathRequests().keys(), QStringList());
        QVERIFY(manager.m_bIsPresetEditedOnDevice);
        QCOMPARE(drive->devicePath, QStringLiteral("preset/fxc/1"));
        manager.handleNotification(parse(R"(["np",2,"preset/fxc/1/fx/TONE",77])"));
        const auto tone = std::find_if(drive->params.cbegin(), drive->params.cend(),
                                       [](const stParamData& p) { return p.key == QLatin1String("TONE"); });
        QVERIFY(tone != drive->params.cend());
        QVERIFY(tone->value != 77);
    }
};

QTEST_GUILESS_MAIN(tst_ZRCommunicationManager)
#include "moc_zrsignallog.cpp"
#include "tst_zrcommunicationmanager.moc"

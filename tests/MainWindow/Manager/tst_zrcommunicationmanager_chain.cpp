// Chain edits, controller link renumbering, footswitch links, the expression pedal,
// wah and LFO controllers and the link choices, on the model and the request queues
// (no device: what would go out is read from the queues).
#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrtestedits.h"
#include "zrmanagerprobe.h"
#include "zrsignallog.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ZRManagerFixture;

namespace {
// Every test that calls this starts from the same chain: CLASSWAH at 0, AMPDRIVR at 1, EQ at 2 and
// CLEAN 65 at 3. Footswitch A is linked to slot 1, the treadle and altTreadle to slot 0 and lfo1
// to slot 2. The expected slots further down are all worked out from this layout.
void showChain(ZRCommunicationManager& manager)
{
    manager.parseDataFromDb(chainPresetText(), 3, true);
    QCOMPARE(manager.m_pDeviceData->components.size(), 4);
    // Emptied last, so that the queue checks see only what the test's own edits file and can rely
    // on first() and exact sizes.
    ZRManagerProbe::of(manager).m_mapOfRequests.clear();
}

// Reads the keys in list order, so one comparison shows both which blocks are left and where they
// stand.
QStringList modelKeys(ZRCommunicationManager& manager)
{
    QStringList keys;
    // qAsConst keeps the loop from detaching the shared container.
    for (const ZRComponent* c : qAsConst(manager.m_pDeviceData->components))
        keys << c->data->modelKey;
    return keys;
}

// Positions, paths, indexes and addresses agree with the list order.
void verifyChainNumbering(ZRCommunicationManager& manager)
{
    const auto& chain = manager.m_pDeviceData->components;
    for (int i = 0; i < chain.size(); ++i) {
        const stAmpPedalData& record = *chain.at(i)->data;
        QCOMPARE(record.position, i);
        // The index is held as text and the position as a number, and both must follow the list.
        QCOMPARE(chain.at(i)->index, QString::number(i));
        QCOMPARE(record.devicePath, QStringLiteral("preset/fxc/%1").arg(i));
        // The slash belongs to the prefix: without it, slot 1 would also accept an address under
        // preset/fxc/10. Only the start is compared, so the check fits parameters directly under
        // the block as well as those under fx.
        for (const stParamData& p : record.params)
            QVERIFY2(p.fullAddress.startsWith(record.devicePath + QLatin1Char('/')), qPrintable(p.fullAddress));
    }
}

// The parameter of a block by key (a block read from the device lists them in key order).
stParamData param(ZRCommunicationManager& manager, int index, const char* key)
{
    // The record pointer is used unchecked, and the lookup gives null outside the chain, so the
    // index must name an existing block.
    for (const stParamData& p : manager.getAmpPedalDataAtIndex(index)->params)
        if (p.key == QLatin1String(key))
            return p;
    // An unknown key yields a default parameter, which the caller's comparison then has to reject.
    return stParamData();
}

// Builds a fresh record from the loaded catalogue. The catalogue is searched by the part after the
// first dot, so wah.FATWAH is looked up as FATWAH; an id without a dot is used whole, because
// indexOf gives -1 and mid then starts at 0.
QSharedPointer<stAmpPedalData> catalogueRecord(const QString& componentId)
{
    QSharedPointer<stAmpPedalData> record(new stAmpPedalData());
    bool isAmp = false;
    const QString key = componentId.mid(componentId.indexOf(QLatin1Char('.')) + 1);
    // QCOMPARE and QVERIFY leave with a plain return, which a function returning a value can't
    // use, so a missing model ends the whole run here.
    if (!ZRDataManager::getInstance()->getPedalDataWithAddress(key, *record, isAmp))
        qFatal("no catalogue model %s", qPrintable(key));
    // Set after the lookup, which knows only the bare key; the queued block is expected to carry
    // the prefixed id as its name.
    record->componentId = componentId;
    return record;
}
} // namespace

// Each test builds its own manager, so no model or queue carries over from one to the next; the
// catalogue singleton is what they share. Slots ending in _data supply the rows for the test of
// the same name.
class tst_ZRCommunicationManagerChain : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, since catalogueRecord stops the run if a model can't be found.
    void initTestCase() { loadCatalogue(); }

    void addQueuesTheBlockAndSharesTheRecord()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        // Make room: the fixture's wah goes, then a new one comes at the end.
        ZRTestEdits::remove(&manager, 0);
        // Attached after the removal, so the names recorded start with the addition's own signals.
        ZRSignalLog log(&manager);
        const QSharedPointer<stAmpPedalData> wah = catalogueRecord(QStringLiteral("wah.FATWAH"));
        ZRTestEdits::add(&manager, 3, wah);
        // Only the first six signals and their order are fixed; whatever follows them is left
        // open.
        QCOMPARE(log.names().mid(0, 6), (QStringList{"wahPedalAdded", "wahPedalValueChanged", "WahLevelValueChanged",
                                                     "updateAmpPosition", "updateExpressionParams",
                                                     "lfoLinkChangedOnDevice"}));
        // Shared pointers compare by identity: the chain must hold the very record passed in, not
        // a copy. That is why the addresses given by the manager can be read back through wah
        // below.
        QCOMPARE(manager.m_pDeviceData->components.at(3)->data, wah);
        QCOMPARE(wah->devicePath, QStringLiteral("preset/fxc/3"));
        // Inside a block with an fx part, PEDAL is addressed below fx, while ENABLE sits directly
        // under the block.
        QCOMPARE(wah->params.at(1).fullAddress, QStringLiteral("preset/fxc/3/fx/PEDAL"));
        QCOMPARE(wah->params.at(0).fullAddress, QStringLiteral("preset/fxc/3/ENABLE"));
        verifyChainNumbering(manager);
        // The removal filed the first request and the addition the second, so last() is the
        // addition.
        QCOMPARE(ZRManagerProbe::of(manager).ordered().size(), 2);
        QCOMPARE(ZRManagerProbe::of(manager).ordered().last(),
            parse(R"(["ssc",0,"preset/fxc",{"3": {"ENABLE": 1,
                         "fx": {"name": "wah.FATWAH", "PEDAL": 50, "WAH LEVL": 9, "MIN": 0, "MAX": 99}}}])"));
    }

    // A flat block has no fx object: its name and parameters lie side by side with ENABLE. The
    // manager starts with an empty chain here, so index 0 is also the end and the addition is the
    // first request.
    void addOfAFlatBlock()
    {
        ZRCommunicationManager manager;
        const QSharedPointer<stAmpPedalData> eq = catalogueRecord(QStringLiteral("eq.EQ"));
        ZRTestEdits::add(&manager, 0, eq);
        // A request is an array of verb, number, path and body. Element 3 is the body, and its
        // member name is the slot as text.
        const Json::Value block = ZRManagerProbe::of(manager).ordered().first()[3]["0"];
        QCOMPARE(block["name"].asString(), std::string("eq.EQ"));
        QCOMPARE(block["ENABLE"].asInt(), 1);
        QVERIFY(block.isMember("LOW BW"));
        QVERIFY(!block.isMember("fx"));
        for (const stParamData& p : eq->params)
            QCOMPARE(p.fullAddress, QStringLiteral("preset/fxc/0/") + p.key);
    }

    // Removing slot 1 covers three cases at once: the link to the removed block is cleared, the
    // treadle's link to slot 0 stays, and the LFO's link to slot 2 becomes slot 1.
    void deleteUnlinksAndRenumbers()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy dirty(&manager, &ZRCommunicationManager::presetDirty);
        ZRTestEdits::remove(&manager, 1); // footswitch A's block
        ZRDeviceData& model = *manager.m_pDeviceData;
        QCOMPARE(modelKeys(manager), (QStringList{"CLASSWAH", "EQ", "CLEAN 65"}));
        verifyChainNumbering(manager);
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(model.ctrlASlot, -1);
        QCOMPARE(model.ctrlALink, QString());
        // Deleting the linked block leaves an empty entry, unlike setNoLink, which leaves an entry
        // with an empty LNK.
        QCOMPARE(model.ctrls["ctrlA"], Json::Value(Json::objectValue));
        // Links before the block stay, links behind it move down with their block.
        QCOMPARE(model.treadleLink, QStringLiteral("../../fxc/0/fx/PEDAL"));
        // A link is held three times, as text, as a slot number and in the ctrls tree, and all
        // three must be renumbered together.
        QCOMPARE(model.lfo1Link, QStringLiteral("../../fxc/1/LOW LEVL"));
        QCOMPARE(model.lfo1Slot, 1);
        QCOMPARE(model.ctrls["lfo1"]["LNK"].asString(), std::string("../../fxc/1/LOW LEVL"));
        // Renumbering rewrites the link alone; the entry's other values have to survive it.
        QCOMPARE(model.ctrls["lfo1"]["SPEED"].asInt(), 7);
        QCOMPARE(param(manager, 2, "GAIN").fullAddress, QStringLiteral("preset/fxc/2/fx/GAIN"));
        // The request names the slot the block had before the chain closed up.
        QCOMPARE(ZRManagerProbe::of(manager).ordered().first(), parse(R"(["dc",0,"preset/fxc/1"])"));

        // Positions outside the chain do nothing.
        ZRTestEdits::remove(&manager, 3);
        // Three blocks are left, so 3 is the first index past the end and -1 lies before the
        // start.
        ZRTestEdits::remove(&manager, -1);
        QCOMPARE(manager.m_pDeviceData->components.size(), 3);
    }

    // The treadle and altTreadle are both linked to the wah at slot 0, so removing it must clear
    // both slots.
    void deletingTheWahTellsTheWahPage()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy deleted(&manager, &ZRCommunicationManager::wahPedalDeleted);
        ZRTestEdits::remove(&manager, 0);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(manager.m_pDeviceData->treadleSlot, -1);
        QCOMPARE(manager.m_pDeviceData->altTreadleSlot, -1);
        QCOMPARE(manager.m_pDeviceData->treadleMin, 3); // values stay in the model
        QCOMPARE(manager.getWahPedalAddress(), QString());
    }

    // Links follow their blocks through moves; each controller moves once per pass.
    void movesRenumberLinks_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        // The last three columns are the slots expected after the move for footswitch A, the
        // treadle and lfo1, which start at 1, 0 and 2.
        QTest::addColumn<int>("ctrlA");
        QTest::addColumn<int>("treadle");
        QTest::addColumn<int>("lfo");
        // The wah goes from 0 to 2, and the two blocks it passes move down: AMPDRIVR from 1 to 0
        // and EQ from 2 to 1. The target is therefore the block's final index.
        QTest::newRow("first to third") << 0 << 2 << QStringList{"AMPDRIVR", "EQ", "CLASSWAH", "CLEAN 65"} << 0 << 2 << 1;
        QTest::newRow("swap neighbours") << 1 << 0 << QStringList{"AMPDRIVR", "CLASSWAH", "EQ", "CLEAN 65"} << 0 << 1 << 2;
        // The amplifier goes to the front and pushes the others up by one, so 1, 0 and 2 become 2,
        // 1 and 3.
        QTest::newRow("last to first") << 3 << 0 << QStringList{"CLEAN 65", "CLASSWAH", "AMPDRIVR", "EQ"} << 2 << 1 << 3;
        // Order and links stay as they were, yet this row shares the checks below and so still
        // expects one updateAmpPosition and a dirty model.
        QTest::newRow("onto itself") << 2 << 2 << QStringList{"CLASSWAH", "AMPDRIVR", "EQ", "CLEAN 65"} << 1 << 0 << 2;
    }
    void movesRenumberLinks()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        QFETCH(int, ctrlA);
        QFETCH(int, treadle);
        QFETCH(int, lfo);
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy treadleLink(&manager, &ZRCommunicationManager::treadleLinkChangedOnDevice);
        QSignalSpy ampPosition(&manager, &ZRCommunicationManager::updateAmpPosition);
        ZRTestEdits::shuffle(&manager, from, to);
        ZRDeviceData& model = *manager.m_pDeviceData;
        QCOMPARE(modelKeys(manager), order);
        verifyChainNumbering(manager);
        QCOMPARE(model.ctrlASlot, ctrlA);
        QCOMPARE(model.ctrlALink, QStringLiteral("../../fxc/%1/ENABLE").arg(ctrlA));
        QCOMPARE(model.treadleSlot, treadle);
        // Both pedal roles start on the wah, so one expected slot serves for both.
        QCOMPARE(model.altTreadleSlot, treadle);
        QCOMPARE(model.lfo1Slot, lfo);
        QCOMPARE(model.lfo1Link, QStringLiteral("../../fxc/%1/LOW LEVL").arg(lfo));
        QCOMPARE(model.ctrls["treadle"]["LNK"].asString(), QStringLiteral("../../fxc/%1/fx/PEDAL").arg(treadle).toStdString());
        QCOMPARE(model.ctrls["treadle"]["MAX"].asInt(), 97);
        // One signal for the whole move, however many links were renumbered.
        QCOMPARE(ampPosition.count(), 1);
        // The second argument is the category of the linked block; it stays the wah whatever slot
        // the wah ends in.
        QCOMPARE(treadleLink.at(0).at(1).toInt(), int(ZR_CATEGORY_WAH));
        QVERIFY(manager.m_pDeviceData->isDirty);
    }

    // Blocks are named by their records, not by positions. The calls try an unknown record as the
    // moved block and as the target, a block onto itself, a null moved block and an outdated
    // generation; none may signal or mark the model dirty.
    void moveNamingNoBlockOfTheChainDoesNothing()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy ampPosition(&manager, &ZRCommunicationManager::updateAmpPosition);
        const QSharedPointer<stAmpPedalData> stranger(new stAmpPedalData());
        // An edit carries the generation of the edit buffer it was begun on, so the first four
        // calls pass the current one to be refused for their blocks alone.
        const quint64 generation = manager.askedGeneration();
        manager.onPedalShuffled(stranger, nullptr, generation);
        manager.onPedalShuffled(ZRTestEdits::at(&manager, 0), stranger, generation);
        manager.onPedalShuffled(ZRTestEdits::at(&manager, 1), ZRTestEdits::at(&manager, 1), generation);
        manager.onPedalShuffled(nullptr, ZRTestEdits::at(&manager, 1), generation);
        // Begun on an edit buffer asked before this one.
        manager.onPedalShuffled(ZRTestEdits::at(&manager, 0), nullptr, generation - 1);
        QCOMPARE(ampPosition.count(), 0);
        QVERIFY(!manager.m_pDeviceData->isDirty);
    }

    void modelChangeAndLevelAreQueued()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        ZRTestEdits::pick(&manager, 1, QStringLiteral("dist.SCREAMER"));
        // Only the name is sent, to the block's own path; the slot and the links aren't touched.
        QCOMPARE(ZRManagerProbe::of(manager).ordered().first(),
            parse(R"(["ssc",0,"preset/fxc/1",{"fx": {"name": "dist.SCREAMER"}}])"));
        QCOMPARE(modelKeys(manager).at(1), QStringLiteral("AMPDRIVR")); // the device's notification changes it

        manager.updatePresetLevel(60, manager.askedGeneration()); // already the level
        // This also shows that picking a model above did not mark the preset dirty.
        QVERIFY(!manager.m_pDeviceData->isDirty);
        QVERIFY(ZRManagerProbe::of(manager).values().isEmpty());
        manager.updatePresetLevel(61, manager.askedGeneration());
        manager.updatePresetLevel(62, manager.askedGeneration());
        QCOMPARE(manager.m_pDeviceData->presetLevel, 62);
        // Values are kept by address, so 62 replaces the waiting 61 and a single entry is left.
        QCOMPARE(ZRManagerProbe::of(manager).values(), (QMap<QString, int> { { "preset/PRS LEVL", 62 } }));
        QVERIFY(manager.m_pDeviceData->isDirty);
    }

    // The EQ is at slot 2 before the deletion and at slot 1 after it, and each value is filed
    // under the address valid at that time. If the first value went out after the deletion, slot 2
    // would be the amplifier and the value would reach the wrong block.
    void valuesFiledBeforeAChainEditGoBeforeIt()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        manager.queueValue(QStringLiteral("preset/fxc/2/LOW LEVL"), 1);
        ZRTestEdits::remove(&manager, 1);
        manager.queueValue(QStringLiteral("preset/fxc/1/LOW LEVL"), 2);
        QCOMPARE(ZRManagerProbe::of(manager).messages(),
            (QList<Json::Value> { parse(R"(["sp",0,"preset/fxc/2/LOW LEVL",1])"), parse(R"(["dc",0,"preset/fxc/1"])"),
                parse(R"(["sp",0,"preset/fxc/1/LOW LEVL",2])") }));
    }

    void lookups()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        QCOMPARE(manager.getEffectIndex(ZR_CATEGORY_EQ), 2);
        QCOMPARE(manager.getEffectIndex(ZR_CATEGORY_DELAY), -1);
        QCOMPARE(manager.getEffectName(ZR_CATEGORY_AMPLIFIER), QStringLiteral("CLEAN 65"));
        QCOMPARE(manager.getEffectName(ZR_CATEGORY_DELAY), QString());
        QCOMPARE(manager.getWahPedalAddress(), QStringLiteral("preset/fxc/0"));
        // The chain has indexes 0 to 3, so -1 and 4 are the nearest ones outside it; both give
        // null.
        QVERIFY(!manager.getAmpPedalDataAtIndex(-1));
        QVERIFY(!manager.getAmpPedalDataAtIndex(4));
        // One category for each block, in chain order.
        QCOMPARE(manager.getDataForEffectCombo(), (QList<int>{2, 4, 15, 6}));
    }

    // Keys and addresses run in parallel, one address for each key. Parameters that can't be a
    // link target, such as the wah's MIN and MAX, must be missing from both lists.
    void linkChoices_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("wah without MIN and MAX")
            << 2 << QStringList{"ENABLE", "PEDAL", "WAH LEVL"}
            << QStringList{"preset/fxc/0/ENABLE", "preset/fxc/0/fx/PEDAL", "preset/fxc/0/fx/WAH LEVL"};
        QTest::newRow("eq without bandwidths") << 15 << QStringList{"ENABLE", "LOW LEVL"}
                                               << QStringList{"preset/fxc/2/ENABLE", "preset/fxc/2/LOW LEVL"};
        QTest::newRow("amplifier without cabinet") << 6 << QStringList{"ENABLE", "GAIN"}
                                                   << QStringList{"preset/fxc/3/ENABLE", "preset/fxc/3/fx/GAIN"};
        QTest::newRow("not in the chain") << 9 << QStringList{} << QStringList{};
    }
    void linkChoices()
    {
        QFETCH(int, category);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, addresses);
        ZRCommunicationManager manager;
        showChain(manager);
        // The entry put in beforehand shows that addresses are appended to the caller's list and
        // that the list isn't cleared, even for a category with no block.
        QStringList out{QStringLiteral("kept")};
        QCOMPARE(manager.getDataForParamCombo(category, out), keys);
        QCOMPARE(out, QStringList{"kept"} + addresses);
    }

    void footSwitchEdits()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        ZRDeviceData& model = *manager.m_pDeviceData;

        ZRTestEdits::footSwitch(&manager, 3, QStringLiteral("B")); // no port: only the dirty mark
        QVERIFY(model.isDirty);
        QCOMPARE(model.ctrlBSlot, -1);

        // Unlinked twice on purpose: requests of this kind are held by path, so the repeat leaves
        // one entry and not two.
        manager.setNoLink(QStringLiteral("preset/ctrls/ctrlA/LNK"), manager.askedGeneration());
        manager.setNoLink(QStringLiteral("preset/ctrls/ctrlA/LNK"), manager.askedGeneration());
        QCOMPARE(model.ctrlASlot, -1);
        QCOMPARE(model.ctrls["ctrlA"], parse(R"({"LNK": ""})")); // the empty link the device holds
        QCOMPARE(ZRManagerProbe::of(manager).pathRequests().size(), 1);
        QCOMPARE(ZRManagerProbe::of(manager).pathRequests().value("preset/ctrls/ctrlA/LNK"),
            parse(R"(["sp",0,"preset/ctrls/ctrlA/LNK",""])"));

        // The device unlinking keeps the entry's other members.
        QSignalSpy assigned(&manager, &ZRCommunicationManager::footSwitchAssignmentChanged);
        // An extra member shows whether the entry is changed in place or replaced by a new one.
        model.ctrls["ctrlB"]["EXTRA"] = 1;
        manager.ctrlBChangedOnDevice(QString());
        // The arguments are the slot, -1 for no link, and 2 for footswitch B.
        QCOMPARE(assigned.at(0), (QList<QVariant>{-1, 2}));
        QCOMPARE(model.ctrls["ctrlB"]["EXTRA"].asInt(), 1);
        QCOMPARE(model.ctrls["ctrlB"]["LNK"].asString(), std::string());
    }

    void controllerValues()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        ZRDeviceData& model = *manager.m_pDeviceData;
        // Two edits of the same value: the model, the ctrls entry and the queue must all end on
        // 90.
        manager.setTreadleMax(80, manager.askedGeneration());
        manager.setTreadleMax(90, manager.askedGeneration());
        manager.setLFOWaveform(2, manager.askedGeneration());
        manager.setWahMin(4, manager.askedGeneration());
        QCOMPARE(model.treadleMax, 90);
        QCOMPARE(model.ctrls["treadle"]["MAX"].asInt(), 90);
        QCOMPARE(model.ctrls["treadle"]["LNK"].asString(), std::string("../../fxc/0/fx/PEDAL"));
        QCOMPARE(model.lfo1Waveform, 2);
        // The wah minimum is stored as the altTreadle's minimum and is queued under that
        // controller's address.
        QCOMPARE(model.altTreadleMin, 4);
        // The wah role's range is the controller's; the wah block keeps its own MIN.
        QCOMPARE(param(manager, 0, "MIN").value, 5);
        QCOMPARE(ZRManagerProbe::of(manager).values(),
            (QMap<QString, int> { { "preset/ctrls/treadle/MAX", 90 }, { "preset/ctrls/lfo1/WAVEFORM", 2 },
                { "preset/ctrls/altTreadle/MIN", 4 } }));

        // Unlinking the LFO empties its link; its entry keeps the values the device keeps.
        manager.setNoLink(QStringLiteral("preset/ctrls/lfo1/LNK"), manager.askedGeneration());
        QCOMPARE(model.lfo1Slot, -1);
        // WAVEFORM is 2 from the edit above, so the entry keeps edited values as well as those
        // loaded with the preset.
        QCOMPARE(model.ctrls["lfo1"], parse(R"({"LNK": "", "MIN": 0, "MAX": 24, "SPEED": 7, "WAVEFORM": 2})"));
        QCOMPARE(model.lfo1Speed, 7);
        // This call leaves a footswitch link alone, so slot 1 remains, whereas the treadle path
        // below does clear its slot.
        manager.setNoLinkInDeviceData(QStringLiteral("preset/ctrls/ctrlA/LNK"));
        QCOMPARE(model.ctrlASlot, 1);
        manager.setNoLinkInDeviceData(QStringLiteral("preset/ctrls/treadle/LNK"));
        QCOMPARE(model.treadleSlot, -1);
        QCOMPARE(model.ctrls["treadle"], parse(R"({"LNK": "", "MIN": 3, "MAX": 90})"));
    }

    void wahValues()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        manager.setWahLevel(manager.wahRecord(), 12, manager.askedGeneration()); // no port: the model changes, nothing is filed
        QCOMPARE(param(manager, 0, "WAH LEVL").value, 12);
        QVERIFY(ZRManagerProbe::of(manager).values().isEmpty());
        QVERIFY(manager.m_pDeviceData->isDirty);

        QSignalSpy max(&manager, &ZRCommunicationManager::altTreadleMaxChangedOnDevice);
        // A maximum reported by the device goes to the controller and also into the wah block's
        // own MAX, unlike setWahMin, which leaves the block's MIN as it was.
        manager.altTreadleInfoChangedOnDevice(QStringLiteral("preset/ctrls/altTreadle/MAX"), QString(), 60);
        QCOMPARE(max.at(0), (QList<QVariant>{QString(), 60}));
        QCOMPARE(param(manager, 0, "MAX").value, 60);
        QCOMPARE(manager.m_pDeviceData->altTreadleMax, 60);
    }

    void controllerNotifications()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        QSignalSpy link(&manager, &ZRCommunicationManager::treadleLinkChangedOnDevice);
        QSignalSpy min(&manager, &ZRCommunicationManager::treadleMinChangedOnDevice);
        // Links arrive in the text argument and numbers in the last one. The slot is taken from
        // the link text, so fxc/3 gives slot 3 and with it the amplifier's category.
        manager.treadleInfoChangedOnDevice(QStringLiteral("preset/ctrls/treadle/LNK"), QStringLiteral("../../fxc/3/fx/GAIN"), -1);
        QCOMPARE(link.at(0), (QList<QVariant>{QStringLiteral("../../fxc/3/fx/GAIN"), int(ZR_CATEGORY_AMPLIFIER)}));
        QCOMPARE(manager.m_pDeviceData->treadleSlot, 3);
        // Past the end of the chain: kept, told with no block.
        manager.treadleInfoChangedOnDevice(QStringLiteral("preset/ctrls/treadle/LNK"), QStringLiteral("../../fxc/7/fx/GAIN"), -1);
        QCOMPARE(link.at(1), (QList<QVariant>{QStringLiteral("../../fxc/7/fx/GAIN"), -1}));
        QCOMPARE(manager.m_pDeviceData->treadleSlot, 7);
        // A text value for MIN stores -1 and passes the text on.
        manager.treadleInfoChangedOnDevice(QStringLiteral("preset/ctrls/treadle/MIN"), QStringLiteral("x"), -1);
        QCOMPARE(min.at(0), (QList<QVariant>{QStringLiteral("x"), -1}));
        QCOMPARE(manager.m_pDeviceData->treadleMin, -1);

        QSignalSpy lfo(&manager, &ZRCommunicationManager::lfoSpeedChangedOnDevice);
        manager.lfoInfoChangedOnDevice(QStringLiteral("preset/ctrls/lfo1/SPEED"), QString(), 9);
        QCOMPARE(lfo.at(0), (QList<QVariant>{QString(), 9}));
        QCOMPARE(manager.m_pDeviceData->ctrls["lfo1"]["SPEED"].asInt(), 9);
        // An unknown member of the controller is ignored: the count stays at the one signal from
        // SPEED.
        manager.lfoInfoChangedOnDevice(QStringLiteral("preset/ctrls/lfo1/OTHER"), QString(), 9);
        QCOMPARE(lfo.count(), 1);
    }

    void rereadTreadleIsStored()
    {
        ZRCommunicationManager manager;
        showChain(manager);
        // qOverload picks the signal by its argument types, because the name alone doesn't settle
        // which overload is meant.
        QSignalSpy info(&manager, qOverload<QString, int, int>(&ZRCommunicationManager::updateTreadleInfo));
        manager.emitTreadleInfo(QStringLiteral("../../fxc/1/fx/GAIN"), 0, 99);
        QCOMPARE(info.at(0), (QList<QVariant>{QStringLiteral("../../fxc/1/fx/GAIN"), 0, 99}));
        QCOMPARE(manager.m_pDeviceData->treadleSlot, 1);
        QCOMPARE(manager.m_pDeviceData->ctrls["treadle"]["MIN"].asInt(), 0);
        // An empty link means no block, so the slot becomes -1 although the range is still passed.
        manager.emitTreadleInfo(QString(), 0, 99);
        QCOMPARE(manager.m_pDeviceData->treadleSlot, -1);
    }
};

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ZRCommunicationManagerChain)
#include "moc_zrsignallog.cpp"
#include "tst_zrcommunicationmanager_chain.moc"

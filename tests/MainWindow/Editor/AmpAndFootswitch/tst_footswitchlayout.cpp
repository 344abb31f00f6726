// ctest-timeout: 300
// The footswitch tiles against the emulated device: their shape, the links a
// preset shows, linking by drop (through the drop's own seam: an off-screen drag
// delivers no events) and by the device, "No Link", and the click that switches
// the linked block, and only that block.
// ctest-labels: gui
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "footswitchlayout.h"
#include "pedallayout.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrdragexec.h"
#include "../zrdragreference.h"
#include "zrdragtokens.h"
#include "zrpushbutton.h"
#include "zrpumphold.h"
#include "zrdevicevocabulary.h"
#include "../zreditordevice.h"
#include "../zreditorfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace {
int enableOf(const stAmpPedalData& record)
{
    for (const stParamData& p : record.params)
        if (p.key == QLatin1String("ENABLE"))
            return p.value;
    return -1;
}

// Drags over and drops on `target`, as the window system would; true when the drop was taken.
bool dropEventsOn(QWidget* target, const QMimeData* mime)
{
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

class tst_FootSwitchLayout : public QObject
{
    Q_OBJECT

    ZREditorDevice m_dev;
    FootSwitchLayout* m_panel = nullptr;
    AmpCabinetLayout* m_ampCab = nullptr;
    PedalLayout* m_board = nullptr;
    // The board's own chain list: one slot per effect block (the amplifier is not
    // one of them) and the empty slot.
    PedalsListWidget* m_chain = nullptr;

    FootSwitchWidget* tile(int i) const
    {
        return QList<FootSwitchWidget*> { m_panel->m_pFootSwitchA, m_panel->m_pFootSwitchB, m_panel->m_pFootSwitchC }
            .at(i);
    }
    QSharedPointer<stAmpPedalData> block(int i) const { return m_dev.manager->m_pDeviceData->components.at(i)->data; }

    // Loads the preset, waits for the board to rebuild from it, and shows its links
    // as the bottom panel's refresh does.
    void load(const char* preset)
    {
        const int rebuilds = m_board->rebuildCount();
        m_dev.load(preset);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds, 5000);
        const ZRDeviceData* model = m_dev.manager->m_pDeviceData;
        for (const ZRComponent* component : qAsConst(model->components))
            m_panel->updateFootSwitchAssignments(component->data);
        const int links[] = { model->ctrlASlot, model->ctrlBSlot, model->ctrlCSlot };
        for (int i = 0; i < 3; ++i)
            if (links[i] == -1)
                m_panel->clearFootSwitchAssignment(1 << i);
    }

    // "No Link" from the tile's context menu, as the user opens it and picks.
    void pickNoLink(FootSwitchWidget* target)
    {
        QTimer::singleShot(0, this, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menu->actions().first()->trigger();
                menu->close();
            }
        });
        QContextMenuEvent opened(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(target, &opened);
        QVERIFY(target->linkedRecord().isNull());
    }

    // A drop of `format` carrying `payload`, dragged from `source`.
    bool drop(FootSwitchWidget* target, const char* format, const QByteArray& payload, QObject* source)
    {
        QMimeData mime;
        mime.setData(QLatin1String(format), payload);
        return target->linkDroppedBlock(&mime, source);
    }

    // The user's drag of the board's first slot: press, move past the threshold,
    // release; the installed runner plays the drag itself, and is removed after.
    void dragFirstSlot()
    {
        const QPoint at = m_chain->visualItemRect(m_chain->item(0)).center();
        sendMouse(m_chain->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(m_chain->viewport(), QEvent::MouseMove, at + QPoint(0, 3), Qt::LeftButton);
        sendMouse(m_chain->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        ZRDragExec::setRunner({});
    }

    // The board's own drag of the slot at `row`: its token, never an address.
    bool dropPedal(FootSwitchWidget* target, int row)
    {
        return drop(target, "EFFECTPEDAL", ZRDragTokens::payload(m_chain->pedalItem(row)->dragToken()), m_chain);
    }

    bool dropAmplifier(FootSwitchWidget* target)
    {
        ampWidget* face = m_ampCab->m_pAmpWidget;
        return drop(target, "AMPPEDAL", ZRDragTokens::payload(face->dragToken()), face);
    }

    QString thumbnailOf(FootSwitchWidget* t) const { return t->thumbnail()->styleSheet(); }

private slots:
    void initTestCase()
    {
        m_dev.start();
        QVERIFY(ZREditorFixture::loadCatalogue());
        m_ampCab = AmpCabinetLayout::getInstance();
        m_panel = FootSwitchLayout::getInstance(1, nullptr);
        m_board = PedalLayout::getInstance();
        m_board->resize(1100, 220);
        m_board->show();
        m_chain = m_board->chainList();
        m_dev.manager->connectSignalsAndSlots();
        connect(m_dev.manager, &ZRCommunicationManager::footSwitchAssignmentChanged, m_panel,
            &FootSwitchLayout::onFootSwitchAssignmentChangedFromDevice, Qt::UniqueConnection);
        connect(m_panel, &FootSwitchLayout::footSwitchClicked, m_ampCab, &AmpCabinetLayout::onFootSwitchClicked,
            Qt::UniqueConnection);
    }

    void cleanupTestCase()
    {
        m_dev.stop();
        delete m_board;
        delete m_panel;
        delete m_ampCab;
    }

    void tilesHaveTheirShape()
    {
        const QStringList letters { "A", "B", "C" };
        for (int i = 0; i < 3; ++i) {
            FootSwitchWidget* t = tile(i);
            t->ensurePolished();
            QCOMPARE(t->objectName(), QStringLiteral("ZRFootSwitchWidget"));
            QCOMPARE(t->maximumSize(), QSize(168, 122));
            QCOMPARE(int(t->bit()), 1 << i);
            QCOMPARE(t->button()->objectName(), QStringLiteral("ZRFootSwitch") + letters.at(i));
            QCOMPARE(t->button()->pos(), QPoint(30, 36));
            QCOMPARE(t->thumbnail()->geometry(), QRect(107, 30, 48, 80));
            QVERIFY(t->acceptDrops());
            QVERIFY(t->button()->isCheckable());
        }
        // Left to right in the panel's own row.
        QCOMPARE(m_panel->layout()->indexOf(tile(0)), 0);
        QCOMPARE(m_panel->layout()->indexOf(tile(2)), 2);
    }

    void showsTheLinkedBlocks()
    {
        load(kAmpPreset);
        QCOMPARE(tile(0)->linkedRecord(), block(0));
        QVERIFY(tile(0)->button()->isEnabled());
        QVERIFY(tile(0)->button()->isChecked());
        QVERIFY(thumbnailOf(tile(0)).contains(QStringLiteral("_thumb.png")));
        QVERIFY(tile(1)->linkedRecord().isNull());
        QVERIFY(!tile(1)->button()->isEnabled());
        QVERIFY(thumbnailOf(tile(1)).contains(QStringLiteral(":/images/FootSwitch/fT_size.png")));
        QCOMPARE(tile(2)->linkedRecord(), block(2));
    }

    void aDropLinksTheBlockOnce()
    {
        load(kAmpPreset);
        const QSharedPointer<stAmpPedalData> dist = block(0);
        int from = m_dev.emu().hostMessageCount();
        QVERIFY(dropPedal(tile(1), 0));
        QVERIFY(dropPedal(tile(1), 0)); // the block it shows already: nothing more
        m_dev.settle();
        QCOMPARE(
            m_dev.editsSince(from), QStringList { R"(["ssc","preset/ctrls",{"ctrlB":{"LNK":"../../fxc/0/ENABLE"}}])" });
        QCOMPARE(dist->footSwitchMask, 3);
        QVERIFY(dist->isLinked);
        QCOMPARE(tile(1)->linkedRecord(), dist);

        // The amplifier replaces the pedal on B: the pedal keeps only A; then the EQ
        // replaces it on A, and the pedal is linked to nothing.
        from = m_dev.emu().hostMessageCount();
        QVERIFY(dropAmplifier(tile(1)));
        QCOMPARE(dist->footSwitchMask, 1);
        QVERIFY(thumbnailOf(tile(1)).contains(QStringLiteral(":/images/Amp/Amp_Footswitch.png")));
        QCOMPARE(block(1)->footSwitchMask, 2);
        QVERIFY(dropPedal(tile(0), 1)); // the EQ: the board's second slot
        QCOMPARE(dist->footSwitchMask, 0);
        QVERIFY(!dist->isLinked);
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from),
            (QStringList { R"(["ssc","preset/ctrls",{"ctrlB":{"LNK":"../../fxc/1/ENABLE"}}])",
                R"(["ssc","preset/ctrls",{"ctrlA":{"LNK":"../../fxc/2/ENABLE"}}])" }));
        const Json::Value ctrls = m_dev.emu().currentPreset()["ctrls"];
        QCOMPARE(QString::fromStdString(ctrls["ctrlB"]["LNK"].asString()), QStringLiteral("../../fxc/1/ENABLE"));
    }

    // The whole gesture: the user drags the board's distortion onto tile B. The
    // same payload dropped with no drag of ours in flight (another program's) links nothing.
    void aBoardDragDropsOnATile()
    {
        load(kAmpPreset);
        const int from = m_dev.emu().hostMessageCount();
        QByteArray payload;
        bool taken = false;
        ZRDragExec::setRunner([&](QDrag* drag) {
            payload = drag->mimeData()->data(QStringLiteral("EFFECTPEDAL"));
            taken = dropEventsOn(tile(1), drag->mimeData());
            return Qt::CopyAction;
        });
        dragFirstSlot();
        QVERIFY(taken);
        QCOMPARE(tile(1)->linkedRecord(), block(0));
        m_dev.settle();
        QCOMPARE(
            m_dev.editsSince(from), QStringList { R"(["ssc","preset/ctrls",{"ctrlB":{"LNK":"../../fxc/0/ENABLE"}}])" });

        m_panel->clearFootSwitchAssignment(2);
        QMimeData foreign;
        foreign.setData(QStringLiteral("EFFECTPEDAL"), payload);
        QVERIFY(dropEventsOn(tile(1), &foreign));
        QVERIFY(tile(1)->linkedRecord().isNull());
    }

    // A board drag pressed on one preset and dropped after the device selected
    // another links nothing there: the drop is bound to the press's edit buffer.
    void aDragBegunOnAnotherPresetLinksNothing()
    {
        load(kAmpPreset);
        Json::Value other = m_dev.parse(kAmpPreset);
        other["name"] = "Other";
        m_dev.emu().setUserPreset(41, other);
        int from = 0;
        ZRDragExec::setRunner([&](QDrag* drag) {
            const quint64 generation = m_dev.manager->editBufferGeneration();
            from = m_dev.emu().hostMessageCount();
            if (!m_dev.emu().selectPresetOnDevice(true, 41))
                return Qt::IgnoreAction;
            if (!QTest::qWaitFor([&] { return m_dev.manager->editBufferGeneration() != generation; }, 10000))
                return Qt::IgnoreAction;
            dropEventsOn(tile(1), drag->mimeData());
            return Qt::CopyAction;
        });
        dragFirstSlot();
        QVERIFY(from > 0);
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList());
        QCOMPARE(m_dev.emu().currentPreset()["ctrls"], other["ctrls"]);
        QVERIFY(tile(1)->linkedRecord().isNull() || !tile(1)->linkedRecord()->retired);
    }

    void foreignAndRefusedDropsChangeNothing()
    {
        load(kAmpPreset);
        const int from = m_dev.emu().hostMessageCount();
        QListWidget other;
        auto* stranger = new PedalListWidgetItem(&other);
        stranger->m_pPedalData = block(0);
        const QByteArray token = ZRDragTokens::payload(m_chain->pedalItem(0)->dragToken());
        // A volume pedal is refused. A token of a slot that is not on the board, an
        // address in place of a token, a token with no source or another source
        // (another program), and an amplifier token of another kind, are accepted and
        // change nothing; so is the empty slot.
        QVERIFY(!drop(tile(1), "VOLUMEPEDAL", token, m_chain));
        QVERIFY(drop(tile(1), "EFFECTPEDAL", ZRDragTokens::payload(stranger->dragToken()), m_chain));
        QVERIFY(drop(tile(1), "EFFECTPEDAL", ZRDragReference::encode(m_chain->item(0)), m_chain));
        QVERIFY(drop(tile(1), "EFFECTPEDAL", token, nullptr));
        QVERIFY(drop(tile(1), "EFFECTPEDAL", token, &other));
        QVERIFY(drop(tile(1), "AMPPEDAL", token, m_ampCab->m_pAmpWidget));
        QVERIFY(drop(tile(1), "AMPPEDAL", ZRDragReference::encode(m_ampCab->m_pAmpWidget), m_ampCab->m_pAmpWidget));
        QVERIFY(drop(tile(1), "AMPPEDAL", ZRDragTokens::payload(m_ampCab->m_pAmpWidget->dragToken()), m_chain));
        QVERIFY(dropPedal(tile(1), 2));
        QVERIFY(!drop(tile(1), "PEDAL", token, m_chain));
        QVERIFY(tile(1)->linkedRecord().isNull());
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList());
    }

    void noLinkFromTheContextMenu()
    {
        load(kAmpPreset);
        const int from = m_dev.emu().hostMessageCount();
        QStringList offered;
        auto answer = [&offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                offered << action->text();
            menu->actions().first()->trigger();
            menu->close();
        };
        QTimer::singleShot(50, this, answer);
        QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(tile(1), &onEmpty); // no menu on an empty tile
        QCOMPARE(offered, QStringList());
        QTest::qWait(100);
        QTimer::singleShot(50, this, answer);
        QContextMenuEvent onLinked(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(tile(0), &onLinked);
        QCOMPARE(offered, QStringList { QStringLiteral("No Link") });
        QVERIFY(tile(0)->linkedRecord().isNull());
        QVERIFY(!tile(0)->button()->isEnabled());
        QCOMPARE(block(0)->footSwitchMask, 0);
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList { R"(["sp","preset/ctrls/ctrlA/LNK",""])" });
    }

    // The link menu left open while the device selects another preset closes: it was
    // opened for a block of the old one. The tile shows the link the device keeps.
    void theLinkMenuClosesWhenTheDeviceSelectsAnotherPreset()
    {
        load(kAmpPreset);
        ZR240Emulator& emu = m_dev.emu();
        emu.setUserPreset(41, emu.currentPreset());
        const Json::Value held = emu.deviceValue(QStringLiteral("preset/ctrls/ctrlA/LNK"));
        QVERIFY(!held.asString().empty());
        const int from = emu.hostMessageCount();
        bool opened = false;
        bool leftOpen = false;
        QTimer::singleShot(50, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            opened = menu != nullptr;
            const quint64 generation = m_dev.manager->editBufferGeneration();
            QVERIFY(emu.selectPresetOnDevice(true, 41));
            QTRY_VERIFY(m_dev.manager->editBufferGeneration() != generation);
            // The views take the new preset in; the menu closes then, or never.
            if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000)) {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                // Still open: the user picks in it.
                leftOpen = true;
                if (menu) {
                    menu->actions().first()->trigger();
                    menu->close();
                }
            }
        });
        QContextMenuEvent onLinked(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(tile(0), &onLinked);
        QVERIFY(opened);
        QVERIFY(!leftOpen);
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList());
        QCOMPARE(emu.deviceValue(QStringLiteral("preset/ctrls/ctrlA/LNK")), held);
        QTRY_VERIFY(!tile(0)->linkedRecord().isNull());
    }

    // Unplugged, a drop and "No Link" show on the tiles and queue nothing: once the
    // device is back, nothing of them reaches whatever preset it holds then.
    void offlineLinksQueueNothing()
    {
        load(kAmpPreset);
        m_dev.settle();
        const int from = m_dev.emu().hostMessageCount();
        m_dev.emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!ZRCommunicationManager::isPortOpen(), 8000);
        QVERIFY(dropPedal(tile(1), 0));
        QCOMPARE(tile(1)->linkedRecord(), block(0));
        tile(2)->onNoLinkSelected();
        QVERIFY(tile(2)->linkedRecord().isNull());
        QVERIFY(m_dev.emu().replug());
        QVERIFY(m_dev.device.waitConnected(m_dev.device.detections + 1));
        QVERIFY(m_dev.device.subscribe());
        QTest::qWait(600); // a pump tick or two for anything queued
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList());
        const Json::Value ctrls = m_dev.emu().currentPreset()["ctrls"];
        QCOMPARE(QString::fromStdString(ctrls["ctrlB"]["LNK"].asString()), QString());
        QCOMPARE(QString::fromStdString(ctrls["ctrlC"]["LNK"].asString()), QStringLiteral("../../fxc/2/ENABLE"));
    }

    void aClickSwitchesTheBlockOnEveryTile()
    {
        load(kAmpPreset);
        QVERIFY(dropPedal(tile(2), 0)); // the distortion on A and C
        m_dev.settle();
        QSignalSpy relayed(m_panel, &FootSwitchLayout::footSwitchClicked);
        const int from = m_dev.emu().hostMessageCount();
        tile(0)->button()->click();
        QCOMPARE(enableOf(*block(0)), 0);
        QVERIFY(!tile(2)->button()->isChecked());
        QCOMPARE(relayed.size(), 1);
        QCOMPARE(relayed.first(), (QList<QVariant> { int(ZR_CATEGORY_DISTORTION), 0 }));
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList { R"(["sp","preset/fxc/0/ENABLE",0])" });
    }

    void aClickReachesOnlyTheBlockItSwitches()
    {
        load(kAmpPreset);
        QVERIFY(m_ampCab->m_pOnBypassButton->isChecked());
        // A second amplifier block, not the one the dock shows, on footswitch B.
        auto other = QSharedPointer<stAmpPedalData>::create(*block(1));
        other->params.clear();
        stParamData enable;
        enable.key = QStringLiteral("ENABLE");
        enable.value = 1;
        enable.fullAddress = QStringLiteral("preset/fxc/1/ENABLE");
        other->params << enable;
        other->footSwitchMask = 2;
        tile(1)->updateFootSwitchAssignment(other);
        tile(1)->button()->click();
        QVERIFY(m_ampCab->m_pOnBypassButton->isChecked());
        // The dock's own amplifier follows its footswitch.
        QVERIFY(dropAmplifier(tile(2)));
        tile(2)->button()->click();
        QVERIFY(!m_ampCab->m_pOnBypassButton->isChecked());
        m_dev.settle();

        // The same for the board's faces: a second distortion on B leaves the
        // board's distortion face as it was; its own footswitch A switches it.
        PedalWidget* distFace = m_chain->faceOf(m_chain->item(0));
        QVERIFY(distFace && distFace->m_pOnOffSwitch);
        QCOMPARE(distFace->m_pPedalData, block(0));
        QVERIFY(distFace->m_pOnOffSwitch->isChecked());
        auto secondDist = QSharedPointer<stAmpPedalData>::create(*block(0));
        secondDist->footSwitchMask = 2;
        tile(1)->updateFootSwitchAssignment(secondDist);
        tile(1)->button()->click();
        QCOMPARE(enableOf(*secondDist), 0);
        QVERIFY(distFace->m_pOnOffSwitch->isChecked());
        tile(0)->button()->click();
        QVERIFY(!distFace->m_pOnOffSwitch->isChecked());
        m_dev.settle();
    }

    void deviceReportsShowWithoutEcho()
    {
        load(kAmpPreset);
        const int from = m_dev.emu().hostMessageCount();
        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/ctrls/ctrlC/LNK"), ""));
        QTRY_VERIFY(tile(2)->linkedRecord().isNull());
        QCOMPARE(block(2)->footSwitchMask, 0);
        QVERIFY(m_dev.emu().setValueOnDevice(QStringLiteral("preset/ctrls/ctrlB/LNK"), "../../fxc/1/ENABLE"));
        QTRY_COMPARE(tile(1)->linkedRecord(), block(1));
        QVERIFY(thumbnailOf(tile(1)).contains(QStringLiteral("Amp_Footswitch.png")));
        // Only bits 1, 2 and 4 name a footswitch.
        m_panel->onFootSwitchAssignmentChangedFromDevice(-1, 3);
        QCOMPARE(tile(0)->linkedRecord(), block(0));
        QCOMPARE(tile(1)->linkedRecord(), block(1));
        m_dev.settle();
        QCOMPARE(m_dev.editsSince(from), QStringList());
    }

    // A tile and the blocks' marks show the link the device ends on, and an export
    // holds it: the user's No Link on A, or a drop on B, against the device linking
    // that footswitch to the EQ itself, its word coming while ours waits, as ours
    // goes out, or after ours was answered.
    void theTilesShowTheDevicesLastLink_data()
    {
        QTest::addColumn<bool>("dropOnB");
        QTest::addColumn<int>("timing");
        const char* timings[] = {"ours waiting", "crossing", "already answered"};
        for (const bool dropOnB : {false, true})
            for (int timing = 0; timing < 3; ++timing)
                QTest::addRow("%s, %s", dropOnB ? "drop on B" : "No Link on A", timings[timing]) << dropOnB << timing;
    }
    void theTilesShowTheDevicesLastLink()
    {
        QFETCH(bool, dropOnB);
        QFETCH(int, timing);
        load(kAmpPreset);
        m_dev.settle();
        const int which = dropOnB ? 1 : 0;
        const QString path = QStringLiteral("preset/ctrls/ctrl%1/LNK").arg(QLatin1Char(dropOnB ? 'B' : 'A'));
        const std::string devices = "../../fxc/2/ENABLE";
        const auto userActs = [&] {
            if (dropOnB)
                QVERIFY(dropPedal(tile(1), 0)); // the distortion
            else
                pickNoLink(tile(0));
        };
        const auto deviceActs = [&] { QVERIFY(m_dev.emu().setValueOnDevice(path, devices)); };
        if (timing == 2) {
            userActs();
            m_dev.settle();
            QVERIFY(ZRPumpHold::deviceActs(m_dev.emu(), deviceActs));
        } else {
            ZRPumpHold hold;
            userActs();
            if (timing == 0)
                QVERIFY(ZRPumpHold::deviceActs(m_dev.emu(), deviceActs));
            else
                deviceActs(); // its news is read after ours went out
            hold.release();
        }
        m_dev.settle();
        const QString held = QString::fromStdString(m_dev.emu().deviceValue(path).asString());
        QCOMPARE(held, timing == 2 ? QString::fromStdString(devices)
                                   : dropOnB ? QStringLiteral("../../fxc/0/ENABLE") : QString());
        const int position = held.isEmpty() ? -1 : ZRVocab::linkPosition(held);
        QTRY_COMPARE_WITH_TIMEOUT(tile(which)->linkedRecord(),
                                  position < 0 ? QSharedPointer<stAmpPedalData>() : block(position), 5000);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bool(block(i)->footSwitchMask & (1 << which)), i == position);
        const Json::Value exported = m_dev.manager->prepareToSave(false, false);
        QCOMPARE(QString::fromStdString(exported["ctrls"][dropOnB ? "ctrlB" : "ctrlA"]["LNK"].asString()), held);
    }
};

QTEST_MAIN(tst_FootSwitchLayout)
#include "tst_footswitchlayout.moc"

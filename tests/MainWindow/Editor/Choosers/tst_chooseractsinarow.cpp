// ctest-timeout: 300
// Two acts in a row in the chooser a right press opened, as a user auditioning
// models does: a pick and then another pick, or a pick and then Delete, for a pedal
// and for the amplifier, a moment apart, while the pump is held or the device answers
// slowly, and with the device's echo of the pick before or after its answer. Both
// acts reach the device's block they were made on, nothing blames the device, and
// the board and the amplifier panel end showing the device's chain.
// ctest-part: pedalChooserActsReachTheDevice/2 device gui
// ctest-labels: gui
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "zramplifierswidget.h"
#include "zrdragexec.h"
#include "zrlistwidgetforthumbs.h"
#include "zrlistwidgetitem.h"
#include "zrmainwidget.h"
#include "zrpedalswidget.h"
#include "zrpumphold.h"
#include "zrwidgetfordock.h"
#include "zreditorwindows.h"
#include "../zrboarddevice.h"
#include "../zrboardevents.h"

#include <QDrag>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The two acts, both in the chooser opened once.
enum class Acts { PickPick, PickDelete, AmpPickDelete };
const char* const kActsNames[] = { "pick, pick", "pick, Delete", "amplifier pick, Delete" };

// How the device takes them: the pump held over both clicks (with the pick's echo
// after its answer, or before it), or a device answering each request in 300 ms.
enum class Device { Held, HeldEchoFirst, Slow };
const char* const kDeviceNames[] = { "pump held", "pump held, echo before the answer", "device answering in 300 ms" };

const int kGapsMs[] = { 0, 50, 200 };

// The board's preset keeps the distortion (the fuzz) at 1 and the amplifier at 2.
constexpr int kFuzz = 1;
constexpr int kAmp = 2;
constexpr int kDistortionPage = 2;
} // namespace

class tst_ChooserActsInARow : public QObject, private ZREditorWindows
{
    Q_OBJECT

public:
    tst_ChooserActsInARow() : ZREditorWindows(ZRDeviceFixture::PrivateHome) {}

private:
    ZRWidgetForDock* m_content = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }
    void settle() { QVERIFY(m_device.settle()); }
    PedalsListWidget* list() const { return m_board->chainList(); }

    void loadPreset()
    {
        settle();
        QVERIFY(emu().setDeviceValue(QStringLiteral("preset"), ZREditorFixture::parse(ZRBoardPresets::kPreset)));
        m_manager->m_strPresetIndex = QStringLiteral("3");
        m_manager->m_bIsUserPreset = true;
        const int rebuilds = m_board->rebuildCount();
        m_manager->getCurrentPreset();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->rebuildCount() > rebuilds && m_board->isPlaceHolderWidgetAdded()
                                     && list()->count() == 5 && faceAt(1)
                                     && faceAt(1)->m_pPedalData == m_manager->m_pDeviceData->components.at(kFuzz)->data,
                                 5000);
        QTRY_COMPARE(m_ampCab->m_pAmpWidget->m_pPedalData, m_manager->m_pDeviceData->components.at(kAmp)->data);
        settle();
    }

    PedalWidget* faceAt(int row) const
    {
        return row < list()->count() ? list()->faceOf(list()->item(row)) : nullptr;
    }

    // Shows a window and waits until it holds the focus: a program without a
    // focused window closes its pop-ups, the chooser a press opens among them.
    static bool showFocused(QWidget* top)
    {
        top->show();
        top->activateWindow();
        return QTest::qWaitForWindowActive(top);
    }

    // A right press and release through the window system on `widget`.
    static void rightClick(QWidget* widget, QPoint at)
    {
        QWidget* top = widget->window();
        at = widget->mapTo(top, at);
        QTest::mousePress(top->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(top->windowHandle(), Qt::RightButton, {}, at);
    }

    // Clicks the first entry of a chooser list whose model is none of `avoid`; the key clicked.
    static QString pressEntry(ZRListWidgetForThumbs* entries, const QStringList& avoid)
    {
        for (int row = 0; row < entries->count(); ++row) {
            auto* item = dynamic_cast<ZRListWidgetItem*>(entries->item(row));
            if (!item || !item->m_pPedalData || avoid.contains(item->m_pPedalData->modelKey))
                continue;
            entries->scrollToItem(item);
            const QPoint at = entries->visualItemRect(item).center();
            QTest::mousePress(entries->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(entries->viewport(), Qt::LeftButton, {}, at);
            return item->m_pPedalData->modelKey;
        }
        return QString();
    }

    // The device's chain, block for block, by component ("dist.FUZZALTR").
    QStringList deviceChain()
    {
        const Json::Value chain = emu().currentPreset()["fxc"];
        QStringList out;
        for (int i = 0; i < int(chain.size()); ++i) {
            const Json::Value& block = chain[std::to_string(i)];
            out << QString::fromStdString(block.isMember("fx") ? block["fx"]["name"].asString()
                                                               : block["name"].asString());
        }
        return out;
    }

    // The board holds a face for each of the device's blocks but the amplifier, model
    // for model, and the empty slot; the amplifier panel the device's amplifier or none.
    bool viewsShowTheDevice()
    {
        QStringList pedals;
        QString amp;
        for (const QString& id : deviceChain()) {
            if (id.startsWith(QLatin1String("amp.")))
                amp = id;
            else
                pedals << id;
        }
        if (list()->count() != pedals.size() + 1 || !m_board->isPlaceHolderWidgetAdded())
            return false;
        for (int row = 0; row < pedals.size(); ++row) {
            PedalWidget* face = faceAt(row);
            if (!face || !face->m_pPedalData || face->m_pPedalData->componentId != pedals.at(row))
                return false;
        }
        const QSharedPointer<stAmpPedalData> shown = m_ampCab->m_pAmpWidget->m_pPedalData;
        return amp.isEmpty() ? !shown || shown->category == ZR_CATEGORY_EMPTY_SLOT
                             : shown && shown->componentId == amp;
    }

    QStringList modelChain() const
    {
        QStringList ids;
        for (const ZRComponent* component : qAsConst(m_manager->m_pDeviceData->components))
            ids << component->data->componentId;
        return ids;
    }

    // The chain edits the host sent from `from` on, without serials.
    QStringList editsSince(int from)
    {
        QStringList out;
        for (const ZR240HostMessage& m : emu().hostMessages())
            if (m.index >= from && QStringList { "sp", "ssc", "shc", "dc" }.contains(m.verb()))
                out << ZRTest::withoutSerial(m);
        return out;
    }

    // The device's next chain notifications say "preset/fxc" and no more, as the device
    // may: the draws of seeds 2 and 11 both begin so, and a new seed starts the draw afresh.
    void nextNotesSayOnlyTheChain()
    {
        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.chainNotesWithPlaces = false;
        options.chainNoteSeed = options.chainNoteSeed == 2 ? 11 : 2;
        emu().setDeviceOptions(options);
    }

    // The right press on the face at board row `row`, then Delete in the chooser it opened.
    void deleteInTheChooser(int row)
    {
        PedalWidget* pressed = faceAt(row);
        QVERIFY(pressed);
        QVERIFY(showFocused(pressed->window()));
        rightClick(pressed, QPoint(pressed->width() / 2, 30));
        QTRY_VERIFY(m_content->pedalsChooser()->isVisible());
        QPushButton* del = m_content->pedalsChooser()->holder()->deleteButton();
        QVERIFY(del->isVisible());
        QTest::mouseClick(del, Qt::LeftButton);
    }

    // The face at board row `row` dragged by hand onto the row before it.
    void dragOntoThePreviousRow(int row)
    {
        QWidget* viewport = list()->viewport();
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        const QPoint target = list()->visualItemRect(list()->item(row - 1)).center();
        ZRDragExec::setRunner(
            [&](QDrag* drag) { return ZRBoardEvents::dropOn(viewport, target, drag->mimeData()); });
        ZRBoardEvents::sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
        ZRBoardEvents::sendMouse(viewport, QEvent::MouseMove, at + QPoint(0, 3), Qt::LeftButton);
        ZRBoardEvents::sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
        ZRDragExec::setRunner({});
    }

    void hideChoosers()
    {
        m_content->onDoneClicked();
        if (QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox)
            box->hide();
    }

    // The chooser opened on the fuzz or the amplifier, `what` done in it `gapMs` apart
    // with the device as `how` says; then the wire, the device's chain and the views.
    void actsInARow(Acts what, int gapMs, Device how)
    {
        const bool amp = what == Acts::AmpPickDelete;
        loadPreset();
        const int position = amp ? kAmp : kFuzz;
        const int targetId = emu().chainIds().value(position);
        const int from = emu().hostMessageCount();
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);

        if (how == Device::Slow)
            emu().setReplyLatency(300);
        if (how == Device::HeldEchoFirst) {
            // The pick's answer waits while the test sends its echo first.
            ZREmu::DeviceOptions options = emu().deviceOptions();
            options.notifyChainEdits = false;
            emu().setDeviceOptions(options);
            emu().addFault({ ZR240Fault::Hold, QStringLiteral("ssc"), QString(), 0, 1 });
        }
        ZRPumpHold hold;
        if (how == Device::Slow)
            hold.release();

        // The chooser opens by a right press on the face, and stays open after a pick.
        QWidget* pressed = amp ? static_cast<QWidget*>(m_ampCab->m_pAmpWidget) : faceAt(1);
        QVERIFY(pressed);
        QVERIFY(showFocused(pressed->window()));
        QWidget* chooser = amp ? static_cast<QWidget*>(m_content->amplifiersChooser()) : m_content->pedalsChooser();
        rightClick(pressed, amp ? pressed->rect().center() : QPoint(pressed->width() / 2, 30));
        QTRY_VERIFY(chooser->isVisible());
        ZRListWidgetForThumbs* entries = amp ? m_content->amplifiersChooser()->list()
                                             : m_content->pedalsChooser()->holder()->page(kDistortionPage)->list();
        const QString prefix = amp ? QStringLiteral("amp.") : QStringLiteral("dist.");
        const QString old = amp ? QStringLiteral("CLEAN 65") : QStringLiteral("FUZZALTR");
        const QString first = pressEntry(entries, { old });
        QVERIFY(!first.isEmpty());
        QVERIFY(chooser->isVisible());
        if (gapMs > 0)
            QTest::qWait(gapMs); // the user's pace between the two clicks
        QVERIFY(chooser->isVisible());
        QString second;
        if (what == Acts::PickPick) {
            second = pressEntry(entries, { old, first });
            QVERIFY(!second.isEmpty());
        } else {
            QPushButton* del = amp ? m_content->amplifiersChooser()->deleteButton()
                                   : m_content->pedalsChooser()->holder()->deleteButton();
            QVERIFY(del->isVisible());
            QTest::mouseClick(del, Qt::LeftButton);
        }

        hold.release();
        if (how == Device::HeldEchoFirst) {
            QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("ssc")), 5000, nullptr, from));
            QTRY_COMPARE(emu().heldCount(), 1);
            ZREmu::DeviceOptions options = emu().deviceOptions();
            options.notifyChainEdits = true;
            emu().setDeviceOptions(options);
            Json::Value echo(Json::arrayValue);
            echo.append("np");
            echo.append(0);
            echo.append(QStringLiteral("preset/fxc/%1/fx/name").arg(position).toStdString());
            echo.append((prefix + first).toStdString());
            QVERIFY(ZRPumpHold::deviceActs(emu(), [&] { QVERIFY(emu().sendNotification(echo)); }));
            emu().releaseHeld();
        }
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(viewsShowTheDevice(), 5000);
        settle();

        // Both reached the device's block they were made on, in the order made.
        const QString place = QStringLiteral("preset/fxc/%1").arg(position);
        const QString pick = QStringLiteral(R"(["ssc","%1",{"fx":{"name":"%2"}}])").arg(place);
        const QStringList expected { pick.arg(prefix + first),
                                     what == Acts::PickPick ? pick.arg(prefix + second)
                                                            : QStringLiteral(R"(["dc","%1"])").arg(place) };
        QCOMPARE(editsSince(from), expected);
        const QVector<int> ids = emu().chainIds();
        if (what == Acts::PickPick) {
            QCOMPARE(ids.indexOf(targetId), position);
            QCOMPARE(deviceChain().at(position), prefix + second);
        } else {
            QVERIFY(!ids.contains(targetId));
            QCOMPARE(ids.size(), 4);
        }
        QCOMPARE(told.count(), 0);
        QCOMPARE(modelChain(), deviceChain());
        QVERIFY(viewsShowTheDevice());
    }

    static void addRows(std::initializer_list<Acts> acts)
    {
        QTest::addColumn<int>("acts");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("device");
        for (const Acts what : acts)
            for (const int gap : kGapsMs)
                for (int device = 0; device <= int(Device::Slow); ++device)
                    QTest::addRow("%s, %d ms apart, %s", kActsNames[int(what)], gap, kDeviceNames[device])
                        << int(what) << gap << device;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ZREditorFixture::loadCatalogue());
        Windows windows;
        windows.boardWidth = 1300;
        windows.dock = true;
        windows.ampPanel = true;
        windows.ampPanelWidth = 1250;
        openWindows(windows);
        m_content = m_dock->contentWidget();
    }

    void cleanupTestCase() { closeWindows(); }

    void cleanup()
    {
        ZRDragExec::setRunner({});
        hideChoosers();
        emu().clearFaults();
        emu().releaseHeld();
        emu().setReplyLatency(0);
        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.notifyChainEdits = true;
        emu().setDeviceOptions(options);
    }

    void pedalChooserActsReachTheDevice_data() { addRows({ Acts::PickPick, Acts::PickDelete }); }
    void pedalChooserActsReachTheDevice()
    {
        QFETCH(int, acts);
        QFETCH(int, gapMs);
        QFETCH(int, device);
        actsInARow(Acts(acts), gapMs, Device(device));
    }

    void amplifierChooserActsReachTheDevice_data() { addRows({ Acts::AmpPickDelete }); }
    void amplifierChooserActsReachTheDevice()
    {
        QFETCH(int, acts);
        QFETCH(int, gapMs);
        QFETCH(int, device);
        actsInARow(Acts(acts), gapMs, Device(device));
    }

    // A pick in the pedal chooser while the device acts: it refuses the pick, selects
    // another preset by itself while the chooser is open, or holds the pick's answer
    // while it selects another preset. The board, the amplifier panel and the model
    // end showing the device's chain, whatever the chooser is left showing.
    // Delete pressed in the chooser on the fuzz, the device then adding a block at the
    // front and saying only that its chain changed before the delete goes out: the
    // delete reaches the fuzz where it now stands, or nothing goes out and the user is
    // told; never the block that now stands where the fuzz stood.
    void deleteAfterTheDeviceAddsAheadOfIt()
    {
        loadPreset();
        nextNotesSayOnlyTheChain();
        const int fuzzId = emu().chainIds().value(kFuzz);
        const int from = emu().hostMessageCount();
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);
        ZRPumpHold hold;
        deleteInTheChooser(1);
        QVERIFY2(ZRPumpHold::waiting() > 0, "the delete waits in the queue");
        QVERIFY(ZRPumpHold::deviceActs(emu(), [&] { QVERIFY(emu().addBlockOnDevice(0, QStringLiteral("dly.ANALOG"))); }));
        hold.release();
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(viewsShowTheDevice(), 5000);
        settle();

        const QStringList edits = editsSince(from);
        const QVector<int> ids = emu().chainIds();
        if (edits.isEmpty()) {
            QVERIFY(ids.contains(fuzzId));
            QCOMPARE(told.count(), 1);
        } else {
            QCOMPARE(edits, QStringList { R"(["dc","preset/fxc/2"])" });
            QVERIFY(!ids.contains(fuzzId));
            QCOMPARE(ids.size(), 5);
            QCOMPARE(told.count(), 0);
        }
        QCOMPARE(modelChain(), deviceChain());
    }

    // Our move, whose echo does not say the order, then a delete of ours, whose echo
    // names the deleted block's path: each echo is known for ours, so every chain the
    // model shows is one the device held (the amplifier never leaves it), and after
    // each edit and at the end the model holds the device's chain.
    void ourMoveThenOurDeleteKeepTheModelOnTheDevice()
    {
        loadPreset();
        // The draws of seeds 7 and 8 both begin "preset/fxc", then the block's path.
        ZREmu::DeviceOptions options = emu().deviceOptions();
        options.chainNotesWithPlaces = false;
        options.chainNoteSeed = options.chainNoteSeed == 7 ? 8 : 7;
        emu().setDeviceOptions(options);
        const QList<QStringList> held { deviceChain(),
                                        { "dist.FUZZALTR", "mod.EH PHASR", "amp.CLEAN 65", "eq.EQ", "vol.VOLUME" },
                                        { "dist.FUZZALTR", "amp.CLEAN 65", "eq.EQ", "vol.VOLUME" },
                                        { "eq.EQ", "dist.FUZZALTR", "amp.CLEAN 65", "vol.VOLUME" } };
        QStringList shown;
        const QMetaObject::Connection watch =
            connect(m_manager, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI), this, [&] {
                if (!held.contains(modelChain()))
                    shown << modelChain().join(QLatin1Char(','));
            });
        QSignalSpy told(m_manager, &ZRCommunicationManager::showMessageBox);
        const int from = emu().hostMessageCount();
        dragOntoThePreviousRow(1); // the fuzz before the phaser
        QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("shc")), 5000, nullptr, from));
        settle();
        QCOMPARE(deviceChain(), held.at(1));
        QCOMPARE(modelChain(), deviceChain());

        deleteInTheChooser(1); // the phaser, now at 1
        QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("dc")), 5000, nullptr, from));
        settle();
        QCOMPARE(deviceChain(), held.at(2));
        QCOMPARE(modelChain(), deviceChain());
        QTRY_VERIFY_WITH_TIMEOUT(viewsShowTheDevice(), 5000);

        // A later move of ours and its echo change the model as the device's chain, no more.
        const int moved = emu().hostMessageCount();
        hideChoosers();
        dragOntoThePreviousRow(1); // the EQ (board row 1) before the fuzz
        QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("shc")), 5000, nullptr, moved));
        settle();
        QCOMPARE(deviceChain(), held.at(3));
        QCOMPARE(modelChain(), deviceChain());
        QTRY_VERIFY_WITH_TIMEOUT(viewsShowTheDevice(), 5000);
        disconnect(watch);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1String("; "))));
        QCOMPARE(told.count(), 0);
    }

    void deviceActsWhileThePedalChooserIsOpen_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("the device refuses the pick") << "refused";
        QTest::newRow("the device selects another preset") << "select";
        QTest::newRow("the pick answered late, the device selecting another preset first") << "late";
    }
    void deviceActsWhileThePedalChooserIsOpen()
    {
        QFETCH(QString, act);
        loadPreset();
        const QStringList before = deviceChain();
        if (act == QLatin1String("refused"))
            emu().addFault({ ZR240Fault::Refuse, QStringLiteral("ssc"), QString(), 0, 1 });
        else if (act == QLatin1String("late"))
            emu().addFault({ ZR240Fault::Hold, QStringLiteral("ssc"), QString(), 0, 1 });
        const int from = emu().hostMessageCount();
        PedalWidget* pressed = faceAt(1);
        QVERIFY(pressed);
        QVERIFY(showFocused(pressed->window()));
        rightClick(pressed, QPoint(pressed->width() / 2, 30));
        QTRY_VERIFY(m_content->pedalsChooser()->isVisible());
        ZRListWidgetForThumbs* entries = m_content->pedalsChooser()->holder()->page(kDistortionPage)->list();
        if (act == QLatin1String("select")) {
            QVERIFY(emu().selectPresetOnDevice(true, 7));
            settle();
        }
        QVERIFY(!pressEntry(entries, { QStringLiteral("FUZZALTR") }).isEmpty());
        if (act != QLatin1String("select"))
            QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("ssc")), 5000, nullptr, from));
        if (act == QLatin1String("late")) {
            QTRY_VERIFY(emu().heldCount() > 0); // the answer, and the pick's echo with it
            QVERIFY(emu().selectPresetOnDevice(true, 7));
            emu().releaseHeld();
        }
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(viewsShowTheDevice() && modelChain() == deviceChain(), 10000);
        settle();
        if (act == QLatin1String("refused"))
            QCOMPARE(deviceChain(), before);
        QCOMPARE(modelChain(), deviceChain());
        QVERIFY(viewsShowTheDevice());
    }

    // The amplifier chooser left open while the device re-models the amplifier or
    // selects another preset closes: a pick in it would act on nothing. Opened again
    // on the amplifier shown, its pick reaches the device.
    void theAmplifierChooserClosesWhenItsAmplifierGoes_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("the device re-models the amplifier") << "remodel";
        QTest::newRow("the device selects another preset") << "select";
    }
    void theAmplifierChooserClosesWhenItsAmplifierGoes()
    {
        QFETCH(QString, act);
        loadPreset();
        QWidget* face = m_ampCab->m_pAmpWidget;
        QVERIFY(showFocused(face->window()));
        QWidget* chooser = m_content->amplifiersChooser();
        rightClick(face, face->rect().center());
        QTRY_VERIFY(chooser->isVisible());
        if (act == QLatin1String("remodel"))
            QVERIFY(emu().changeModelOnDevice(kAmp, QStringLiteral("amp.BRIT 30")));
        else
            QVERIFY(emu().selectPresetOnDevice(true, 7));
        settle();
        QTRY_VERIFY(!chooser->isVisible());

        QTRY_VERIFY(m_manager->getEffectIndex(ZR_CATEGORY_AMPLIFIER) >= 0);
        const int position = m_manager->getEffectIndex(ZR_CATEGORY_AMPLIFIER);
        QTRY_COMPARE(m_ampCab->m_pAmpWidget->m_pPedalData, m_manager->getAmpPedalDataAtIndex(position));
        const int from = emu().hostMessageCount();
        QVERIFY(showFocused(face->window()));
        rightClick(face, face->rect().center());
        QTRY_VERIFY(chooser->isVisible());
        const QString shown = m_ampCab->m_pAmpWidget->m_pPedalData->modelKey;
        const QString picked = pressEntry(m_content->amplifiersChooser()->list(), { shown });
        QVERIFY(!picked.isEmpty());
        QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbIs(QStringLiteral("ssc")), 5000, nullptr, from));
        settle();
        QCOMPARE(deviceChain().at(position), QStringLiteral("amp.") + picked);
    }
};

QTEST_MAIN(tst_ChooserActsInARow)
#include "tst_chooseractsinarow.moc"

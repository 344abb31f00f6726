// The factory presets the library draws are the connected device's. The cache a
// connection finds was left by this device, by another one (the same names, other
// chains: another device, or a firmware that changed the bank) or is incomplete,
// and the device's sync id agrees with the file's or not. After the connection's
// sync the Factory tab shows the device's names; a factory row clicked, then a
// knob turned on the board, changes the block drawn, on the device.
// ctest-labels: gui
// ctest-timeout: 300
#include "pedallayout.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrbankwidget.h"
#include "zrboardcheck.h"
#include "zrcommunicationmanager.h"
#include "zrconstants.h"
#include "zrdatabasemanager.h"
#include "zrdevicefixture.h"
#include "zrfilmstripknob.h"
#include "zrjson.h"
#include "zrmainwindow.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrshellglobals.h"
#include "zrsyncidfile.h"
#include "zrtoolbar.h"
#include "zrwidgetforallpresets.h"
#include "zrwindowondevice.h"

#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kFileId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kOtherId = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");

enum class Cache { ThisDevice, OtherDevice, Incomplete };
} // namespace
Q_DECLARE_METATYPE(Cache)

class tst_ZRFactoryCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    QVector<Json::Value> m_bank; // the device's factory presets

    ZR240Emulator& emu() { return m_device.emu(); }
    ZRCommunicationManager* manager() { return ZRCommunicationManager::getInstance(); }

    static QString nameOf(const Json::Value& preset) { return QString::fromStdString(preset["name"].asString()); }

    // The cache as `kind` leaves it: this device's bank, each slot holding the next
    // slot's chain under its own name, or the first 60 of this device's presets.
    void setCache(Cache kind)
    {
        ZRDatabaseManager* store = ZRDatabaseManager::GetInstance();
        QVERIFY(store->deletePresets(ZR::kRowTypeFactory));
        const int rows = kind == Cache::Incomplete ? 60 : ZR::kPresetSlotCount;
        for (int slot = 0; slot < rows; ++slot) {
            Json::Value preset = m_bank[kind == Cache::OtherDevice ? (slot + 1) % ZR::kPresetSlotCount : slot];
            preset["name"] = m_bank[slot]["name"];
            QVERIFY(store->insertPreset(ZR::kRowTypeFactory, slot, nameOf(preset),
                                        QString::fromStdString(ZRJson::styled(preset)),
                                        preset.get("FACTMODIFY", -1).asInt(), preset.get("PRS LEVL", -1).asInt()));
        }
    }

    int factoryReads(int from)
    {
        return emu().hostMessagesMatching(
                        [](const ZR240HostMessage& m) {
                            return m.verb() == QLatin1String("rc") && m.path().startsWith(QLatin1String("banks/factory/"));
                        },
                        from)
            .size();
    }

    // The pedals of a preset's chain, the amplifier left out as the board leaves it.
    static QStringList pedals(const Json::Value& preset)
    {
        QStringList out;
        for (const QString& id : ZRStormChecks::chainIds(preset))
            if (!id.startsWith(QLatin1String("amp.")))
                out << id;
        return out;
    }

    // A factory slot whose first pedal differs from the next slot's: the row that tells the caches apart.
    int telltaleSlot() const
    {
        for (int slot = 0; slot + 1 < m_bank.size(); ++slot)
            if (!pedals(m_bank[slot]).isEmpty() && pedals(m_bank[slot]).value(0) != pedals(m_bank[slot + 1]).value(0))
                return slot;
        return -1;
    }

    static void clickFactoryRow(int slot)
    {
        ZRMyTonesWidget* tones = ZRMyTonesWidget::getInstance();
        tones->m_pTabWidget->setCurrentIndex(1);
        ZRWidgetForAllPresets* tab = tones->m_pFactoryPresetsWidget;
        tab->m_pBankList->scrollToItem(tab->m_pBankList->item(slot / 3));
        ZRBankWidget* bank = tab->bankOf(slot);
        QVERIFY(bank && bank->itemOf(slot));
        QWidget* viewport = bank->m_pPresetList->viewport();
        const QPoint at = viewport->mapTo(viewport->window(), bank->m_pPresetList->visualItemRect(bank->itemOf(slot)).center());
        QWindow* window = viewport->window()->windowHandle();
        QVERIFY(window);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    }

    // A press on the knob, a drag upwards and a release, through the window system.
    static void turnKnob(ZRFilmStripKnob* knob)
    {
        QWidget* top = knob->window();
        QPointer<QWindow> window(top->windowHandle());
        const QPoint at = knob->mapTo(top, knob->rect().center());
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(window, at - QPoint(0, 15));
        QTest::mouseMove(window, at - QPoint(0, 30));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at - QPoint(0, 30));
    }

private slots:
    void initTestCase()
    {
        ZRTest::openWindowOnDevice(m_device, m_settings.path(), m_window);
        if (QTest::currentTestFailed())
            return;
        for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot)
            m_bank << emu().factoryPreset(slot);
        QVERIFY(telltaleSlot() >= 0);
    }

    void cleanupTestCase() { ZRTest::closeWindowOnDevice(m_device, m_window); }

    void factoryRowsAreTheDevices_data()
    {
        QTest::addColumn<Cache>("cache");
        QTest::addColumn<bool>("idsAgree");
        QTest::newRow("this device's cache, ids agree") << Cache::ThisDevice << true;
        QTest::newRow("this device's cache, ids differ") << Cache::ThisDevice << false;
        // The one case trusted without a read: a cache of another bank under the same
        // id (a firmware that changed the bank and kept the id) would be drawn.
        QTest::newRow("another device's cache, ids agree") << Cache::OtherDevice << true;
        QTest::newRow("another device's cache, ids differ") << Cache::OtherDevice << false;
        QTest::newRow("incomplete cache, ids agree") << Cache::Incomplete << true;
        QTest::newRow("incomplete cache, ids differ") << Cache::Incomplete << false;
    }

    void factoryRowsAreTheDevices()
    {
        QFETCH(Cache, cache);
        QFETCH(bool, idsAgree);
        // The device leaves any preset a row before edited: nothing asks about it.
        QVERIFY(emu().selectPresetOnDevice(true, 0));
        QVERIFY(m_device.settle(400));
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!gToolBar->isConnected(), 5000);
        setCache(cache);
        // The library takes the rows in as a start of the program would find them.
        ZRMyTonesWidget::getInstance()->refreshViews(ZR::kRowTypeFactory);
        QVERIFY(ZRSyncIdFile::write(kFileId));
        emu().setSyncId(idsAgree ? kFileId.toLower() : kOtherId);

        QSignalSpy names(manager(), &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        const int from = emu().hostMessageCount();
        QVERIFY(emu().replug());
        QVERIFY(names.wait(60000));
        QVERIFY(m_device.settle(400));

        const bool read = !idsAgree || cache == Cache::Incomplete;
        QCOMPARE(factoryReads(from), read ? ZR::kPresetSlotCount : 0);
        ZRWidgetForAllPresets* tab = ZRMyTonesWidget::getInstance()->m_pFactoryPresetsWidget;
        for (int slot = 0; slot < ZR::kPresetSlotCount; ++slot) {
            ZRPresetWidget* row = tab->rowOf(slot);
            QVERIFY2(row, qPrintable(QString::number(slot)));
            QCOMPARE(row->shownName(), nameOf(m_bank[slot]));
        }
        if (cache == Cache::OtherDevice && idsAgree)
            return; // trusted as the device's: the risk the comment above names

        const int slot = telltaleSlot();
        clickFactoryRow(slot);
        QTRY_VERIFY_WITH_TIMEOUT(manager()->m_pDeviceData && manager()->m_pDeviceData->presetName == nameOf(m_bank[slot]),
                                 10000);
        QVERIFY(m_device.settle(400));
        QTRY_VERIFY_WITH_TIMEOUT(boardCaughtUp(), 5000);
        QCOMPARE(boardDiffersFromChain(emu().currentPreset()), QString());

        PedalsListWidget* list = PedalLayout::getInstance()->chainList();
        PedalWidget* face = list->count() > 0 ? list->faceOf(list->item(0)) : nullptr;
        QVERIFY(face && face->m_pPedalData);
        const QList<ZRFilmStripKnob*> knobs = face->findChildren<ZRFilmStripKnob*>();
        QVERIFY(!knobs.isEmpty() && knobs.first()->m_pParamData);
        ZRFilmStripKnob* knob = knobs.first();
        const QString address = knob->m_pParamData->fullAddress;
        const int before = emu().deviceValue(address).asInt();
        turnKnob(knob);
        QVERIFY(knob->value() != before);
        QTRY_COMPARE_WITH_TIMEOUT(emu().deviceValue(address).asInt(), knob->value(), 5000);
        QVERIFY(m_device.settle(400));
        // The block at that place on the device is the one drawn.
        QCOMPARE(boardDiffersFromChain(emu().currentPreset()), QString());
        QVERIFY2(address.startsWith(face->m_pPedalData->devicePath + QLatin1Char('/')), qPrintable(address));
    }
};

QTEST_MAIN(tst_ZRFactoryCache)
#include "tst_zrfactorycache.moc"

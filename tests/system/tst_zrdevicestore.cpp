// The whole window against a device whose store says only that it stored
// (["cm", s, "preset"]): the stored slot's row in the store and in the library
// takes the stored preset's name, as the device's last preset names the slot;
// a backup running that had read that slot already fails and tells why, and one
// that had not read it yet completes with the slot's new content.
// ctest-labels: gui
// ctest-timeout: 300
#include "zrbackupfile.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrmainwidget.h"
#include "zrmainwindow.h"
#include "zrshellglobals.h"
#include "zrshownname.h"
#include "zrtestenv.h"
#include "zrtoolbar.h"
#include "zrlibrarycheck.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

class tst_ZRDeviceStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }
    ZRCommunicationManager* manager() const { return ZRCommunicationManager::getInstance(); }

    // The edit buffer takes `name` unheard (the device's user typed it), then the
    // device stores it into user `slot` and says only that it stored.
    void storeOnTheDevice(int slot, const QString& name)
    {
        QVERIFY(emu().setDeviceValue(QStringLiteral("preset/name"), Json::Value(name.toStdString())));
        QVERIFY(emu().storePresetOnDevice(slot));
        QCOMPARE(QString::fromStdString(emu().userPreset(slot)["name"].asString()), name);
    }

    // The library's row and the store's row of every user slot hold the device's name,
    // and the stored slot's row is built and shows `name`.
    void rowsShow(int slot, const QString& name)
    {
        QTRY_COMPARE_WITH_TIMEOUT(userNamesDiffer(emu()), QString(), 20000);
        ZRPresetWidget* row = ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget->rowOf(slot);
        QVERIFY(row);
        QCOMPARE(row->shownName(), ZRShownName::of(name));
    }

private slots:
    void initTestCase()
    {
        ZRTest::settingsWithoutUpdateChecks(m_settings.path());
        QVERIFY(m_device.plug());
        m_window = new ZRMainWindow(nullptr);
        m_window->showSplash(QString(), true);
        m_window->initialize();
        m_window->startSplashTimer(0);
        QVERIFY(ZRCommunicationManager::m_pInstance);
        QSignalSpy names(manager(), &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 8000);
        QVERIFY(!names.isEmpty() || names.wait(180000)); // a loaded sanitizer build reads 99 names slowly
        QVERIFY(m_device.settle(400));
    }

    void cleanup()
    {
        emu().clearFaults();
        emu().releaseHeld();
        if (QMessageBox* box = ZRMainWidget::getInstance()->m_pMessageBox)
            box->accept();
        QVERIFY(m_device.settle(400));
    }

    void cleanupTestCase()
    {
        if (m_window)
            m_window->close();
        delete m_window;
        m_window = nullptr;
        m_device.stop();
    }

    void aStoreOnTheDeviceNamesItsRow()
    {
        QVERIFY(emu().selectPresetOnDevice(true, 3));
        QTRY_COMPARE_WITH_TIMEOUT(manager()->m_strPresetIndex, QStringLiteral("3"), 5000);
        QVERIFY(m_device.settle(400));
        storeOnTheDevice(9, QStringLiteral("Stored Here"));
        rowsShow(9, QStringLiteral("Stored Here"));
        QTRY_COMPARE_WITH_TIMEOUT(selectionDiffers(emu(), *manager()), QString(), 5000);
    }

    // The last preset's answer named the stored slot, and a selection came before the
    // rebuild after it: that rebuild shows the selected preset, not the stored one,
    // and the stored slot's row still takes the stored name.
    void aSelectionAfterTheStoredSlotIsRead_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::newRow("a selection of ours") << true;
        QTest::newRow("the device's selection") << false;
    }
    void aSelectionAfterTheStoredSlotIsRead()
    {
        QFETCH(bool, ours);
        const QString name = ours ? QStringLiteral("Then Ours") : QStringLiteral("Then Its Own");
        const int slot = ours ? 12 : 14;
        emu().addFault({ ZR240Fault::Hold, QStringLiteral("rp"), QStringLiteral("system/LAST PRES"), 0, 1 });
        storeOnTheDevice(slot, name);
        QTRY_COMPARE_WITH_TIMEOUT(emu().heldCount(), 1, 10000);
        if (ours) {
            manager()->moveToPreset(40, true, QString()); // waits in the queue behind the held read
        } else {
            // The read of the preset the answer asks for is held in turn; the device then selects.
            emu().addFault({ ZR240Fault::Hold, QStringLiteral("rc"), QStringLiteral("preset"), 0, 1 });
            emu().releaseHeld();
            QTRY_COMPARE_WITH_TIMEOUT(emu().heldCount(), 1, 10000);
            QVERIFY(emu().selectPresetOnDevice(true, 40));
        }
        emu().releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(manager()->m_strPresetIndex, QStringLiteral("40"), 10000);
        QVERIFY(m_device.settle(400));
        rowsShow(slot, name);
        QTRY_COMPARE_WITH_TIMEOUT(selectionDiffers(emu(), *manager()), QString(), 5000);
    }

    // The backup's read of slot 20 is held while the device stores into a slot
    // before it (read already) or after it (not read yet); the device may first change
    // a block's model, whose re-read of the edit buffer then waits for the backup's end.
    void aStoreWhileABackupRuns_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("modelChangedFirst");
        QTest::newRow("into a slot the backup had read") << 5 << false;
        QTest::newRow("into a slot the backup had not read") << 60 << false;
        QTest::newRow("into a slot read, a re-read waiting") << 5 << true;
        QTest::newRow("into a slot not read, a re-read waiting") << 60 << true;
    }
    void aStoreWhileABackupRuns()
    {
        QFETCH(int, slot);
        QFETCH(bool, modelChangedFirst);
        const bool read = slot < 20;
        const QString name = QStringLiteral("Stored In %1").arg(slot);
        const QString file = m_device.homePath() + QStringLiteral("/during.zr240b");
        QFile::remove(file);
        ZRMainWidget* dock = ZRMainWidget::getInstance();
        QSignalSpy backedUp(dock, &ZRMainWidget::backUpComplete);
        emu().addFault({ ZR240Fault::Hold, QStringLiteral("rc"), QStringLiteral("banks/user/20"), 0, 1 });
        gToolBar->startBackupTo(file);
        QTRY_COMPARE_WITH_TIMEOUT(emu().heldCount(), 1, 20000);
        if (modelChangedFirst) {
            const Json::Value chain = emu().currentPreset()["fxc"];
            int place = -1;
            QString model;
            for (int i = 0; place < 0 && chain.isMember(std::to_string(i)); ++i) {
                const QString id = QString::fromStdString(chain[std::to_string(i)]["fx"]["name"].asString());
                if (id.startsWith(QLatin1String("dist."))) {
                    place = i;
                    model = id == QLatin1String("dist.SCREAMER") ? QStringLiteral("dist.AMPDRIVR") : QStringLiteral("dist.SCREAMER");
                }
            }
            QVERIFY2(place >= 0, "the preset on show has a distortion");
            QVERIFY(emu().changeModelOnDevice(place, model));
        }
        storeOnTheDevice(slot, name);
        emu().releaseHeld();

        if (read) {
            QTRY_VERIFY_WITH_TIMEOUT(dock->m_pMessageBox && dock->m_pMessageBox->isVisible(), 20000);
            const QStringList lines = dock->m_pMessageBox->text().split(QLatin1Char('\n'));
            QCOMPARE(lines.value(0), QStringLiteral("Presets back up failed."));
            QVERIFY2(lines.size() == 2 && lines.at(1).contains(QString::number(slot + 1)),
                     qPrintable(dock->m_pMessageBox->text()));
            QVERIFY(m_device.settle(400));
            QCOMPARE(backedUp.count(), 0);
            QVERIFY(!QFileInfo::exists(file));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(backedUp.count(), 1, 60000);
            QList<ZRBackupFile::Record> records;
            QTRY_VERIFY_WITH_TIMEOUT(ZRBackupFile::parseBackup(ZRTest::readFile(file), records), 10000);
            QCOMPARE(records.size(), ZR::kPresetSlotCount);
            QCOMPARE(QString::fromStdString(records.at(slot).preset["name"].asString()), name);
            QVERIFY(!dock->m_pMessageBox || !dock->m_pMessageBox->isVisible());
        }
        rowsShow(slot, name);
    }
};

QTEST_MAIN(tst_ZRDeviceStore)
#include "tst_zrdevicestore.moc"

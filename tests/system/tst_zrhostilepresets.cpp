// The whole window against the emulator's hostile presets (user slots 80 to 83):
// values past every kind of control's range, a preset without a level, names the
// name editor refuses. Loading one, by a click on its row or by the device's own
// selection, shows it and sends nothing but reads; the model keeps the device's
// values, and device values of the wah reach the model as well as the wah page.
// The preset without a level keeps none through a file, a paste, an import and a
// Store New.
// ctest-labels: gui
// ctest-timeout: 300
#include "ampcabinetlayout.h"
#include "ampwidget.h"
#include "zr240emucatalogue.h"
#include "zrbankwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrfilmstripknob.h"
#include "zrmainwindow.h"
#include "zrmanagerprobe.h"
#include "zrmytoneswidget.h"
#include "zrpresetfile.h"
#include "zrsavenewdialog.h"
#include "zrtestenv.h"
#include "zrtitlewidget.h"
#include "zrwidgetforallpresets.h"
#include "zrwindowondevice.h"
#include "modaldriver.h"

#include <QComboBox>
#include <QLineEdit>

#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kFirstHostile = ZREmu::EmuCatalogue::kFirstHostileSlot;
constexpr int kHostileCount = ZREmu::EmuCatalogue::kHostileSlots;

// The knob of `key` on the amplifier face.
ZRFilmStripKnob* ampKnob(const QString& key)
{
    for (ZRFilmStripKnob* knob : AmpCabinetLayout::getInstance()->m_pAmpWidget->findChildren<ZRFilmStripKnob*>())
        if (knob->m_strParamName == key)
            return knob;
    return nullptr;
}
} // namespace

class tst_ZRHostilePresets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    ZRMainWindow* m_window = nullptr;
    ZRCommunicationManager* m = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }

    QString deviceName(int slot) { return QString::fromStdString(emu().userPreset(slot)["name"].asString()); }

    // Until the model holds user preset `slot` and every request and view refresh is done.
    void waitLoaded(int slot)
    {
        const QString name = deviceName(slot);
        QTRY_VERIFY_WITH_TIMEOUT(m->m_pDeviceData && m->m_pDeviceData->presetName == name, 10000);
        QVERIFY(m_device.settle(400));
    }

    // A left click on the row of user slot `slot`, through the window system.
    void clickRow(int slot)
    {
        ZRMyTonesWidget* tones = ZRMyTonesWidget::getInstance();
        tones->m_pTabWidget->setCurrentIndex(0);
        ZRWidgetForAllPresets* tab = tones->m_pUserPresetsWidget;
        tab->m_pBankList->scrollToItem(tab->m_pBankList->item(slot / 3));
        ZRBankWidget* bank = tab->bankOf(slot);
        QVERIFY(bank);
        QListWidgetItem* item = bank->itemOf(slot);
        QVERIFY(item);
        QWidget* viewport = bank->m_pPresetList->viewport();
        const QPoint at = viewport->mapTo(viewport->window(), bank->m_pPresetList->visualItemRect(item).center());
        QWindow* window = viewport->window()->windowHandle();
        QVERIFY(window);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    }

    // A left click on `button` through the window system.
    static void press(QWidget* button)
    {
        QVERIFY(button->isVisible() && button->isEnabled());
        QWidget* top = button->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(top, button->rect().center()));
    }

    void deviceSelects(int slot)
    {
        QVERIFY(emu().selectPresetOnDevice(true, slot));
        waitLoaded(slot);
    }

    // The host's messages from `from` on that are not reads or the preset move.
    QStringList writesSince(int from)
    {
        QStringList out;
        for (const ZR240HostMessage& message : emu().hostMessages()) {
            static const QStringList reads { "mc", "rc", "rp" };
            if (message.index >= from && !reads.contains(message.verb()))
                out << ZRTest::withoutSerial(message);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        ZRTest::openWindowOnDevice(m_device, m_settings.path(), m_window);
        if (QTest::currentTestFailed())
            return;
        m = ZRCommunicationManager::getInstance();
    }

    void cleanupTestCase() { ZRTest::closeWindowOnDevice(m_device, m_window); }

    // Showing a preset reads it and writes nothing back, on either road.
    void loadingSendsOnlyReads_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("byClick");
        for (int slot = kFirstHostile; slot < kFirstHostile + kHostileCount; ++slot) {
            QTest::addRow("click on user %d", slot) << slot << true;
            QTest::addRow("device selects user %d", slot) << slot << false;
        }
    }

    void loadingSendsOnlyReads()
    {
        QFETCH(int, slot);
        QFETCH(bool, byClick);
        // From an ordinary preset, so that every control changes.
        deviceSelects(kFirstHostile - 1);
        const int from = emu().hostMessageCount();
        if (byClick)
            clickRow(slot);
        else
            QVERIFY(emu().selectPresetOnDevice(true, slot));
        waitLoaded(slot);
        QCOMPARE(writesSince(from), QStringList());
        QCOMPARE(emu().deviceValue(QStringLiteral("system/PRESETDIRTY")).asInt(), 0);
        QVERIFY(!m->m_pDeviceData->isDirty);
        if (byClick)
            QVERIFY(!emu().hostMessagesMatching(ZR240Emulator::verbIs(QStringLiteral("rc")), from).isEmpty());
    }

    // What the controls cannot show stays in the model as the device sent it.
    void theModelKeepsTheDevicesValues()
    {
        deviceSelects(kFirstHostile);
        QCOMPARE(ampKnob(QStringLiteral("MID"))->value(), 90);
        QCOMPARE(ampKnob(QStringLiteral("TREBLE"))->value(), 90);
        QCOMPARE(AmpCabinetLayout::getInstance()->m_pVolumeSlider->value(), 99);
        Json::Value saved = m->prepareToSave(false, false);
        QCOMPARE(saved["fxc"]["1"]["fx"]["MID"].asInt(), 97);
        QCOMPARE(saved["fxc"]["1"]["fx"]["TREBLE"].asInt(), 92);
        QCOMPARE(saved["fxc"]["0"]["ENABLE"].asInt(), 2);
        QCOMPARE(saved["PRS LEVL"].asInt(), 130);

        deviceSelects(kFirstHostile + 1);
        saved = m->prepareToSave(false, false);
        QCOMPARE(saved["fxc"]["3"]["VOLUME"].asInt(), 140);
        QCOMPARE(saved["PRS LEVL"].asInt(), -4);
        QCOMPARE(AmpCabinetLayout::getInstance()->m_pVolumeSlider->value(), 0);

        // No level at all shows 0.
        deviceSelects(kFirstHostile + 3);
        QCOMPARE(AmpCabinetLayout::getInstance()->m_pVolumeSlider->value(), 0);

        // The user's move of a control sends the value it shows.
        deviceSelects(kFirstHostile);
        const int from = emu().hostMessageCount();
        ampKnob(QStringLiteral("MID"))->setValue(89);
        QVERIFY(m_device.settle());
        QCOMPARE(writesSince(from), QStringList { R"(["sp","preset/fxc/1/fx/MID",89])" });
        QCOMPARE(m->prepareToSave(false, false)["fxc"]["1"]["fx"]["MID"].asInt(), 89);
    }

    // The wah's level and pedal changed on the device reach the model, not only the wah page.
    void deviceWahValuesReachTheModel()
    {
        deviceSelects(kFirstHostile + 2);
        QCOMPARE(m->prepareToSave(false, false)["fxc"]["0"]["fx"]["PEDAL"].asInt(), 150);
        const int from = emu().hostMessageCount();
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/WAH LEVL"), 12));
        QVERIFY(emu().setValueOnDevice(QStringLiteral("preset/fxc/0/fx/PEDAL"), 33));
        QTRY_COMPARE_WITH_TIMEOUT(m->prepareToSave(false, false)["fxc"]["0"]["fx"]["PEDAL"].asInt(), 33, 5000);
        QCOMPARE(m->prepareToSave(false, false)["fxc"]["0"]["fx"]["WAH LEVL"].asInt(), 12);
        QVERIFY(m_device.settle());
        QCOMPARE(writesSince(from), QStringList());
    }

    // No road writes a level the device never had: the preset without one is saved
    // to a file, pasted into user 90, the file imported and stored as new into
    // user 91, and none of them holds a level.
    void theLevelLessPresetStaysWithoutALevel()
    {
        constexpr int levelLess = kFirstHostile + 3;
        constexpr int pasteSlot = 90;
        constexpr int storeSlot = 91;
        QVERIFY(!emu().userPreset(levelLess).isMember("PRS LEVL"));
        deviceSelects(levelLess);
        ZRTitleWidget* title = ZRTitleWidget::m_pInstance;
        QVERIFY(title);

        const QString file = m_settings.path() + QStringLiteral("/level-less.zr240p");
        ModalDriver save;
        save.chooseFile(file);
        press(title->m_pSaveToFileButton);
        QVERIFY(save.finished());
        Json::Value saved;
        QVERIFY(ZRPresetFile::parsePresetText(ZRTest::readFile(file), saved));
        QCOMPARE(saved["name"], emu().userPreset(levelLess)["name"]);
        QVERIFY(!saved.isMember("PRS LEVL"));

        ZRWidgetForAllPresets* tab = ZRMyTonesWidget::getInstance()->m_pUserPresetsWidget;
        press(tab->m_pCopyButton);
        clickRow(pasteSlot);
        waitLoaded(pasteSlot);
        ModalDriver paste;
        paste.answer(QStringLiteral("Paste"));
        press(tab->m_pPasteButton);
        QVERIFY(paste.finished());
        QTRY_COMPARE_WITH_TIMEOUT(emu().userPreset(pasteSlot)["name"], saved["name"], 10000);
        QVERIFY(m_device.settle(400));
        QVERIFY(!emu().userPreset(pasteSlot).isMember("PRS LEVL"));

        const int from = emu().hostMessageCount();
        ModalDriver import;
        import.chooseFile(file);
        press(title->m_pImportButton);
        QVERIFY(import.finished());
        QVERIFY(emu().waitForHostMessage(ZR240Emulator::verbAndPath("ssc", ""), 10000, nullptr, from));
        QVERIFY(m_device.settle(400));
        QCOMPARE(emu().currentPreset()["name"], saved["name"]);
        QVERIFY(!emu().currentPreset().isMember("PRS LEVL"));

        ModalDriver storeNew;
        storeNew.then([](QWidget* w) {
            auto* dialog = qobject_cast<ZRSaveNewDialog*>(w);
            if (!dialog)
                return false;
            dialog->m_pLocationCombo->setCurrentIndex(storeSlot);
            dialog->m_pNameEdit->setText(QStringLiteral("No Level"));
            return true;
        });
        storeNew.then(ModalDriver::clickStandard(QDialogButtonBox::Ok)).answer(QStringLiteral("Yes"));
        press(title->m_pStoreNewButton);
        QVERIFY(storeNew.finished());
        QTRY_COMPARE_WITH_TIMEOUT(emu().userPreset(storeSlot)["name"], Json::Value("No Level"), 10000);
        QVERIFY(m_device.settle(400));
        QVERIFY(!emu().userPreset(storeSlot).isMember("PRS LEVL"));
    }
};

QTEST_MAIN(tst_ZRHostilePresets)
#include "tst_zrhostilepresets.moc"

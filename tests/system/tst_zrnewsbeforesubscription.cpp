// The whole window against a device that does not wait for the subscription to
// tell its changes: while the connection chain runs (the state read, the version
// read, the subscription not yet answered) the device's user selects and stores
// presets, turns knobs and edits the chain, and the device sends its news at once.
// Once the chain and the names sync have settled, the program's preset, its
// selection, the rows, the title, the edited mark and the board are the device's;
// on the first connection and on a re-plug, whose chain skips the version.
// ctest-labels: gui
// ctest-timeout: 300
#include "zrcommunicationmanager.h"
#include "zrdevicefixture.h"
#include "zrjson.h"
#include "zrmainwindow.h"
#include "zrshownname.h"
#include "zrtestenv.h"
#include "zrshellglobals.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrboardcheck.h"
#include "zrlibrarycheck.h"
#include "zrstormchecks.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {
ZR240Emulator::Options newsWithoutSubscription()
{
    ZR240Emulator::Options options;
    options.device.notifyUnsubscribed = true;
    return options;
}

// One step of the chain the device answers only once its user's acts are made.
struct HeldStep
{
    QString verb;
    QString path;
    std::function<void()> acts;
};
} // namespace

class tst_ZRNewsBeforeSubscription : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome, newsWithoutSubscription() };
    ZRMainWindow* m_window = nullptr;

    ZR240Emulator& emu() { return m_device.emu(); }

    // A knob of the edit buffer turned on the device: the first integer parameter
    // of the block at `position` (or of the chain's first), moved by a few steps.
    void turnKnob(int position)
    {
        const QStringList addresses = ZRTest::parameterAddresses(emu().currentPreset());
        QVERIFY(!addresses.isEmpty());
        QString address = addresses.first();
        const QString block = QStringLiteral("preset/fxc/%1/").arg(position);
        for (const QString& a : addresses)
            if (a.startsWith(block) && !a.endsWith(QLatin1String("/ENABLE"))) {
                address = a;
                break;
            }
        const int now = emu().deviceValue(address).asInt();
        QVERIFY(emu().setValueOnDevice(address, now > 10 ? now - 7 : now + 7));
    }

    // Holds the device's answer to each step's request, runs the step's acts once the
    // request has come, then answers it; the chain and the names sync then settle.
    void runChain(const QVector<HeldStep>& steps, const std::function<void()>& connect)
    {
        const int from = emu().hostMessageCount();
        for (const HeldStep& step : steps)
            emu().addFault({ ZR240Fault::Hold, step.verb, step.path, 0, 1 });
        // The names sync that ends the chain, heard from before it can start (the first
        // connection's manager is made with the window).
        std::unique_ptr<QSignalSpy> names;
        if (ZRCommunicationManager::m_pInstance)
            names = std::make_unique<QSignalSpy>(ZRCommunicationManager::m_pInstance,
                                                 &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        connect();
        if (!names) {
            QVERIFY(ZRCommunicationManager::m_pInstance);
            names = std::make_unique<QSignalSpy>(ZRCommunicationManager::m_pInstance,
                                                 &ZRCommunicationManager::updateUserPresetTreeAfterSync);
        }
        for (const HeldStep& step : steps) {
            QVERIFY2(emu().waitForHostMessage(ZR240Emulator::verbAndPath(step.verb, step.path), 20000, nullptr, from),
                     qPrintable(QStringLiteral("the chain did not ask %1 %2").arg(step.verb, step.path)));
            QTRY_COMPARE_WITH_TIMEOUT(emu().heldCount(), 1, 5000);
            step.acts();
            if (QTest::currentTestFailed())
                return;
            emu().releaseHeld();
        }
        QVERIFY(!names->isEmpty() || names->wait(180000)); // a loaded sanitizer build reads 99 names slowly
        QVERIFY(m_device.settle(400));
        QTRY_VERIFY_WITH_TIMEOUT(boardCaughtUp(), 10000);
    }

    // What differs between the program and the device, in words; empty when nothing does.
    QString difference()
    {
        ZRCommunicationManager* m = ZRCommunicationManager::getInstance();
        const Json::Value buffer = emu().currentPreset();
        const Json::Value ours = m->prepareToSave(false, false);
        const QString at = ZRStormChecks::firstDifference(ours, buffer);
        if (!at.isEmpty())
            return QStringLiteral("the program's preset differs from the device's at %1:\n  program %2\n  device  %3")
                .arg(at, QString::fromStdString(ZRJson::compact(ours)), QString::fromStdString(ZRJson::compact(buffer)));

        const QString selection = selectionDiffers(emu(), *m);
        if (!selection.isEmpty())
            return selection;

        const QString names = userNamesDiffer(emu());
        if (!names.isEmpty())
            return names;

        const QString bufferName = QString::fromStdString(buffer["name"].asString());
        const QString title = ZRTitleWidget::getInstance()->m_pTitleLabel->text();
        if (!ZRTitleWidget::cleanTitle(title).endsWith(ZRShownName::of(bufferName)))
            return QStringLiteral("the title shows \"%1\", the device's preset is \"%2\"").arg(title, bufferName);
        const bool edited = emu().deviceValue(QStringLiteral("system/PRESETDIRTY")).asInt() != 0;
        if (const ZRDevicePreset device = devicePreset(emu()); device.user && m->m_pDeviceData->isDirty != edited)
            return QStringLiteral("user preset %1 is %2marked edited, the device says it is %3")
                .arg(device.slot)
                .arg(m->m_pDeviceData->isDirty ? "" : "not ", edited ? "edited" : "as stored");

        return boardDiffersFromChain(buffer);
    }

private slots:
    void initTestCase() { ZRTest::settingsWithoutUpdateChecks(m_settings.path()); }

    void cleanupTestCase()
    {
        if (ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance; manager && manager->m_pDeviceData)
            manager->m_pDeviceData->isDirty = false;
        if (m_window)
            m_window->close();
        delete m_window;
        m_window = nullptr;
        m_device.stop();
    }

    // The first connection: state, version (the update checks off), subscription.
    void firstConnection()
    {
        const QVector<HeldStep> steps {
            { QStringLiteral("rp"), QStringLiteral("STATE"),
              [this] {
                  QVERIFY(emu().selectPresetOnDevice(true, 5));
                  turnKnob(0);
                  QVERIFY(emu().moveBlockOnDevice(0, 1));
              } },
            { QStringLiteral("rp"), QStringLiteral("VERSION"),
              [this] {
                  QVERIFY(emu().storePresetOnDevice(7));
                  turnKnob(1);
                  QVERIFY(emu().deleteBlockOnDevice(0));
              } },
            { QStringLiteral("sbs"), QString(),
              [this] {
                  QVERIFY(emu().selectPresetOnDevice(true, 11));
                  QVERIFY(emu().addBlockOnDevice(0, QStringLiteral("vol.VOLUME")));
                  turnKnob(1);
              } },
        };
        QVERIFY(m_device.plug());
        // News waiting on the line before the program opens the port.
        QVERIFY(emu().selectPresetOnDevice(true, 2));
        turnKnob(0);
        runChain(steps, [this] {
            m_window = new ZRMainWindow(nullptr);
            m_window->showSplash(QString(), true);
            m_window->initialize();
            m_window->startSplashTimer(0);
        });
        if (QTest::currentTestFailed())
            return;
        const QString differs = difference();
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // A re-plug: its chain goes from the state straight to the subscription.
    void replug()
    {
        QVERIFY(m_window);
        emu().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!gToolBar->isConnected(), 10000);
        const QVector<HeldStep> steps {
            { QStringLiteral("rp"), QStringLiteral("STATE"),
              [this] {
                  QVERIFY(emu().selectPresetOnDevice(false, 3));
                  turnKnob(0);
                  QVERIFY(emu().selectPresetOnDevice(true, 20));
                  QVERIFY(emu().moveBlockOnDevice(1, 0));
              } },
            { QStringLiteral("sbs"), QString(),
              [this] {
                  turnKnob(0);
                  QVERIFY(emu().deleteBlockOnDevice(1));
                  // The edits are dropped with another selection: the preset ends as stored.
                  QVERIFY(emu().selectPresetOnDevice(true, 21));
              } },
        };
        runChain(steps, [this] {
            QVERIFY(emu().replug());
            // News on the line as the program finds the port again.
            QVERIFY(emu().selectPresetOnDevice(true, 30));
            turnKnob(0);
            QVERIFY(emu().addBlockOnDevice(1, QStringLiteral("vol.VOLUME")));
        });
        if (QTest::currentTestFailed())
            return;
        const QString differs = difference();
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
};

QTEST_MAIN(tst_ZRNewsBeforeSubscription)
#include "tst_zrnewsbeforesubscription.moc"

// A user's journey through the built program, run as its own process on a real
// X server against the emulated device: every click, drag and key goes through
// the window system, every step is checked on the wire and captured on screen.
// It needs the xcb platform and a DISPLAY (the X server stage of scripts/test);
// under the offscreen platform of the normal run the journey skips itself and
// only the screenshot check's own test runs. It drives the whole screen
// ("screen"): its X server is its own, as every test's in that stage, so no other
// test's window can take its clicks.
// With ZR_README_PICTURES=<folder> it also saves the pictures of the README
// there (scripts/screenshots).
// ctest-labels: gui screen
// ctest-timeout: 600
#include "localhttpserver.h"
#include "zrappdriver.h"
#include "zrdevicefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace ZRSceneQuery;

namespace {
QByteArray emptyFeed()
{
    QByteArray products;
    for (const char* product : { "ZR240", "Tarvo" })
        products += QByteArray("<Product Name=\"") + product + "\"><Revisions></Revisions></Product>";
    return "<UpdateTargets><Family Name=\"ZR\" FamilyID=\"0x5E\">" + products + "</Family></UpdateTargets>";
}

QString verbs(const QVector<ZR240HostMessage>& log, int from)
{
    QStringList out;
    for (int i = from; i < log.size(); ++i)
        out << log[i].text().left(120);
    return out.join(QLatin1Char('\n'));
}
} // namespace

class tst_ZRJourney : public QObject
{
    Q_OBJECT

    ZRDeviceFixture m_device { ZRDeviceFixture::PrivateHome };
    LocalHttpServer m_updates;
    ZRAppDriver m_app;
    QString m_shots;
    QString m_pictures;
    int m_step = 0;
    QRect m_window;

    // A screenshot of the step; every visible top-level window in it painted something.
    QImage shoot(const QString& what, const ZRScene& scene)
    {
        const QString path
            = QStringLiteral("%1/%2-%3.png").arg(m_shots).arg(++m_step, 2, 10, QLatin1Char('0')).arg(what);
        const QImage shot = ZRAppDriver::screenshot(path);
        if (shot.isNull()) {
            QTest::qFail("no screenshot", __FILE__, __LINE__);
            return shot;
        }
        const QVector<ZRSeen> flat = undrawnWindows(shot, all(scene, QStringLiteral("window"), QString()));
        for (const ZRSeen& w : flat)
            qWarning("%s: window %s painted nothing", qPrintable(path), qPrintable(w.cls));
        if (!flat.isEmpty())
            QTest::qFail("a window painted nothing", __FILE__, __LINE__);
        return shot;
    }

    // A README picture: `area` of the screenshot.
    void picture(const QImage& shot, const QRect& area, const QString& name)
    {
        if (m_pictures.isEmpty())
            return;
        QVERIFY(shot.copy(area.intersected(shot.rect()))
                    .save(m_pictures + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // The window `top` is on the screen above the main window.
    bool above(const QRect& top)
    {
        const QVector<ZRAppDriver::XWindow> stack = ZRAppDriver::stack();
        const int main = stackIndex(stack, m_window);
        const int index = stackIndex(stack, top);
        if (main < 0 || index <= main)
            qWarning("main window at %d, the other at %d in a stack of %d", main, index, int(stack.size()));
        return main >= 0 && index > main;
    }

    // The first message from `from` on with this verb and path; fails the test when none came.
    ZR240HostMessage expect(const QString& verb, const QString& path, int from, int timeoutMs = 30000)
    {
        ZR240HostMessage found;
        if (!m_device.emu().waitForHostMessage(ZR240Emulator::verbAndPath(verb, path), timeoutMs, &found, from))
            qWarning("no [%s %s]; the host sent:\n%s", qPrintable(verb), qPrintable(path),
                qPrintable(verbs(m_device.emu().hostMessages(), from)));
        return found;
    }

    // The first "sp" from `from` on that sets the amplifier's GAIN, wherever the amplifier is in the chain.
    ZR240HostMessage expectGain(int from)
    {
        static const QRegularExpression path(QStringLiteral("^preset/fxc/\\d+/fx/GAIN$"));
        ZR240HostMessage found;
        if (!m_device.emu().waitForHostMessage(
                [](const ZR240HostMessage& m) {
                    return m.verb() == QLatin1String("sp") && path.match(m.path()).hasMatch();
                },
                30000, &found, from))
            qWarning("no GAIN; the host sent:\n%s", qPrintable(verbs(m_device.emu().hostMessages(), from)));
        return found;
    }

    bool clickOn(const ZRScene& scene, const QString& kind, const QString& cls, const QString& name,
        const QString& text, int button = 1)
    {
        const ZRSeen* target = find(scene, kind, cls, name, text);
        if (!target)
            qWarning("nothing to click: %s %s %s \"%s\"", qPrintable(kind), qPrintable(cls), qPrintable(name),
                qPrintable(text));
        return target && ZRAppDriver::click(target->centre(), button);
    }

    QVector<ZRSeen> pedalsLeftToRight(const ZRScene& scene)
    {
        QVector<ZRSeen> pedals = all(scene, QStringLiteral("widget"), QStringLiteral("PedalWidget"));
        std::sort(
            pedals.begin(), pedals.end(), [](const ZRSeen& a, const ZRSeen& b) { return a.rect.x() < b.rect.x(); });
        return pedals;
    }

    static bool titleIs(const ZRScene& s, const QString& title)
    {
        return find(s, QStringLiteral("widget"), QStringLiteral("ZRElidedLabel"), QStringLiteral("TitleLabel"), title);
    }

private slots:
    void aWindowThatPaintsNothingIsCaught()
    {
        QImage shot(200, 100, QImage::Format_RGB32);
        shot.fill(Qt::black);
        QPainter p(&shot);
        p.fillRect(0, 0, 100, 100, Qt::gray); // drawn: a frame and a text
        p.setPen(Qt::white);
        p.drawRect(10, 10, 50, 20);
        p.end();
        const ZRSeen drawn { QStringLiteral("window"), QStringLiteral("A"), QString(), QRect(0, 0, 100, 100), {} };
        const ZRSeen blank { QStringLiteral("window"), QStringLiteral("B"), QString(), QRect(100, 0, 100, 100), {} };
        const ZRSeen offScreen { QStringLiteral("window"), QStringLiteral("C"), QString(), QRect(300, 0, 10, 10), {} };
        const QVector<ZRSeen> flat = undrawnWindows(shot, { drawn, blank, offScreen });
        QCOMPARE(flat.size(), 2);
        QCOMPARE(flat[0].cls, QStringLiteral("B"));
        QCOMPARE(flat[1].cls, QStringLiteral("C"));
    }

    // The check on real windows: one that paints only its flat background is
    // caught, one with a button on it is not.
    void theCheckOnRealWindows()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the X server stage of scripts/test)");
        QWidget blank;
        blank.setGeometry(100, 100, 200, 120);
        QWidget drawn;
        drawn.setGeometry(400, 100, 200, 120);
        auto* button = new QPushButton(QStringLiteral("Drawn"), &drawn);
        button->move(20, 20);
        blank.show();
        drawn.show();
        QVERIFY(QTest::qWaitForWindowExposed(&blank));
        QVERIFY(QTest::qWaitForWindowExposed(&drawn));
        const auto seen = [](const QWidget& w, const char* name) {
            return ZRSeen { QStringLiteral("window"), QLatin1String(name), QString(),
                QRect(w.mapToGlobal(QPoint(0, 0)), w.size()), {} };
        };
        QTemporaryDir dir;
        // The X server may show the windows a moment after they are exposed.
        QVector<ZRSeen> flat;
        QTRY_VERIFY_WITH_TIMEOUT(
            (flat = undrawnWindows(ZRAppDriver::screenshot(dir.filePath(QStringLiteral("shot.png"))),
                 { seen(blank, "blank"), seen(drawn, "drawn") }))
                    .size()
                == 1,
            20000);
        QCOMPARE(flat[0].cls, QStringLiteral("blank"));
    }

    void journey()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the X server stage of scripts/test)");
        m_shots = qEnvironmentVariableIsSet("ZR_TEST_TMP")
            ? qEnvironmentVariable("ZR_TEST_TMP") + QStringLiteral("/journey")
            : QDir::tempPath() + QStringLiteral("/zrjourney");
        QDir(m_shots).removeRecursively();
        QVERIFY(QDir().mkpath(m_shots));
        m_pictures = qEnvironmentVariable("ZR_README_PICTURES");

        // An update server that offers nothing newer, and the emulated device. Its
        // presets are the same on every run: user preset 1 is "My Tone U1", 3 is
        // "Riff [Verse] U3" with six pedals, the second a Dyna Comp, and 5 is
        // "Café Clean U5"; the steps below rely on that.
        QVERIFY(m_updates.isListening());
        m_updates.serve(QStringLiteral("/updater/common/config/UpdateTargets.xml"), emptyFeed());
        QFile settings(m_device.homePath() + QStringLiteral("/.config/Klevaron/ZR 240.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(
            "[Settings]\nUpdateServer=http://127.0.0.1:" + QByteArray::number(m_updates.serverPort()) + "/\n");
        settings.close();
        QVERIFY(m_device.plug());

        // Start: the splash alone, the window hidden behind nothing.
        QVERIFY(m_app.start(QStringLiteral(ZR_TEST_APP_EXE)));
        ZRScene scene;
        QVERIFY2(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "ZRSplashScreen"); }, 60000, &scene),
            qPrintable(m_app.log()));
        QVERIFY(!find(scene, "window", "ZRMainWindow"));
        const QRect splash = find(scene, "window", "ZRSplashScreen")->rect;
        const QVector<ZRAppDriver::XWindow> startStack = ZRAppDriver::stack();
        QVERIFY(stackIndex(startStack, splash) >= 0);
        for (const ZRAppDriver::XWindow& w : startStack)
            QVERIFY2(w.rect.size() != QSize(1280, 690), "the main window is on the screen with the splash");
        shoot(QStringLiteral("splash"), scene);

        // The window; the device connects, the factory presets and the user
        // names are read, then the current preset, which the window shows.
        QVERIFY2(m_app.waitFor(
                     [](const ZRScene& s) {
                         return find(s, "window", "ZRMainWindow") && !find(s, "window", "ZRSplashScreen");
                     },
                     60000, &scene),
            qPrintable(m_app.log()));
        m_window = find(scene, "window", "ZRMainWindow")->rect;
        QCOMPARE(m_window.size(), QSize(1280, 690));
        QVERIFY(expect("sbs", "", 0).index >= 0);
        const int current = expect("rc", "preset", 0, 60000).index;
        QVERIFY(current >= 0);
        for (int slot = 0; slot < 99; ++slot) {
            QCOMPARE(m_device.emu()
                         .hostMessagesMatching(
                             ZR240Emulator::verbAndPath("rc", QStringLiteral("banks/factory/%1").arg(slot)))
                         .size(),
                1);
            QCOMPARE(m_device.emu()
                         .hostMessagesMatching(
                             ZR240Emulator::verbAndPath("rp", QStringLiteral("banks/user/%1/name").arg(slot)))
                         .size(),
                1);
        }
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return titleIs(s, "1. My Tone U1"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));
        QVERIFY(find(scene, "widget", "QLabel", QString(), "Connected"));
        QVERIFY(pedalsLeftToRight(scene).size() >= 3);
        QImage shot = shoot(QStringLiteral("connected"), scene);
        picture(shot, m_window, QStringLiteral("main-window"));
        picture(shot, find(scene, "widget", "ZRMyTonesDockWidget")->rect, QStringLiteral("my-tones"));
        // Asked at start-up, it offered nothing: no update box.
        QVERIFY(!m_updates.requests.isEmpty());
        QVERIFY(!find(scene, "window", "QMessageBox"));

        // Click the third preset of the User bank: the device moves it into its edit buffer.
        int from = m_device.emu().hostMessageCount();
        QVERIFY(clickOn(scene, "widget", "QLabel", "ZRMacPresetWidgetLineEdit", "Riff [Verse] U3"));
        QCOMPARE(expect("mc", "banks/user/2", from).item(3).asString(), std::string("preset"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return titleIs(s, "3. Riff [Verse] U3"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("selected"), scene);

        // Turn the amplifier's first knob (GAIN) up with the mouse.
        QVector<ZRSeen> knobs = all(scene, "widget", "ZRFilmStripKnob");
        std::sort(knobs.begin(), knobs.end(), [](const ZRSeen& a, const ZRSeen& b) {
            return a.rect.y() < b.rect.y() || (a.rect.y() == b.rect.y() && a.rect.x() < b.rect.x());
        });
        QVERIFY(!knobs.isEmpty());
        const Json::Value gainBefore = m_device.emu().deviceValue(QStringLiteral("preset/fxc/4/fx/GAIN"));
        QVERIFY(gainBefore.isInt());
        from = m_device.emu().hostMessageCount();
        QVERIFY(ZRAppDriver::drag(knobs[0].centre(), knobs[0].centre() - QPoint(0, 40)));
        const ZR240HostMessage gain = expectGain(from);
        QCOMPARE(gain.path(), QStringLiteral("preset/fxc/4/fx/GAIN"));
        QVERIFY(gain.item(3).isInt());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_device.emu().deviceValue(QStringLiteral("preset/fxc/4/fx/GAIN")).asInt() > gainBefore.asInt(), 10000);
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return titleIs(s, "3. Riff [Verse] U3*"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("knob"), scene);

        // Double-click a pedal: its zoomed face pops up above the window; Escape closes it.
        QVector<ZRSeen> pedals = pedalsLeftToRight(scene);
        QVERIFY(pedals.size() >= 6);
        const QRect board = find(scene, "widget", "PedalsListWidget")->rect;
        QVERIFY(ZRAppDriver::doubleClick(pedals[1].centre()));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "ZRPedalZoomedWidget"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));
        const QRect zoomed = find(scene, "window", "ZRPedalZoomedWidget")->rect;
        QVERIFY(above(zoomed));
        shot = shoot(QStringLiteral("zoomed"), scene);
        picture(shot, zoomed.united(board.adjusted(0, 0, -board.width() / 2, 0)).adjusted(-10, -10, 10, 10),
            QStringLiteral("zoomed-pedal"));
        QVERIFY(ZRAppDriver::key("Escape"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return !find(s, "window", "ZRPedalZoomedWidget"); }, 30000));

        // Right-click the same pedal: the chooser of its category; pick another compressor.
        QVERIFY(ZRAppDriver::click(pedals[1].centre(), 3));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "ZRPedalsWidget"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));
        const QRect chooser = find(scene, "window", "ZRPedalsWidget")->rect;
        QVERIFY(above(chooser));
        QVERIFY(find(scene, "widget", QString(), QString(), "Compressor"));
        shot = shoot(QStringLiteral("chooser"), scene);
        picture(shot, chooser.united(board), QStringLiteral("chooser"));
        from = m_device.emu().hostMessageCount();
        const ZRSeen* studio = find(scene, "widget", "QLabel", QString(), "Studio Comp");
        QVERIFY(studio);
        QVERIFY(ZRAppDriver::click(studio->centre() - QPoint(0, 40))); // on its picture
        const ZR240HostMessage model = expect("ssc", "preset/fxc/1", from);
        QCOMPARE(model.item(3)["fx"]["name"].asString(), std::string("cmpr.STUDCOMP"));
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("model-changed"), scene);
        QVERIFY(clickOn(scene, "widget", "QPushButton", QString(), "Close"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return !find(s, "window", "ZRPedalsWidget"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));

        // Drag the fourth pedal past the sixth: the chain is shuffled on the device.
        pedals = pedalsLeftToRight(scene);
        QVERIFY(pedals.size() >= 6);
        from = m_device.emu().hostMessageCount();
        QVERIFY(ZRAppDriver::drag(pedals[3].centre(), pedals[5].centre() + QPoint(20, 0)));
        const ZR240HostMessage shuffle = expect("shc", "preset/fxc", from);
        QCOMPARE(QString::fromStdString(shuffle.item(3).toStyledString()).simplified(),
            QStringLiteral("[ 0, 1, 2, 4, 5, 6, 3 ]"));
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("dragged"), scene);

        // Store: the edit buffer goes back to the preset's place.
        from = m_device.emu().hostMessageCount();
        QVERIFY(clickOn(scene, "widget", "QPushButton", "ZRQuickSaveButton", QString()));
        QCOMPARE(expect("mc", "preset", from).item(3).asString(), std::string("banks/user/2"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return titleIs(s, "3. Riff [Verse] U3"); }, 30000));
        QCOMPARE(QString::fromStdString(m_device.emu().deviceValue("banks/user/2/fxc/1/fx/name").toStyledString()).trimmed(),
            QStringLiteral("\"cmpr.STUDCOMP\""));
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("stored"), scene);

        // Rename: select the fifth preset, double-click its name, type, Return.
        from = m_device.emu().hostMessageCount();
        QVERIFY(clickOn(scene, "widget", "QLabel", "ZRMacPresetWidgetLineEdit", "Café Clean U5"));
        QCOMPARE(expect("mc", "banks/user/4", from).item(3).asString(), std::string("preset"));
        QVERIFY(m_app.waitStill(30000, &scene));
        from = m_device.emu().hostMessageCount();
        const ZRSeen* cafe = find(scene, "widget", "QLabel", "ZRMacPresetWidgetLineEdit", "Café Clean U5");
        QVERIFY(cafe);
        QVERIFY(ZRAppDriver::doubleClick(cafe->centre()));
        QVERIFY(m_app.waitFor(
            [](const ZRScene& s) { return find(s, "widget", "QLineEdit", QString(), "Café Clean U5"); }, 30000));
        QVERIFY(ZRAppDriver::key("ctrl+a"));
        QVERIFY(ZRAppDriver::type(QStringLiteral("Journey Tone")));
        QVERIFY(ZRAppDriver::key("Return"));
        QCOMPARE(expect("sp", "preset/name", from).item(3).asString(), std::string("Journey Tone"));
        QVERIFY(m_app.waitStill(30000, &scene));
        QVERIFY(find(scene, "widget", "QLabel", "ZRMacPresetWidgetLineEdit", "Journey Tone"));
        shoot(QStringLiteral("renamed"), scene);

        // Preferences: a dialog above the window; Cancel closes it.
        QVERIFY(clickOn(scene, "widget", "QToolButton", "ZRToolbarSettings", QString()));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "ZRSettingsDialog"); }, 30000));
        QVERIFY(m_app.waitStill(30000, &scene));
        const QRect preferences = find(scene, "window", "ZRSettingsDialog")->rect;
        QVERIFY(above(preferences));
        shot = shoot(QStringLiteral("preferences"), scene);
        picture(shot, preferences, QStringLiteral("preferences"));
        QVERIFY(clickOn(scene, "widget", "QPushButton", QString(), "Cancel"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return !find(s, "window", "ZRSettingsDialog"); }, 30000, &scene));

        // Back up into a file named in the file dialog; the device's answers are
        // slowed so that the progress dialog stays long enough to be seen.
        const QString backup = m_device.homePath() + QStringLiteral("/journey.zr240b");
        m_device.emu().setReplyLatency(60);
        QVERIFY(clickOn(scene, "widget", "QToolButton", QString(), "Backup"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "QFileDialog"); }, 30000, &scene));
        QVERIFY(above(find(scene, "window", "QFileDialog")->rect));
        shoot(QStringLiteral("backup-file"), scene);
        from = m_device.emu().hostMessageCount();
        QVERIFY(ZRAppDriver::key("ctrl+a"));
        QVERIFY(ZRAppDriver::type(backup));
        QVERIFY(ZRAppDriver::key("Return"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "QProgressDialog"); }, 30000, &scene));
        const QRect progress = find(scene, "window", "QProgressDialog")->rect;
        QVERIFY(above(progress));
        // For the picture, a moment well into the backup when the machine lets us see one.
        m_app.waitFor(
            [](const ZRScene& s) {
                static const QRegularExpression percent(QStringLiteral("^Backing up presets\\.\\.\\. (\\d+)%$"));
                if (!find(s, "window", "QProgressDialog"))
                    return true; // already over
                for (const ZRSeen& w : s)
                    if (w.cls == QLatin1String("QLabel") && percent.match(w.text).hasMatch())
                        return percent.match(w.text).captured(1).toInt() >= 30;
                return false;
            },
            30000, &scene);
        if (find(scene, "window", "QProgressDialog")) {
            shot = shoot(QStringLiteral("backup-progress"), scene);
            picture(shot, progress.adjusted(-40, -30, 40, 30), QStringLiteral("progress"));
        }
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return !find(s, "window", "QProgressDialog"); }, 120000, &scene));
        m_device.emu().setReplyLatency(0);
        for (int slot : { 0, 4, 98 })
            QCOMPARE(m_device.emu()
                         .hostMessagesMatching(
                             ZR240Emulator::verbAndPath("rc", QStringLiteral("banks/user/%1").arg(slot)), from)
                         .size(),
                1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(backup).size() > 0, 30000);
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("backed-up"), scene);

        // Restore it: the question, the file dialog, then the whole user bank in
        // one request. A name changed on the device meanwhile comes back.
        // (The rename went to the edit buffer, not stored: the backup holds the old name.)
        const Json::Value backedUpName = m_device.emu().deviceValue(QStringLiteral("banks/user/4/name"));
        QVERIFY(backedUpName.isString());
        m_device.emu().setPresetName(true, 4, QStringLiteral("Changed Meanwhile"));
        QVERIFY(clickOn(scene, "widget", "QToolButton", QString(), "Restore"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "QMessageBox"); }, 30000, &scene));
        QVERIFY(above(find(scene, "window", "QMessageBox")->rect));
        shoot(QStringLiteral("restore-question"), scene);
        QVERIFY(clickOn(scene, "widget", "QPushButton", QString(), "Restore"));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "QFileDialog"); }, 30000, &scene));
        QVERIFY(above(find(scene, "window", "QFileDialog")->rect));
        from = m_device.emu().hostMessageCount();
        QVERIFY(ZRAppDriver::key("ctrl+a"));
        QVERIFY(ZRAppDriver::type(backup));
        QVERIFY(ZRAppDriver::key("Return"));
        // One request per slot, each naming its slot.
        QVERIFY(m_device.emu().waitForHostMessages(ZR240Emulator::verbAndPath("ssc", "banks/user"), 99, 120000, from));
        QSet<QString> restored;
        for (const ZR240HostMessage& m :
            m_device.emu().hostMessagesMatching(ZR240Emulator::verbAndPath("ssc", "banks/user"), from))
            if (m.item(3).isObject())
                for (const std::string& key : m.item(3).getMemberNames())
                    restored.insert(QString::fromStdString(key));
        QCOMPARE(restored.size(), 99);
        QVERIFY(m_app.waitFor(
            [](const ZRScene& s) { return !find(s, "window", "QProgressDialog") && !find(s, "window", "QFileDialog"); },
            120000, &scene));
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("restored"), scene);
        QVERIFY(m_device.emu().deviceValue(QStringLiteral("banks/user/4/name")) == backedUpName);

        // The board follows the device after its pop-ups: a zoomed pedal opened and
        // closed, then a preset selected on the device; the chooser opened and
        // closed, then another. Each time the board shows the device's chain, and a
        // knob turned on its first knobbed face writes that face's block.
        for (const bool zoom : { true, false }) {
            QVERIFY(m_app.waitStill(30000, &scene));
            const QVector<ZRSeen> faces = pedalsLeftToRight(scene);
            QVERIFY(faces.size() >= 2);
            if (zoom) {
                QVERIFY(ZRAppDriver::doubleClick(faces[0].centre()));
                QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "ZRPedalZoomedWidget"); }, 30000));
                QVERIFY(ZRAppDriver::key("Escape"));
                QVERIFY(
                    m_app.waitFor([](const ZRScene& s) { return !find(s, "window", "ZRPedalZoomedWidget"); }, 30000));
            } else {
                QVERIFY(ZRAppDriver::click(faces[0].centre(), 3));
                QVERIFY(m_app.waitFor(
                    [](const ZRScene& s) { return find(s, "window", "ZRPedalsWidget"); }, 30000, &scene));
                QVERIFY(clickOn(scene, "widget", "QPushButton", QString(), "Close"));
                QVERIFY(m_app.waitFor([](const ZRScene& s) { return !find(s, "window", "ZRPedalsWidget"); }, 30000));
            }
            const int slot = zoom ? 0 : 2;
            const QString title = zoom ? QStringLiteral("1. My Tone U1") : QStringLiteral("3. Riff [Verse] U3");
            from = m_device.emu().hostMessageCount();
            QVERIFY(m_device.emu().selectPresetOnDevice(true, slot));
            QVERIFY(m_app.waitFor([title](const ZRScene& s) { return titleIs(s, title); }, 30000));
            // The device's pedals in chain order (the amplifier has its own panel).
            QVector<int> positions;
            const Json::Value chain = m_device.emu().currentPreset()["fxc"];
            for (int position = 0; chain.isMember(std::to_string(position)); ++position) {
                const Json::Value& block = chain[std::to_string(position)];
                const std::string name = block.isMember("fx") ? block["fx"]["name"].asString() : block["name"].asString();
                if (name.rfind("amp.", 0) != 0)
                    positions << position;
            }
            const int shown = qMin(positions.size() + 1, 9); // and the empty slot, while there is room
            QVERIFY2(m_app.waitFor([this, shown](const ZRScene& s) { return pedalsLeftToRight(s).size() == shown; },
                         30000, &scene),
                qPrintable(QString::number(shown)));
            QVERIFY(m_app.waitStill(30000, &scene));
            shoot(zoom ? QStringLiteral("followed-after-zoom") : QStringLiteral("followed-after-chooser"), scene);
            const QVector<ZRSeen> now = pedalsLeftToRight(scene);
            const QVector<ZRSeen> dials = all(scene, "widget", "ZRFilmStripKnob");
            int face = -1;
            QPoint dial;
            for (int i = 0; i < now.size() - 1 && face < 0; ++i)
                for (const ZRSeen& d : dials)
                    if (now[i].rect.contains(d.rect)) {
                        face = i;
                        dial = d.centre();
                        break;
                    }
            QVERIFY(face >= 0);
            from = m_device.emu().hostMessageCount();
            // Up, or down when the knob already stands at its top: either way one value is written.
            QVERIFY(ZRAppDriver::drag(dial, dial - QPoint(0, 30)));
            ZR240HostMessage turned;
            if (!m_device.emu().waitForHostMessage(ZR240Emulator::verbIs("sp"), 3000, &turned, from))
                QVERIFY(ZRAppDriver::drag(dial, dial + QPoint(0, 60)));
            QVERIFY2(m_device.emu().waitForHostMessage(ZR240Emulator::verbIs("sp"), 30000, &turned, from),
                qPrintable(verbs(m_device.emu().hostMessages(), from)));
            QVERIFY2(turned.path().startsWith(QStringLiteral("preset/fxc/%1/").arg(positions[face])),
                qPrintable(turned.path()));
            QVERIFY(!m_device.emu().deviceValue(turned.path()).isNull());
        }

        // Copy, then an edit, then Paste: the paste writes the values of the copy,
        // not the edit's.
        // The device's selection made "Riff [Verse] U3" the library's current row.
        QVERIFY(m_app.waitStill(30000, &scene));
        QVERIFY(clickOn(scene, "widget", "QPushButton", "ZRCopyButton", QString()));
        knobs = all(scene, "widget", "ZRFilmStripKnob");
        std::sort(knobs.begin(), knobs.end(), [](const ZRSeen& a, const ZRSeen& b) {
            return a.rect.y() < b.rect.y() || (a.rect.y() == b.rect.y() && a.rect.x() < b.rect.x());
        });
        QVERIFY(!knobs.isEmpty());
        from = m_device.emu().hostMessageCount();
        const Json::Value copied = m_device.emu().currentPreset();
        QVERIFY(ZRAppDriver::drag(knobs[0].centre(), knobs[0].centre() - QPoint(0, 40)));
        const ZR240HostMessage edit = expectGain(from);
        const QStringList gainPath = edit.path().split(QLatin1Char('/'));
        QCOMPARE(gainPath.size(), 5);
        const std::string gainBlock = gainPath.at(2).toStdString();
        QVERIFY(copied["fxc"][gainBlock]["fx"]["GAIN"].isInt());
        QVERIFY(edit.item(3).asInt() != copied["fxc"][gainBlock]["fx"]["GAIN"].asInt());
        QVERIFY(m_app.waitStill(30000, &scene));
        from = m_device.emu().hostMessageCount();
        QVERIFY(clickOn(scene, "widget", "QPushButton", "ZRPasteButton", QString()));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "QMessageBox"); }, 30000, &scene));
        shoot(QStringLiteral("paste-question"), scene);
        QVERIFY(clickOn(scene, "widget", "QPushButton", QString(), "Paste"));
        const ZR240HostMessage paste = expect("ssc", "banks/user", from);
        QVERIFY2(paste.item(3).isMember("2"), qPrintable(paste.text().left(200)));
        QCOMPARE(paste.item(3)["2"]["fxc"][gainBlock]["fx"]["GAIN"].asInt(), copied["fxc"][gainBlock]["fx"]["GAIN"].asInt());
        QVERIFY(m_app.waitStill(30000, &scene));
        shoot(QStringLiteral("pasted"), scene);

        // An edit left unsaved, then close: the question; "No" ends the program
        // without storing anything.
        knobs = all(scene, "widget", "ZRFilmStripKnob");
        std::sort(knobs.begin(), knobs.end(), [](const ZRSeen& a, const ZRSeen& b) {
            return a.rect.y() < b.rect.y() || (a.rect.y() == b.rect.y() && a.rect.x() < b.rect.x());
        });
        from = m_device.emu().hostMessageCount();
        QVERIFY(ZRAppDriver::drag(knobs[0].centre(), knobs[0].centre() + QPoint(0, 40)));
        QVERIFY(expectGain(from).index >= 0);
        QVERIFY(m_app.waitFor(
            [](const ZRScene& s) {
                const ZRSeen* title = find(s, "widget", "ZRElidedLabel", "TitleLabel");
                return title && title->text.endsWith(QLatin1Char('*'));
            },
            30000));
        QVERIFY(ZRAppDriver::closeWindow(m_window));
        QVERIFY(m_app.waitFor([](const ZRScene& s) { return find(s, "window", "QMessageBox"); }, 30000, &scene));
        const ZRSeen* question = find(scene, "window", "QMessageBox");
        QVERIFY(above(question->rect));
        QVERIFY(find(scene, "widget", "QLabel", QString(),
            "The user preset has been modified. Do you want to store the changes before closing the application?"));
        shoot(QStringLiteral("close-question"), scene);
        from = m_device.emu().hostMessageCount();
        QVERIFY(clickOn(scene, "widget", "QPushButton", QString(), "No"));
        QVERIFY2(m_app.waitFinished(60000), qPrintable(m_app.log()));
        QCOMPARE(m_app.exitCode(), 0);
        QVERIFY(m_device.emu().hostMessagesMatching(ZR240Emulator::verbIs("mc"), from).isEmpty());
    }
};

QTEST_MAIN(tst_ZRJourney)
#include "tst_zrjourney.moc"

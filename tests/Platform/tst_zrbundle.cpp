// The bundle layout and the diagnostic line forms.
#include "zrbundle.h"
#include "zrlog.h"
#include "zrtestenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

namespace {
// Checks the resource paths, the registering of the built resource file and the exact text of the
// log macros. For the last, a message handler gathers the lines in this list, which is global
// because Qt takes a plain function that cannot capture anything.
QStringList g_lines;
void captureHandler(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_lines << msg;
}
} // namespace

class tst_ZRBundle : public QObject
{
    Q_OBJECT
private slots:
    void resourcesFolderIsBesideBin()
    {
        const QString folder = ZRBundle::resourcesFolder();
        QVERIFY(folder.endsWith(QStringLiteral("/Resources")));
        QCOMPARE(ZRBundle::resourceFilePath(), folder + QStringLiteral("/Resources.rcc"));
    }

    void builtResourceFileRegisters()
    {
        QVERIFY(QFile::exists(QStringLiteral(ZR_TEST_RCC)));
        QVERIFY(ZRTest::registerBuiltResources());
        // A ":/" path resolves only after the registration above.
        QVERIFY(QFile::exists(QStringLiteral(":/images/Splash/Klevaron_SplashScreen.png")));
    }

    void logLineForms()
    {
        g_lines.clear();
        const QtMessageHandler old = qInstallMessageHandler(captureHandler);
        // The macro must stay on the very next line, or the expected number is wrong.
        const int enterLine = __LINE__ + 1;
        ZR_ENTER();
        ZR_EXIT();
        // The percent signs and quotes must come out unchanged, as an argument and not as part of
        // the format.
        const char* outside = "100% %s \"name\"";
        const int logLine = __LINE__ + 1;
        ZR_LOG("Preset: %s, %d", outside, 7);
        // Restored before the first compare, since a failing one leaves the slot at once.
        qInstallMessageHandler(old);
        QCOMPARE(g_lines.size(), 3);
        // __TIME__ is when this file was compiled, not when the line was logged.
        const QString time = QStringLiteral(__TIME__);
        QCOMPARE(g_lines[0], QStringLiteral("Enter Time: %1, Function: logLineForms, File: tst_zrbundle.cpp, Line: %2")
                                 .arg(time).arg(enterLine));
        QVERIFY(g_lines[1].startsWith(QStringLiteral("Exit  Time: ") + time));
        QCOMPARE(g_lines[2], QStringLiteral("\"Log   Time: %1, Function: logLineForms, File: tst_zrbundle.cpp, Line: %2, "
                                            "Msg: \"\"Preset: 100% %s \"name\", 7\"")
                                 .arg(time).arg(logLine));
    }
};

QTEST_GUILESS_MAIN(tst_ZRBundle)
#include "tst_zrbundle.moc"

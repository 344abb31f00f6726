// ctest-labels: gui
// No GL integration is loaded unless the user's environment asks for one, and a
// program started afterwards inherits the user's environment, not the choice.
// Under the X server stage (xcb) the first case also proves that the platform
// kept its choice after the variable went: no GL driver is mapped.
#include "zrglintegration.h"

#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {
const char kVariable[] = "QT_XCB_GL_INTEGRATION";

// The variable as a program started now sees it ("unset" when it has none).
QByteArray seenByAChild()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("printf %s \"${QT_XCB_GL_INTEGRATION-unset}\"") });
    if (!child.waitForFinished(10000))
        return "<no answer>";
    return child.readAllStandardOutput();
}

QStringList glDriversMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("<maps unreadable>") };
    QStringList hits;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const char* driver : { "libGLX_mesa", "swrast_dri", "libLLVM", "libEGL_mesa" })
            if (line.contains(driver) && !hits.contains(QString::fromLatin1(driver)))
                hits << QString::fromLatin1(driver);
    return hits;
}
} // namespace

class tst_ZRGlIntegration : public QObject
{
    Q_OBJECT
private slots:
    // First: no window exists yet, so the choice made here is the one that holds.
    void noGlIntegrationAndNothingHandedOn()
    {
        qunsetenv(kVariable);
        ZRGlIntegration::avoidUnlessAsked();
        QCOMPARE(qgetenv(kVariable), QByteArray("none"));
        ZRGlIntegration::settle();
        QVERIFY(!qEnvironmentVariableIsSet(kVariable));
        QCOMPARE(seenByAChild(), QByteArray("unset"));

        QLabel shown(QStringLiteral("a window of widgets"));
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QCOMPARE(glDriversMapped(), QStringList());
    }

    void theUsersSettingWins()
    {
        qputenv(kVariable, "xcb_egl");
        ZRGlIntegration::avoidUnlessAsked();
        ZRGlIntegration::settle();
        QCOMPARE(qgetenv(kVariable), QByteArray("xcb_egl"));
        QCOMPARE(seenByAChild(), QByteArray("xcb_egl"));
        qunsetenv(kVariable);
    }
};

QTEST_MAIN(tst_ZRGlIntegration)
#include "tst_zrglintegration.moc"

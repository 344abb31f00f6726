// The desktop opener hands on web and mail addresses and our own files only.
#include "zrdesktop.h"
#include "zrtestenv.h"

#include <QtTest>

// Sends a list of addresses through the opener, with a handler in place of the real desktop that
// records what reaches it. A local file passes only while its path is remembered as our own.
class tst_ZRDesktop : public QObject
{
    Q_OBJECT
private slots:
    void opensOnlyWhatIsSafe()
    {
        ZRTest::TempHome home;
        const QString own = home.path() + QStringLiteral("/installer.pkg");
        const QString foreign = home.path() + QStringLiteral("/other.sh");
        // Both files really exist, so the foreign one is refused for not being remembered, not for
        // being missing.
        for (const QString& path : { own, foreign }) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ZRDesktop::rememberOwnFile(own);

        QList<QUrl> opened;
        ZRDesktop::setHandler([&](const QUrl& url) {
            opened << url;
            return true;
        });
        const QList<QPair<QUrl, bool>> cases {
            { QUrl(QStringLiteral("https://help.example.org/manual")), true },
            { QUrl(QStringLiteral("http://help.example.org/")), true },
            { QUrl(QStringLiteral("mailto:support@example.org")), true },
            { QUrl::fromLocalFile(own), true },
            { QUrl::fromLocalFile(foreign), false },
            { QUrl::fromLocalFile(home.path()), false },
            { QUrl(QStringLiteral("file:///etc/passwd")), false },
            { QUrl(QStringLiteral("javascript:alert(1)")), false },
            { QUrl(QStringLiteral("ftp://example.org/x")), false },
            { QUrl(QStringLiteral("https://")), false },
            { QUrl(), false },
        };
        for (const auto& c : cases)
            QCOMPARE(ZRDesktop::openUrl(c.first), c.second);
        // Four cases expect true; a higher count would mean that a refused address still reached
        // the handler.
        QCOMPARE(opened.size(), 4);

        // The file is still on disk; forgetting its path is enough to have it refused.
        ZRDesktop::forgetOwnFile(own);
        QVERIFY(!ZRDesktop::openUrl(QUrl::fromLocalFile(own)));
        // The handler refers to the local list, so it must not outlive this slot.
        ZRDesktop::setHandler(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_ZRDesktop)
#include "tst_zrdesktop.moc"

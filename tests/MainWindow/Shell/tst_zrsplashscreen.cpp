// The splash and About window under the mouse: the splash ignores clicks, the
// About window hides on a click outside its text, its links go through the
// restricted opener.
#include "zrdesktop.h"
#include "zrsplashscreen.h"
#include "zrtestenv.h"

#include <QLabel>
#include <QtTest>

class tst_ZRSplashScreen : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

    static QPixmap picture()
    {
        QPixmap pixmap(640, 400);
        pixmap.fill(Qt::black);
        return pixmap;
    }

private slots:
    void splashIgnoresClicks()
    {
        ZRSplashScreen splash(picture(), QStringLiteral("text"), true);
        splash.setAttribute(Qt::WA_DeleteOnClose, false);
        splash.show();
        QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseDClick(&splash, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(splash.isVisible());
    }

    void aboutHidesOnClicksOutsideItsText()
    {
        ZRSplashScreen about(picture(), QStringLiteral("<a href=\"https://www.klevaron.com\">Klevaron</a>"), false);
        about.setAttribute(Qt::WA_DeleteOnClose, false);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QRect text = about.label()->frameGeometry();
        QVERIFY(text.left() >= 158 && text.top() >= 250);
        // The text's own pixels, its border included, keep the window open.
        QTest::mouseClick(&about, Qt::LeftButton, {}, text.center());
        QTest::mouseClick(&about, Qt::LeftButton, {}, text.topLeft());
        QVERIFY(about.isVisible());
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!about.isVisible());
    }

    // The About window's links go through the restricted opener: a web address is
    // handed on, a local program is not.
    void aboutLinksGoThroughTheOpener()
    {
        QList<QUrl> opened;
        ZRDesktop::setHandler([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        ZRSplashScreen about(picture(), QStringLiteral("<a href=\"https://www.klevaron.com\">Klevaron</a>"), false);
        about.setAttribute(Qt::WA_DeleteOnClose, false);
        emit about.label()->linkActivated(QStringLiteral("https://www.klevaron.com"));
        emit about.label()->linkActivated(QStringLiteral("file:///usr/bin/xterm"));
        ZRDesktop::setHandler(nullptr);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.klevaron.com"))});
    }
};

QTEST_MAIN(tst_ZRSplashScreen)
#include "tst_zrsplashscreen.moc"

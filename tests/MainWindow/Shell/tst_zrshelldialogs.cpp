// The shell's small windows: the splash and About window under the mouse, the
// prompt dialog's answer, and the main window's mouse filter.
#include "zrglobaleventfilter.h"
#include "zrmainwindow.h"
#include "zrpromptdialog.h"
#include "zrsplashscreen.h"
#include "zrtestenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include "zrdesktop.h"

#include <QtTest>

// Drives the shell's small windows with synthetic mouse events and checks what stays visible, what
// is recorded and what is passed on. The splash and About tests build the same window class, told
// apart by its last constructor argument, over a shared plain picture. The prompt test fills the
// dialog's members directly and reads the pressed button back from it. The filter test sends
// events straight to a disabled main window. Windows live on the stack, so none of them may delete
// itself on closing.
class tst_ZRShellDialogs : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

    // The size matters to the click tests: at 640 by 400 the corner point (20, 20) lies on the
    // picture but far from the text.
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
        // The splash is a local variable, so deletion on close would free memory that was not
        // allocated with new.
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
        // The label's rectangle in its parent's coordinates, the same ones the clicks on the
        // window use.
        const QRect text = about.label()->frameGeometry();
        QVERIFY(text.left() >= 158 && text.top() >= 250);
        // The text's own pixels, its border included, keep the window open.
        QTest::mouseClick(&about, Qt::LeftButton, {}, text.center());
        QTest::mouseClick(&about, Qt::LeftButton, {}, text.topLeft());
        QVERIFY(about.isVisible());
        // Left of 158 and above 250, so outside the text whatever its exact size.
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!about.isVisible());
    }

    // The About window's links go through the restricted opener: a web address is
    // handed on, a local program is not.
    void aboutLinksGoThroughTheOpener()
    {
        QList<QUrl> opened;
        // The handler takes the place of really opening an address and records what gets through.
        // Returning true reports success.
        ZRDesktop::setHandler([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        ZRSplashScreen about(picture(), QStringLiteral("<a href=\"https://www.klevaron.com\">Klevaron</a>"), false);
        about.setAttribute(Qt::WA_DeleteOnClose, false);
        // The signal is emitted directly, which tests the connection behind the link without
        // having to hit its pixels.
        emit about.label()->linkActivated(QStringLiteral("https://www.klevaron.com"));
        emit about.label()->linkActivated(QStringLiteral("file:///usr/bin/xterm"));
        // The handler refers to the local list, so it must be removed before that list goes out of
        // scope.
        ZRDesktop::setHandler(nullptr);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.klevaron.com"))});
    }

    void promptReportsTheButtonPressed()
    {
        ZRPromptDialog prompt;
        prompt.m_pTextLabel->setText(QStringLiteral("Store the preset?"));
        prompt.setIcon(QMessageBox::Question);
        QVERIFY(!prompt.m_pIconLabel->pixmap(Qt::ReturnByValue).isNull());
        auto* yes = new QPushButton(QStringLiteral("Yes"), &prompt);
        auto* no = new QPushButton(QStringLiteral("No"), &prompt);
        for (QPushButton* b : {no, yes}) {
            b->setFixedWidth(80);
            // Both buttons go in at index 1, so the later one pushes the earlier one right.
            // Inserting no and then yes gives: left spacer, yes, no, right spacer.
            prompt.m_pButtonLayout->insertWidget(1, b);
            connect(b, &QPushButton::clicked, &prompt, &ZRPromptDialog::onPushButtonClicked);
        }
        // The buttons stand between the two spacers.
        QCOMPARE(prompt.m_pButtonLayout->itemAt(0)->spacerItem(), prompt.m_pLeftSpacer);
        QCOMPARE(prompt.m_pButtonLayout->itemAt(1)->widget(), yes);
        QCOMPARE(prompt.m_pButtonLayout->itemAt(3)->spacerItem(), prompt.m_pRightSpacer);

        prompt.show();
        QTest::mouseClick(no, Qt::LeftButton);
        // One click does two things: it records the button and closes the prompt.
        QCOMPARE(prompt.m_pClickedButton, no);
        QVERIFY(!prompt.isVisible());

        // Closed by its title-bar button: no answer.
        prompt.m_pClickedButton = nullptr;
        prompt.show();
        prompt.close();
        QVERIFY(!prompt.m_pClickedButton);
    }

    void mouseFilterReenablesTheWindow()
    {
        ZRMainWindow window(nullptr);
        window.installEventFilter(ZRGlobalEventFilter::getInstance(nullptr));
        window.setEnabled(false);
        // sendEvent() hands the event over directly, although the window is disabled and would get
        // no mouse input from the user. The result is true when the filter swallows the event.
        auto send = [&window](QEvent::Type type) {
            QMouseEvent event(type, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            return QCoreApplication::sendEvent(&window, &event);
        };
        send(QEvent::MouseButtonDblClick);
        // The release that ends a double click is swallowed and changes nothing.
        QVERIFY(send(QEvent::MouseButtonRelease));
        QVERIFY(!window.isEnabled());
        // The double click covers one release only; this next one counts as an ordinary release
        // and enables the window.
        send(QEvent::MouseButtonRelease);
        QVERIFY(window.isEnabled());
    }
};

QTEST_MAIN(tst_ZRShellDialogs)
#include "tst_zrshelldialogs.moc"

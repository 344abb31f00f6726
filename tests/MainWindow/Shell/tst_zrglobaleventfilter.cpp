// The main window's mouse filter: the release that ends a double click is
// swallowed, the next one enables the window again.
#include "zrglobaleventfilter.h"
#include "zrmainwindow.h"
#include "zrtestenv.h"

#include <QtTest>

class tst_ZRGlobalEventFilter : public QObject
{
    Q_OBJECT

    ZRTest::TempHome m_home;

private slots:
    void mouseFilterReenablesTheWindow()
    {
        ZRMainWindow window(nullptr);
        window.installEventFilter(ZRGlobalEventFilter::getInstance(nullptr));
        window.setEnabled(false);
        auto send = [&window](QEvent::Type type) {
            QMouseEvent event(type, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            return QCoreApplication::sendEvent(&window, &event);
        };
        send(QEvent::MouseButtonDblClick);
        // The release that ends a double click is swallowed and changes nothing.
        QVERIFY(send(QEvent::MouseButtonRelease));
        QVERIFY(!window.isEnabled());
        send(QEvent::MouseButtonRelease);
        QVERIFY(window.isEnabled());
    }
};

QTEST_MAIN(tst_ZRGlobalEventFilter)
#include "tst_zrglobaleventfilter.moc"

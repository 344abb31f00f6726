// The main window's mouse filter: the release that ends a double click is
// swallowed, the next one enables the window again; a double click whose release
// went to a pop-up swallows nothing later.
#include "zrglobaleventfilter.h"
#include "zrmainwindow.h"
#include "zrtestenv.h"

#include <QPushButton>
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

    // The double click on a face opens the zoomed pedal, which takes the release;
    // the next click on an on/off switch, however much later, still toggles it.
    void aReleaseTakenByAPopUpLeavesTheNextClickWhole()
    {
        QWidget face;
        auto* onOff = new QPushButton(&face);
        onOff->setCheckable(true);
        onOff->resize(20, 20);
        face.installEventFilter(ZRGlobalEventFilter::getInstance(nullptr));
        onOff->installEventFilter(ZRGlobalEventFilter::getInstance(nullptr));
        face.show();
        const auto send = [](QWidget* to, QEvent::Type type) {
            QMouseEvent event(type, QPointF(5, 5), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            return QCoreApplication::sendEvent(to, &event);
        };
        send(&face, QEvent::MouseButtonDblClick);
        QWidget popUp; // not watched by the filter
        send(&popUp, QEvent::MouseButtonRelease);
        QSignalSpy clicks(onOff, &QPushButton::clicked);
        send(onOff, QEvent::MouseButtonPress);
        send(onOff, QEvent::MouseButtonRelease);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(onOff->isChecked());
        QVERIFY(!onOff->isDown());
    }
};

QTEST_MAIN(tst_ZRGlobalEventFilter)
#include "tst_zrglobaleventfilter.moc"

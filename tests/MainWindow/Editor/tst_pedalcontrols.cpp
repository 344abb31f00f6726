// The editor's own controls: relative-drag sliders, the held-back click, the
// bound switch and slider echo rules, and the drag-token registry.
#include "stamppedaldata.h"
#include "zrdragtokens.h"
#include "zreqslider.h"
#include "zrspecialslider.h"
#include "zrswitch.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Tests the editor's controls with hand-made mouse events sent straight to the widget, and the
// drag-token registry without any widget. The slider and switch tests bind a local record, connect
// the control's change signal to its own slot and count what the control sends on. User input has
// to be reported with the record's address, while device values move the control silently. Each
// test builds its own objects, so their order does not matter.
void press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// A move has no button of its own; the left button appears only in the buttons state, which marks
// the move as a drag.
void dragTo(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// By the time of a release the button is already up, so the buttons state is empty while the event
// still names the left button.
void release(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

class tst_PedalControls : public QObject
{
    Q_OBJECT

private slots:
    // Each row works out as pressValue + distance / span x (maximum - minimum), truncated and held
    // within the range. For 0..2 with a span of 30, 15 pixels are 0.5 x 2 = 1 step, up from 0 or
    // down from 2. With an empty range the distance has no effect.
    void dragArithmetic_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pressValue");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("expected");
        QTest::newRow("half of the volume span") << 0 << 99 << 0 << 45 << 90 << 49;
        QTest::newRow("whole span") << 0 << 99 << 0 << 90 << 90 << 99;
        QTest::newRow("past the top") << 0 << 99 << 50 << 500 << 90 << 99;
        QTest::newRow("below the press from zero") << 0 << 99 << 0 << -30 << 90 << 0;
        QTest::newRow("EQ one step") << 0 << 2 << 0 << 15 << 30 << 1;
        QTest::newRow("EQ back down") << 0 << 2 << 2 << -15 << 30 << 1;
        QTest::newRow("empty range") << 5 << 5 << 5 << 40 << 90 << 5;
        QTest::newRow("offset range") << 10 << 20 << 10 << 45 << 90 << 15;
    }
    void dragArithmetic()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, pressValue);
        QFETCH(int, distance);
        QFETCH(int, span);
        QFETCH(int, expected);
        QCOMPARE(ZRSpecialSlider::dragValue(minimum, maximum, pressValue, distance, span), expected);
    }

    // The value follows the distance dragged, never where the press landed.
    void verticalSliderFollowsDistance()
    {
        ZRSpecialSlider slider(Qt::Vertical);
        slider.setRange(0, 99);
        slider.resize(20, 200);
        slider.setValue(0);
        press(&slider, QPoint(10, 20)); // far from the handle at the bottom
        QCOMPARE(slider.value(), 0);
        // 45 pixels above the press at y = 20; with a span of 90 that is 49.5, cut to 49.
        dragTo(&slider, QPoint(10, -25));
        QCOMPARE(slider.value(), 49);
        // Measured from the press, this is 40 pixels down, so the value returns to 0 however far
        // up the drag had been.
        dragTo(&slider, QPoint(10, 60));
        QCOMPARE(slider.value(), 0);
        release(&slider, QPoint(10, 60));
        QCOMPARE(slider.value(), 0);
    }

    // Each step of a drag reports once with the address; the device's value does not.
    void eqSliderReportsUserStepsOnly()
    {
        stParamData param;
        param.value = 0;
        param.fullAddress = QStringLiteral("preset/fxc/3/LOW BW");
        ZREQSlider slider(Qt::Horizontal);
        slider.setRange(0, 2);
        slider.resize(60, 20);
        slider.m_pParamData = &param;
        // The slider's own valueChanged fires for any change; the slot it feeds is where user
        // steps are told apart from device values.
        connect(&slider, &QSlider::valueChanged, &slider, &ZREQSlider::onEQSliderValueChanged);
        QSignalSpy sent(&slider, &ZREQSlider::sliderValueChanged);
        press(&slider, QPoint(5, 10));
        // 15 pixels from the press is one step and the next move, 30 pixels from it, is two. Each
        // move crosses one step, so each brings one report.
        dragTo(&slider, QPoint(20, 10));
        dragTo(&slider, QPoint(35, 10));
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(0), (QVariantList { 1, param.fullAddress }));
        QCOMPARE(sent.at(1), (QVariantList { 2, param.fullAddress }));
        slider.onPedalValueChanged(0);
        slider.onPedalValueChanged(7); // out of range: stored as the slider holds it
        QCOMPARE(slider.value(), 2);
        QCOMPARE(param.value, 2);
        QCOMPARE(sent.count(), 2);
    }

    void switchClickIsHeldBackAndDoubleClickCountsOnce()
    {
        stParamData param;
        param.value = 0;
        param.fullAddress = QStringLiteral("preset/fxc/0/fx/LOOSETIGHT");
        ZRSwitch button;
        button.setCheckable(true);
        button.resize(30, 30);
        button.m_pParamData = &param;
        connect(&button, &QAbstractButton::toggled, &button, &ZRSwitch::onSwitchValueChanged);
        QSignalSpy sent(&button, &ZRSwitch::switchValueChanged);

        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // mouseClick() has already sent both press and release, so an unchanged state here shows
        // that the release was held back.
        QVERIFY(!button.isChecked()); // the release waits 200 ms
        QTRY_VERIFY(button.isChecked());
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0), (QVariantList { 1, param.fullAddress }));

        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_COMPARE(sent.count(), 2);
        // Outlasts the 200 ms delay, so a leftover toggle would have raised the count to 3.
        QTest::qWait(350);
        QCOMPARE(sent.count(), 2);
        QVERIFY(!button.isChecked());
    }

    // A device value moves the switch silently, whatever non-zero number it is.
    void switchTakesDeviceValuesWithoutEcho()
    {
        stParamData param;
        param.value = 0;
        ZRSwitch button;
        button.setCheckable(true);
        button.m_pParamData = &param;
        connect(&button, &QAbstractButton::toggled, &button, &ZRSwitch::onSwitchValueChanged);
        QSignalSpy sent(&button, &ZRSwitch::switchValueChanged);
        button.onPedalValueChanged(1);
        QVERIFY(button.isChecked());
        // Switching off in between makes the 2 cause a real change, which proves that values other
        // than 1 count as on.
        button.onPedalValueChanged(0);
        button.onPedalValueChanged(2);
        QVERIFY(button.isChecked());
        QCOMPARE(sent.count(), 0);
        // Unbound: it moves and reports nothing.
        ZRSwitch loose;
        loose.setCheckable(true);
        connect(&loose, &QAbstractButton::toggled, &loose, &ZRSwitch::onSwitchValueChanged);
        QSignalSpy looseSent(&loose, &ZRSwitch::switchValueChanged);
        // toggle() fires toggled and so reaches the slot, but with no record there is no address
        // to report under.
        loose.toggle();
        QCOMPARE(looseSent.count(), 0);
    }

    // A token is a number that the registry maps back to a pointer, so a payload read later cannot
    // lead to an object that has been withdrawn. The object is only compared by address, so a
    // plain int will do.
    void dragTokensNameOnlyLiveObjectsOfTheirKind()
    {
        int object = 0;
        const qint64 token = ZRDragTokens::issue(&object, ZRDragTokens::BoardItem);
        qint64 read = 0;
        QVERIFY(ZRDragTokens::readPayload(ZRDragTokens::payload(token), read));
        QCOMPARE(read, token);
        QCOMPARE(ZRDragTokens::resolve(read, ZRDragTokens::BoardItem), static_cast<void*>(&object));
        // The token is valid, but it was issued for another kind, so the lookup yields null
        // instead of a pointer of the wrong type.
        QCOMPARE(ZRDragTokens::resolve(read, ZRDragTokens::AmpFace), nullptr);
        // A number next to a real token that was never issued resolves to nothing.
        QCOMPARE(ZRDragTokens::resolve(read + 1, ZRDragTokens::BoardItem), nullptr);
        // The owner has to revoke before its object goes away; after that the same number gives
        // null.
        ZRDragTokens::revoke(token);
        QCOMPARE(ZRDragTokens::resolve(read, ZRDragTokens::BoardItem), nullptr);
        // Payloads that are not exactly one token.
        QVERIFY(!ZRDragTokens::readPayload(QByteArray(), read));
        // 7 bytes are one short of a qint64, and the 16 below would hold two.
        QVERIFY(!ZRDragTokens::readPayload(QByteArray(7, 'x'), read));
        QVERIFY(!ZRDragTokens::readPayload(QByteArray(16, 'x'), read));
    }
};

QTEST_MAIN(tst_PedalControls)
#include "tst_pedalcontrols.moc"

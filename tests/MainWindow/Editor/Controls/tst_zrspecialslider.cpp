// The relative-drag slider: the value follows the distance dragged from the
// press, whatever the range.
#include "../zrslidermouse.h"
#include "zrspecialslider.h"

#include <QtTest>

using namespace ZRSliderMouse;

// Tests the slider in two parts: the static dragValue() with a table of distances, then a real
// vertical slider moved by the mouse helpers of ZRSliderMouse. The second part relies on the same
// arithmetic, so a failure there alone points to the event handling.
class tst_ZRSpecialSlider : public QObject
{
    Q_OBJECT

private slots:
    // The value is pressValue + distance / span x (maximum - minimum), truncated and held within
    // the range: 45 / 90 x 99 = 49.5 gives 49, and 10 + 45 / 90 x 10 gives 15.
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
        // From y = 20 to -25 is 45 pixels up, half of a 90-pixel span, hence 49.
        dragTo(&slider, QPoint(10, -25));
        QCOMPARE(slider.value(), 49);
        // Distance counts from the press, not from the last move: 40 pixels below it, the value
        // stops at the minimum.
        dragTo(&slider, QPoint(10, 60));
        QCOMPARE(slider.value(), 0);
        release(&slider, QPoint(10, 60));
        QCOMPARE(slider.value(), 0);
    }
};

QTEST_MAIN(tst_ZRSpecialSlider)
#include "tst_zrspecialslider.moc"

// The film-strip knob: its arithmetic as tables (frames, drag distances, spans,
// empty ranges), the no-echo reporting rules, device values by address, the
// mouse rules, the frame it paints and the keyboard focus only a drawn knob takes.
// ctest-labels: gui
#include "stamppedaldata.h"
#include "zrfilmstripknob.h"
#include "zrknobmath.h"
#include "zrcommunicationmanager.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Checks the film-strip knob on two levels: the functions of ZRKnobMath against tables of worked
// values, and real knobs driven by synthetic mouse, key and device input. Bound knobs mostly come
// from boundKnob(), which points them at the shared record m_param, so a test can compare the
// knob's value, the record and the signals after one input. sliderValueChanged stands for the
// user's changes, while valueChangedWithAddress also fires for a new value that arrives by
// address. The painting tests write a strip of flat colours to a temporary directory and tell from
// one pixel which frame was drawn.
const QString kAddress = QStringLiteral("preset/fxc/2/fx/GAIN");

// A vertical strip of `frames` frames, each 4 x 4 pixels of its own colour.
QString writeStrip(const QTemporaryDir& dir, int frames, bool vertical)
{
    QImage strip(vertical ? QSize(4, 4 * frames) : QSize(4 * frames, 4), QImage::Format_RGB32);
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const QPoint p = vertical ? QPoint(i, 4 * f + j) : QPoint(4 * f + i, j);
                // Red rises and green falls by 10 per frame, so one pixel identifies its frame.
                // Both channels stay within 0..255 only up to frame 25, and frameColour() has to
                // use the same formula.
                strip.setPixel(p, qRgb(f * 10, 255 - f * 10, 0));
            }
    const QString path = dir.filePath(QStringLiteral("strip.png"));
    strip.save(path);
    // The file lives only as long as dir, so the caller keeps dir in scope while a knob loads the
    // path.
    return path;
}

QColor frameColour(int frame)
{
    return QColor(frame * 10, 255 - frame * 10, 0);
}
} // namespace

class tst_ZRFilmStripKnob : public QObject
{
    Q_OBJECT

    QWidget m_parent;
    // One record serves every knob from boundKnob(). Each call resets it, so a second call also
    // changes what an earlier, still living knob is bound to.
    stParamData m_param;

    // A bound knob of range 0..max at `value`, built the way the views build one:
    // range and value first, then the binding.
    ZRFilmStripKnob* boundKnob(int max, int value, const QString& strip = QString())
    {
        // m_parent owns the knob, so one left behind when a failed check returns early is still
        // deleted with the fixture.
        auto* knob = new ZRFilmStripKnob(strip, 99, true, &m_parent);
        knob->setRange(0, max);
        knob->setValue(value);
        m_param = stParamData();
        m_param.key = QStringLiteral("GAIN");
        m_param.fullAddress = kAddress;
        m_param.value = value;
        // Bound only now because an unbound knob reports nothing: the range and value set above
        // reach neither the record nor a signal.
        knob->m_pParamData = &m_param;
        knob->m_strParamName = m_param.key;
        knob->m_iKnobWidth = knob->m_iKnobHeight = 20;
        knob->setGeometry(0, 0, 20, 20);
        return knob;
    }

    // Presses, moves in a single step and releases at the end point. Widget y grows downwards, so
    // pixelsUp is subtracted: 100 ends at y = -90, well outside the knob, and a negative distance
    // drags down.
    static void drag(ZRFilmStripKnob* knob, int pixelsUp)
    {
        const QPoint press(10, 10);
        QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, press);
        // A move has no button of its own, hence NoButton, while the held left button goes into
        // the buttons state. sendEvent() hands it straight to the knob, so the real cursor plays
        // no part.
        QMouseEvent move(QEvent::MouseMove, QPointF(press.x(), press.y() - pixelsUp), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(knob, &move);
        QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, QPoint(press.x(), press.y() - pixelsUp));
    }

private slots:
    // Qt Test runs this once, after the last test function. The pointer may still be null then,
    // and delete does nothing in that case.
    void cleanupTestCase() { delete ZRCommunicationManager::m_pInstance; }

    // The frames follow (value - minimum) x (frames - 1) / (maximum - minimum), cut to an integer:
    // 49 x 98 / 99 = 48.5 gives 48, and 5 x 98 / 9 = 54.4 gives 54. Values outside the range take
    // the first or last frame. An empty or inverted range, or a strip without frames, gives frame
    // 0.
    void frameForValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("frame");
        QTest::newRow("minimum") << 0 << 0 << 99 << 99 << 0;
        QTest::newRow("middle") << 49 << 0 << 99 << 99 << 48;
        QTest::newRow("maximum") << 99 << 0 << 99 << 99 << 98;
        QTest::newRow("small range") << 5 << 0 << 9 << 99 << 54;
        QTest::newRow("negative minimum") << 0 << -12 << 12 << 99 << 49;
        QTest::newRow("below range") << -5 << 0 << 99 << 99 << 0;
        QTest::newRow("above range") << 150 << 0 << 99 << 99 << 98;
        QTest::newRow("empty range") << 3 << 3 << 3 << 99 << 0;
        QTest::newRow("inverted range") << -1 << 0 << -1 << 99 << 0;
        QTest::newRow("no frames") << 50 << 0 << 99 << 0 << 0;
    }
    void frameForValue()
    {
        QFETCH(int, value);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, frames);
        QFETCH(int, frame);
        QCOMPARE(ZRKnobMath::frameForValue(value, minimum, maximum, frames), frame);
    }

    // The result is pressValue + pixelsUp / span x (maximum - minimum), held within the range and
    // then cut to an integer: 25 / 50 x 9 = 4.5 gives 4. The row at -40 pixels tells the kind of
    // cut: -0.4 x 24 = -9.6 has to become -9, where rounding down would give -10. An empty range
    // or a zero span leaves the press value as it was.
    void dragValue_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pressValue");
        QTest::addColumn<int>("pixelsUp");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("value");
        QTest::newRow("half the span") << 0 << 99 << 0 << 100 << 200 << 49;
        QTest::newRow("the whole span") << 0 << 99 << 0 << 200 << 200 << 99;
        QTest::newRow("beyond the span") << 0 << 99 << 0 << 500 << 200 << 99;
        QTest::newRow("down from the minimum") << 0 << 99 << 0 << -40 << 200 << 0;
        QTest::newRow("down from the middle") << 0 << 99 << 50 << -100 << 200 << 0;
        QTest::newRow("no movement") << 0 << 99 << 37 << 0 << 200 << 37;
        QTest::newRow("small range") << 0 << 9 << 0 << 25 << 50 << 4;
        QTest::newRow("negative minimum") << -12 << 12 << 0 << 25 << 100 << 6;
        QTest::newRow("truncated toward zero") << -12 << 12 << 0 << -40 << 100 << -9;
        QTest::newRow("empty range") << 5 << 5 << 5 << 100 << 200 << 5;
        QTest::newRow("inverted range") << 0 << -1 << 0 << 100 << 200 << 0;
        QTest::newRow("zero span") << 0 << 99 << 20 << 100 << 0 << 20;
    }
    void dragValue()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, pressValue);
        QFETCH(int, pixelsUp);
        QFETCH(int, span);
        QFETCH(int, value);
        // 300 is an arbitrary press height. Only the difference between the two y positions
        // matters, and a smaller y means up.
        QCOMPARE(ZRKnobMath::dragValue(minimum, maximum, pressValue, 300, 300 - pixelsUp, span), value);
    }

    // The span depends on the maximum alone, with the step between 9 and 10: up to 9 the whole
    // range takes 50 pixels, from 10 on it takes 200.
    void dragSpanByMaximum()
    {
        QCOMPARE(ZRKnobMath::dragSpanForMaximum(9), 50);
        QCOMPARE(ZRKnobMath::dragSpanForMaximum(1), 50);
        QCOMPARE(ZRKnobMath::dragSpanForMaximum(-1), 50);
        QCOMPARE(ZRKnobMath::dragSpanForMaximum(10), 200);
        QCOMPARE(ZRKnobMath::dragSpanForMaximum(99), 200);
    }

    void stripsAreCutIntoFrames()
    {
        QCOMPARE(ZRKnobMath::frameSize(QSize(64, 99 * 64), 99, true), QSize(64, 64));
        QCOMPARE(ZRKnobMath::frameSize(QSize(99 * 50, 40), 99, false), QSize(50, 40));
        // A remainder is dropped; an empty strip or no frames cut nothing.
        QCOMPARE(ZRKnobMath::frameSize(QSize(10, 205), 10, true), QSize(10, 20));
        QVERIFY(ZRKnobMath::frameSize(QSize(), 99, true).isEmpty());
        QVERIFY(ZRKnobMath::frameSize(QSize(10, 10), 0, true).isEmpty());
        // Frame 3 has three frames before it: 3 x 20 = 60 pixels down a vertical strip, or 3 x 10
        // = 30 across a horizontal one.
        QCOMPARE(ZRKnobMath::frameRect(3, QSize(10, 20), true), QRect(0, 60, 10, 20));
        QCOMPARE(ZRKnobMath::frameRect(3, QSize(10, 20), false), QRect(30, 0, 10, 20));
    }

    void dialMapping()
    {
        const QSizeF size(100, 100);
        // 240 degrees (lower left) is the minimum, -60 degrees (lower right) the maximum, 90 degrees the middle.
        QCOMPARE(ZRKnobMath::dialValueFromPoint(QPointF(25, 50 + 43.3), size, 0, 100), 0);
        // The dial sweeps 300 degrees. 43.3 is slightly less than 25 x tan 60 = 43.301, so this
        // point lies a trace before the end, at about 99.9998; expecting 100 means the dial rounds
        // to the nearest value, unlike a drag, which truncates.
        QCOMPARE(ZRKnobMath::dialValueFromPoint(QPointF(75, 50 + 43.3), size, 0, 100), 100);
        QCOMPARE(ZRKnobMath::dialValueFromPoint(QPointF(50, 0), size, 0, 100), 50);
        // With a single possible value the angle no longer counts.
        QCOMPARE(ZRKnobMath::dialValueFromPoint(QPointF(50, 0), size, 7, 7), 7);
    }

    // A drag reports each new value once, with the bound address, and stores it.
    void aDragReportsOnceAndStores()
    {
        ZRFilmStripKnob* knob = boundKnob(99, 0);
        QSignalSpy reported(knob, &ZRFilmStripKnob::sliderValueChanged);
        QSignalSpy withAddress(knob, &ZRFilmStripKnob::valueChangedWithAddress);
        // 100 pixels of the default 200 give 0.5 x 99 = 49.5, so 49. The helper moves in one step,
        // so a single report is due, and the release must not add another.
        drag(knob, 100);
        QCOMPARE(knob->value(), 49);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first(), (QList<QVariant>{49, kAddress}));
        QCOMPARE(withAddress.count(), 1);
        QCOMPARE(m_param.value, 49);
        // The same value again from the user's side is not reported again.
        knob->setValue(49);
        QCOMPARE(reported.count(), 1);
        // The small-range span the builders set: 25 pixels of 50 is half of 0..9.
        ZRFilmStripKnob* small = boundKnob(9, 0);
        // boundKnob() leaves the default span of 200, with which 25 pixels would give 25 / 200 x 9
        // = 1.1, so 1 instead of 4.
        small->m_iDragSpan = ZRKnobMath::dragSpanForMaximum(9);
        drag(small, 25);
        QCOMPARE(small->value(), 4);
        delete knob;
        delete small;
    }

    // Without a record there is no address to report under, so setting the range and value stays
    // silent.
    void buildingAndUnboundKnobsReportNothing()
    {
        ZRFilmStripKnob knob(QString(), 99, true, nullptr);
        QSignalSpy reported(&knob, &ZRFilmStripKnob::sliderValueChanged);
        knob.setRange(0, 99);
        knob.setValue(30);
        QCOMPARE(reported.count(), 0);
        // An unbound knob also ignores device values, whether they come with an address or
        // without, and keeps its 30.
        knob.onPedalValueChanged(12);
        knob.onValueChanged(12, kAddress);
        QCOMPARE(knob.value(), 30);
        ZRFilmStripKnob* bound = boundKnob(99, 30);
        QSignalSpy boundReported(bound, &ZRFilmStripKnob::sliderValueChanged);
        QCOMPARE(boundReported.count(), 0);
        delete bound;
    }

    // A device value must not go back out through sliderValueChanged. By address, a new value
    // moves the knob, updates the record and fires valueChangedWithAddress once; a value equal to
    // the record's stops before that.
    void deviceValuesAreNotEchoed()
    {
        ZRFilmStripKnob* knob = boundKnob(99, 10);
        QSignalSpy reported(knob, &ZRFilmStripKnob::sliderValueChanged);
        QSignalSpy withAddress(knob, &ZRFilmStripKnob::valueChangedWithAddress);
        knob->onValueChanged(10, kAddress); // what the record holds already
        QCOMPARE(withAddress.count(), 0);
        knob->onValueChanged(60, kAddress);
        QCOMPARE(withAddress.count(), 1);
        QCOMPARE(withAddress.first(), (QList<QVariant>{60, kAddress}));
        QCOMPARE(knob->value(), 60);
        QCOMPARE(m_param.value, 60);
        // Addresses compare exactly, letter case included.
        knob->onValueChanged(70, kAddress.toLower());
        knob->onValueChanged(70, QStringLiteral("preset/fxc/3/fx/GAIN"));
        QCOMPARE(knob->value(), 60);
        // This path has no address to compare. It sets both knob and record but fires neither
        // signal, so withAddress stays at 1 from the 60 above.
        knob->onPedalValueChanged(80);
        QCOMPARE(knob->value(), 80);
        QCOMPARE(m_param.value, 80);
        QCOMPARE(withAddress.count(), 1);
        QCOMPARE(reported.count(), 0);
        delete knob;
    }

    void mouseRules()
    {
        struct PressLog : QWidget
        {
            int presses = 0;
            void mousePressEvent(QMouseEvent*) override { ++presses; }
        } parent;
        // parent lives on the stack and owns the knob, so no delete is needed here.
        auto* knob = new ZRFilmStripKnob(QString(), 99, true, &parent);
        knob->setRange(0, 99);
        knob->setValue(20);
        knob->setGeometry(0, 0, 40, 40);
        // A right press reaches the widget the knob sits on; a left click without
        // movement changes nothing, wherever on the dial it lands.
        QTest::mousePress(knob, Qt::RightButton, Qt::NoModifier, QPoint(35, 35));
        QCOMPARE(parent.presses, 1);
        QTest::mouseClick(knob, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
        // Still 1: the left press stays with the knob, while the right press above was passed on.
        QCOMPARE(parent.presses, 1);
        QCOMPARE(knob->value(), 20);
        // The drag depends on the distance from the press only, not the path.
        drag(knob, 10);
        QCOMPARE(knob->value(), 24); // (20 / 99 + 10 / 200) x 99 = 24.95, truncated
        // An empty range does not drag.
        knob->setRange(4, 4);
        drag(knob, 150);
        QCOMPARE(knob->value(), 4);
        QCOMPARE(knob->currentFrame(), 0);
    }

    void paintsTheFrameOfTheValue_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::newRow("vertical strip") << true;
        QTest::newRow("horizontal strip") << false;
    }
    void paintsTheFrameOfTheValue()
    {
        QFETCH(bool, vertical);
        QTemporaryDir dir;
        const QString path = writeStrip(dir, 11, vertical);
        ZRFilmStripKnob knob(path, 11, vertical, nullptr);
        knob.setRange(0, 100);
        // The knob paints at this drawn size, which is separate from the widget's own size, so
        // both are set. Frames of 4 x 4 are shown at 8 x 8, and since each is one flat colour the
        // centre pixel keeps it.
        knob.m_iKnobWidth = knob.m_iKnobHeight = 8;
        knob.resize(8, 8);
        for (int value : {0, 50, 100, 73}) {
            knob.setValue(value);
            // With 11 frames over 0..100 the values show frames 0, 5, 10 and 7; 73 x 10 / 100 =
            // 7.3 covers a value between two frames.
            const int frame = ZRKnobMath::frameForValue(value, 0, 100, 11);
            QCOMPARE(knob.grab().toImage().pixelColor(4, 4), frameColour(frame));
        }
        // A drawn size left at 0 draws nothing over the background.
        knob.m_iKnobWidth = 0;
        // The loop ended on 73, so frame 7 is what would appear if the zero width were overlooked.
        QVERIFY(knob.grab().toImage().pixelColor(4, 4) != frameColour(7));
        // A strip that does not load draws nothing and still takes values.
        ZRFilmStripKnob missing(dir.filePath(QStringLiteral("none.png")), 99, true, nullptr);
        missing.setRange(0, 99);
        missing.m_iKnobWidth = missing.m_iKnobHeight = 8;
        missing.resize(8, 8);
        missing.setValue(40);
        QCOMPARE(missing.value(), 40);
        // No result to compare: painting only has to get through without a strip.
        missing.grab();
    }

    // Tab reaches a knob only while it draws something, and arrow keys on it then
    // report its value; a knob that shows nothing is passed over and keeps its value.
    void onlyADrawnKnobTakesTheFocus_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("drawnSize");
        QTest::addColumn<bool>("stripReadable");
        QTest::addColumn<bool>("takesFocus");
        QTest::newRow("drawn") << QSize(20, 20) << 20 << true << true;
        QTest::newRow("no size on screen") << QSize(0, 0) << 20 << true << false;
        QTest::newRow("no width on screen") << QSize(0, 20) << 20 << true << false;
        QTest::newRow("no drawn size") << QSize(20, 20) << 0 << true << false;
        QTest::newRow("no strip") << QSize(20, 20) << 20 << false << false;
    }
    void onlyADrawnKnobTakesTheFocus()
    {
        QFETCH(QSize, size);
        QFETCH(int, drawnSize);
        QFETCH(bool, stripReadable);
        QFETCH(bool, takesFocus);
        QTemporaryDir dir;
        const QString strip = stripReadable ? writeStrip(dir, 11, true) : dir.filePath(QStringLiteral("none.png"));
        QWidget window;
        auto* before = new QLineEdit(&window);
        before->setGeometry(0, 0, 60, 20);
        auto* knob = new ZRFilmStripKnob(strip, 11, true, &window);
        knob->setRange(0, 10);
        // The value goes in before the record is bound, so the spy and param start from a settled
        // 5.
        knob->showValue(5);
        stParamData param;
        param.fullAddress = kAddress;
        param.value = 5;
        knob->m_pParamData = &param;
        knob->setGeometry(QRect(QPoint(0, 30), size));
        knob->m_iKnobWidth = knob->m_iKnobHeight = drawnSize;
        // Qt's default tab order is the order of creation, so the knob sits between the two line
        // edits and a skipped knob sends the focus here.
        auto* after = new QLineEdit(&window);
        after->setGeometry(0, 60, 60, 20);
        window.resize(80, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // QApplication::focusWidget() reports a widget only in the active window, so the focus
        // checks have to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QSignalSpy reported(knob, &ZRFilmStripKnob::sliderValueChanged);
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), takesFocus ? static_cast<QWidget*>(knob) : after);
        // The key goes to the window, which passes it to whichever widget has the focus. On the
        // knob it is one step down, 5 to 4, reported and stored; on the line edit it leaves the
        // knob alone.
        QTest::keyClick(window.windowHandle(), Qt::Key_Down);
        QCOMPARE(knob->value(), takesFocus ? 4 : 5);
        QCOMPARE(reported.count(), takesFocus ? 1 : 0);
        QCOMPARE(param.value, takesFocus ? 4 : 5);
    }
};

QTEST_MAIN(tst_ZRFilmStripKnob)
#include "tst_zrfilmstripknob.moc"

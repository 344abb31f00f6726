// The pedal switch: the held-back click, the double click counted once, and
// device values taken without an echo.
#include "stamppedaldata.h"
#include "zrswitch.h"

#include <QSignalSpy>
#include <QtTest>

// Drives the switch with clicks and with device values, and counts what switchValueChanged sends.
// The tests connect toggled to onSwitchValueChanged themselves, so each change of state reaches
// the slot that decides whether to report. A click takes effect only after a delay, which is why
// the first test polls and waits.
class tst_ZRSwitch : public QObject
{
    Q_OBJECT

private slots:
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
        QVERIFY(!button.isChecked()); // the release waits 200 ms
        // Polls the event loop, since the delayed release needs it running to take effect.
        QTRY_VERIFY(button.isChecked());
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0), (QVariantList { 1, param.fullAddress }));

        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_COMPARE(sent.count(), 2);
        // Waits longer than the 200 ms delay, so a second toggle still pending would show up as a
        // third report.
        QTest::qWait(350);
        QCOMPARE(sent.count(), 2);
        // One toggle turns the checked switch off; two would have left it on.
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
        // Back to 0 first, so that the 2 has to switch it on again rather than find it on.
        button.onPedalValueChanged(0);
        button.onPedalValueChanged(2);
        QVERIFY(button.isChecked());
        QCOMPARE(sent.count(), 0);
        // Unbound: it moves and reports nothing.
        ZRSwitch loose;
        loose.setCheckable(true);
        connect(&loose, &QAbstractButton::toggled, &loose, &ZRSwitch::onSwitchValueChanged);
        QSignalSpy looseSent(&loose, &ZRSwitch::switchValueChanged);
        loose.toggle();
        QCOMPARE(looseSent.count(), 0);
    }
};

QTEST_MAIN(tst_ZRSwitch)
#include "tst_zrswitch.moc"

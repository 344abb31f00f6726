// The EQ slider: a drag reports each step once with the parameter's address;
// a value from the device moves it without an echo.
#include "stamppedaldata.h"
#include "zreqslider.h"
#include "../zrslidermouse.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ZRSliderMouse;

class tst_ZREQSlider : public QObject
{
    Q_OBJECT

private slots:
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
        connect(&slider, &QSlider::valueChanged, &slider, &ZREQSlider::onEQSliderValueChanged);
        QSignalSpy sent(&slider, &ZREQSlider::sliderValueChanged);
        press(&slider, QPoint(5, 10));
        dragTo(&slider, QPoint(20, 10));
        dragTo(&slider, QPoint(35, 10));
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(0), (QVariantList { 1, param.fullAddress }));
        QCOMPARE(sent.at(1), (QVariantList { 2, param.fullAddress }));
        slider.onPedalValueChanged(0);
        slider.onPedalValueChanged(7); // out of range: shown at the end, stored as sent
        QCOMPARE(slider.value(), 2);
        QCOMPARE(param.value, 7);
        QCOMPARE(sent.count(), 2);
        // The user's move from the end sends the value it shows.
        press(&slider, QPoint(35, 10));
        dragTo(&slider, QPoint(20, 10));
        QCOMPARE(sent.count(), 3);
        QCOMPARE(sent.at(2), (QVariantList { 1, param.fullAddress }));
    }
};

QTEST_MAIN(tst_ZREQSlider)
#include "tst_zreqslider.moc"

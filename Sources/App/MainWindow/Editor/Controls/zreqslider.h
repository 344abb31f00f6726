#pragma once
// A relative-drag slider bound to one parameter that reports each user change;
// a value shown from the model or the device is never reported.
#include "zrspecialslider.h"

#include <QString>

class ZREQSlider : public ZRSpecialSlider
{
    Q_OBJECT

public:
    ZREQSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit ZREQSlider(QWidget* parent = nullptr);

    QString m_strParamName;
    stParamData* m_pParamData = nullptr;

    // Shows `value` at the nearest end of the range and reports nothing; the bound
    // record keeps what it holds.
    void showValue(int value);

signals:
    void sliderValueChanged(int value, QString address);

public slots:
    void onEQSliderValueChanged();
    void onPedalValueChanged(int value);

private:
    bool m_bShowing = false;
};

#pragma once
// A relative-drag slider bound to one parameter that reports each user change.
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

signals:
    void sliderValueChanged(int value, QString address);

public slots:
    void onEQSliderValueChanged();
    void onPedalValueChanged(int value);
};

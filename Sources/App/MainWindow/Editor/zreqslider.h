#pragma once
// Stand-in for the pedal faces' three-position slider until its owner's class
// is merged: the members, signal and slots the zoomed pedal uses.
#include "Editor/zrspecialslider.h"

class ZREQSlider : public ZRSpecialSlider
{
    Q_OBJECT
public:
    explicit ZREQSlider(QWidget* parent = nullptr)
        : ZRSpecialSlider(Qt::Vertical, parent)
    {
    }

    QString m_strParamName;

signals:
    void sliderValueChanged(int value, QString address);

public slots:
    void onEQSliderValueChanged()
    {
        if (!m_pParamData || m_pParamData->value == value())
            return;
        emit sliderValueChanged(value(), m_pParamData->fullAddress);
        m_pParamData->value = value();
    }
    void onPedalValueChanged(int value)
    {
        if (!m_pParamData)
            return;
        m_pParamData->value = value;
        setValue(value);
    }
};

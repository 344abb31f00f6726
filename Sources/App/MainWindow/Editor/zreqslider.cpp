#include "zreqslider.h"

#include "stamppedaldata.h"

ZREQSlider::ZREQSlider(Qt::Orientation orientation, QWidget* parent) : ZRSpecialSlider(orientation, parent)
{
    m_iDragSpan = 30;
}

ZREQSlider::ZREQSlider(QWidget* parent) : ZRSpecialSlider(parent)
{
    m_iDragSpan = 30;
    setCursor(Qt::ArrowCursor);
}

void ZREQSlider::onEQSliderValueChanged()
{
    if (!m_pParamData || m_pParamData->value == value())
        return;
    emit sliderValueChanged(value(), m_pParamData->fullAddress);
    m_pParamData->value = value();
}

void ZREQSlider::onPedalValueChanged(int v)
{
    if (!m_pParamData)
        return;
    // Stored as the slider will hold it, so that the move finds nothing new to report.
    v = qBound(minimum(), v, maximum());
    m_pParamData->value = v;
    setValue(v);
}

/*
 * Passes one parameter's value between the slider and its bound record. A user's change is emitted
 * and then stored; a device value is stored and then shown with reporting switched off.
 */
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

void ZREQSlider::showValue(int v)
{
    // The earlier flag is restored, not cleared, so a nested call leaves the outer one silent.
    const bool showing = m_bShowing;
    m_bShowing = true;
    setValue(v);
    m_bShowing = showing;
}

void ZREQSlider::onEQSliderValueChanged()
{
    if (m_bShowing || !m_pParamData || m_pParamData->value == value())
        return;
    emit sliderValueChanged(value(), m_pParamData->fullAddress);
    m_pParamData->value = value();
}

void ZREQSlider::onPedalValueChanged(int v)
{
    if (!m_pParamData)
        return;
    // The model keeps the device's value, even one the slider cannot show.
    m_pParamData->value = v;
    showValue(v);
}

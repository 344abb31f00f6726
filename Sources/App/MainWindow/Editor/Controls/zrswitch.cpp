/*
 * Keeps a checked state and its bound record in step: a user's toggle is emitted, then stored as 0
 * or 1.
 */
#include "zrswitch.h"

#include "stamppedaldata.h"

ZRSwitch::ZRSwitch(QWidget* parent) : ZRPushButton(parent) {}

void ZRSwitch::showValue(int value)
{
    const bool showing = m_bShowing;
    m_bShowing = true;
    setChecked(value >= 1);
    m_bShowing = showing;
}

void ZRSwitch::onSwitchValueChanged(bool checked)
{
    const int v = checked ? 1 : 0;
    // The flag stops setChecked() inside showValue() from being reported as a user's change.
    if (m_bShowing || !m_pParamData || m_pParamData->value == v)
        return;
    emit switchValueChanged(v, m_pParamData->fullAddress);
    m_pParamData->value = v;
}

void ZRSwitch::onPedalValueChanged(int v)
{
    if (!m_pParamData)
        return;
    // The model keeps the device's value, even one the switch cannot show.
    m_pParamData->value = v;
    showValue(v);
}

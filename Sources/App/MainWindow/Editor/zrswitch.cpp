#include "zrswitch.h"

#include "stamppedaldata.h"

ZRSwitch::ZRSwitch(QWidget* parent) : ZRPushButton(parent) {}

void ZRSwitch::onSwitchValueChanged(bool checked)
{
    const int v = checked ? 1 : 0;
    if (!m_pParamData || m_pParamData->value == v)
        return;
    emit switchValueChanged(v, m_pParamData->fullAddress);
    m_pParamData->value = v;
}

void ZRSwitch::onPedalValueChanged(int v)
{
    if (!m_pParamData)
        return;
    // Stored as the 0 or 1 that the switch itself would report, so that the toggle
    // this causes finds nothing new and sends nothing back.
    m_pParamData->value = v != 0 ? 1 : 0;
    setChecked(v != 0);
}

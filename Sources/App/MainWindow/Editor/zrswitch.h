#pragma once
// Stand-in for the pedal faces' two-state parameter switch until its owner's
// class is merged: the members and slots the zoomed pedal uses.
#include "Catalogue/stamppedaldata.h"
#include "Editor/zrpushbutton.h"

class ZRSwitch : public ZRPushButton
{
    Q_OBJECT
public:
    explicit ZRSwitch(QWidget* parent = nullptr)
        : ZRPushButton(parent)
    {
    }

    QString m_strParamName;
    stParamData* m_pParamData = nullptr;

signals:
    void switchValueChanged(int value, QString address);

public slots:
    void onSwitchValueChanged(bool checked)
    {
        const int value = checked ? 1 : 0;
        if (!m_pParamData || m_pParamData->value == value)
            return;
        emit switchValueChanged(value, m_pParamData->fullAddress);
        m_pParamData->value = value;
    }
    void onPedalValueChanged(int value)
    {
        if (!m_pParamData)
            return;
        m_pParamData->value = value;
        setChecked(value != 0);
    }
};

#pragma once
// A two-state parameter switch bound to one parameter that reports each user change.
#include "zrpushbutton.h"

#include <QString>

struct stParamData;

class ZRSwitch : public ZRPushButton
{
    Q_OBJECT

public:
    explicit ZRSwitch(QWidget* parent = nullptr);

    QString m_strParamName;
    stParamData* m_pParamData = nullptr;

signals:
    void switchValueChanged(int value, QString address);

public slots:
    void onSwitchValueChanged(bool checked);
    void onPedalValueChanged(int value);
};

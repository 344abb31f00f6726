#pragma once
// A two-state parameter switch bound to one parameter that reports each user
// change; a value shown from the model or the device is never reported.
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

    // Shows a stored value (on for 1 and above, as the nearest end of 0..1) and
    // reports nothing; the bound record keeps what it holds.
    void showValue(int value);

signals:
    void switchValueChanged(int value, QString address);

public slots:
    void onSwitchValueChanged(bool checked);
    void onPedalValueChanged(int value);

private:
    bool m_bShowing = false;
};

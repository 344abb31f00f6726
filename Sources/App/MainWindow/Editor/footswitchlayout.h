#pragma once
// The footswitch panel: the tiles A, B and C that link chain blocks to the
// device's footswitches.
#include <QSharedPointer>
#include <QWidget>

#include "Catalogue/stamppedaldata.h"

class FootSwitchLayout : public QWidget
{
    Q_OBJECT

public:
    enum FSType { FS_TYPE_NONE = 0, FS_TYPE_DROP = 1 };
    static FootSwitchLayout* getInstance(FSType type = FS_TYPE_DROP, QWidget* parent = nullptr);
    static FootSwitchLayout* m_pInstance;

    void updateFootSwitchButtonState(QSharedPointer<stAmpPedalData> model);
    void updateFootSwitchAssignments(QSharedPointer<stAmpPedalData> record);
    void clearFootSwitchAssignment(stAmpPedalData::E_ASSIGN_TYPE mask);

signals:
    void footSwitchClicked(int category, int value);

private:
    FootSwitchLayout(FSType type, QWidget* parent);
};

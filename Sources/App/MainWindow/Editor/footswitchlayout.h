#pragma once
// The panel of the device's footswitches A, B and C: one tile per footswitch showing
// the chain block it switches.
#include "Catalogue/stamppedaldata.h"

#include <QSharedPointer>
#include <QWidget>

class FootSwitchLayout : public QWidget
{
    Q_OBJECT

public:
    enum FSType { FSTypeStompBox = 1 };

    // The one panel, created on the first call; later calls ignore their arguments.
    static FootSwitchLayout* getInstance(FSType type, QWidget* parent);
    ~FootSwitchLayout() override;

    // Every footswitch whose bit is set in the record's mask shows the record.
    void updateFootSwitchAssignments(QSharedPointer<stAmpPedalData> record);
    // Every footswitch whose bit is in the mask returns to its unlinked look.
    void clearFootSwitchAssignment(stAmpPedalData::E_ASSIGN_TYPE mask);

private:
    FootSwitchLayout(FSType type, QWidget* parent);
    static FootSwitchLayout* m_pInstance;
};

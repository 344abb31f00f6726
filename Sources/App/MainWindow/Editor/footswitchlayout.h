#pragma once
// Stand-in for the footswitch panel until its owner's class is merged: the one
// instance and the refresh the zoomed pedal asks for.
#include "Catalogue/stamppedaldata.h"

#include <QSharedPointer>
#include <QWidget>

class FootSwitchLayout : public QWidget
{
    Q_OBJECT
public:
    enum FSType { FS_TYPE_DEFAULT = 1 };

    static FootSwitchLayout* getInstance(FSType type, QWidget* parent = nullptr)
    {
        Q_UNUSED(type);
        static FootSwitchLayout* instance = new FootSwitchLayout(parent);
        return instance;
    }

    void updateFootSwitchButtonState(QSharedPointer<stAmpPedalData> model) { Q_UNUSED(model); }

private:
    explicit FootSwitchLayout(QWidget* parent)
        : QWidget(parent)
    {
    }
};

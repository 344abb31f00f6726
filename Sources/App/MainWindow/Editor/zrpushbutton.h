#pragma once
// Stand-in for the pedal faces' push button until its owner's class is merged:
// the constructor the zoomed pedal calls, nothing more.
#include <QPushButton>

class ZRPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZRPushButton(QWidget* parent = nullptr)
        : QPushButton(parent)
    {
    }
};

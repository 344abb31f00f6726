#pragma once
// The pedal board panel (stand-in: only what the library panel calls).
#include <QWidget>

class PedalLayout : public QWidget
{
    Q_OBJECT

public:
    static PedalLayout* getInstance(QWidget* parent = nullptr);
    void clearUI();

private:
    explicit PedalLayout(QWidget* parent);
};

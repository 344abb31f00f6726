#pragma once
// The pedal board's list of chain slots (stand-in: only what the library's undo command uses).
#include <QListWidget>

class PedalsListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit PedalsListWidget(QWidget* parent = nullptr);
};

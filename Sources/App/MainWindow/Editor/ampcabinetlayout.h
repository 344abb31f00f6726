#pragma once
// The amplifier and cabinet dock (stand-in: only what the library panel calls).
#include <QDockWidget>
#include <QString>

class AmpCabinetLayout : public QDockWidget
{
    Q_OBJECT

public:
    static AmpCabinetLayout* getInstance(
        QString name = QString(), QWidget* parent = nullptr, QFlags<Qt::WindowType> flags = QFlags<Qt::WindowType>());
    void clearUI();

private:
    AmpCabinetLayout(const QString& name, QWidget* parent, QFlags<Qt::WindowType> flags);
};

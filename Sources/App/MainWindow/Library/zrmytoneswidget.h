#pragma once
// The My Tones browser of the device's user and factory banks.
#include <QWidget>

class QTabWidget;

class ZRMyTonesWidget : public QWidget
{
    Q_OBJECT

public:
    static ZRMyTonesWidget* getInstance(QString name = QString(), QWidget* parent = nullptr);
    static ZRMyTonesWidget* m_pInstance;

    QTabWidget* m_pTabWidget = nullptr; // tab 0 User, tab 1 Factory

private:
    explicit ZRMyTonesWidget(QWidget* parent);
};

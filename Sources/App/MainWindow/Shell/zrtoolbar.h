#pragma once
// The main window's toolbar. This is the frame that the window builds and
// wires: the connection status and the slots the serial thread, the preset
// store and the library panel reach; its buttons and the connection chain
// are built on top of it.
#include <QToolBar>

class QLabel;

class ZRToolbar : public QToolBar
{
    Q_OBJECT

public:
    ZRToolbar(const QString& title, QWidget* parent = nullptr);
    ~ZRToolbar() override;

    void initialize();

public slots:
    void onDeviceDetected();
    void onDeviceRemoved();
    void onTabSelectionChanged(int tabType);
    void onUpdateSyncIDInDevice();

private:
    QLabel* m_pStatusLabel = nullptr;
};

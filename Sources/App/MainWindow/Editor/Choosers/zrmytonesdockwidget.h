#pragma once
// The left dock of the main window: hosts the My Tones panel and receives every
// request to show a model chooser (from the pedal faces, the chain's empty slot,
// the amplifier face and the cabinet tile), which its content widget carries out.
#include "pedalwidget.h"

#include <QDockWidget>
#include <QMap>

class QHBoxLayout;
class QLabel;
class ZRWidgetForDock;

class ZRMyTonesDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    // The one dock, created on the first call with the title "MyTones" whoever
    // calls first; later calls ignore their arguments.
    static ZRMyTonesDockWidget* getInstance(
        QString title = QString(), QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    static ZRMyTonesDockWidget* m_pInstance;
    ~ZRMyTonesDockWidget() override;

    ZRWidgetForDock* contentWidget() const { return m_pContent; }

signals:
    // The amplifier face (6, 14 when it shows no amplifier, else 0) and the cabinet
    // tile (5, or 6 while it shows no cabinet).
    void displayView(int type, int sub, int);
    // A pedal face: the face, its category, 0, its catalogue id.
    void displayView(PedalWidget* face, int category, int, int);
    // The chain's empty slot: its face and which categories may be added; the map
    // belongs to the sender and is read only during the call.
    void displayPedalFilterView(PedalWidget* face, QMap<int, bool>* allowed);

private:
    ZRMyTonesDockWidget(QWidget* parent, Qt::WindowFlags flags);
    void initializeComponents();

    ZRWidgetForDock* m_pContent = nullptr;
};

// A dock title bar with a label; kept for docks that want a visible title.
class ZRDockWidgetTitlebar : public QWidget
{
    Q_OBJECT

public:
    ZRDockWidgetTitlebar(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_pInner = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    QLabel* m_pLabel = nullptr;
};

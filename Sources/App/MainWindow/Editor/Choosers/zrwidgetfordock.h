#pragma once
// The left dock's content: the My Tones panel, and the three model choosers as
// pop-up windows, which it aims, sizes, places over the editor docks and shows,
// and whose Close and Delete it carries out.
#include "pedalwidget.h"

#include <QMap>
#include <QWidget>

class ZRAmplifiersWidget;
class ZRCabinetsWidget;
class ZRMyTonesWidget;
class ZRPedalsWidget;

class ZRWidgetForDock : public QWidget
{
    Q_OBJECT

public:
    explicit ZRWidgetForDock(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    ZRMyTonesWidget* myTones() const { return m_pMyTonesWidget; }
    ZRPedalsWidget* pedalsChooser() const { return m_pPedalsWidget; }
    ZRAmplifiersWidget* amplifiersChooser() const { return m_pAmplifiersWidget; }
    ZRCabinetsWidget* cabinetsChooser() const { return m_pCabinetsWidget; }

public slots:
    void onDisplayView(int type, int sub, int c);
    void onDisplayView(PedalWidget* face, int category, int a, int b);
    void onDisplayFilterView(PedalWidget* face, QMap<int, bool>* allowed);
    void onDoneClicked();
    void onPedalDeleteClicked(PedalWidget* face);
    void onAmpDeleteClicked();

signals:
    void displayPedalView(PedalWidget*, int, int, int);
    void displayPedalFilterView(PedalWidget*, QMap<int, bool>*);
    void displayPedalView(int, int, int);

private:
    // Sizes a chooser and shows it at the left edge, level with the top of `dock`.
    void showLevelWith(QWidget* chooser, QWidget* dock);
    // The y of a dock inside the main window (0 when it is not placed in it).
    static int yInMainWindow(QWidget* dock);

    ZRMyTonesWidget* m_pMyTonesWidget = nullptr;
    ZRPedalsWidget* m_pPedalsWidget = nullptr;
    ZRAmplifiersWidget* m_pAmplifiersWidget = nullptr;
    ZRCabinetsWidget* m_pCabinetsWidget = nullptr;
};

/*
 * Creates the My Tones panel and the three chooser pop-ups, and routes display and delete requests
 * to them. A display request picks a chooser by category, in some cases first emits a signal that
 * aims it, then sizes, places and shows it. A placement starts from a dock's y in the main window
 * and is mapped to the screen through this widget. Delete requests go on to the pedal layout or to
 * the amplifier and cabinet layout, with the pop-ups hidden around them.
 */
#include "zrwidgetfordock.h"
#include "zrviewshost.h"
#include "zrwindowhost.h"

#include "stamppedaldata.h"
#include "ampcabinetlayout.h"
#include "pedallayout.h"
#include "zramplifierswidget.h"
#include "zrchooserpaths.h"
#include "zrpedalswidget.h"
#include "zrmytoneswidget.h"
#include "zrcommunicationmanager.h"

#include <QVBoxLayout>

ZRWidgetForDock::ZRWidgetForDock(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    m_pMyTonesWidget = ZRMyTonesWidget::getInstance(QStringLiteral("MyTones"), this);
    m_pPedalsWidget = new ZRPedalsWidget(QStringLiteral("Pedals"), this);
    m_pAmplifiersWidget = new ZRAmplifiersWidget(QStringLiteral("Amplifiers"), this);
    m_pCabinetsWidget = new ZRCabinetsWidget(QStringLiteral("Cabinets"), this);
    // The choosers are children of this widget, but Qt::Popup makes each a window of its own that
    // stays hidden until shown and closes on a click outside it. That is why none of the three
    // joins the layout below.
    for (QWidget* chooser : { static_cast<QWidget*>(m_pPedalsWidget), static_cast<QWidget*>(m_pAmplifiersWidget),
             static_cast<QWidget*>(m_pCabinetsWidget) })
        chooser->setWindowFlags(Qt::Popup);

    connect(this, qOverload<PedalWidget*, int, int, int>(&ZRWidgetForDock::displayPedalView), m_pPedalsWidget,
        &ZRPedalsWidget::displayPedalView, Qt::UniqueConnection);
    connect(this, &ZRWidgetForDock::displayPedalFilterView, m_pPedalsWidget, &ZRPedalsWidget::displayPedalFilterView,
        Qt::UniqueConnection);
    connect(this, qOverload<int, int, int>(&ZRWidgetForDock::displayPedalView), m_pAmplifiersWidget,
        &ZRAmplifiersWidget::onDisplayPedalView, Qt::UniqueConnection);
    connect(ZRViewsHost::instance(), &ZRViewsHost::amplifierChooserTargetGone, this, [this] {
        m_pAmplifiersWidget->hide();
        m_pCabinetsWidget->hide();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pMyTonesWidget);
}

int ZRWidgetForDock::yInMainWindow(QWidget* dock)
{
    QWidget* window = ZRWindowHost::mainWindow();
    // mapTo needs an ancestor of the dock, so a dock outside the main window gives 0 instead.
    if (!dock || !window || !window->isAncestorOf(dock))
        return 0;
    return dock->mapTo(window, QPoint(0, 0)).y();
}

void ZRWidgetForDock::showLevelWith(QWidget* chooser, QWidget* dock)
{
    chooser->resize(ZRChooser::kChooserWidth, ZRChooser::kChooserHeight);
    // The y counts from this widget's own top edge: with its top left corner at screen (100, 50)
    // and a dock y of 300, the chooser lands at (100, 350).
    chooser->move(mapToGlobal(QPoint(0, yInMainWindow(dock))));
    chooser->show();
}

void ZRWidgetForDock::onDisplayView(PedalWidget* face, int category, int a, int b)
{
    switch (category) {
    case ZR_CATEGORY_CABINET:
        showLevelWith(m_pCabinetsWidget, ZRViewsHost::instance()->mainWidget());
        return;
    case ZR_CATEGORY_AMPLIFIER:
        showLevelWith(m_pAmplifiersWidget, ZRViewsHost::instance()->mainWidget());
        return;
    default:
        if (ZRChooser::pageForCategory(category) == 0)
            return;
        // The signal is delivered within the emit, so the pages are aimed at the face before the
        // window appears.
        emit displayPedalView(face, category, a, b);
        showLevelWith(m_pPedalsWidget, AmpCabinetLayout::getInstance());
    }
}

void ZRWidgetForDock::onDisplayView(int type, int sub, int c)
{
    if (type == ZR_CATEGORY_CABINET) {
        showLevelWith(m_pCabinetsWidget, ZRViewsHost::instance()->mainWidget());
    } else if (type == ZR_CATEGORY_AMPLIFIER) {
        emit displayPedalView(type, sub, c);
        showLevelWith(m_pAmplifiersWidget, ZRViewsHost::instance()->mainWidget());
    }
}

void ZRWidgetForDock::onDisplayFilterView(PedalWidget* face, QMap<int, bool>* allowed)
{
    emit displayPedalFilterView(face, allowed);
    m_pPedalsWidget->resize(ZRChooser::kChooserWidth, ZRChooser::kChooserHeight);
    // Level with the pedal-board row, just below the amplifier dock's top, mapped
    // to the screen like every other placement.
    const int x = (ZRWindowHost::mainWindow() ? ZRWindowHost::mainWindow()->geometry().x() : mapToGlobal(QPoint(0, 0)).x()) + ZRChooser::kFilterViewX;
    const int y = mapToGlobal(QPoint(0, yInMainWindow(AmpCabinetLayout::getInstance()) + ZRChooser::kFilterViewDy)).y();
    m_pPedalsWidget->move(x, y);
    m_pPedalsWidget->show();
}

void ZRWidgetForDock::onDoneClicked()
{
    m_pPedalsWidget->hide();
    m_pAmplifiersWidget->hide();
    m_pCabinetsWidget->hide();
}

void ZRWidgetForDock::onPedalDeleteClicked(PedalWidget* face)
{
    if (!face)
        return;
    PedalLayout::getInstance()->onDeletePedalClickedFromPopUp(face);
    m_pPedalsWidget->hide();
}

void ZRWidgetForDock::onAmpDeleteClicked()
{
    // Hiding comes first, so the pop-ups are closed in each outcome below, including the one that
    // raises the message.
    onDoneClicked();
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    const ZRDeviceData* model = manager->m_pDeviceData;
    // Nothing to delete when the preset has no amplifier (the button is hidden then).
    if (model && manager->getEffectIndex(ZR_CATEGORY_AMPLIFIER) < 0)
        return;
    // The chain keeps at least one block: with two components the amplifier can go, with one the
    // message is shown instead.
    if (model && model->components.size() >= 2)
        AmpCabinetLayout::getInstance()->onAmpDeletedFromPopUp();
    else
        emit ZRViewsHost::instance()->messageBoxRequested(QString::fromLatin1(ZRChooser::kLastPedalMessage));
}

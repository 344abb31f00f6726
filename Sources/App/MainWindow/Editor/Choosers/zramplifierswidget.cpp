/*
 * Builds the amplifier and cabinet choosers, each a row of thumbnails above a centred button bar.
 * Both fill their list from the data manager once, in the constructor, and send their button
 * clicks to the parent when that is a ZRWidgetForDock. Picking a model is left to the list itself.
 * The amplifier chooser also has a Delete button, whose visibility is decided anew on each display
 * request.
 */
#include "zramplifierswidget.h"
#include "zrchooserbar.h"

#include "stamppedaldata.h"
#include "zrdatamanager.h"
#include "zrlistwidgetforthumbs.h"
#include "zrwidgetfordock.h"
#include "zrcommunicationmanager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The category selects the records and the type selects how the list draws them, so the two
// arguments must agree. The list belongs to the parent.
ZRListWidgetForThumbs* makeList(ZRListWidgetForThumbs::eListType type, int category, QWidget* parent)
{
    auto* list = new ZRListWidgetForThumbs(type, parent);
    list->setObjectName(QStringLiteral("ZRPedalGroupListWidget"));
    list->setDragEnabled(false);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFlow(QListView::LeftToRight);
    list->setSpacing(5);
    list->populate(ZRDataManager::getInstance()->getModelList(category));
    return list;
}

// The list, then a centred row of Close and, when given, 20 px and Delete.
void layOut(QWidget* chooser, ZRListWidgetForThumbs* list, QPushButton* close, QPushButton* remove)
{
    auto* layout = new QVBoxLayout(chooser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(close);
    if (remove) {
        row->addSpacing(20);
        row->addWidget(remove);
    }
    row->addStretch();
    layout->addLayout(row);
}
} // namespace

// The title is not used. With a parent that is not a ZRWidgetForDock the buttons are still laid
// out but stay unconnected.
ZRAmplifiersWidget::ZRAmplifiersWidget(QString /*title*/, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZRAmpCabinetWidget"));
    m_pList = makeList(ZRListWidgetForThumbs::E_AMPLIFIER_LIST, ZR_CATEGORY_AMPLIFIER, this);
    QPushButton* close = ZRChooserBar::button(QStringLiteral("Close"), this);
    m_pDeleteButton = ZRChooserBar::button(QStringLiteral("Delete"), this);
    layOut(this, m_pList, close, m_pDeleteButton);
    if (auto* dock = qobject_cast<ZRWidgetForDock*>(parent)) {
        connect(close, &QPushButton::clicked, dock, &ZRWidgetForDock::onDoneClicked);
        connect(
            m_pDeleteButton, &QPushButton::clicked, dock, &ZRWidgetForDock::onAmpDeleteClicked, Qt::UniqueConnection);
    }
}

// Hides or shows the list alone; the button bar stays as it is.
void ZRAmplifiersWidget::setChildWidgetsVisible(bool visible)
{
    m_bIsVisible = visible;
    m_pList->setVisible(visible);
}

// The signal goes out first, so directly connected slots have run before this list appears.
void ZRAmplifiersWidget::onHeaderClicked()
{
    emit headerClicked();
    setChildWidgetsVisible(true);
}

void ZRAmplifiersWidget::onOtherWidgetHeaderClicked()
{
    setChildWidgetsVisible(false);
}

void ZRAmplifiersWidget::onDisplayPedalView(int /*type*/, int sub, int)
{
    // The empty cabinet tile asks without the empty-slot mark; the chain itself
    // tells whether there is an amplifier to delete.
    const bool noAmplifier = ZRCommunicationManager::getInstance()->getEffectIndex(ZR_CATEGORY_AMPLIFIER) < 0;
    // Both conditions are needed: a request with sub 0 while getEffectIndex returns -1 makes
    // noAmplifier true and hides the button, though sub alone would have shown it.
    m_pDeleteButton->setVisible(sub != ZR_CATEGORY_EMPTY_SLOT && !noAmplifier);
}

// Passes no Delete button to layOut, so the bar holds Close alone and needs no visibility rule.
ZRCabinetsWidget::ZRCabinetsWidget(QString /*title*/, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZRAmpCabinetWidget"));
    m_pList = makeList(ZRListWidgetForThumbs::E_CABINET_LIST, ZR_CATEGORY_CABINET, this);
    QPushButton* close = ZRChooserBar::button(QStringLiteral("Close"), this);
    layOut(this, m_pList, close, nullptr);
    if (auto* dock = qobject_cast<ZRWidgetForDock*>(parent))
        connect(close, &QPushButton::clicked, dock, &ZRWidgetForDock::onDoneClicked);
}

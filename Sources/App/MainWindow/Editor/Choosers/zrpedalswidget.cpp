/*
 * Shows pedal models on category pages, either one page for an existing pedal or several for an
 * empty slot. Requests enter through the signals of the outer ZRPedalsWidget and reach the holder,
 * which stores the target face, chooses the visible pages and gives their lists that face. Pages
 * close each other through headerClicked, so one list is open at a time after a request. Close and
 * Delete leave the holder as signals, which the outer widget connects to the dock.
 */
#include "zrpedalswidget.h"
#include "zrchooserbar.h"
#include "zrviewshost.h"

#include "zrdatamanager.h"
#include "pedalwidget.h"
#include "zrchooserpaths.h"
#include "zrlistwidgetforthumbs.h"
#include "zrwidgetfordock.h"
#include "zrcommunicationmanager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The number of components of the current preset; 0 without a preset model.
int componentCount()
{
    // Read afresh on each call, since the count decides whether a deletion is allowed at that
    // moment.
    const ZRDeviceData* model = ZRCommunicationManager::getInstance()->m_pDeviceData;
    return model ? model->components.size() : 0;
}
} // namespace

// ---- ZRPedalGroupWidget ----

ZRPedalGroupWidget::ZRPedalGroupWidget(ePedalType type, bool open, QPushButton* header, QWidget* parent)
    : QWidget(parent)
    , m_pHeader(header)
    , m_eType(type)
    , m_bIsOpen(open)
{
    initializeUIComponents(header);
}

// The page type doubles as the page number: type 1 asks for the category of page 1. It must
// therefore be set before this runs, as the constructor's initialiser list does. The models are
// read once, here.
void ZRPedalGroupWidget::initializeUIComponents(QPushButton* header)
{
    m_pList = new ZRListWidgetForThumbs(ZRListWidgetForThumbs::E_PEDAL_LIST, this);
    m_pList->setObjectName(QStringLiteral("ZRPedalGroupListWidget"));
    m_pList->setIconSize(QSize(ZRChooser::kPedalEntryWidth, ZRChooser::kPedalEntryHeight));
    m_pList->setDragEnabled(false);
    m_pList->setDragDropMode(QAbstractItemView::DragDrop);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setFlow(QListView::LeftToRight);
    if (header)
        connect(header, &QPushButton::clicked, this, &ZRPedalGroupWidget::onHeaderClicked, Qt::UniqueConnection);
    setCursor(Qt::ArrowCursor);
    m_pList->populate(ZRDataManager::getInstance()->getModelList(ZRChooser::categoryForPage(m_eType)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pList);
}

// Header and list change together. setChecked emits no clicked signal, so updating the header does
// not lead back into onHeaderClicked.
void ZRPedalGroupWidget::setChildWidgetVisible(bool visible)
{
    if (m_pHeader)
        m_pHeader->setChecked(visible);
    m_bIsOpen = visible;
    m_pList->setVisible(visible);
}

// The other pages close first, then this one opens. A click on the header of an open page unchecks
// that button; setting the page visible again checks it, so an open page cannot be closed by its
// own header.
void ZRPedalGroupWidget::onHeaderClicked()
{
    emit headerClicked();
    setChildWidgetVisible(true);
}

void ZRPedalGroupWidget::onAddPedalClicked(bool)
{ }

void ZRPedalGroupWidget::onOtherWidgetHeaderClicked()
{
    setChildWidgetVisible(false);
}

// ---- ZRPedalsHolderWidget ----

ZRPedalsHolderWidget::ZRPedalsHolderWidget(QWidget* parent)
    : QWidget(parent)
{
    // The buttons come first because each page takes its button as header. Index i stands for page
    // i + 1 throughout this class.
    for (int i = 0; i < kPageCount; ++i) {
        m_pButtons[i] = new QPushButton(ZRChooser::pageTitle(i + 1), this);
        m_pButtons[i]->setCheckable(true);
        m_pButtons[i]->setObjectName(QStringLiteral("ZRPedalsHolderWidgetPushButton"));
    }
    // Matches the pages created next, of which the first starts as open.
    m_pButtons[0]->setChecked(true);
    for (int i = 0; i < kPageCount; ++i)
        m_pPages[i]
            = new ZRPedalGroupWidget(static_cast<ZRPedalGroupWidget::ePedalType>(i + 1), i == 0, m_pButtons[i], this);
    connectSignalToSlots();

    m_pCloseButton = ZRChooserBar::button(QStringLiteral("Close"), this);
    connect(m_pCloseButton, &QPushButton::clicked, this, &ZRPedalsHolderWidget::doneClicked, Qt::UniqueConnection);
    m_pDeleteButton = ZRChooserBar::button(QStringLiteral("Delete"), this);
    connect(m_pDeleteButton, &QPushButton::clicked, this, &ZRPedalsHolderWidget::onDeleteClicked, Qt::UniqueConnection);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    outer->addLayout(rows);

    m_pCategoryRow = new QHBoxLayout;
    m_pCategoryRow->setContentsMargins(5, 0, 0, 0);
    m_pCategoryRow->setSpacing(0);
    m_pCategoryRow->addSpacing(10);
    m_pCategoryRow->addStretch();
    for (QPushButton* button : m_pButtons)
        m_pCategoryRow->addWidget(button);
    m_pCategoryRow->addStretch();
    rows->addLayout(m_pCategoryRow);

    auto* pageRow = new QHBoxLayout;
    pageRow->setContentsMargins(5, 5, 5, 5);
    pageRow->setSpacing(0);
    for (ZRPedalGroupWidget* page : m_pPages)
        pageRow->addWidget(page);
    rows->addLayout(pageRow);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch();
    buttonRow->addWidget(m_pCloseButton);
    buttonRow->addSpacing(20);
    buttonRow->addWidget(m_pDeleteButton);
    buttonRow->addStretch();
    rows->addLayout(buttonRow);
}

void ZRPedalsHolderWidget::connectSignalToSlots()
{
    // Opening one page closes the eight others.
    for (ZRPedalGroupWidget* from : m_pPages)
        for (ZRPedalGroupWidget* to : m_pPages)
            if (from != to)
                connect(from, &ZRPedalGroupWidget::headerClicked, to, &ZRPedalGroupWidget::onOtherWidgetHeaderClicked,
                    Qt::UniqueConnection);
}

void ZRPedalsHolderWidget::setTarget(PedalWidget* face)
{
    // Without this, the end of the former face would hide a chooser that now serves another one.
    // It also prevents a second connection when the same face is set again, because a lambda
    // cannot be connected as unique.
    if (m_pPedalWidget)
        disconnect(m_pPedalWidget, &QObject::destroyed, this, nullptr);
    m_pPedalWidget = face;
    // A face that the board rebuilds or removes takes the chooser aimed at it
    // along: a later pick or Delete must not reach another pedal.
    if (face)
        connect(face, &QObject::destroyed, this, [this] { window()->hide(); });
}

// Takes an index from 0, not a page number. setTarget must have run before, since the list gets
// the stored face here. A page offered with open false shows its header button but keeps its list
// hidden.
void ZRPedalsHolderWidget::offerPage(int index, bool open)
{
    m_pButtons[index]->show();
    m_pPages[index]->show();
    m_pPages[index]->list()->setPedalWidget(m_pPedalWidget);
    if (open) {
        // Emitted on the page's behalf, as if its header had been clicked, so that the other pages
        // close before this one opens.
        emit m_pPages[index]->headerClicked();
        m_pPages[index]->setChildWidgetVisible(true);
    } else {
        m_pPages[index]->setChildWidgetVisible(false);
    }
}

// Serves an existing pedal, for which Delete makes sense, and limits the choice to its own
// category: page 3 leaves only index 2 visible. The last two arguments are not used.
void ZRPedalsHolderWidget::onDisplayPedalView(PedalWidget* face, int category, int, int)
{
    setTarget(face);
    m_pDeleteButton->show();
    const int page = ZRChooser::pageForCategory(category);
    // Page 0 has no index, so the buttons and pages stay as they were.
    if (page == 0)
        return;
    for (int i = 0; i < kPageCount; ++i) {
        m_pButtons[i]->setVisible(i == page - 1);
        m_pPages[i]->setVisible(i == page - 1);
    }
    offerPage(page - 1, true);
}

// Starts from nothing visible and then offers the allowed categories one by one. Delete is hidden,
// as an empty slot holds no pedal. A null map leaves no page on offer.
void ZRPedalsHolderWidget::onDisplayPedalFilterView(PedalWidget* face, QMap<int, bool>* allowed)
{
    setTarget(face);
    m_pDeleteButton->hide();
    for (int i = 0; i < kPageCount; ++i) {
        m_pButtons[i]->hide();
        m_pPages[i]->hide();
    }
    if (!allowed)
        return;
    bool first = true;
    // The map is walked in ascending key order, so the lowest allowed category that has a page is
    // opened. With 2 false, 3 true and 5 true, and pages for all three, 2 is skipped, 3 opens and
    // 5 shows only its header.
    for (auto it = allowed->cbegin(); it != allowed->cend(); ++it) {
        const int page = ZRChooser::pageForCategory(it.key());
        if (!it.value() || page == 0)
            continue;
        offerPage(page - 1, first);
        first = false;
    }
}

// Only asks for the deletion; the dock receives the signal. With two or more components and a
// face, the signal goes out. With one or none, which includes a missing preset model, the message
// is shown instead. With two or more but no face, nothing happens.
void ZRPedalsHolderWidget::onDeleteClicked()
{
    const int count = componentCount();
    if (m_pPedalWidget && count > 1)
        emit deleteClicked(m_pPedalWidget);
    else if (count < 2)
        emit ZRViewsHost::instance()->messageBoxRequested(QString::fromLatin1(ZRChooser::kLastPedalMessage));
}

// ---- ZRPedalsWidget ----

ZRPedalsWidget::ZRPedalsWidget(QString /*title*/, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZRPedalsWidget"));
    m_pHolder = new ZRPedalsHolderWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pHolder);
    connect(this, &ZRPedalsWidget::displayPedalView, m_pHolder, &ZRPedalsHolderWidget::onDisplayPedalView,
        Qt::UniqueConnection);
    connect(this, &ZRPedalsWidget::displayPedalFilterView, m_pHolder, &ZRPedalsHolderWidget::onDisplayPedalFilterView,
        Qt::UniqueConnection);
    // The holder's requests go to the dock only if the parent is one; with another parent, Close
    // and Delete have no effect outside.
    if (auto* dock = qobject_cast<ZRWidgetForDock*>(parent)) {
        connect(m_pHolder, &ZRPedalsHolderWidget::deleteClicked, dock, &ZRWidgetForDock::onPedalDeleteClicked);
        connect(m_pHolder, &ZRPedalsHolderWidget::doneClicked, dock, &ZRWidgetForDock::onDoneClicked);
    }
}

// Hides the whole holder, buttons included, and leaves the open or closed state of its pages
// untouched.
void ZRPedalsWidget::setChildWidgetsVisible(bool visible)
{
    m_bIsVisible = visible;
    m_pHolder->setVisible(visible);
}

void ZRPedalsWidget::onHeaderClicked()
{
    emit headerClicked();
    setChildWidgetsVisible(true);
}

void ZRPedalsWidget::onOtherWidgetHeaderClicked()
{
    setChildWidgetsVisible(false);
}

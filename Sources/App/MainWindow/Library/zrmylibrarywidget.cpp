/*
 * Shows a folder tree beside a file list, each on its own read-only file system model. Pressing a
 * folder in the tree opens it in the list, and double-clicking a folder in the list opens it there
 * and makes it current in the tree. Both handlers record the folder in m_strCurrentFolder and pass
 * it to the other view as a path, because an index is valid only in the model that made it.
 */
#include "zrmylibrarywidget.h"
#include "zrconstants.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>

namespace {
const char kViewName[] = "ZRMyLibraryWidget";
} // namespace

// The models are read-only: a drop would copy nothing, so none is taken, and the
// source never hears of a copy that did not happen (nor deletes its files after a
// "move").
void ZRMyLibraryListView::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void ZRMyLibraryListView::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}

void ZRMyLibraryListView::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

ZRMyLibraryWidget::ZRMyLibraryWidget(QWidget* parent)
    : QWidget(parent)
{
    initializeUiComponents();
}

ZRMyLibraryWidget::~ZRMyLibraryWidget() = default;

void ZRMyLibraryWidget::initializeUiComponents()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pFolderModel = new QFileSystemModel(this);
    m_pFolderModel->setReadOnly(true);
    m_pFolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_pFolderModel->setRootPath(QDir::currentPath());
    m_pFolderModel->sort(0, Qt::AscendingOrder);

    m_pTreeView = new QTreeView(nullptr);
    m_pTreeView->setObjectName(QLatin1String(kViewName));
    m_pTreeView->setModel(m_pFolderModel);
    m_pTreeView->header()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeView->header()->hide();
    // QFileSystemModel has four columns: name, size, type and date. Hiding 1 to 3 leaves the name.
    for (int column = 1; column <= 3; ++column)
        m_pTreeView->hideColumn(column);

    m_pFileModel = new QFileSystemModel(this);
    m_pFileModel->setReadOnly(true);
    // AllDirs exempts folders from the name filter below; without it no subfolder would match and
    // there would be nothing to double-click into.
    m_pFileModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    // By default this model disables files that fail the name filter instead of hiding them, so
    // they can be neither selected nor dragged.
    m_pFileModel->setNameFilters({ ZR::extensionFilter(ZR::kPresetFileExtension) });
    m_pFileModel->setRootPath(QDir::currentPath());
    m_pFileModel->sort(0, Qt::AscendingOrder);

    m_pListView = new ZRMyLibraryListView(nullptr);
    m_pListView->setObjectName(QLatin1String(kViewName));
    m_pListView->setModel(m_pFileModel);
    m_pListView->setViewMode(QListView::ListMode);
    m_pListView->setMouseTracking(true);
    m_pListView->setDragEnabled(true);
    m_pListView->setAcceptDrops(false);
    m_pListView->setDragDropMode(QAbstractItemView::DragOnly);
    m_pListView->setDefaultDropAction(Qt::CopyAction);
    m_pListView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_pListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pListView->setSelectionRectVisible(false);

    connect(m_pTreeView, &QTreeView::pressed, this, &ZRMyLibraryWidget::onTreeViewItemPressed);
    connect(m_pListView, &QListView::doubleClicked, this, &ZRMyLibraryWidget::onFileViewItemDoubleClicked);
    connect(m_pListView, &QListView::clicked, this, &ZRMyLibraryWidget::onFileViewItemClicked);

    layout->addWidget(m_pTreeView);
    layout->addSpacing(5);
    layout->addWidget(m_pListView);
    m_pTreeView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pListView->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void ZRMyLibraryWidget::onTreeViewItemPressed(QModelIndex index)
{
    m_strCurrentFolder = m_pFolderModel->filePath(index);
    // The index comes from the folder model, so it can't be given to the list. setRootPath returns
    // the file model's own index for the same path.
    m_pListView->setRootIndex(m_pFileModel->setRootPath(m_strCurrentFolder));
}

void ZRMyLibraryWidget::onFileViewItemDoubleClicked(QModelIndex index)
{
    if (!m_pFileModel->isDir(index))
        return;
    m_strCurrentFolder = m_pFileModel->filePath(index);
    m_pListView->setRootIndex(index);
    // Setting the current index in code does not emit pressed, so onTreeViewItemPressed does not
    // run in answer to this.
    m_pTreeView->setCurrentIndex(m_pFolderModel->setRootPath(m_strCurrentFolder));
}

void ZRMyLibraryWidget::onFileViewItemClicked(QModelIndex)
{ }

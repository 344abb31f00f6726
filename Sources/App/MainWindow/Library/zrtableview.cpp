/*
 * Shows the stored presets as a table and handles its header menu, row drags and file drops. A
 * left press records the position and the selected rows; a later move uses both to decide whether
 * a drag starts, and packs the row ids into a payload. During a drag over the table, the event
 * handlers keep three values, whether a drag is on, whether a drop is allowed and which row is
 * under the mouse, and paintEvent draws the outline from them. Files dropped as copies leave
 * through recordsDropped, while row drags are refused on drop. The delegates at the end adjust how
 * cells are painted and sized.
 */
#include "zrtableview.h"

#include "zrlibraryconstants.h"
#include "zrsqltablemodel.h"
#include "zrlog.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSqlRecord>
#include <QUndoStack>

using namespace ZRLibrary;

namespace {
// A payload never names more rows than a table can hold.
constexpr qint32 kMaxDraggedRows = 100000;
} // namespace

ZRTableView::ZRTableView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QLatin1String(kTableViewName));
    setAcceptDrops(true);
    // With tracking on, moves arrive with no button held as well, so mouseMoveEvent has to test
    // for the left button.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFocusPolicy(Qt::StrongFocus);
    m_pUndoStack = new QUndoStack(this);
    initializeActions();
}

void ZRTableView::initializeActions()
{
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
        &ZRTableView::onCustomContextMenuRequested, Qt::UniqueConnection);
    m_pHeaderMenu = new QMenu(this);
    // The two arrays are paired by position: the action at index i gets the text at index i, so a
    // new column needs an entry in both and a higher loop limit.
    QAction** actions[] = { &m_pLengthAction, &m_pAssignAction, &m_pDescriptionAction, &m_pArtistAction,
        &m_pGenreAction, &m_pSongAction };
    const char* texts[]
        = { kColumnLength, kColumnAssign, kColumnDescription, kColumnArtist, kColumnGenre, kColumnSong };
    for (int i = 0; i < 6; ++i) {
        auto* action = new QAction(tr(texts[i]), this);
        action->setCheckable(true);
        // Checked before the signal is connected, so building the menu does not run the toggle
        // slot.
        action->setChecked(true);
        connect(action, &QAction::toggled, this, &ZRTableView::onTableHeaderMenuItemToggled, Qt::UniqueConnection);
        m_pHeaderMenu->addAction(action);
        *actions[i] = action;
    }
}

QList<QModelIndex> ZRTableView::selectedRowsSorted() const
{
    // selectedRows(0) gives only rows selected in full, each as its index in column 0. There is no
    // selection model until a model is set, hence the empty list.
    QList<QModelIndex> rows = selectionModel() ? selectionModel()->selectedRows(0) : QList<QModelIndex>();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

void ZRTableView::onCustomContextMenuRequested(QPoint pos)
{
    m_pHeaderMenu->exec(mapToGlobal(pos));
}

void ZRTableView::onTableHeaderMenuItemToggled(bool checked)
{
    // Outside a signal call sender() is null, so a direct call of this slot does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    auto* table = qobject_cast<ZRSqlTableModel*>(model());
    if (!action || !table)
        return;
    // The menu text doubles as the field name. A text that differs from the field's name finds no
    // column, and the toggle is then dropped.
    const int column = table->fieldIndex(action->text());
    if (column < 0)
        return;
    setColumnHidden(column, !checked);
}

void ZRTableView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    emit contextMenu(event->pos(), event->globalPos());
}

void ZRTableView::mousePressEvent(QMouseEvent* event)
{
    // Sent before the base class acts, so receivers called directly still see the selection as it
    // was before the press.
    emit mousePressed(int(event->button()), this, rowAtY(event->pos().y()));
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_ptPressPos = event->pos();
        // Taken after the base class has updated the selection, so it includes what this press
        // selected. mouseMoveEvent works from this copy.
        m_lstSelectedRows = selectedRowsSorted();
    }
}

// Layout: the count, the ids, then the pressed row, each as a qint32. Ids 7 and 9 with pressed row
// 3 give 2, 7, 9, 3, which is 16 bytes. decodeRows must change along with it.
QByteArray ZRTableView::encodeRows(const QList<int>& ids, int pressedRow)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(ids.size());
    for (int id : ids)
        out << qint32(id);
    out << qint32(pressedRow);
    return bytes;
}

bool ZRTableView::decodeRows(const QByteArray& bytes, QList<int>& ids, int& pressedRow)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    // The size must match exactly: a count of 2 needs 4 * (2 + 2) = 16 bytes, so short and
    // overlong payloads both fail. The limit on the count is tested first, which keeps this
    // product small, at most 4 * 100002 = 400008.
    if (in.status() != QDataStream::Ok || count < 0 || count > kMaxDraggedRows
        || bytes.size() != int(sizeof(qint32)) * (count + 2))
        return false;
    QList<int> read;
    for (qint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        in >> id;
        read << id;
    }
    qint32 row = -1;
    in >> row;
    if (in.status() != QDataStream::Ok)
        return false;
    // The caller's variables are written only after the whole payload has been read, so a failure
    // leaves them as they were.
    ids = read;
    pressedRow = row;
    return true;
}

void ZRTableView::mouseMoveEvent(QMouseEvent* event)
{
    const int pressedRow = rowAtY(m_ptPressPos.y());
    bool pressedSelected = false;
    for (const QModelIndex& index : qAsConst(m_lstSelectedRows))
        pressedSelected = pressedSelected || index.row() == pressedRow;
    // A drag needs the left button, enough travel and a press on a selected row. With a start
    // distance of 10, moving 6 across and 4 down is enough, since the two are added. Anything else
    // stays an ordinary move for the base class.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->pos() - m_ptPressPos).manhattanLength() < QApplication::startDragDistance()
        || m_lstSelectedRows.isEmpty() || pressedRow == -1 || !pressedSelected) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // The drag names its rows by their ids; it is read only by a table of this program.
    QList<int> ids;
    int height = 0;
    auto* table = qobject_cast<QSqlTableModel*>(model());
    for (const QModelIndex& index : qAsConst(m_lstSelectedRows)) {
        if (table)
            ids << table->record(index.row()).value(QLatin1String(kColumnId)).toInt();
        height += rowHeight(index.row());
        ZR_PLAIN("Current Row=%d", index.row());
    }
    auto* data = new QMimeData;
    data->setData(QLatin1String(kRowDragFormat), encodeRows(ids, pressedRow));
    m_pDrag = new QDrag(this);
    m_pDrag->setMimeData(data);
    // The hot spot lies at the left edge, below the summed height of the dragged rows: three rows
    // of 20 pixels give (0, 60).
    m_pDrag->setHotSpot(QPoint(0, height));
    m_bIsDropAllowed = false;
    m_iRowUnderMouse = -1;
    // Returns only when the drag is over. This table's own drag handlers may run meanwhile, so the
    // drag state is reset before the call and again after it.
    m_pDrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    m_bIsDragging = false;
    m_bIsDropAllowed = false;
    m_iRowUnderMouse = -1;
    m_pDrag = nullptr; // Qt deletes the drag object itself when it ends
    viewport()->update();
}

void ZRTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
}

void ZRTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
}

namespace {
// Files offered to the library table as a copy: the only drag the table takes.
bool isFileCopy(const ZRTableView* view, const QDropEvent* event)
{
    return view->m_eContentType == ZRTableView::E_CONTENT_LIBRARY && event->mimeData()->hasUrls()
        && (event->possibleActions() & Qt::CopyAction);
}
} // namespace

void ZRTableView::dragEnterEvent(QDragEnterEvent* event)
{
    m_bIsDragging = true;
    m_iRowUnderMouse = rowAtY(event->pos().y());
    // A drag the table refuses at its entry would never reach the moves below,
    // so the file drags it takes are accepted here already.
    if (isFileCopy(this, event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    viewport()->update();
}

void ZRTableView::dragMoveEvent(QDragMoveEvent* event)
{
    // paintEvent reads this row, so both ways out of this method request a repaint; without it the
    // outline would stay on the row the mouse has left.
    m_iRowUnderMouse = rowAtY(event->pos().y());
    if (event->mimeData()->hasFormat(QLatin1String(kForeignDragFormat))) {
        QTableView::dragMoveEvent(event);
        viewport()->update();
        return;
    }
    event->ignore();
    // Files dropped on the library are copied, never moved away from their folder.
    if (isFileCopy(this, event)) {
        m_bIsDropAllowed = true;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    viewport()->update();
}

void ZRTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTableView::dragLeaveEvent(event);
    m_bIsDragging = false;
    m_bIsDropAllowed = false;
    m_iRowUnderMouse = -1;
    viewport()->update();
}

void ZRTableView::dropEvent(QDropEvent* event)
{
    m_bIsDragging = false;
    if (event->mimeData()->hasFormat(QLatin1String(kRowDragFormat))) {
        // Only a table of this program may have made the payload; anything else is not read.
        if (!qobject_cast<ZRTableView*>(event->source())) {
            event->ignore();
            return;
        }
        QList<int> ids;
        int pressedRow = -1;
        if (!decodeRows(event->mimeData()->data(QLatin1String(kRowDragFormat)), ids, pressedRow)
            || (event->source() == this && rowAtY(event->pos().y()) == pressedRow)) {
            event->ignore();
            return;
        }
        // A row drag onto another row or from another table changes nothing.
        event->ignore();
        return;
    }
    event->ignore();
    if (isFileCopy(this, event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        emit recordsDropped(event->mimeData()->urls());
    }
}

void ZRTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The allowed flag is needed besides the dragging one, because dragEnterEvent sets the latter
    // even for a drag it refuses.
    if (!m_bIsDragging || !m_bIsDropAllowed || m_iRowUnderMouse == -1)
        return;
    QPainter painter(viewport());
    painter.setPen(QColor(Qt::darkBlue));
    // drawRect's outline reaches one pixel beyond the given width, so a viewport 300 wide gets 299
    // and the right edge stays visible.
    painter.drawRect(QRect(columnViewportPosition(0), rowViewportPosition(m_iRowUnderMouse), viewport()->width() - 1,
        rowHeight(m_iRowUnderMouse)));
}

// ---- Delegates ----

void StyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    // Only the focus bit is cleared, on a copy because the option is const; selected cells keep
    // their highlight.
    copy.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, copy, index);
}

ZRLoopDelegate::ZRLoopDelegate(QObject* parent, QTableView* view)
    : QItemDelegate(parent)
    , m_pTableView(view)
{ }

void ZRLoopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QItemDelegate::paint(painter, option, index);
}

QSize ZRLoopDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // An invalid size: the contents of a cell ask for no room.
    return QSize(-1, -1);
}

QWidget* ZRLoopDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::createEditor(parent, option, index);
}

void ZRLoopDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QItemDelegate::setEditorData(editor, index);
}

void ZRLoopDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QItemDelegate::setModelData(editor, model, index);
}

bool ZRLoopDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QItemDelegate::editorEvent(event, model, option, index);
}

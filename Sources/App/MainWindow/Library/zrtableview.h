#pragma once
// The library table: a table view over the preset store's rows of one content
// type, with a header menu that shows and hides columns, row drags under a format
// of this program's own, a drop outline over the row under a file drag, and an
// undo stack for its cell edits. Also its two item delegates.
#include <QItemDelegate>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>

class QAction;
class QDrag;
class QMenu;
class QUndoStack;

class ZRTableView : public QTableView
{
    Q_OBJECT

public:
    enum E_CONTENTTYPE {
        E_CONTENT_NONE = 0,
        E_CONTENT_USER = 1,
        E_CONTENT_LIBRARY = 2,
        E_CONTENT_FACTORY = 3,
    };

    explicit ZRTableView(QWidget* parent);

    E_CONTENTTYPE& getSetContentType() { return m_eContentType; }
    QObject*& getSetCurrentObject() { return m_pCurrentObject; }
    QString& getSetCurrentText() { return m_strCurrentText; }
    // The edits made in this table, undoable in order.
    QUndoStack* undoStack() const { return m_pUndoStack; }

    void initializeActions();
    QList<QModelIndex> selectedRowsSorted() const;

    // The row-drag payload: the dragged rows' ids and the pressed row. False when
    // the bytes are not a complete payload.
    static QByteArray encodeRows(const QList<int>& ids, int pressedRow);
    static bool decodeRows(const QByteArray& bytes, QList<int>& ids, int& pressedRow);

    QPoint m_ptPressPos;
    QList<QModelIndex> m_lstSelectedRows;
    E_CONTENTTYPE m_eContentType = E_CONTENT_NONE;
    QMenu* m_pHeaderMenu = nullptr;
    QAction* m_pLengthAction = nullptr;
    QAction* m_pAssignAction = nullptr;
    QAction* m_pDescriptionAction = nullptr;
    QAction* m_pArtistAction = nullptr;
    QAction* m_pGenreAction = nullptr;
    QAction* m_pSongAction = nullptr;
    QObject* m_pCurrentObject = nullptr;
    QString m_strCurrentText;
    QDrag* m_pDrag = nullptr;
    bool m_bIsDragging = false;
    bool m_bIsDropAllowed = false;
    int m_iRowUnderMouse = -1;

signals:
    void mousePressed(int button, const ZRTableView* view, int row);
    void contextMenu(QPoint relativePos, QPoint globalPos);
    void recordsDropped(QList<QUrl> urls);

public slots:
    void onCustomContextMenuRequested(QPoint pos);
    void onTableHeaderMenuItemToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int rowAtY(int y) const { return rowAt(y); }
    QUndoStack* m_pUndoStack = nullptr;
};

// Paints every cell without a focus frame.
class StyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The table fills' delegate: the base item delegate with no size of its own.
class ZRLoopDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    ZRLoopDelegate(QObject* parent, QTableView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    QTableView* m_pTableView = nullptr;
};

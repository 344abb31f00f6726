#pragma once
// The table model through which the library views read the preset store's table
// `presets`: it remembers the library table it serves, if any, keeps factory rows
// and the Assign column read-only, and routes cell edits of a library table into
// that table's undo stack.
#include <QSqlDatabase>
#include <QSqlTableModel>

class QTableView;

class ZRSqlTableModel : public QSqlTableModel
{
    Q_OBJECT

public:
    ZRSqlTableModel(QObject* parent, QSqlDatabase db, QTableView* view);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Edit role: an unchanged text is accepted and does nothing; a model without a
    // library table refuses the edit; a library table's edit becomes an undoable
    // command that writes the row (false when the row could not be written).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QTableView* m_pTableView = nullptr; // not owned; may be null
};

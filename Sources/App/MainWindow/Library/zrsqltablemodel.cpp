/*
 * Serves rows of the preset store to the views and turns a cell edit into an undoable command.
 * Reads go straight to the base class, while flags decides which cells can be edited. An edit
 * passes from setData to a command that writes it, and then to the table's undo stack if the write
 * took place.
 */
#include "zrsqltablemodel.h"

#include "zrcommands.h"
#include "zrlibraryconstants.h"
#include "zrtableview.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QSqlRecord>
#include <QUndoStack>

ZRSqlTableModel::ZRSqlTableModel(QObject* parent, QSqlDatabase db, QTableView* view)
    : QSqlTableModel(parent, db)
    , m_pTableView(view)
{ }

QVariant ZRSqlTableModel::data(const QModelIndex& index, int role) const
{
    return QSqlTableModel::data(index, role);
}

Qt::ItemFlags ZRSqlTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QSqlTableModel::flags(index);
    if (!index.isValid() || index.model() != this)
        return result;
    result |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (record(index.row()).value(QLatin1String(ZRLibrary::kColumnType)).toInt() == ZR::kRowTypeFactory)
        result &= ~Qt::ItemIsEditable;
    // fieldIndex gives -1 when the column is absent, which matches no valid index, so nothing is
    // locked then.
    if (index.column() == fieldIndex(QLatin1String(ZRLibrary::kColumnAssign)))
        result &= ~Qt::ItemIsEditable;
    return result;
}

bool ZRSqlTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    // Compared as text, so an empty entry over a null field also counts as unchanged.
    if (value.toString() == QSqlTableModel::data(index, Qt::DisplayRole).toString())
        return true;
    auto* table = qobject_cast<ZRTableView*>(m_pTableView);
    if (!table) {
        ZR_WARN("Found null pointer");
        ZR_EXIT();
        return false;
    }
    const QSqlRecord row = record(index.row());
    ZRMyTonesCommand::stUndoRedoData edit;
    edit.fieldName = row.fieldName(index.column());
    edit.oldValue = QSqlTableModel::data(index, Qt::DisplayRole);
    edit.newValue = value;
    edit.rowId = row.value(QLatin1String(ZRLibrary::kColumnId)).toInt();
    edit.contentType = table->getSetContentType();
    edit.row = -1;
    // The command writes the row at once; only a write that took place goes on the
    // table's undo stack, so an undo never restores what was not changed.
    auto* command = new ZRMyTonesCommand(ZRMyTonesCommand::E_COMMAND_CELL_EDIT, edit, nullptr, nullptr);
    command->m_pModel = this;
    command->redo();
    // Until it is pushed, the command belongs to this method, which therefore deletes it on
    // failure.
    if (!command->m_bLastWriteDone) {
        delete command;
        return false;
    }
    // QUndoStack::push calls redo() itself, and the row has already been written by the call
    // above. The flag must be set before the push, and from then on the stack owns the command.
    command->m_bSkipFirstRedo = true;
    table->undoStack()->push(command);
    return true;
}

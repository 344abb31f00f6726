/*
 * An undoable edit of one field of a preset row. Undo writes the old value and redo the new one,
 * both through write(), which updates the table, refreshes the panel, queues a fresh read of the
 * model and passes on a changed name.
 */
#include "zrcommands.h"

#include "zrlibraryconstants.h"
#include "zrmytonescontentdetails.h"
#include "zrmytoneswidget.h"
#include "zrdatabasemanager.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

using namespace ZRLibrary;

ZRMyTonesCommand::ZRMyTonesCommand(
    const E_COMMAND_TYPE& type, const stUndoRedoData& data, ZRMyTonesContentDetails* details, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_stData(data)
    , m_eCommandType(type)
    , m_pDetails(details)
{ }

ZRMyTonesCommand::~ZRMyTonesCommand() = default;

void ZRMyTonesCommand::undo()
{
    write(m_stData.oldValue);
}

void ZRMyTonesCommand::redo()
{
    // QUndoStack::push() calls redo() at once. The flag skips just that first call, for a value
    // that needs no second write.
    if (m_bSkipFirstRedo) {
        m_bSkipFirstRedo = false;
        return;
    }
    write(m_stData.newValue);
}

bool ZRMyTonesCommand::writeField(int rowId, const QString& field, const QVariant& value)
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    QSqlDatabase db = store->database();
    QSqlQuery select(db);
    select.prepare(QStringLiteral("SELECT * FROM presets WHERE \"id\"=?"));
    select.addBindValue(rowId);
    // The read proves that the row exists and supplies the column names for the check below.
    if (!select.exec() || !select.next()) {
        ZR_WARN("Sql Error: %s", qUtf8Printable(select.lastError().text()));
        return false;
    }
    // A column name cannot be bound: only a field of the row itself is accepted.
    const QSqlRecord record = select.record();
    // The id is refused too, because both statements find the row by it.
    if (record.indexOf(field) < 0 || field == QLatin1String(kColumnId)) {
        ZR_WARN("Sql Error: %s", "no such column");
        return false;
    }
    select.finish();
    const QString column = db.driver()->escapeIdentifier(field, QSqlDriver::FieldName);
    QSqlQuery update(db);
    const QString text = QStringLiteral("UPDATE presets SET %1=? WHERE \"id\"=?").arg(column);
    ZR_PLAIN("query: %s", qUtf8Printable(text));
    update.prepare(text);
    // Bound as text whatever the variant holds: the number 5 goes in as "5".
    update.addBindValue(value.toString());
    update.addBindValue(rowId);
    // A statement that runs but changes no row, such as one deleted since the read, also counts as
    // failed.
    if (!update.exec() || update.numRowsAffected() != 1) {
        ZR_WARN("Sql Error: %s", qUtf8Printable(update.lastError().text()));
        return false;
    }
    return true;
}

void ZRMyTonesCommand::write(const QVariant& value)
{
    // Reset first, so that an early return does not leave the previous write's success standing.
    m_bLastWriteDone = false;
    if ((m_eCommandType != E_COMMAND_CELL_EDIT && m_eCommandType != E_COMMAND_DETAILS_EDIT)
        || m_stData.contentType == ZR::kRowTypeFactory)
        return;
    m_bLastWriteDone = writeField(m_stData.rowId, m_stData.fieldName, value);
    // Runs after a failed write as well, unlike the name signal below.
    if (ZRMyTonesWidget* panel = ZRMyTonesWidget::m_pInstance)
        panel->refreshViews(m_stData.contentType);
    // Later, not inside the model's own cell edit: the table reads the row again.
    if (m_pModel)
        QMetaObject::invokeMethod(m_pModel, "select", Qt::QueuedConnection);
    // Only a name that was written is passed on.
    if (m_pDetails && m_bLastWriteDone && m_stData.fieldName == QLatin1String(kColumnName))
        m_pDetails->emitPresetNameChanged(value.toString());
}

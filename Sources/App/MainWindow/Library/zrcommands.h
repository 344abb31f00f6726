#pragma once
// The library's undo command: ZRMyTonesCommand writes one field of one row of the
// table `presets` back to its value before or after an edit. (The board's command,
// ZRPedalBoardCommand, lives with the board.)
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

class QSqlTableModel;
class ZRMyTonesContentDetails;

class ZRMyTonesCommand : public QUndoCommand
{
public:
    enum E_COMMAND_TYPE : int {
        E_COMMAND_CELL_EDIT = 0, // an edit in a library table
        E_COMMAND_DETAILS_EDIT = 1, // an edit in the details form
    };

    // The record of one edit of table `presets`.
    struct stUndoRedoData
    {
        QString fieldName;
        QVariant oldValue;
        QVariant newValue;
        int rowId = -1;
        int contentType = -1; // 1 user, 2 library, 3 factory; -1 unset
        int row = -1;
    };

    ZRMyTonesCommand(
        const E_COMMAND_TYPE& type, const stUndoRedoData& data, ZRMyTonesContentDetails* details, QUndoCommand* parent);
    ~ZRMyTonesCommand() override;

    void undo() override;
    void redo() override;

    stUndoRedoData m_stData;
    E_COMMAND_TYPE m_eCommandType;
    ZRMyTonesContentDetails* m_pDetails = nullptr; // not owned
    // The model the edit came from; it shows the written value again.
    QPointer<QSqlTableModel> m_pModel;
    // The last undo or redo changed exactly one row.
    bool m_bLastWriteDone = false;
    // The edit was already written before the command went on its stack.
    bool m_bSkipFirstRedo = false;

    // Writes `value` into `field` of the row `rowId`; the column name must be one
    // of the row's own fields. True when exactly one row changed.
    static bool writeField(int rowId, const QString& field, const QVariant& value);

private:
    void write(const QVariant& value);
};

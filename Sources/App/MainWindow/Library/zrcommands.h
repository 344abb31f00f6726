#pragma once
// The library's undo commands: ZRMyTonesCommand writes one field of one row of
// the table `presets` back to its value before or after an edit; ZRPedalBoardCommand
// turns one slot of the pedal board into the empty add-new-pedal slot and back.
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

class PedalListWidgetItem;
class PedalsListWidget;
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

class ZRPedalBoardCommand : public QUndoCommand
{
public:
    enum E_COMMAND_TYPE : int {
        E_COMMAND_EMPTY_SLOT = 0, // the slot becomes the empty add-new-pedal slot
    };

    ZRPedalBoardCommand(E_COMMAND_TYPE type, PedalsListWidget* list, int index, QUndoCommand* parent);
    ~ZRPedalBoardCommand() override;

    void undo() override;
    void redo() override;

    // The style sheet of a face showing `thumb`; its url always names the resource folder.
    static QString faceStyleSheet(const QString& thumb);

    E_COMMAND_TYPE m_eCommandType;
    int m_iIndex = -1;
    PedalsListWidget* m_pListWidget = nullptr; // not owned
    PedalListWidgetItem* m_pItem = nullptr;
    int m_iSavedCategory = 0;
    QString m_strSavedThumb;

private:
    // The slot's item while it is still on the board (compared, never read, when gone).
    PedalListWidgetItem* liveItem() const;
    void restyleFace(PedalListWidgetItem* item);
    QPointer<PedalsListWidget> m_guardList;
};

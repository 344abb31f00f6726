#pragma once
// The board's undo command: ZRPedalBoardCommand turns one slot of the pedal board
// into the empty add-new-pedal slot and back.
#include <QPointer>
#include <QString>
#include <QUndoCommand>

class PedalListWidgetItem;
class PedalsListWidget;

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

/*
 * Empties one slot of the pedal board by overwriting the category and picture of its record, and
 * puts both back on undo. The first redo, which QUndoStack runs on push, finds the item by index
 * and keeps its pointer with the old values; undo then works from that pointer. Both finish by
 * restyling the face from the changed record.
 */
#include "zrpedalboardcommand.h"

#include "stamppedaldata.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"

#include <QFileInfo>

namespace {
const char kEmptySlotThumb[] = "Add-new-pedal.png";
const char kPedalImageFolder[] = ":/images/PedalBoard/Pedal/";
constexpr int kEmptySlotCategory = 14;
} // namespace

ZRPedalBoardCommand::ZRPedalBoardCommand(E_COMMAND_TYPE type, PedalsListWidget* list, int index, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_eCommandType(type)
    , m_iIndex(index)
    , m_pListWidget(list)
    , m_guardList(list)
{ }

ZRPedalBoardCommand::~ZRPedalBoardCommand() = default;

PedalListWidgetItem* ZRPedalBoardCommand::liveItem() const
{
    if (!m_guardList || !m_pItem)
        return nullptr;
    // The saved pointer may outlive its item, so only addresses are compared until the list itself
    // confirms it.
    for (int i = 0; i < m_guardList->count(); ++i)
        if (m_guardList->item(i) == m_pItem)
            return m_pItem;
    return nullptr;
}

// For example, "a/b.png" becomes ":/images/PedalBoard/Pedal/b.png", while a path that already
// starts with ":/" is kept whole.
QString ZRPedalBoardCommand::faceStyleSheet(const QString& thumb)
{
    // A bare name would be looked up in the working folder: only the resource folder is used.
    const QString url = thumb.startsWith(QLatin1String(":/"))
        ? thumb
        : QLatin1String(kPedalImageFolder) + QFileInfo(thumb).fileName();
    return QStringLiteral("QFrame{border-image:url(%1);min-width:110px;min-height:182px;max-width:110px;"
                          "max-height:182px;}")
        .arg(url);
}

void ZRPedalBoardCommand::redo()
{
    if (m_eCommandType != E_COMMAND_EMPTY_SLOT || !m_guardList || m_iIndex < 0 || m_iIndex >= m_guardList->count())
        return;
    auto* item = dynamic_cast<PedalListWidgetItem*>(m_guardList->item(m_iIndex));
    if (!item || !item->m_pPedalData)
        return;
    // Saved before the record is overwritten. If a check above fails on the first run, m_pItem
    // stays null and undo changes nothing.
    m_pItem = item;
    m_iSavedCategory = item->m_pPedalData->category;
    m_strSavedThumb = item->m_pPedalData->thumb;
    item->m_pPedalData->category = kEmptySlotCategory;
    item->m_pPedalData->thumb = QLatin1String(kEmptySlotThumb);
    restyleFace(item);
}

void ZRPedalBoardCommand::undo()
{
    PedalListWidgetItem* item = m_eCommandType == E_COMMAND_EMPTY_SLOT ? liveItem() : nullptr;
    if (!item || !item->m_pPedalData)
        return;
    item->m_pPedalData->category = m_iSavedCategory;
    item->m_pPedalData->thumb = m_strSavedThumb;
    restyleFace(item);
}

void ZRPedalBoardCommand::restyleFace(PedalListWidgetItem* item)
{
    // Callers have already checked that the list is alive. A slot without a PedalWidget keeps its
    // changed record and simply has nothing to redraw.
    auto* face = qobject_cast<PedalWidget*>(m_guardList->itemWidget(item));
    if (!face)
        return;
    face->m_pPedalData = item->m_pPedalData;
    face->setStyleSheet(faceStyleSheet(item->m_pPedalData->thumb));
    face->drawKnobs();
}

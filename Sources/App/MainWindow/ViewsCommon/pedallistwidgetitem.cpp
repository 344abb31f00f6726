/*
 * List items that a drag payload names by token: the constructor obtains it, the destructor
 * revokes it, and fromPayload resolves it back to an item.
 */
#include "pedallistwidgetitem.h"

#include "stamppedaldata.h"
#include "zrdragtokens.h"

#include <QListWidget>

PedalListWidgetItem::PedalListWidgetItem(QListWidget* parent)
    : QListWidgetItem(parent, QListWidgetItem::Type),
      m_iDragToken(ZRDragTokens::issue(this, ZRDragTokens::BoardItem))
{
}

PedalListWidgetItem::~PedalListWidgetItem()
{
    ZRDragTokens::revoke(m_iDragToken);
}

PedalListWidgetItem* PedalListWidgetItem::fromPayload(const QByteArray& payload, const QListWidget* list)
{
    qint64 token = 0;
    if (!list || !ZRDragTokens::readPayload(payload, token))
        return nullptr;
    auto* found = static_cast<PedalListWidgetItem*>(ZRDragTokens::resolve(token, ZRDragTokens::BoardItem));
    // row() is -1 for an item outside this list, which is refused.
    return found && list->row(found) >= 0 ? found : nullptr;
}

/*
 * Ties a drag token to the lifetime of each item, so a payload can name it without a pointer.
 */
#include "pedallistwidgetitem.h"

#include "stamppedaldata.h"
#include "zrdragtokens.h"

PedalListWidgetItem::PedalListWidgetItem(QListWidget* parent)
    : QListWidgetItem(parent, QListWidgetItem::Type),
      m_iDragToken(ZRDragTokens::issue(this, ZRDragTokens::BoardItem))
{
}

PedalListWidgetItem::~PedalListWidgetItem()
{
    ZRDragTokens::revoke(m_iDragToken);
}

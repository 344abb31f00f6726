/*
 * Builds a list entry that shares ownership of its catalogue record.
 */
#include "zrlistwidgetitem.h"

ZRListWidgetItem::ZRListWidgetItem(QSharedPointer<stAmpPedalData> record, QListWidget* parent)
    : QListWidgetItem(parent)
    , m_pPedalData(std::move(record))
{ }

ZRListWidgetItem::~ZRListWidgetItem() = default;

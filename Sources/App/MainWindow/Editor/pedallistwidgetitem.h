#pragma once
// One slot of the chain list: the shared record of the component it shows.
#include <QListWidgetItem>
#include <QSharedPointer>

struct stAmpPedalData;

class PedalListWidgetItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;

    QSharedPointer<stAmpPedalData> m_pPedalData;
};

#pragma once
// A chain slot of the pedal board (stand-in: only what the library's undo command uses).
#include "Catalogue/stamppedaldata.h"

#include <QListWidgetItem>
#include <QSharedPointer>

class PedalListWidgetItem : public QListWidgetItem
{
public:
    explicit PedalListWidgetItem(QListWidget* list = nullptr)
        : QListWidgetItem(list)
    { }

    QSharedPointer<stAmpPedalData> m_pPedalData;
};

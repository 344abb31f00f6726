#pragma once
// One chooser entry: shares a catalogue record, never copies or changes it. Here
// below the editor's rooms, since the choosers make it and the board reads the
// model picked from it.
#include "stamppedaldata.h"

#include <QListWidgetItem>
#include <QSharedPointer>

class ZRListWidgetItem : public QListWidgetItem
{
public:
    explicit ZRListWidgetItem(QSharedPointer<stAmpPedalData> record, QListWidget* parent = nullptr);
    ~ZRListWidgetItem() override;

    QSharedPointer<stAmpPedalData> m_pPedalData;
};

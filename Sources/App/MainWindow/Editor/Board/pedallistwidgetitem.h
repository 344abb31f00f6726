#pragma once
// One slot of the board's chain list: holds the shared model record of its block
// (or of the empty slot) and the drag token that names it inside the window.
#include <QListWidgetItem>
#include <QSharedPointer>

struct stAmpPedalData;

class PedalListWidgetItem : public QListWidgetItem
{
public:
    explicit PedalListWidgetItem(QListWidget* parent = nullptr);
    ~PedalListWidgetItem() override;
    PedalListWidgetItem(const PedalListWidgetItem&) = delete;
    PedalListWidgetItem& operator=(const PedalListWidgetItem&) = delete;

    qint64 dragToken() const { return m_iDragToken; }

    QSharedPointer<stAmpPedalData> m_pPedalData;

private:
    qint64 m_iDragToken = 0;
};

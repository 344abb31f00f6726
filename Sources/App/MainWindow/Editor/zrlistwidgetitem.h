#pragma once
// One entry of a model chooser: shares the catalogue's own record of the model.
#include <QListWidgetItem>
#include <QSharedPointer>

struct stAmpPedalData;

class ZRListWidgetItem : public QListWidgetItem
{
public:
    explicit ZRListWidgetItem(QListWidget* parent = nullptr) : QListWidgetItem(parent) {}
    QSharedPointer<stAmpPedalData> m_pPedalData;
};

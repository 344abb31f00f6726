/*
 * Stacks a title button over a table and opens the table on a click, before listeners of
 * headerClicked run.
 */
#include "zrheaderwidget.h"

#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ZRHeaderWidget::ZRHeaderWidget(QString title, bool visible, QWidget* parent)
    : QWidget(parent)
    , m_bIsVisible(visible)
{
    m_pButton = new QPushButton(title, this);
    connect(m_pButton, &QPushButton::clicked, this, &ZRHeaderWidget::onHeaderClicked, Qt::UniqueConnection);
    m_pTable = new QTableWidget(10, 5, this);
    m_pTable->setVisible(visible);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pButton);
    layout->addWidget(m_pTable);
}

void ZRHeaderWidget::setChildWidgetsVisible(bool visible)
{
    m_bIsVisible = visible;
    m_pTable->setVisible(visible);
}

void ZRHeaderWidget::onHeaderClicked()
{
    // A click on an open section leaves it open: this is no toggle, and closing it takes a
    // setChildWidgetsVisible(false) from elsewhere.
    setChildWidgetsVisible(true);
    emit headerClicked();
}

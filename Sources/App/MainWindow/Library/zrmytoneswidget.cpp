#include "Library/zrmytoneswidget.h"

ZRMyTonesWidget* ZRMyTonesWidget::m_pInstance = nullptr;

ZRMyTonesWidget* ZRMyTonesWidget::getInstance(QString /*title*/, QWidget* parent)
{
    if (!m_pInstance)
        m_pInstance = new ZRMyTonesWidget(parent);
    return m_pInstance;
}

ZRMyTonesWidget::ZRMyTonesWidget(QWidget* parent)
    : QWidget(parent)
{ }

ZRMyTonesWidget::~ZRMyTonesWidget()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

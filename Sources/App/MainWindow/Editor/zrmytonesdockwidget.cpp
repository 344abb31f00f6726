#include "zrmytonesdockwidget.h"

ZRMyTonesDockWidget* ZRMyTonesDockWidget::m_pInstance = nullptr;

ZRMyTonesDockWidget* ZRMyTonesDockWidget::getInstance(QString title, QWidget* parent, Qt::WindowFlags flags)
{
    if (!m_pInstance)
        m_pInstance = new ZRMyTonesDockWidget(title, parent, flags);
    return m_pInstance;
}

ZRMyTonesDockWidget::ZRMyTonesDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{ }

ZRMyTonesDockWidget::~ZRMyTonesDockWidget()
{
    m_pInstance = nullptr;
}

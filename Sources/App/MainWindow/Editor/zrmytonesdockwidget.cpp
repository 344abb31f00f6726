/*
 * Holds the single left dock, created on first request with the fixed title MyTones, whatever
 * title is passed.
 */
#include "Editor/zrmytonesdockwidget.h"

ZRMyTonesDockWidget* ZRMyTonesDockWidget::m_pInstance = nullptr;

ZRMyTonesDockWidget* ZRMyTonesDockWidget::getInstance(QString, QWidget* parent, Qt::WindowFlags flags)
{
    if (!m_pInstance)
        m_pInstance = new ZRMyTonesDockWidget(QStringLiteral("MyTones"), parent, flags);
    return m_pInstance;
}

ZRMyTonesDockWidget::ZRMyTonesDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
}

ZRMyTonesDockWidget::~ZRMyTonesDockWidget()
{
    // Cleared so that the next getInstance() builds a new dock.
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

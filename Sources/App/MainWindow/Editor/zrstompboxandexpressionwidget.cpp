#include "Editor/zrstompboxandexpressionwidget.h"

ZRStompBoxAndExpressionWidget* ZRStompBoxAndExpressionWidget::m_pInstance = nullptr;

ZRStompBoxAndExpressionWidget* ZRStompBoxAndExpressionWidget::getInstance(QWidget* parent)
{
    if (!m_pInstance)
        m_pInstance = new ZRStompBoxAndExpressionWidget(parent);
    return m_pInstance;
}

ZRStompBoxAndExpressionWidget::ZRStompBoxAndExpressionWidget(QWidget* parent) : QWidget(parent) {}

void ZRStompBoxAndExpressionWidget::setNoLinkToExpressionAndLfo(int) {}

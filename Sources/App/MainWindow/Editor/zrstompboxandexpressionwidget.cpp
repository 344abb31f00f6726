/*
 * Hands out one shared stomp-box and controller panel: the first call builds it with the given
 * parent, later calls ignore theirs.
 */
#include "zrstompboxandexpressionwidget.h"

namespace {
ZRStompBoxAndExpressionWidget* gInstance = nullptr;
}

ZRStompBoxAndExpressionWidget* ZRStompBoxAndExpressionWidget::getInstance(QWidget* parent)
{
    if (!gInstance)
        gInstance = new ZRStompBoxAndExpressionWidget(parent);
    return gInstance;
}

ZRStompBoxAndExpressionWidget::ZRStompBoxAndExpressionWidget(QWidget* parent)
    : QWidget(parent)
{ }

void ZRStompBoxAndExpressionWidget::clearUI()
{ }

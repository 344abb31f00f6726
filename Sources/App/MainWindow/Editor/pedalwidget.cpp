#include "Editor/pedalwidget.h"

PedalWidget::PedalWidget(QFrame* parent)
    : QFrame(parent)
{ }

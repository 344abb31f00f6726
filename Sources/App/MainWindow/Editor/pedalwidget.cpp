/*
 * A plain QFrame whose constructor only passes on its parent.
 */
#include "pedalwidget.h"

PedalWidget::PedalWidget(QWidget* parent)
    : QFrame(parent)
{ }

void PedalWidget::drawKnobs()
{ }

/*
 * A plain QListWidget whose constructor only passes on its parent.
 */
#include "pedalslistwidget.h"

PedalsListWidget::PedalsListWidget(QWidget* parent)
    : QListWidget(parent)
{ }

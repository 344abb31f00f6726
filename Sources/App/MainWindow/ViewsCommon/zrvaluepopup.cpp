/*
 * Creates, styles and shows a label over a face. Each show() restarts the caller's timer, so
 * during quick value changes the label stays up until the time after the last one has run.
 */
#include "zrvaluepopup.h"

#include <QLabel>
#include <QPoint>
#include <QTimer>

namespace ZRValuePopup {

QLabel* create(QWidget* face)
{
    auto* label = new QLabel(face);
    restyle(label);
    label->show();
    label->hide();
    return label;
}

void restyle(QLabel* label)
{
    label->setStyleSheet(QLatin1String(kStyle));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
}

void show(QLabel* label, QTimer* timer, const QString& text, const QPoint& position, int ms)
{
    label->setText(text);
    label->move(position);
    label->show();
    label->raise();
    timer->start(ms);
}

} // namespace ZRValuePopup

#include "zrelidedlabel.h"

#include <QPainter>
#include <QStyle>

ZRElidedLabel::ZRElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ZRElidedLabel::minimumSizeHint() const
{
    // Its height as a label's; any width will do, since the text is cut to it.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QString ZRElidedLabel::shownText() const
{
    // A star at the end (a title with unsaved edits) stays in sight: the text before it is cut.
    const QString whole = text();
    const QChar star = QLatin1Char('*');
    const bool starred = whole.size() > 1 && whole.endsWith(star);
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - (starred ? metrics.horizontalAdvance(star) : 0);
    if (!starred)
        return metrics.elidedText(whole, Qt::ElideRight, qMax(0, room));
    return metrics.elidedText(whole.left(whole.size() - 1), Qt::ElideRight, qMax(0, room)) + star;
}

void ZRElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

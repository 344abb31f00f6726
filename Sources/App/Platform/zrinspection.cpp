/*
 * Lists the visible widgets and item rows as text on standard output when the line "widgets"
 * arrives on standard input. onReadable() only counts the requests; answer() writes one listing
 * for each, closed by "end", once the event loop is about to wait.
 */
#include "zrinspection.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {
// Text travels percent-encoded, so a line always has seven fields.
QByteArray field(const QString& text)
{
    // An empty field would leave two spaces in a row and upset a reader that splits on them, so a
    // dash takes its place.
    return text.isEmpty() ? QByteArrayLiteral("-") : QUrl::toPercentEncoding(text);
}

// A push button named "ok" at 10,20, sized 80 by 24, with the text "Save as" gives "widget
// QPushButton ok 10 20 80 24 Save%20as".
QByteArray line(const char* kind, const QByteArray& cls, const QString& name, const QRect& global, const QString& text)
{
    return QByteArray(kind) + ' ' + cls + ' ' + field(name) + ' ' + QByteArray::number(global.x()) + ' '
        + QByteArray::number(global.y()) + ' ' + QByteArray::number(global.width()) + ' '
        + QByteArray::number(global.height()) + ' ' + field(text) + '\n';
}

QString widgetText(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    // Asked last, so a label that is its own window reports its text, not its title.
    if (w->isWindow())
        return w->windowTitle();
    return QString();
}
} // namespace

void ZRInspection::installIfAsked(QObject* parent)
{
    if (qgetenv("ZR_INSPECT") == "1")
        new ZRInspection(parent);
}

ZRInspection::ZRInspection(QObject* parent)
    : QObject(parent)
    , m_pNotifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_pNotifier, &QSocketNotifier::activated, this, &ZRInspection::onReadable);
    // Answered only when the event loop is about to wait, i.e. idle: never from
    // inside a nested processEvents(), in the middle of building a view.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &ZRInspection::answer);
}

void ZRInspection::answer()
{
    for (; m_iAsked > 0; --m_iAsked) {
        const QByteArray text = describeWidgets() + "end\n";
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        // Output to a pipe is buffered; without the flush the reader could wait for an answer that
        // is still held here.
        std::fflush(stdout);
    }
}

void ZRInspection::onReadable()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // At end of input the descriptor stays readable, so a notifier left enabled would fire again
    // and again.
    if (n <= 0) {
        m_pNotifier->setEnabled(false); // the test is gone; stay quiet
        return;
    }
    m_pending.append(buffer, int(n));
    int end;
    // A read may hold several lines or stop inside one. After "widgets", a line break and "wid",
    // one request is counted and "wid" waits for the next read.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray request = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (request == "widgets")
            ++m_iAsked;
    }
    // Only an unfinished line is left here; the limit keeps input without line breaks from growing
    // the buffer for ever.
    if (m_pending.size() > 4096)
        m_pending.clear();
}

QByteArray ZRInspection::describeWidgets()
{
    QByteArray out;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        // What can be seen of it: a widget scrolled out of its view is left out.
        const QRect shown = w->isWindow() ? w->rect() : w->visibleRegion().boundingRect();
        if (shown.isEmpty())
            continue;
        // The visible part is in the widget's own coordinates, so its corner is mapped to the
        // screen; the size listed is that of the visible part.
        const QRect global(w->mapToGlobal(shown.topLeft()), shown.size());
        out += line(
            w->isWindow() ? "window" : "widget", w->metaObject()->className(), w->objectName(), global, widgetText(w));
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view || !view->model())
            continue;
        QAbstractItemModel* model = view->model();
        const QRect port = view->viewport()->rect();
        // Walks the first column directly under the view's root, so rows nested deeper in a tree
        // are not listed.
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex index = model->index(r, 0, view->rootIndex());
            // visualRect() is in viewport coordinates. A row scrolled out of view has an empty
            // intersection and is skipped; one partly in view is listed with the part that shows.
            const QRect rect = view->visualRect(index).intersected(port);
            if (rect.isEmpty())
                continue;
            out += line("row", view->metaObject()->className(), view->objectName(),
                QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()),
                index.data(Qt::DisplayRole).toString());
        }
    }
    return out;
}

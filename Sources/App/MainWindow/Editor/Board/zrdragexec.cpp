/*
 * Runs a drag while remembering it as the current one, so that a drop handler can ask whether an
 * event belongs to that drag and which object started it. A runner, once set, takes the place of
 * QDrag::exec.
 */
#include "zrdragexec.h"

#include <QDrag>
#include <QDropEvent>
#include <QPointer>

namespace {
ZRDragExec::Runner& runner()
{
    static ZRDragExec::Runner r;
    return r;
}
QPointer<QDrag>& current()
{
    static QPointer<QDrag> drag;
    return drag;
}
} // namespace

Qt::DropAction ZRDragExec::exec(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction)
{
    const QPointer<QDrag> previous = current();
    current() = drag;
    const Qt::DropAction result = runner() ? runner()(drag) : drag->exec(supported, defaultAction);
    // Puts the outer drag back, so a nested call does not end its tracking.
    current() = previous;
    return result;
}

void ZRDragExec::setRunner(Runner r)
{
    runner() = std::move(r);
}

QObject* ZRDragExec::sourceOf(const QDropEvent* event)
{
    QDrag* drag = current();
    // Mime data is compared by address: equal contents from another drag do not match.
    if (!drag || event->mimeData() != drag->mimeData())
        return nullptr;
    if (QObject* source = event->source())
        return source == drag->source() ? source : nullptr;
    return drag->source();
}

bool ZRDragExec::inProgress()
{
    return !current().isNull();
}

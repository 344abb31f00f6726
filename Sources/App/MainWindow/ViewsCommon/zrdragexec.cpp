/*
 * Keeps the running drag and its generation in function-local statics, which exec sets for the
 * length of the drag and the drop queries read.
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
quint64& currentGeneration()
{
    static quint64 generation = 0;
    return generation;
}
} // namespace

Qt::DropAction ZRDragExec::exec(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction,
                                quint64 generation)
{
    // Saved and put back below, so a drag run inside another leaves the outer one current again.
    // The QPointer turns null if that drag is deleted meanwhile.
    const QPointer<QDrag> previous = current();
    const quint64 previousGeneration = currentGeneration();
    current() = drag;
    currentGeneration() = generation;
    const Qt::DropAction result = runner() ? runner()(drag) : drag->exec(supported, defaultAction);
    current() = previous;
    currentGeneration() = previousGeneration;
    return result;
}

void ZRDragExec::setRunner(Runner r)
{
    runner() = std::move(r);
}

QObject* ZRDragExec::sourceOf(const QDropEvent* event)
{
    QDrag* drag = current();
    // The drop is matched by the address of its mime data, not by its content.
    if (!drag || event->mimeData() != drag->mimeData())
        return nullptr;
    // An event without a source falls through to the drag's own.
    if (QObject* source = event->source())
        return source == drag->source() ? source : nullptr;
    return drag->source();
}

quint64 ZRDragExec::generationOf(const QDropEvent* event)
{
    return sourceOf(event) ? currentGeneration() : 0;
}

bool ZRDragExec::inProgress()
{
    return !current().isNull();
}

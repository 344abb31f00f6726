#pragma once
// Runs the window's drags and remembers the one in flight, so a drop can tell a
// drag of this program from one of another process. Tests replace the running of
// a drag, since an off-screen QDrag::exec returns at once without any drop.
#include <QtGlobal>
#include <QtCore/qnamespace.h>

#include <functional>

class QDrag;
class QDropEvent;
class QObject;

namespace ZRDragExec {

using Runner = std::function<Qt::DropAction(QDrag* drag)>;

// Runs `drag` to its end (QDrag::exec, or the installed runner). `generation` is the
// edit buffer generation asked when the press that began the drag was made.
Qt::DropAction exec(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction, quint64 generation = 0);
// Replaces QDrag::exec (an empty runner restores it).
void setRunner(Runner runner);
// The object that started the drag a drop event belongs to, when that drag is one
// of ours still in flight; null for a drag from outside.
QObject* sourceOf(const QDropEvent* event);
// The generation the press that began a drop's drag was made on, when that drag is
// one of ours still in flight; 0 otherwise.
quint64 generationOf(const QDropEvent* event);
// True while one of our drags is running.
bool inProgress();

} // namespace ZRDragExec

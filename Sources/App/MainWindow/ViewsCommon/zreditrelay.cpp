/*
 * Turns a control's value change into an edit signal on the views' host. The block and the
 * generation are asked for when the control reports, not when it is connected.
 */
#include "zreditrelay.h"

#include "zrgesturegeneration.h"
#include "zrviewshost.h"

#include <QWeakPointer>

namespace ZREditRelay {

void watch(QWidget* control)
{
    ZRGestureGeneration::shared()->watch(control);
}

BlockOf fixed(const QSharedPointer<stAmpPedalData>& record)
{
    // Held weakly, so the relay does not keep a retired record alive; report() then gets null and
    // drops the edit.
    const QWeakPointer<stAmpPedalData> weak = record;
    return [weak]() { return weak.toStrongRef(); };
}

GenerationOf gestureOn(std::function<const QObject*()> control)
{
    return [control = std::move(control)]() { return ZRGestureGeneration::shared()->of(control()); };
}

void report(int value, const QString& address, const QSharedPointer<stAmpPedalData>& block, quint64 generation)
{
    // A retired record's parameters have no address: no key, and nothing edited.
    const QString key = address.section(QLatin1Char('/'), -1);
    if (!block || key.isEmpty())
        return;
    emit ZRViewsHost::instance()->blockValueEdited(value, block, key, generation);
}

} // namespace ZREditRelay

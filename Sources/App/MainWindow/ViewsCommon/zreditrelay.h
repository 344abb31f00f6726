#pragma once
// Turns a control's report of an edit, (value, parameter address), into an edit of one
// block's parameter on the views' host: the block record the control was built for,
// the parameter's key, and the edit buffer generation the gesture on the control
// began on. The address's chain position stops here, so an edit that waits in the
// manager's queue follows its block, and one begun on another preset goes nowhere.
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <functional>

struct stAmpPedalData;

namespace ZREditRelay {

// The block a control edits, and the generation its gesture began on, asked when it reports.
using BlockOf = std::function<QSharedPointer<stAmpPedalData>()>;
using GenerationOf = std::function<quint64()>;

// The block `record` for as long as it lives, and nothing afterwards.
BlockOf fixed(const QSharedPointer<stAmpPedalData>& record);

// Takes the generation at every press, key and wheel turn on `control` (null: none).
void watch(QWidget* control);

// The generation the last gesture on the control `control()` names began on (the
// caller watches it); the one asked now when it names none.
GenerationOf gestureOn(std::function<const QObject*()> control);

// Reports `value` for the parameter the address names (its last part) of `block`.
void report(int value, const QString& address, const QSharedPointer<stAmpPedalData>& block, quint64 generation);

// Relays every (value, address) that `sender` emits through `signal`. Once per
// sender: the connection lives as long as the sender does.
template <typename Sender>
void relay(Sender* sender, void (Sender::*signal)(int, QString), BlockOf blockOf, GenerationOf generationOf)
{
    QObject::connect(
        sender, signal, sender,
        [blockOf = std::move(blockOf), generationOf = std::move(generationOf)](int value, QString address) {
            report(value, address, blockOf(), generationOf());
        });
}

// The same for one control that stays the gesture's source: it is watched here.
template <typename Sender>
void relay(Sender* sender, void (Sender::*signal)(int, QString), BlockOf blockOf, QWidget* gestureSource)
{
    watch(gestureSource);
    const QPointer<QWidget> source(gestureSource);
    relay(sender, signal, std::move(blockOf), gestureOn([source]() -> const QObject* { return source.data(); }));
}

} // namespace ZREditRelay

#pragma once
// Which block of a chain the program believed the device held is which block of the
// chain the device returned, told by their models alone.
#include <QString>
#include <QVector>

namespace ZRChainMatch {

// One block as the program believed it: its model, or any model while a pick of
// ours for it has not reached the device (`anyModel`).
struct Believed
{
    QString componentId;
    bool anyModel = false;
};

// For each block of `returned`, the index in `believed` of the same block, or -1.
// A block is found when `returned` is `believed` with exactly one block inserted,
// removed or moved (or none), and every such reading agrees on it; or else when its
// model occurs exactly once in both chains. Anything else is not guessed.
QVector<int> match(const QVector<Believed>& believed, const QStringList& returned);

// `returned` holds the believed blocks in their order and nothing else.
bool same(const QVector<Believed>& believed, const QStringList& returned);

} // namespace ZRChainMatch

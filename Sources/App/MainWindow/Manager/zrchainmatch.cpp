// Matching two chains by their models alone.
#include "zrchainmatch.h"

#include <QStringList>

namespace ZRChainMatch {
namespace {
bool fits(const Believed& block, const QString& id)
{
    return block.anyModel || block.componentId == id;
}

// The believed chain in another order (`order` lists believed indices) equals `returned`.
bool equals(const QVector<Believed>& believed, const QVector<int>& order, const QStringList& returned)
{
    if (order.size() != returned.size())
        return false;
    for (int i = 0; i < order.size(); ++i)
        if (!fits(believed.at(order.at(i)), returned.at(i)))
            return false;
    return true;
}

// Every reading of `returned` as `believed` with at most one block inserted,
// removed or moved: for each returned block, the believed index it is.
QVector<QVector<int>> readings(const QVector<Believed>& believed, const QStringList& returned)
{
    QVector<QVector<int>> found;
    const int n = believed.size();
    const int m = returned.size();
    QVector<int> identity(n);
    for (int i = 0; i < n; ++i)
        identity[i] = i;
    if (m == n) {
        // Nothing changed is the one reading when it fits: a block moved among
        // blocks of its own model would read the same.
        if (equals(believed, identity, returned))
            return { identity };
        // One block moved from `from` to `to`.
        for (int from = 0; from < n; ++from) {
            for (int to = 0; to < n; ++to) {
                if (from == to)
                    continue;
                QVector<int> order = identity;
                order.remove(from);
                order.insert(to, from);
                if (equals(believed, order, returned))
                    found.append(order);
            }
        }
    } else if (m == n + 1) {
        // One block inserted at `at`: it is none of the believed ones.
        for (int at = 0; at < m; ++at) {
            QStringList rest = returned;
            rest.removeAt(at);
            if (!equals(believed, identity, rest))
                continue;
            QVector<int> order = identity;
            order.insert(at, -1);
            found.append(order);
        }
    } else if (m + 1 == n) {
        // One block removed from `at`.
        for (int at = 0; at < n; ++at) {
            QVector<int> order = identity;
            order.remove(at);
            if (equals(believed, order, returned))
                found.append(order);
        }
    }
    return found;
}
} // namespace

QVector<int> match(const QVector<Believed>& believed, const QStringList& returned)
{
    QVector<int> result(returned.size(), -1);
    const QVector<QVector<int>> all = readings(believed, returned);
    if (!all.isEmpty()) {
        // A block every reading places alike is found; one they disagree on is not.
        for (int j = 0; j < returned.size(); ++j) {
            const int first = all.first().at(j);
            bool agreed = true;
            for (const QVector<int>& reading : all)
                agreed = agreed && reading.at(j) == first;
            if (agreed)
                result[j] = first;
        }
    }
    // A model that occurs once in both chains is the same block, wherever it went.
    const auto countIn = [](const QStringList& ids, const QString& id) { return int(ids.count(id)); };
    QStringList believedIds;
    for (const Believed& block : believed)
        believedIds.append(block.anyModel ? QString() : block.componentId);
    for (int j = 0; j < returned.size(); ++j) {
        if (result.at(j) >= 0 || returned.at(j).isEmpty())
            continue;
        if (countIn(returned, returned.at(j)) == 1 && countIn(believedIds, returned.at(j)) == 1) {
            const int i = int(believedIds.indexOf(returned.at(j)));
            if (!result.contains(i))
                result[j] = i;
        }
    }
    return result;
}

bool same(const QVector<Believed>& believed, const QStringList& returned)
{
    QVector<int> identity(believed.size());
    for (int i = 0; i < identity.size(); ++i)
        identity[i] = i;
    return equals(believed, identity, returned);
}

} // namespace ZRChainMatch

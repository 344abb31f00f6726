/*
 * Hands out increasing 64-bit numbers for live objects and keeps each number with its address and
 * kind in one process-wide table. payload() and readPayload() carry the number through a drag as
 * bytes, and resolve() gives the pointer back while the entry stands, so revoke() must run before
 * the object dies.
 */
#include "zrdragtokens.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QRandomGenerator>

namespace {
struct Entry
{
    const void* object;
    ZRDragTokens::Kind kind;
};

// GUI thread only, like every widget that registers.
QHash<qint64, Entry>& registry()
{
    static QHash<qint64, Entry> entries;
    return entries;
}

// A draw of 3 gives 3 * 65536 = 196608, and the first token issued is 196609.
qint64& lastToken()
{
    // Starts at a random point so that a token from an earlier run names nothing now.
    static qint64 last = qint64(QRandomGenerator::global()->bounded(quint32(1) << 30)) << 16;
    return last;
}
} // namespace

qint64 ZRDragTokens::issue(const void* object, Kind kind)
{
    const qint64 token = ++lastToken();
    registry().insert(token, Entry { object, kind });
    return token;
}

void ZRDragTokens::revoke(qint64 token)
{
    registry().remove(token);
}

void* ZRDragTokens::resolve(qint64 token, Kind kind)
{
    const auto it = registry().constFind(token);
    if (it == registry().constEnd() || it->kind != kind)
        return nullptr;
    return const_cast<void*>(it->object);
}

QByteArray ZRDragTokens::payload(qint64 token)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << token;
    return bytes;
}

bool ZRDragTokens::readPayload(const QByteArray& payload, qint64& token)
{
    // A qint64 streams as eight bytes, so shorter and longer data are both turned away.
    if (payload.size() != int(sizeof(qint64)))
        return false;
    QDataStream stream(payload);
    stream >> token;
    return stream.status() == QDataStream::Ok;
}

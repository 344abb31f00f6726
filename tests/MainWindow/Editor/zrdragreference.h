#pragma once
// Forged drag payloads for tests: an object's address in the form a drag payload
// carries a token. The program's drops must refuse them, since they resolve
// payloads only through the token registry and never follow an address.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

namespace ZRDragReference {

inline QByteArray encode(const void* object)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << qint64(reinterpret_cast<quintptr>(object));
    return payload;
}

// The reference in `payload`; 0 when it holds none.
inline quintptr decode(const QByteArray& payload)
{
    QDataStream in(payload);
    qint64 token = 0;
    in >> token;
    return in.status() == QDataStream::Ok ? quintptr(token) : 0;
}

inline bool refersTo(quintptr token, const void* object)
{
    return token != 0 && object && token == reinterpret_cast<quintptr>(object);
}

} // namespace ZRDragReference

#pragma once
// The payload of the window's own drag formats: a 64-bit reference to an object
// of the running program. A reference is never followed as a pointer: the
// receiver only compares it with objects it already knows to be alive, so a
// drag from another program, or a stale one, names nothing.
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

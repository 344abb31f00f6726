#pragma once
// The references that in-window drag payloads carry: a process-local registry of
// live objects, each under a token of a checked kind. A payload names a token,
// never an address, so a payload that outlived its object, came from another
// process or was forged resolves to nothing.
#include <QByteArray>
#include <QtGlobal>

class ZRDragTokens
{
public:
    enum Kind { BoardItem = 1, AmpFace = 2, ModelWidget = 3, CabinetTile = 4 };

    // A fresh token for `object` of `kind`; the object revokes it before it dies.
    static qint64 issue(const void* object, Kind kind);
    static void revoke(qint64 token);
    // The object under `token` when it is live and of `kind`, else null.
    static void* resolve(qint64 token, Kind kind);

    // A payload: the token as a signed 64-bit integer in QDataStream form.
    static QByteArray payload(qint64 token);
    // The token of a payload; false when the payload is not exactly one.
    static bool readPayload(const QByteArray& payload, qint64& token);
};

#pragma once
// What the connection chain hears when a step of it got no usable answer, and
// what the library hears when Store New did not happen or a Quick Store ended,
// and what the import box hears when the device, not the file, failed an import. The manager's own signals
// stay as the rest of the program knows them; the first two reach the toolbar,
// which then goes on instead of waiting for ever.
#include <QObject>

class ZRConnectionEvents : public QObject
{
    Q_OBJECT
public:
    // The one instance, made on first use on the GUI thread.
    static ZRConnectionEvents* instance();

signals:
    // The version read of the connection chain got no usable answer.
    void firmwareVersionFailed();
    // The read of "system/SYNC" got no text: treat the ids as different.
    void syncDataUnavailable();
    // Store New did not happen (no device, or the device refused or did not answer a step).
    void storeNewFailed();
    // The Quick Store numbered `id` was taken by the device (true), or was refused,
    // not answered or dropped (false).
    void quickStoreFinished(quint64 id, bool stored);
    // An import failed on the device's side (unanswered, or never sent because the
    // device moved or went away): the import box closes and `text` says why.
    void importFailedOnDevice(QString text);

private:
    ZRConnectionEvents() = default;
};

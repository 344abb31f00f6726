#pragma once
// What the connection chain hears when a step of it got no usable answer. The
// manager's own signals stay as the rest of the program knows them; these two
// reach the toolbar, which then goes on instead of waiting for ever.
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

private:
    ZRConnectionEvents() = default;
};

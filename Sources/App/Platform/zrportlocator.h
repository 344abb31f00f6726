#pragma once
// Where the serial thread finds the device: the platform's serial ports with
// their descriptions, plus - when the environment variable ZR240_PORT names a
// path (a pseudo-terminal) - that path, described as the device's own port.
// A listed port stays valid while its device node exists, so pulling the
// cable (or removing the named path) reads as the device going away.
#include <QList>
#include <QString>

struct ZRPortInfo
{
    QString portName;       // what QSerialPort::setPortName takes
    QString systemLocation; // the device node
    QString description;
};

class ZRPortLocator
{
public:
    // Every port the platform lists, then the ZR240_PORT path if set.
    static QList<ZRPortInfo> availablePorts();
    // True while the port's device node is still there.
    static bool isValid(const ZRPortInfo& port);
};

#include "zrportlocator.h"

#include "zrconstants.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QtGlobal>

QList<ZRPortInfo> ZRPortLocator::availablePorts()
{
    QList<ZRPortInfo> ports;
    const QList<QSerialPortInfo> platformPorts = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : platformPorts)
        ports.append({info.portName(), info.systemLocation(), info.description()});
    const QString named = qEnvironmentVariable(ZR::kDevicePortEnv);
    if (!named.isEmpty() && QFileInfo::exists(named))
        ports.append({named, named, QString::fromLatin1(ZR::kDeviceDescription)});
    return ports;
}

bool ZRPortLocator::isValid(const ZRPortInfo& port)
{
    return !port.systemLocation.isEmpty() && QFileInfo::exists(port.systemLocation);
}

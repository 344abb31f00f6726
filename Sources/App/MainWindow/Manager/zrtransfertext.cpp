#include "zrtransfertext.h"

#include <QUuid>

namespace ZRTransferText {

bool versionText(const Json::Value& value, QString& text)
{
    if (value.type() != Json::intValue && value.type() != Json::uintValue)
        return false;
    if (!value.isInt() && !value.isUInt())
        return false; // more than 32 bits
    const quint32 word = value.isUInt() ? value.asUInt() : quint32(value.asInt());
    text = QStringLiteral("%1.%2.%3.%4")
               .arg((word >> 24) & 0xff, 2, 16, QLatin1Char('0'))
               .arg((word >> 16) & 0xff, 2, 16, QLatin1Char('0'))
               .arg((word >> 8) & 0xff, 2, 16, QLatin1Char('0'))
               .arg(word & 0xff, 2, 16, QLatin1Char('0'));
    return true;
}

QString newSyncId()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

int progressPercent(int count, int total)
{
    if (total <= 0)
        return 0;
    return int(float(count) / float(total) * 100.0f);
}

} // namespace ZRTransferText

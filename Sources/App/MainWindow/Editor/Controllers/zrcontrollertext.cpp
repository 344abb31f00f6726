/*
 * Turns category numbers, parameter addresses and raw controller values into the strings that the
 * controller pages show or exchange, keeping no state between calls. The two address conversions
 * swap only the leading sections, so the rest of the text passes through unchanged.
 */
#include "zrcontrollertext.h"

#include "zrcategorytable.h"

namespace ZRControllerText {

bool categoryDisplayName(int category, QString& name)
{
    const ZRCategory::Row* row = ZRCategory::row(category);
    if (!row || !row->controllerText)
        return false;
    name = QLatin1String(row->controllerText);
    return true;
}

QString linkOfAddress(const QString& address)
{
    // Empty sections count, so "preset//x" keeps its empty second section.
    return QStringLiteral("../../") + address.section(QLatin1Char('/'), 1);
}

QString addressOfLink(const QString& link)
{
    return QStringLiteral("preset/") + link.section(QLatin1Char('/'), 2);
}

QString keyOfAddress(const QString& address)
{
    return address.section(QLatin1Char('/'), -1);
}

QString lfoSpeedText(int value)
{
    // In 64 bits, so no value from the device can overflow the arithmetic.
    qint64 n = qint64(value) + 5;
    // From 100 on, one raw step is worth ten hundredths: raw 95 gives n = 100, which stays 100
    // ("1.00 Hz"), and raw 96 gives 101, which becomes 110 ("1.10 Hz").
    if (n > 99)
        n = 10 * n - 900;
    const qint64 whole = n / 100;
    const qint64 rest = n % 100;
    if (rest <= 9)
        return QString::asprintf("%lld.%02lld Hz", whole, rest);
    return QString::asprintf("%lld.%lld Hz", whole, rest);
}

QString lfoWaveformText(int value)
{
    switch (value) {
    case 0: return QStringLiteral("TRIANGLE");
    case 1: return QStringLiteral("SINE");
    case 2: return QStringLiteral("SQUARE");
    default: return QString();
    }
}

QString wahLevelText(int value)
{
    if (value < 0 || value > 18)
        return QString();
    return QStringLiteral("%1 dB").arg(value - 6);
}

} // namespace ZRControllerText

#include "zrcontrollertext.h"

#include "stamppedaldata.h"

namespace ZRControllerText {

bool categoryDisplayName(int category, QString& name)
{
    static const struct
    {
        int category;
        const char* name;
    } names[] = {
        {ZR_CATEGORY_WAH, "Wah"},       {ZR_CATEGORY_COMPRESSOR, "Compressor"}, {ZR_CATEGORY_DISTORTION, "Distortion"},
        {ZR_CATEGORY_AMPLIFIER, "Amp"}, {ZR_CATEGORY_VOLUME, "Volume"},         {ZR_CATEGORY_MODULATION, "Modulation"},
        {ZR_CATEGORY_DELAY, "Delay"},   {ZR_CATEGORY_REVERB, "Reverb"},         {ZR_CATEGORY_GATE, "Gate"},
        {ZR_CATEGORY_EQ, "Eq"},
    };
    for (const auto& entry : names) {
        if (entry.category == category) {
            name = QLatin1String(entry.name);
            return true;
        }
    }
    return false;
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

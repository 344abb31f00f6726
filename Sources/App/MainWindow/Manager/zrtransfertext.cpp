/*
 * Turns the numbers and kinds of the device transfers into the texts and percentages told to the
 * user, and makes new sync ids. The functions keep no state between calls. Texts that depend on a
 * transfer take its kind as an argument, except the busyText() without one, which asks the
 * transfer gate what is running.
 */
#include "zrtransfertext.h"

#include <QUuid>

namespace ZRTransferText {

bool versionText(const Json::Value& value, QString& text)
{
    // The type is tested first because jsoncpp's isInt() also accepts a real number with a whole
    // value, such as 2.0. On false, `text` is left untouched.
    if (value.type() != Json::intValue && value.type() != Json::uintValue)
        return false;
    if (!value.isInt() && !value.isUInt())
        return false; // more than 32 bits
    // A negative value is read as an int and cast, since asUInt() does not accept it: -1 becomes
    // 0xffffffff and gives "ff.ff.ff.ff".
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
    // Id128 leaves out the braces and hyphens.
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

int progressPercent(int count, int total)
{
    // Without this, a zero total would divide by zero and the cast of the result to int would be
    // undefined.
    if (total <= 0)
        return 0;
    // The cast cuts the fraction off: 3 of 8 is 37.5 and gives 37. Nothing is clamped, so a count
    // above the total gives more than 100.
    return int(float(count) / float(total) * 100.0f);
}

QString busyText(ZRTransferGate::Kind kind)
{
    switch (kind) {
    case ZRTransferGate::Kind::NameSync:
        return QStringLiteral("Please wait until the user presets are loaded from the device.");
    case ZRTransferGate::Kind::FactoryRead:
        return QStringLiteral("Please wait until the factory presets are loaded from the device.");
    case ZRTransferGate::Kind::Backup:
        return QStringLiteral("Please wait until the backup of the presets has finished.");
    case ZRTransferGate::Kind::Restore:
        return QStringLiteral("Please wait until the restore of the presets has finished.");
    case ZRTransferGate::Kind::Import:
        return QStringLiteral("Please wait until the preset is imported.");
    case ZRTransferGate::Kind::Firmware:
        return QStringLiteral("Please wait until the firmware update has finished.");
    case ZRTransferGate::Kind::None:
        break;
    }
    return QString();
}

QString stopText(ZRTransferGate::Kind kind)
{
    switch (kind) {
    case ZRTransferGate::Kind::Backup:
        return QStringLiteral("A backup of the presets is running. Stopping it now writes no backup file; the "
                              "presets on the device stay as they are.");
    case ZRTransferGate::Kind::Restore:
        return QStringLiteral("A restore of the presets is running. Stopping it now leaves some user presets on "
                              "the device holding the backup's presets and the others their own.");
    case ZRTransferGate::Kind::Firmware:
        return QStringLiteral("A firmware update is running. Stopping it now leaves the device without working "
                              "firmware until it is updated again.");
    // The other kinds, None included, give an empty text.
    default:
        break;
    }
    return QString();
}

QString restoreLeftText(int written, int total, int unsure)
{
    // The user counts presets from 1, as the library shows them.
    const QString maybe = unsure < 0 ? QString()
                                     : QStringLiteral("User preset %1 may hold the backup's preset: its write was not "
                                                      "answered.")
                                           .arg(unsure + 1);
    // Nothing was acknowledged, yet a first write may have landed: written 0 with unsure 0 says
    // "may have been changed" and names user preset 1.
    if (written <= 0)
        return unsure < 0 ? QStringLiteral("The device's presets were not changed.")
                          : QStringLiteral("The device's presets may have been changed. ") + maybe;
    // Slots are filled from 0 up, so the count is also the number of the last preset written: 5 of
    // 99 reads "user presets 1 to 5", with %1 filled in at both places.
    const QString changed = written == 1
        ? QStringLiteral("The device's presets were changed: 1 of %1 was written, into user preset 1.").arg(total)
        : QStringLiteral("The device's presets were changed: %1 of %2 were written, into user presets 1 to %1.")
              .arg(written)
              .arg(total);
    return unsure < 0 ? changed : changed + QLatin1Char(' ') + maybe;
}

QString busyText()
{
    // Gives an empty text when the gate reports None.
    return busyText(ZRTransferGate::instance()->running());
}

} // namespace ZRTransferText

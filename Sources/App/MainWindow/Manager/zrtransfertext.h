#pragma once
// Small pure rules of the device transfers: the firmware version text, a new
// sync id, the progress percentage of the 99-preset chains, and the words told
// while one transfer holds the device.
#include "zrtransfergate.h"

#include <json/json.h>

#include <QString>

namespace ZRTransferText {

// "VERSION" as four lower-case hexadecimal byte pairs, most significant first
// ("01.02.03.04"). The value is the device's unsigned 32-bit word; a negative
// integer is taken as the same 32 bits. False for anything but an integer
// that fits in 32 bits.
bool versionText(const Json::Value& value, QString& text);

// A new sync id: a random UUID as 32 upper-case hexadecimal digits.
QString newSyncId();

// The integer part of count / total * 100 in single precision (1..98 give
// themselves for total 99, and 99 gives exactly 100).
int progressPercent(int count, int total);

// The words for an act refused while `kind` runs, or while the running one runs.
QString busyText(ZRTransferGate::Kind kind);
QString busyText();
// What runs and what stopping it leaves behind, for the question before a close
// stops it; "" for a transfer whose stop leaves nothing behind.
QString stopText(ZRTransferGate::Kind kind);

// The words a failed restore ends with, after its reason: whether the device's
// presets were changed. `written` of `total` were taken, into user slots 0 up;
// `unsure` is the slot (from 0) whose write went out and was never answered,
// so that it may hold the backup's preset too, or -1.
QString restoreLeftText(int written, int total, int unsure);

} // namespace ZRTransferText

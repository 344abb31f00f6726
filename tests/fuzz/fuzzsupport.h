#pragma once
// Helpers shared by the fuzz targets.
#include <QByteArray>
#include <QString>

namespace ZRFuzz {

// jsoncpp's writer escapes text it reads raw: invalid UTF-8 and escaped code
// points (a "\u0000" in a key, lone surrogates) come back spelled differently.
// Only texts without them must survive a write and a re-read unchanged.
inline bool writesBackVerbatim(const QByteArray& text)
{
    return !text.contains('\0') && !text.contains("\\u") && QString::fromUtf8(text).toUtf8() == text;
}

} // namespace ZRFuzz

#include "zrshownname.h"

namespace ZRShownName {

QString of(const QString& name)
{
    QString shown = name;
    for (QChar& c : shown) {
        const ushort u = c.unicode();
        if (u < 0x20)
            c = QChar(ushort(0x2400 + u)); // the Control Pictures block: NUL shows as U+2400
        else if (u == 0x7f)
            c = QChar(ushort(0x2421));
        else if (u >= 0x80 && u < 0xa0)
            c = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

} // namespace ZRShownName

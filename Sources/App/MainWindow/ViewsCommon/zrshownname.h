#pragma once
// How a preset name from the device or a file is shown in the rows and the title:
// each control character (NUL, escape, line breaks, tabs, DEL, the C1 range) is
// drawn as a visible stand-in, so that a name can neither break a row into lines
// nor hide or recolour text. Only what is shown changes: the name itself is kept
// and sent as it came.
#include <QString>

namespace ZRShownName {

// `name` with U+2400..U+241F for the C0 controls, U+2421 for DEL and U+FFFD for the C1 controls.
QString of(const QString& name);

} // namespace ZRShownName

#pragma once
// The plain forms of a chain notification's path as a column of a table: every form
// for each row in the normal build; under a sanitizer, where each row costs several
// times as much, one form per row, drawn from a seed the row's name prints, so that
// across the table every form is met.
#include "zr240emudevice.h"
#include "zrslowbuild.h"

#include <QString>
#include <QVector>

namespace ZRTest {

struct ChainNoteForm
{
    ZREmu::ChainNotePath path;
    QString name; // for the row's name: "path preset/fxc/any", with the seed when drawn
};

inline QString chainNotePathName(ZREmu::ChainNotePath path)
{
    switch (path) {
    case ZREmu::ChainNotePath::Chain:
        return QStringLiteral("preset/fxc");
    case ZREmu::ChainNotePath::Component:
        return QStringLiteral("preset/fxc/any");
    case ZREmu::ChainNotePath::Preset:
        return QStringLiteral("preset");
    case ZREmu::ChainNotePath::Drawn:
        break;
    }
    return QStringLiteral("drawn");
}

// The forms a row runs in; `seed` (the row's number in the table, say) draws the one
// form of a sanitizer build.
inline QVector<ChainNoteForm> chainNoteForms(quint32 seed)
{
    const ZREmu::ChainNotePath all[] = { ZREmu::ChainNotePath::Chain, ZREmu::ChainNotePath::Component,
                                         ZREmu::ChainNotePath::Preset };
    QVector<ChainNoteForm> forms;
    if (kSlowBuild > 1) {
        const ZREmu::ChainNotePath path = all[seed % 3];
        forms.append({ path, QStringLiteral("path %1 (seed %2)").arg(chainNotePathName(path)).arg(seed) });
        return forms;
    }
    for (const ZREmu::ChainNotePath path : all)
        forms.append({ path, QStringLiteral("path ") + chainNotePathName(path) });
    return forms;
}

} // namespace ZRTest

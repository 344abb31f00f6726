/*
 * Turns categories into chooser pages and back through the category table, and builds the picture
 * path and size of an entry. The functions keep no state; unknown categories or pages give 0, -1
 * or an empty title instead of failing.
 */
#include "zrchooserpaths.h"

#include "zrcategorytable.h"

const QString gThumnailPath = QStringLiteral(":/images/Pedals");
const QString gAmpThumbnailPath = QStringLiteral(":/images/Amp/");
const QString gCabinetThumbnailPath = QStringLiteral(":/images/cab/");
const QString gPedalThumbPath = QStringLiteral(":/images/Pedals");
const QString gAmpThumbPath = QStringLiteral(":/images/Amp/");
const QString gCabinetThumbPath = QStringLiteral(":/images/cab/");

namespace ZRChooser {

// Read with QString::fromLatin1 where it is shown, so it must stay within Latin-1.
const char* const kLastPedalMessage = "Cannot delete the last pedal. Atleast one pedal is needed for a valid preset.";

namespace {
    // The name up to the first `stop` character, or the whole name without one.
    QString upTo(const QString& name, QChar stop)
    {
        const int at = name.indexOf(stop);
        return at < 0 ? name : name.left(at);
    }
} // namespace

int pageForCategory(int category)
{
    const ZRCategory::Row* row = ZRCategory::row(category);
    return row ? row->chooserPage : 0;
}

int categoryForPage(int page)
{
    const ZRCategory::Row* row = ZRCategory::rowOfPage(page);
    return row ? row->id : -1;
}

QString pageTitle(int page)
{
    const ZRCategory::Row* row = ZRCategory::rowOfPage(page);
    return row ? QString::fromLatin1(row->pageTitle) : QString();
}

// The folder has no final slash, so the thumbnail name must bring it: "/wah.a.png" gives
// ":/images/Pedals/wah_thumb.png".
QString pedalThumbPath(const QString& thumb)
{
    return gThumnailPath + upTo(thumb, QLatin1Char('.')) + QStringLiteral("_thumb.png");
}

// No underscore is added here: "Lead(1).png" gives ":/images/Amp/Leadthumb.png".
QString amplifierThumbPath(const QString& thumb)
{
    return gAmpThumbnailPath + upTo(thumb, QLatin1Char('(')) + QStringLiteral("thumb.png");
}

QString cabinetThumbPath(const QString& thumb)
{
    if (!thumb.contains(QLatin1Char('.')))
        return QString();
    return gCabinetThumbnailPath + upTo(thumb, QLatin1Char('.')) + QStringLiteral("_thumb.png");
}

// Categories other than amplifier and cabinet, unknown ones included, get the pedal size.
QSize iconSize(int category)
{
    switch (category) {
    case ZR_CATEGORY_AMPLIFIER:
        return QSize(334, 114);
    case ZR_CATEGORY_CABINET:
        return QSize(126, 126);
    default:
        return QSize(kPedalEntryWidth, kPedalEntryHeight);
    }
}

} // namespace ZRChooser

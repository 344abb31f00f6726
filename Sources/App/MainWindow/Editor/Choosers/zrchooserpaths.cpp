#include "zrchooserpaths.h"

#include "stamppedaldata.h"

const QString gThumnailPath = QStringLiteral(":/images/Pedals");
const QString gAmpThumbnailPath = QStringLiteral(":/images/Amp/");
const QString gCabinetThumbnailPath = QStringLiteral(":/images/cab/");
const QString gPedalThumbPath = QStringLiteral(":/images/Pedals");
const QString gAmpThumbPath = QStringLiteral(":/images/Amp/");
const QString gCabinetThumbPath = QStringLiteral(":/images/cab/");

namespace ZRChooser {

const char* const kLastPedalMessage = "Cannot delete the last pedal. Atleast one pedal is needed for a valid preset.";

namespace {
    struct Page
    {
        int category;
        const char* title;
    };
    // Index = page number - 1.
    constexpr Page kPages[] = {
        { ZR_CATEGORY_WAH, "Wah" },
        { ZR_CATEGORY_COMPRESSOR, "Compressor" },
        { ZR_CATEGORY_DISTORTION, "Distortion" },
        { ZR_CATEGORY_MODULATION, "Chorus/Mod" },
        { ZR_CATEGORY_DELAY, "Delay" },
        { ZR_CATEGORY_REVERB, "Reverb" },
        { ZR_CATEGORY_GATE, "Gate" },
        { ZR_CATEGORY_EQ, "EQ" },
        { ZR_CATEGORY_VOLUME, "Other" },
    };
    constexpr int kPageCount = int(sizeof(kPages) / sizeof(kPages[0]));

    // The name up to the first `stop` character, or the whole name without one.
    QString upTo(const QString& name, QChar stop)
    {
        const int at = name.indexOf(stop);
        return at < 0 ? name : name.left(at);
    }
} // namespace

int pageForCategory(int category)
{
    for (int i = 0; i < kPageCount; ++i)
        if (kPages[i].category == category)
            return i + 1;
    return 0;
}

int categoryForPage(int page)
{
    return page >= 1 && page <= kPageCount ? kPages[page - 1].category : -1;
}

QString pageTitle(int page)
{
    return page >= 1 && page <= kPageCount ? QString::fromLatin1(kPages[page - 1].title) : QString();
}

QString pedalThumbPath(const QString& thumb)
{
    return gThumnailPath + upTo(thumb, QLatin1Char('.')) + QStringLiteral("_thumb.png");
}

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

// The catalogue's half of the art generator: every picture the catalogue names
// (pedal faces and thumbnails, footswitch images, knob film strips, amplifier and
// cabinet art) and the editor furniture around them.
#include "artgen.h"
#include "catalogueart_kit.h"

#include <QSet>

using namespace CatalogueArt;

namespace {

const int kFrames = 99;
const int kFrameSize = 72;

// Knob types that are switches or sliders, drawn from fixed images rather than strips.
bool isFixedControl(const QString& knobType)
{
    static const QSet<QString> fixed = { "k-00", "k-b1", "k-b2", "k-b3", "k-c1", "k-sw" };
    return fixed.contains(knobType);
}

QString beforeDot(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QImage scaled(const QImage& image, int width, int height)
{
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

bool drawCatalogueArt(const QString& outDir, const QString& catalogueXml)
{
    QList<Model> models;
    if (!readCatalogue(catalogueXml, models))
        return false;
    bool ok = drawEditorParts(outDir);

    QHash<QString, bool> strips; // film strip -> vertical
    strips.insert(QStringLiteral("k-01"), true); // the controller pages' knobs
    QSet<QString> switchImages;

    for (const Model& m : models) {
        if (m.section == QLatin1String("Cabinet")) {
            const QImage picture = cabinetPicture(m);
            ok &= save(scaled(picture, 200, 200), outDir, QStringLiteral("cab/") + m.thumb);
            ok &= save(scaled(picture, 126, 126), outDir,
                QStringLiteral("cab/") + beforeDot(m.thumb) + QStringLiteral("_thumb.png"));
            continue;
        }
        if (m.section == QLatin1String("Amp")) {
            // NAME(STRIP)REST: the face, NAME + "thumb.png" and the strip STRIP.
            const QString name = m.thumb.section(QLatin1Char('('), 0, 0);
            const QString strip = m.thumb.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
            ok &= save(amplifierFace(m, false), outDir, QStringLiteral("Amp/") + m.thumb);
            ok &= save(scaled(amplifierFace(m, true), 400, 136), outDir,
                QStringLiteral("Amp/") + name + QStringLiteral("thumb.png"));
            if (!strip.isEmpty())
                strips.insert(strip, m.vertical);
            continue;
        }
        // Effect pedals: the face under ":/images/Pedals" (the thumb begins with "/").
        const QImage face = pedalFace(m);
        ok &= save(face, outDir, QStringLiteral("Pedals") + m.thumb);
        ok &= save(scaled(pedalWithControls(m, face), 80, 130), outDir,
            QStringLiteral("Pedals") + beforeDot(m.thumb) + QStringLiteral("_thumb.png"));
        for (const Param& param : m.params)
            if (param.key != QLatin1String("ENABLE") && !param.knobType.isEmpty() && !isFixedControl(param.knobType))
                strips.insert(param.knobType, m.vertical);
        if (!m.switchOn.isEmpty())
            switchImages.insert(m.switchOn);
        if (!m.switchOff.isEmpty())
            switchImages.insert(m.switchOff);
    }

    for (const QString& image : switchImages) {
        const bool pressed = image.contains(QLatin1String("_ON"), Qt::CaseInsensitive);
        QImage sw = canvas(152, 152);
        QPainter p(&sw);
        drawFootswitch(p, QRectF(0, 0, 152, 152), pressed);
        p.end();
        ok &= save(sw, outDir, QStringLiteral("Pedals") + image);
    }
    for (auto it = strips.cbegin(); it != strips.cend(); ++it)
        ok &= save(filmStrip(knobStyle(it.key()), kFrameSize, kFrames, it.value()), outDir,
            QStringLiteral("Filmstrips/") + it.key() + QStringLiteral(".png"));
    return ok;
}

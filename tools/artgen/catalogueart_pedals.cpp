// Pedal faces: a painted die-cast enclosure per model, with its name, the printed
// scales and labels of its controls, the LED bezel and the switch's washer. The
// controls themselves are widgets that the editor lays over the face.
#include "catalogueart_kit.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace CatalogueArt {

namespace {

    // Selects the texture that paintFinish lays over the body colour; Gloss adds none.
    enum class Finish { Gloss, Hammered, Brushed, Sparkle };

    struct Look
    {
        QColor body;
        Finish finish = Finish::Gloss;
        QColor print; // invalid: chosen from the body colour
    };

    // Picks the colours and finish by the model's key. The returned look always has a valid body
    // and print colour, so the painting code needs no checks of its own.
    Look lookFor(const Model& m)
    {
        // Built once, on the first call. Keys must match the catalogue's address attribute
        // exactly, spaces and capitals included. An empty third entry is an invalid colour, which
        // asks for the print to be chosen further down.
        static const QHash<QString, Look> looks = {
            { "CLASSWAH", { QColor(0x26, 0x26, 0x28), Finish::Hammered, {} } },
            { "VOCALWAH", { QColor(0x8c, 0x8f, 0x94), Finish::Brushed, {} } },
            { "FATWAH", { QColor(0xa8, 0x1c, 0x1c), Finish::Sparkle, {} } },
            { "TALKWAH", { QColor(0x4b, 0x2a, 0x6e), Finish::Sparkle, {} } },
            { "DYNACOMP", { QColor(0xc8, 0x20, 0x24), Finish::Gloss, {} } },
            { "STUDCOMP", { QColor(0xb8, 0xbc, 0xc2), Finish::Brushed, {} } },
            { "OPTOCOMP", { QColor(0x1d, 0x7a, 0x7c), Finish::Gloss, {} } },
            { "AMPDRIVR", { QColor(0x1f, 0x3f, 0x8f), Finish::Gloss, {} } },
            { "SCREAMER", { QColor(0x2f, 0x8a, 0x3e), Finish::Gloss, {} } },
            { "FUZZALTR", { QColor(0xd9, 0x6a, 0x1a), Finish::Hammered, {} } },
            { "ANXIETY", { QColor(0x1a, 0x1a, 0x1c), Finish::Gloss, QColor(0xe8, 0x2a, 0x2a) } },
            { "CRUNCHBX", { QColor(0xe8, 0xc2, 0x1e), Finish::Gloss, {} } },
            { "CHORUS", { QColor(0x5f, 0xa8, 0xd8), Finish::Gloss, {} } },
            { "FLANGER", { QColor(0x6b, 0x3f, 0x9e), Finish::Gloss, {} } },
            { "DETUNE", { QColor(0x8f, 0xd0, 0xb8), Finish::Gloss, {} } },
            { "EH PHASR", { QColor(0xc9, 0xcc, 0xd1), Finish::Brushed, QColor(0xb0, 0x1a, 0x1a) } },
            { "MX PHASR", { QColor(0xf0, 0x7c, 0x16), Finish::Gloss, {} } },
            { "UNIVIBE", { QColor(0x3a, 0x22, 0x4a), Finish::Sparkle, {} } },
            { "OPTOTREM", { QColor(0xe9, 0xdf, 0xc4), Finish::Gloss, {} } },
            { "VIBRATO", { QColor(0x5c, 0x6f, 0x82), Finish::Hammered, {} } },
            { "VIBROPAN", { QColor(0x7a, 0x4a, 0x2a), Finish::Gloss, {} } },
            { "AUTO ZO", { QColor(0x9b, 0xc9, 0x2e), Finish::Gloss, {} } },
            { "ZO ZO", { QColor(0xc2, 0x2e, 0x8a), Finish::Sparkle, {} } },
            { "RINGMOD", { QColor(0x22, 0x22, 0x24), Finish::Gloss, QColor(0xd8, 0xb0, 0x4c) } },
            { "PITCH", { QColor(0x24, 0x5a, 0xb0), Finish::Gloss, {} } },
            { "VELTRO", { QColor(0xb8, 0x16, 0x20), Finish::Gloss, {} } },
            { "HARMONY", { QColor(0x1d, 0x2a, 0x4f), Finish::Sparkle, {} } },
            { "ANALOG", { QColor(0x5a, 0x63, 0x30), Finish::Hammered, {} } },
            { "DIGITAL", { QColor(0xf2, 0xf2, 0xee), Finish::Gloss, {} } },
            { "TAPE", { QColor(0xd9, 0xc9, 0xa3), Finish::Gloss, QColor(0x6a, 0x2a, 0x12) } },
            { "MODULATE", { QColor(0x1c, 0x55, 0x5a), Finish::Gloss, {} } },
            { "ECHOPLEX", { QColor(0x3a, 0x5e, 0x3c), Finish::Hammered, {} } },
            { "PINGPONG", { QColor(0x7d, 0xc4, 0xe6), Finish::Gloss, {} } },
            { "DM DELAY", { QColor(0x6e, 0x1a, 0x24), Finish::Gloss, {} } },
            { "SPRING", { QColor(0x9e, 0xb8, 0xc8), Finish::Brushed, {} } },
            { "HALL", { QColor(0x3b, 0x23, 0x5e), Finish::Sparkle, {} } },
            { "ROOM", { QColor(0x6c, 0x6e, 0x72), Finish::Gloss, {} } },
            { "PLATE", { QColor(0xcf, 0xd2, 0xd6), Finish::Brushed, {} } },
            { "NOISEGT", { QColor(0x1e, 0x1f, 0x21), Finish::Gloss, QColor(0x5c, 0xd0, 0x6c) } },
            { "SMARTGT", { QColor(0x2d, 0x3a, 0x4c), Finish::Hammered, {} } },
            { "HUSHGATE", { QColor(0xf0, 0xd0, 0x28), Finish::Gloss, {} } },
            { "EQ", { QColor(0xc4, 0xc7, 0xcc), Finish::Brushed, {} } },
            { "TONE EQ", { QColor(0xf0, 0xee, 0xe8), Finish::Gloss, {} } },
            { "MID EQ", { QColor(0xb0, 0x20, 0x28), Finish::Gloss, {} } },
            { "VOLUME", { QColor(0x24, 0x24, 0x26), Finish::Hammered, {} } },
            { "CLEANBST", { QColor(0xf4, 0xf3, 0xef), Finish::Gloss, {} } },
            { "SWELL", { QColor(0x2a, 0x8c, 0x8a), Finish::Gloss, {} } },
        };
        // An unknown key yields a default Look, whose invalid body colour is what the next test
        // detects.
        Look look = looks.value(m.key);
        if (!look.body.isValid()) {
            // A model added to the catalogue later still gets a colour of its own.
            const uint h = qHash(m.key);
            // The key's hash picks the hue only, so a model keeps its colour from run to run; a
            // hash of 725 gives hue 5. The fixed saturation and value keep the fallback colours
            // equally strong.
            look.body = QColor::fromHsv(int(h % 360), 150, 170);
        }
        // This must follow the fallback above, since ink needs a valid body. The fallback colours
        // have channels from about 70 to 170, a lightness near 0.47, so they get the light ink.
        if (!look.print.isValid())
            look.print = ink(look.body);
        return look;
    }

    QString kindName(const QString& section)
    {
        static const QHash<QString, QString> names = { { "Wah", "WAH" }, { "Compressor", "COMPRESSOR" },
            { "Distortion", "DRIVE" }, { "Mod", "MODULATION" }, { "Delay", "DELAY" }, { "Reverb", "REVERB" },
            { "Gate", "NOISE GATE" }, { "EQ", "EQUALIZER" }, { "Other", "UTILITY" } };
        // A section without an entry, such as Amp, gives an empty string, and the name plate then
        // prints no second line.
        return names.value(section);
    }

    // Narrow faces are the whole Wah section plus the one VOLUME model of Other. The result
    // decides the canvas width, the name's layout and whether controls are labelled.
    bool isNarrow(const Model& m)
    {
        return m.section == QLatin1String("Wah")
            || (m.section == QLatin1String("Other") && m.key == QLatin1String("VOLUME"));
    }

    // Adds the texture over a body that is already painted. All randomness comes from the seed, so
    // the same model gets the same speckle each time it is generated.
    void paintFinish(QPainter& p, const QPainterPath& shape, const QRectF& r, const Look& look, quint32 seed)
    {
        p.save();
        // Clipping keeps dimples and lines from spilling past the rounded corners.
        p.setClipPath(shape);
        QRandomGenerator rng(seed);
        switch (look.finish) {
        case Finish::Gloss:
            break;
        case Finish::Hammered:
            // Dimples of light and shade, as hammer-tone paint dries.
            for (int i = 0; i < 900; ++i) {
                const QPointF c(r.left() + rng.bounded(r.width()), r.top() + rng.bounded(r.height()));
                // Radii lie between 1.5 and 5, so the dimples vary in size and overlap.
                const qreal rad = 1.5 + rng.bounded(3.5);
                QRadialGradient g(c - QPointF(rad * 0.3, rad * 0.3), rad);
                g.setColorAt(0, QColor(255, 255, 255, 26));
                g.setColorAt(1, QColor(0, 0, 0, 30));
                p.setPen(Qt::NoPen);
                p.setBrush(g);
                p.drawEllipse(c, rad, rad);
            }
            break;
        case Finish::Brushed:
            // One line per pixel row, randomly light with an alpha of 22 to 41 or dark with 14 to
            // 29. The half-pixel offset centres each line on its row, so antialiasing does not
            // smear it over two.
            for (int y = int(r.top()); y < r.bottom(); ++y) {
                p.setPen(QPen(rng.bounded(2) ? QColor(255, 255, 255, 22 + int(rng.bounded(20)))
                                             : QColor(0, 0, 0, 14 + int(rng.bounded(16))),
                    1));
                p.drawLine(QPointF(r.left(), y + 0.5), QPointF(r.right(), y + 0.5));
            }
            break;
        case Finish::Sparkle:
            for (int i = 0; i < 1400; ++i) {
                const QPointF c(r.left() + rng.bounded(r.width()), r.top() + rng.bounded(r.height()));
                p.setPen(Qt::NoPen);
                // Alpha runs from 30 to 119, so some flakes flash while others barely show.
                p.setBrush(QColor(255, 255, 255, 30 + int(rng.bounded(90))));
                p.drawEllipse(c, 0.6, 0.6);
            }
            break;
        }
        // Dropping the clip here matters for the rim drawn later: its stroke is centred on the
        // outline and would lose its outer half.
        p.restore();
    }

    // Paints from the bottom up: shadow, body gradient, finish, sheen, rim. The finish has to lie
    // under the sheen for the light to seem to fall on the texture.
    void paintEnclosure(QPainter& p, const QRectF& r, const Look& look, quint32 seed)
    {
        const qreal radius = 14;
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);

        // Drop shadow of the box on the board.
        for (int i = 4; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 22));
            // Four faint layers overlap, so the shadow is darkest next to the box. The largest, i
            // = 4, reaches 3.2 + 2 = 5.2 below it; with the face ending at 356 that is 361.2,
            // still on the 364 canvas.
            p.drawRoundedRect(r.translated(0, i * 0.8).adjusted(-i * 0.5, 0, i * 0.5, i * 0.5), radius + i, radius + i);
        }
        QLinearGradient body(r.topLeft(), r.bottomLeft());
        body.setColorAt(0, look.body.lighter(118));
        body.setColorAt(0.5, look.body);
        body.setColorAt(1, look.body.darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawPath(shape);
        paintFinish(p, shape, r, look, seed);

        // A sheen across the top and a dark rim where the casting turns down.
        QLinearGradient sheen(r.topLeft(), r.topRight());
        sheen.setColorAt(0, QColor(255, 255, 255, 0));
        sheen.setColorAt(0.3, QColor(255, 255, 255, 36));
        sheen.setColorAt(0.55, QColor(255, 255, 255, 0));
        p.setBrush(sheen);
        p.drawPath(shape);
        // Without clearing the brush, drawing the rim would paint the sheen a second time.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 150), 2));
        p.drawPath(shape);
        // A thin light line just inside the dark rim suggests a rounded edge catching the light.
        p.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
        p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), radius - 2, radius - 2);
    }

    // Prints one line centred at the top of the box. The size starts at px and is reduced until
    // the text fits or 6 is reached; at 6 it is used even if it is still too wide.
    void paintLabel(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, qreal px)
    {
        p.setPen(colour);
        QFont f = font(QStringLiteral("DejaVu Sans"), px, QFont::Bold, 85);
        f.setLetterSpacing(QFont::PercentageSpacing, 104);
        // Shrink a long label until it fits its control's width.
        while (px > 6 && QFontMetricsF(f).horizontalAdvance(text) > box.width()) {
            px -= 0.5;
            // The size falls by halves but Qt gets whole pixels, so from 10 the step to 9.5 still
            // rounds to 10 and only the next one, 9, narrows the text.
            f.setPixelSize(qRound(px));
        }
        p.setFont(f);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    }

    // Prints what belongs to the enclosure around each control: scales, labels and the volume
    // slot. The controls themselves are painted by pedalWithControls.
    void paintControlMarks(QPainter& p, const Model& m, const Look& look, bool narrow)
    {
        for (const Param& param : m.params) {
            // ENABLE is the lamp, which gets its bezel in pedalFace instead of a scale. Params
            // without a size have no place on the face and are skipped.
            if (param.key == QLatin1String("ENABLE") || param.rect.width() <= 0 || param.rect.height() <= 0)
                continue;
            const QRectF box(param.rect);
            const QString kt = param.knobType;
            if (m.key == QLatin1String("VOLUME")) {
                // The treadle's travel: a recessed slot with a scale beside it.
                const QRectF slot(148 / 2.0 - 16, box.top() - 6, 32, box.height() + 12);
                p.setPen(QPen(QColor(0, 0, 0, 160), 1.5));
                p.setBrush(QColor(0x12, 0x12, 0x14));
                p.drawRoundedRect(slot, 8, 8);
                p.setPen(QPen(look.print, 1.5));
                // Eleven marks span the slot less 8 units at both ends, with longer ones at 0, 5
                // and 10. A box 108 high gives a slot of 120 and a travel of 104, so the marks
                // stand 10.4 apart.
                for (int i = 0; i <= 10; ++i) {
                    const qreal y = slot.bottom() - 8 - (slot.height() - 16) * i / 10.0;
                    p.drawLine(QPointF(slot.right() + 4, y), QPointF(slot.right() + (i % 5 ? 9 : 14), y));
                }
                continue;
            }
            // These types are switches and k-b2 is a slider; whatever else arrives is treated as a
            // rotary knob and gets a scale.
            const bool isSwitch
                = kt == QLatin1String("k-c1") || kt == QLatin1String("k-b1") || kt == QLatin1String("k-b3");
            const bool isSlider = kt == QLatin1String("k-b2");
            if (!isSwitch && !isSlider)
                drawScale(p, box, look.print);
            if (narrow)
                continue; // no room for printed names beside a treadle
            const QString label = printedLabel(m.section, param.key);
            const qreal px = m.section == QLatin1String("EQ") ? 8.5 : 10;
            // The label box is 80 wide and centred on the control, not limited to the control's
            // own width, so neighbouring labels need that much room. Knobs get a larger gap than
            // switches because their scale is printed around them.
            QRectF labelBox(box.center().x() - 40, box.bottom() + (isSwitch || isSlider ? 3 : 8), 80, 14);
            // Equalizer labels get a narrower, lower box to go with their smaller type.
            if (m.section == QLatin1String("EQ"))
                labelBox = QRectF(box.center().x() - 36, box.bottom() + (isSlider ? 4 : 6), 72, 12);
            paintLabel(p, labelBox, label, look.print, px);
        }
    }

    void paintNamePlate(QPainter& p, const Model& m, const Look& look, const QRectF& face, bool narrow)
    {
        // The plate's height on the face is fixed, so controls in the catalogue have to stay clear
        // of it. On the wide face, 212 across, the plate is 184 wide.
        const QRectF plate(face.left() + 14, 226, face.width() - 28, 40);
        if (narrow) {
            // The treadle's rubber grip carries the name.
            p.setFont(font(QStringLiteral("URW Gothic"), 13, QFont::DemiBold, 90));
            p.setPen(look.print);
            p.drawText(QRectF(face.left() + 8, 226, face.width() - 16, 22), Qt::AlignCenter, m.displayName.toUpper());
            return;
        }
        QString name = m.displayName.toUpper();
        qreal px = 21;
        QFont f = font(QStringLiteral("URW Gothic"), px, QFont::DemiBold, 92);
        // The same shrinking as in paintLabel, from 21 down to 10 at the least.
        while (px > 10 && QFontMetricsF(f).horizontalAdvance(name) > plate.width()) {
            px -= 0.5;
            f.setPixelSize(qRound(px));
        }
        p.setFont(f);
        // Ink with a faint engraved shadow.
        p.setPen(look.print.lightness() > 128 ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 60));
        // The shadow copy lies one unit lower and goes down first so that the ink covers it. Light
        // ink gets a dark shadow and dark ink a light one.
        p.drawText(plate.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, name);
        p.setPen(look.print);
        p.drawText(plate, Qt::AlignHCenter | Qt::AlignTop, name);
        p.setFont(font(QStringLiteral("DejaVu Sans"), 8, QFont::Bold, 100));
        QFont small = p.font();
        small.setLetterSpacing(QFont::PercentageSpacing, 150);
        p.setFont(small);
        // The kind of effect goes 24 units below the top of the plate, under the name, in small
        // widely spaced capitals.
        p.drawText(plate.adjusted(0, 24, 0, 0), Qt::AlignHCenter | Qt::AlignTop, kindName(m.section));
    }

    void paintTreadle(QPainter& p, const QRectF& face)
    {
        // Rubber grip with ribs across the treadle.
        const QRectF pad(face.left() + 12, 106, face.width() - 24, 80);
        QLinearGradient g(pad.topLeft(), pad.bottomLeft());
        g.setColorAt(0, QColor(0x2a, 0x2a, 0x2c));
        g.setColorAt(1, QColor(0x16, 0x16, 0x18));
        p.setPen(QPen(QColor(0, 0, 0, 200), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(pad, 8, 8);
        // The pad runs from 106 to 186, so ribs are drawn at 114, 121 and so on up to 177, ten in
        // all. The bound keeps a rib from landing on the rounded lower edge.
        for (qreal y = pad.top() + 8; y < pad.bottom() - 4; y += 7) {
            p.setPen(QPen(QColor(0x3c, 0x3c, 0x40), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(pad.left() + 8, y), QPointF(pad.right() - 8, y));
            p.setPen(QPen(QColor(0x0a, 0x0a, 0x0b), 1));
            p.drawLine(QPointF(pad.left() + 8, y + 2), QPointF(pad.right() - 8, y + 2));
        }
    }

    // Both arrows point left because the signal runs from the input on the right to the output on
    // the left.
    void paintJacks(QPainter& p, const QRectF& face, const QColor& print)
    {
        p.setFont(font(QStringLiteral("DejaVu Sans"), 7, QFont::Bold, 90));
        p.setPen(print);
        p.drawText(
            QRectF(face.left() + 6, face.top() + 3, 50, 10), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("◂ OUT"));
        p.drawText(
            QRectF(face.right() - 56, face.top() + 3, 50, 10), Qt::AlignRight | Qt::AlignTop, QStringLiteral("IN ◂"));
    }

} // namespace

// Maps a parameter's key to the text on the face. Several keys share a label, for example LOW FREQ
// and MID FREQ both print FREQ, so a label cannot be used to find its parameter again.
QString printedLabel(const QString& section, const QString& key)
{
    static const QHash<QString, QString> names = { { "WAH LEVL", "LEVEL" }, { "DLY LEVL", "LEVEL" },
        { "RVB LEVL", "LEVEL" }, { "THRESHLD", "THRESHOLD" }, { "ATTEN", "ATTENUATE" }, { "OVERDRIV", "DRIVE" },
        { "INTENSTY", "INTENSITY" }, { "TAP DIV", "MULTI" }, { "LIVENESS", "LIVELINESS" },
        { "LOOSETIGHT", "LOOSE/TIGHT" }, { "HP LP", "HP/LP" }, { "CHOVIB", "CHO/VIB" }, { "HARMONIC", "ODD/EVEN" },
        { "COLOR", "COLOR" }, { "LOW LEVL", "LOW" }, { "MID LEVL", "MID" }, { "HIGHLEVL", "HIGH" },
        { "LOW FREQ", "FREQ" }, { "MID FREQ", "FREQ" }, { "HIGHFREQ", "FREQ" }, { "LOW BW", "WIDTH" },
        { "MID BW", "WIDTH" }, { "HIGH BW", "WIDTH" }, { "PREDELAY", "PRE-DELAY" } };
    Q_UNUSED(section);
    // A key without an entry is printed as it stands, so only names that need changing have to be
    // listed.
    return names.value(key, key);
}

// Paints in layers, each over the last: enclosure, grip or jack labels, control marks, bezel,
// name, footswitch shadow, screws. Positions come straight from the catalogue, whose units equal
// the pixels of this image.
QImage pedalFace(const Model& m)
{
    const bool narrow = isNarrow(m);
    const int width = narrow ? 148 : 220;
    QImage image = canvas(width, 364);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Look look = lookFor(m);
    const QRectF face(4, 4, width - 8, 352);
    // Hashing the key gives each model a texture of its own that stays the same when the art is
    // generated again.
    paintEnclosure(p, face, look, qHash(m.key));
    // VOLUME is narrow too, but its slot takes the place of the ribbed grip, so it gets the jack
    // labels instead.
    if (narrow && m.key != QLatin1String("VOLUME"))
        paintTreadle(p, face);
    else
        paintJacks(p, face, look.print);

    paintControlMarks(p, m, look, narrow);
    for (const Param& param : m.params) {
        // For a lamp 20 wide the bezel's radius is 12.4 and its dark well 8.9, which leaves a dark
        // gap around the 6.6 lens that drawLed puts in the middle.
        if (param.key == QLatin1String("ENABLE") && param.rect.width() > 0)
            drawBezel(p, QRectF(param.rect).center(), param.rect.width() * 0.62);
    }
    paintNamePlate(p, m, look, face, narrow);
    // A model without a Switch element keeps an empty rectangle, which is not valid, and gets no
    // shadow.
    if (m.switchRect.isValid()) {
        // The footswitch's shadow on the enclosure, just outside its nut.
        const QRectF sw(m.switchRect);
        const qreal outer = sw.width() * 0.56;
        // For a switch 50 wide the shadow's radius is 28 and it stays solid out to about 24, where
        // the nut's corners end. Only the soft fringe and the slight shift down and right show
        // around the nut.
        QRadialGradient g(sw.center() + QPointF(1.5, 2.5), outer);
        g.setColorAt(0, QColor(0, 0, 0, 70));
        g.setColorAt(0.86, QColor(0, 0, 0, 70));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(sw.center() + QPointF(1.5, 2.5), outer, outer);
    }
    const qreal inset = 13;
    // The four slot angles differ so that the screws look tightened by hand.
    drawScrew(p, face.topLeft() + QPointF(inset, inset), 4.5, 20);
    drawScrew(p, face.topRight() + QPointF(-inset, inset), 4.5, 65);
    drawScrew(p, face.bottomLeft() + QPointF(inset, -inset), 4.5, 40);
    drawScrew(p, face.bottomRight() + QPointF(-inset, -inset), 4.5, 5);
    return image;
}

// Builds the preview by painting the controls over a finished face, which must come from pedalFace
// for the same model, or the controls will not meet their printed marks.
QImage pedalWithControls(const Model& m, const QImage& face)
{
    // Always a wide canvas, so that every thumbnail keeps its proportions.
    QImage image = canvas(220, 364);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A narrow face of 148 is moved in by 36; a wide one stays at 0.
    const qreal dx = (220 - face.width()) / 2.0;
    p.drawImage(QPointF(dx, 0), face);
    // Shifting the painter only after the face is drawn lets the controls use their catalogue
    // coordinates unchanged.
    p.translate(dx, 0);
    for (const Param& param : m.params) {
        const QRectF box(param.rect);
        if (box.width() <= 0 || box.height() <= 0)
            continue;
        const QString& kt = param.knobType;
        if (param.key == QLatin1String("ENABLE")) {
            // The preview shows the pedal switched on, whatever value the parameter has.
            drawLed(p, box, true);
        } else if (m.key == QLatin1String("VOLUME")) {
            // This must stay the same rectangle as the slot in paintControlMarks, or the handle
            // will miss its slot and scale.
            const QRectF slot(148 / 2.0 - 16, box.top() - 6, 32, box.height() + 12);
            // Follows the travel of the printed marks: 0 rests 8 above the slot's bottom and the
            // maximum 8 below its top. In a slot of 120, 50 of 100 lies 52 up. The lower bound of
            // 1 avoids dividing by zero.
            const qreal y = slot.bottom() - 8 - (slot.height() - 16) * param.value / qMax(1, param.maxValue);
            QLinearGradient g(QPointF(0, y - 6), QPointF(0, y + 6));
            g.setColorAt(0, QColor(0xf4, 0xf5, 0xf7));
            g.setColorAt(1, QColor(0x80, 0x84, 0x8b));
            p.setBrush(g);
            p.setPen(QPen(QColor(0x30, 0x31, 0x34), 1));
            p.drawRoundedRect(QRectF(slot.left() + 2, y - 6, slot.width() - 4, 12), 3, 3);
        } else if (kt == QLatin1String("k-c1")) {
            // The meaning of value 1 differs by type: it leans this toggle down, leaves the latch
            // button unlit and puts the slide switch to the left.
            drawToggle(p, box, param.value == 1);
        } else if (kt == QLatin1String("k-b1")) {
            drawLatchButton(p, box, param.value != 1);
        } else if (kt == QLatin1String("k-b3")) {
            drawSlideSwitch(p, box, param.value == 1);
        } else if (kt == QLatin1String("k-b2")) {
            p.setPen(QPen(QColor(0, 0, 0, 180), 1));
            p.setBrush(QColor(0x14, 0x14, 0x16));
            p.drawRoundedRect(box.adjusted(2, box.height() * 0.35, -2, -box.height() * 0.35), 3, 3);
            // The slider has three positions, 0, 1 and 2, and maxValue is not consulted. In a box
            // 40 wide the handle's centre lies at 10, 20 or 30.
            const qreal x = box.left() + 10 + (box.width() - 20) * param.value / 2.0;
            QLinearGradient g(QPointF(x - 8, 0), QPointF(x + 8, 0));
            g.setColorAt(0, QColor(0x90, 0x94, 0x9b));
            g.setColorAt(0.5, QColor(0xf7, 0xf8, 0xfa));
            g.setColorAt(1, QColor(0x70, 0x74, 0x7b));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(x - 8, box.top(), 16, box.height()), 2, 2);
        } else {
            // Rotary knobs go through the same style and angle functions as the film strips, so
            // the preview matches the strip's frames.
            drawKnob(p, box, knobStyle(kt), knobAngle(param.value, param.maxValue));
        }
    }
    // Drawn last and released, over the shadow that the face already has for it.
    if (m.switchRect.isValid())
        drawFootswitch(p, QRectF(m.switchRect), false);
    return image;
}

} // namespace CatalogueArt

// Amplifier heads and speaker cabinets: tolex, grille cloth, a script logo and a
// metal control panel whose knobs sit where the catalogue places them.
#include "catalogueart_kit.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace CatalogueArt {

namespace {

    // Selects the base colour in paintCloth(). Basket also gets a woven block pattern, while the
    // other values share a grid of fine threads.
    enum class Cloth { Silver, Tweed, Basket, Black, Oxblood };

    // The table in ampLook() fills these fields by position, so a new or moved field means
    // changing every entry there as well.
    struct AmpLook
    {
        // An invalid colour here marks a look that was not found; ampLook() tests for it.
        QColor tolex;
        // Switches the covering from specks to diagonal twill, and the piping round an amplifier's
        // grille from pale to dark brown.
        bool tweed = false;
        Cloth cloth = Cloth::Black;
        QColor panel;
        // Used for the knob scales and the lettering on the panel, so it has to contrast with
        // `panel`.
        QColor panelInk;
        QColor logo;
    };

    // Looks the key up by exact match and falls back to a plain black look. cabinetPicture()
    // passes a null string to get that fallback on purpose and then recolours it.
    AmpLook ampLook(const QString& key)
    {
        // Built once, on the first call, and shared by later ones.
        static const QHash<QString, AmpLook> looks = {
            { "CLEAN 65",
                { QColor(0x1d, 0x1d, 0x1f), false, Cloth::Silver, QColor(0x1a, 0x1a, 0x1c), QColor(0xf0, 0xf0, 0xf0),
                    QColor(0xe6, 0xe6, 0xe8) } },
            { "TWEED 57",
                { QColor(0xc9, 0xa8, 0x6a), true, Cloth::Oxblood, QColor(0xc8, 0xcb, 0xd0), QColor(0x20, 0x20, 0x22),
                    QColor(0xf2, 0xe6, 0xc8) } },
            { "BRIT 30",
                { QColor(0x24, 0x20, 0x1e), false, Cloth::Basket, QColor(0xb8, 0x74, 0x3a), QColor(0x1a, 0x12, 0x0a),
                    QColor(0xf3, 0xee, 0xe0) } },
            { "PLEX 100",
                { QColor(0x18, 0x18, 0x19), false, Cloth::Basket, QColor(0xd8, 0xb4, 0x52), QColor(0x1c, 0x16, 0x08),
                    QColor(0xf2, 0xf2, 0xf2) } },
            { "HIGAIN",
                { QColor(0x15, 0x15, 0x16), false, Cloth::Black, QColor(0x9a, 0x9e, 0xa5), QColor(0x10, 0x10, 0x12),
                    QColor(0xd0, 0x22, 0x22) } },
            { "JAZZ 120",
                { QColor(0x1f, 0x1f, 0x21), false, Cloth::Black, QColor(0x2a, 0x2b, 0x2e), QColor(0xe8, 0xe8, 0xea),
                    QColor(0xc8, 0xcc, 0xd2) } },
        };
        // For an unknown key value() returns a default AmpLook, whose tolex colour is invalid.
        // That is what the next test detects, so every table entry needs a valid tolex.
        AmpLook look = looks.value(key);
        if (!look.tolex.isValid())
            look = { QColor(0x1d, 0x1d, 0x1f), false, Cloth::Black, QColor(0x9a, 0x9e, 0xa5), QColor(0x10, 0x10, 0x12),
                QColor(0xe6, 0xe6, 0xe8) };
        return look;
    }

    // Fills a rounded shape with a vertical gradient, scatters the texture inside it and draws the
    // outline last. The same seed repeats the same texture. The painter's pen and brush are left
    // changed for the caller.
    void paintTolex(QPainter& p, const QRectF& r, qreal radius, const AmpLook& look, quint32 seed)
    {
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, look.tolex.lighter(125));
        g.setColorAt(0.5, look.tolex);
        g.setColorAt(1, look.tolex.darker(140));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(shape);
        // The clip keeps the texture inside the rounded corners. It must be gone before the
        // outline is drawn, or the outer half of that 2-wide stroke would be cut off.
        p.save();
        p.setClipPath(shape);
        QRandomGenerator rng(seed);
        if (look.tweed) {
            // Diagonal twill of lacquered tweed.
            for (qreal x = r.left() - r.height(); x < r.right(); x += 3) {
                // bounded(60) gives 0 to 59, so the alpha varies from 70 to 129 and the threads
                // look uneven.
                p.setPen(QPen(QColor(0x6a, 0x48, 0x1c, 70 + int(rng.bounded(60))), 1.2));
                // Each thread climbs to the right by the full height. That is why x starts one
                // height left of the edge: otherwise the upper left corner would stay bare.
                p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
            }
        } else {
            // One speck for every 18 square units. An amplifier body of 566 by 188 gets 106408 /
            // 18, cut to 5911 specks.
            for (int i = 0; i < int(r.width() * r.height() / 18); ++i) {
                const QPointF c(r.left() + rng.bounded(r.width()), r.top() + rng.bounded(r.height()));
                // The pen is still Qt::NoPen from the gradient fill, so the specks have no
                // outline; about half are light and half dark.
                p.setBrush(rng.bounded(2) ? QColor(255, 255, 255, 16) : QColor(0, 0, 0, 40));
                p.drawEllipse(c, 0.9, 0.9);
            }
        }
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 200), 2));
        p.drawPath(shape);
    }

    // Paints in layers: base colour, threads, then shading, all clipped to `r`. The frame follows
    // after the clip is lifted so that its stroke keeps its full width.
    void paintCloth(QPainter& p, const QRectF& r, Cloth cloth)
    {
        p.save();
        p.setClipRect(r);
        QColor base;
        // There is no default case: a new Cloth value needs its own case, or `base` stays an
        // invalid colour.
        switch (cloth) {
        case Cloth::Silver:
            base = QColor(0xa8, 0xab, 0xb0);
            break;
        case Cloth::Tweed:
            base = QColor(0xb8, 0x9a, 0x64);
            break;
        case Cloth::Basket:
            base = QColor(0x3a, 0x30, 0x26);
            break;
        case Cloth::Black:
            base = QColor(0x1a, 0x1a, 0x1b);
            break;
        case Cloth::Oxblood:
            base = QColor(0x5a, 0x22, 0x1c);
            break;
        }
        p.fillRect(r, base);
        if (cloth == Cloth::Basket) {
            // Basket weave: alternating little blocks of light and dark threads.
            const qreal s = 6;
            for (qreal y = r.top(); y < r.bottom(); y += s) {
                for (qreal x = r.left(); x < r.right(); x += s) {
                    // Column plus row decides the block, like a chessboard. The first block (0 +
                    // 0) is even and gets dark upright threads; its right neighbour (1 + 0) is odd
                    // and gets light level ones.
                    const bool alt = (int((x - r.left()) / s) + int((y - r.top()) / s)) % 2;
                    p.setPen(QPen(alt ? QColor(0xc9, 0xb9, 0x98, 150) : QColor(0x10, 0x0c, 0x08, 160), 1.2));
                    // Two threads for each 6-unit block, at offsets 2 and 4, each stopping 1 short
                    // of the block's edges.
                    for (int k = 1; k < 3; ++k) {
                        if (alt)
                            p.drawLine(QPointF(x + 1, y + k * 2), QPointF(x + s - 1, y + k * 2));
                        else
                            p.drawLine(QPointF(x + k * 2, y + 1), QPointF(x + k * 2, y + s - 1));
                    }
                }
            }
        } else {
            // Black needs the stronger factor for its threads to show. lighter() scales the
            // brightness, here 27: by 220 percent it becomes about 59, by 135 percent only about
            // 36.
            const QColor light = base.lighter(cloth == Cloth::Black ? 220 : 135);
            const QColor dark = base.darker(160);
            for (qreal x = r.left(); x < r.right(); x += 2) {
                // The choice hangs on the absolute x, not on the distance from the left edge. From
                // 22, the amplifier grille's left, x runs 22, 24, 26 with remainders 2, 0, 2:
                // dark, light, dark.
                p.setPen(QPen(int(x) % 4 ? dark : light, 0.8));
                p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            }
            for (qreal y = r.top(); y < r.bottom(); y += 2) {
                // Kept translucent so that the upright threads still show through the level ones.
                p.setPen(QPen(QColor(light.red(), light.green(), light.blue(), 70), 0.8));
                p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
            }
        }
        // Light falls off towards the edges of the baffle.
        QRadialGradient shade(r.center(), qMax(r.width(), r.height()) * 0.7);
        // The middle stays clear up to half the radius. For the 528 by 78 grille the radius is
        // 369.6, so shading starts 184.8 from the centre and darkens only the left and right ends.
        shade.setColorAt(0.5, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 110));
        p.fillRect(r, shade);
        p.restore();
        p.setPen(QPen(QColor(0, 0, 0, 180), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }

    void paintPiping(QPainter& p, const QRectF& r, const QColor& colour)
    {
        p.setPen(QPen(colour, 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 4, 4);
    }

    // Draws the name twice: first a translucent black copy shifted by (1.5, 2) as a shadow, then
    // the coloured one on top. Swapping the two would lay the shadow over the letters.
    void paintLogo(QPainter& p, const QRectF& area, const QString& name, const QColor& colour)
    {
        QFont f = font(QStringLiteral("Z003"), area.height() * 0.62, QFont::Normal);
        p.setFont(f);
        p.setPen(QColor(0, 0, 0, 140));
        p.drawText(area.translated(1.5, 2), Qt::AlignCenter, name);
        QLinearGradient g(area.topLeft(), area.bottomLeft());
        g.setColorAt(0, colour.lighter(130));
        g.setColorAt(1, colour.darker(130));
        // drawText() paints with the pen, not the brush, so the gradient has to go in through the
        // pen.
        p.setPen(QPen(QBrush(g), 1));
        p.drawText(area, Qt::AlignCenter, name);
    }

    // Changes only the caption; the parameter's key stays as the catalogue has it.
    QString ampLabel(const QString& key)
    {
        if (key == QLatin1String("MID"))
            return QStringLiteral("MIDDLE");
        if (key == QLatin1String("LEVEL"))
            return QStringLiteral("MASTER");
        return key;
    }

} // namespace

// Paints from back to front: covering, grille, panel, controls, corners. drawCatalogueArt() saves
// the face without knobs, and draws it again with knobs for the reduced thumbnail.
QImage amplifierFace(const Model& amp, bool withKnobs)
{
    // The fixed coordinates below are laid out for this size, so changing it means moving the
    // grille, panel and jacks too.
    const int width = 572;
    const int height = 194;
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const AmpLook look = ampLook(amp.key);
    const QRectF body(3, 3, width - 6, height - 6);
    paintTolex(p, body, 12, look, qHash(amp.key));

    const QRectF grille(22, 16, width - 44, 78);
    paintCloth(p, grille, look.cloth);
    paintPiping(p, grille.adjusted(-4, -4, 4, 4), look.tweed ? QColor(0x3a, 0x22, 0x10) : QColor(0xd8, 0xd8, 0xd2));
    paintLogo(p, QRectF(grille.left() + 20, grille.top() + 10, grille.width() - 40, grille.height() - 20),
        amp.displayName, look.logo);

    // Control panel, running the full width under the grille.
    const QRectF panel(16, 104, width - 32, 80);
    QLinearGradient metal(panel.topLeft(), panel.bottomLeft());
    metal.setColorAt(0, look.panel.lighter(125));
    metal.setColorAt(0.5, look.panel);
    metal.setColorAt(1, look.panel.darker(135));
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.5));
    p.setBrush(metal);
    p.drawRoundedRect(panel, 5, 5);
    p.save();
    p.setClipRect(panel);
    // The hash is altered so that the panel's streaks do not follow the same random sequence as
    // the covering, which is seeded with the plain hash.
    QRandomGenerator rng(qHash(amp.key) ^ 0x5a5a);
    // One faint hairline per unit of height, 80 in all, randomly light or dark, for a brushed
    // metal look.
    for (qreal y = panel.top(); y < panel.bottom(); y += 1) {
        p.setPen(QPen(rng.bounded(2) ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 14), 1));
        p.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
    }
    p.restore();

    // Input jacks and the model name at the panel's left end.
    for (int i = 0; i < 2; ++i) {
        // The jacks sit at x 46 and 92.
        const QPointF c(46 + i * 46, 138);
        drawBezel(p, c, 11);
        p.setFont(font(QStringLiteral("DejaVu Sans"), 8, QFont::Bold, 90));
        p.setPen(look.panelInk);
        p.drawText(
            QRectF(c.x() - 22, 152, 44, 12), Qt::AlignCenter, i == 0 ? QStringLiteral("HI") : QStringLiteral("LO"));
    }
    // Uses the font and ink that the loop above set last.
    p.drawText(QRectF(24, 166, 120, 12), Qt::AlignCenter, QStringLiteral("INPUT"));

    for (const Param& param : amp.params) {
        // A parameter without an area has no place on the panel, so it gets no scale, caption or
        // knob.
        if (param.rect.width() <= 0 || param.rect.height() <= 0)
            continue;
        // The catalogue's coordinates are enlarged by 1.1 to fit this picture: an x of 100 with a
        // width of 50 becomes 110 and 55.
        const QRectF box(
            param.rect.x() * 1.1, param.rect.y() * 1.1, param.rect.width() * 1.1, param.rect.height() * 1.1);
        drawScale(p, box, look.panelInk);
        p.setFont(font(QStringLiteral("DejaVu Sans"), 8.5, QFont::Bold, 88));
        p.setPen(look.panelInk);
        p.drawText(QRectF(box.center().x() - 34, box.bottom() + 4, 68, 12), Qt::AlignHCenter | Qt::AlignTop,
            ampLabel(param.key));
        // The style comes from the strip name between the parentheses of the thumb, the same name
        // drawCatalogueArt() draws the film strip for, so the knobs here match it. The angle shows
        // the parameter's own value.
        if (withKnobs)
            drawKnob(p, box, knobStyle(amp.thumb.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0)),
                knobAngle(param.value, param.maxValue));
    }
    // Corner protectors.
    const QPointF corners[] = { body.topLeft(), body.topRight(), body.bottomLeft(), body.bottomRight() };
    for (const QPointF& c : corners) {
        QRadialGradient g(c, 16);
        g.setColorAt(0, QColor(0xe8, 0xe9, 0xec));
        g.setColorAt(0.7, QColor(0x8a, 0x8d, 0x93));
        g.setColorAt(1, QColor(0x40, 0x42, 0x46));
        p.setBrush(g);
        p.setPen(QPen(QColor(0, 0, 0, 160), 1));
        // The signs point from the corner towards the middle: the left corners at x 3 get 1, the
        // right ones at 569 get -1. One path thus serves all four corners.
        const qreal sx = c.x() < width / 2 ? 1 : -1;
        const qreal sy = c.y() < height / 2 ? 1 : -1;
        QPainterPath cap;
        // The cap starts at the body's square corner, beyond the covering's 12-unit rounding, and
        // so hides that rounding.
        cap.moveTo(c);
        cap.lineTo(c + QPointF(sx * 18, 0));
        cap.quadTo(c + QPointF(sx * 18, sy * 18), c + QPointF(0, sy * 18));
        cap.closeSubpath();
        p.drawPath(cap);
    }
    return image;
}

QImage cabinetPicture(const Model& cabinet)
{
    // The picture is square; the box inside keeps the proportions of its speakers.
    const QString k = cabinet.key;
    // Keys that begin with neither "2X" nor "4X" count as one speaker.
    int speakers = 1;
    qreal speakerSize = 12;
    if (k.startsWith(QLatin1String("2X")))
        speakers = 2;
    else if (k.startsWith(QLatin1String("4X")))
        speakers = 4;
    // The size matters only for four speakers, where 10 gives a narrower box of 168 by 188.
    if (k.contains(QLatin1String("X10")))
        speakerSize = 10;
    const bool open = k.contains(QLatin1String("OPN"));
    const bool tweed = k.contains(QLatin1String("TWD"));
    const bool vintage = k.contains(QLatin1String("VNT"));

    QSizeF boxSize;
    if (speakers == 1)
        boxSize = QSizeF(150, 136);
    else if (speakers == 2)
        boxSize = QSizeF(192, 132);
    else
        boxSize = QSizeF(speakerSize == 10 ? 168 : 190, speakerSize == 10 ? 188 : 190);

    QImage image = canvas(400, 400);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 200 by 200 square and drawn at double size; the callers
    // scale the result down smoothly.
    p.scale(2, 2);
    const QRectF box(100 - boxSize.width() / 2, 100 - boxSize.height() / 2, boxSize.width(), boxSize.height());
    // Only the covering's fields of this look are used here; the cloth is chosen separately below.
    AmpLook look = ampLook(QString());
    if (tweed) {
        look.tolex = QColor(0xc9, 0xa8, 0x6a);
        look.tweed = true;
    } else if (vintage) {
        look.tolex = QColor(0x2a, 0x22, 0x1c);
    }
    paintTolex(p, box, 8, look, qHash(k));
    const QRectF baffle = box.adjusted(10, 10, -10, -10);
    Cloth cloth = Cloth::Black;
    // The order settles keys with several marks: tweed wins over vintage, and vintage over open.
    // "2X12 CLS" gets the basket cloth without any mark.
    if (tweed)
        cloth = Cloth::Oxblood;
    else if (vintage || k.startsWith(QLatin1String("2X12 CLS")))
        cloth = Cloth::Basket;
    else if (open)
        cloth = Cloth::Silver;
    paintCloth(p, baffle, cloth);

    // Speakers show through the cloth as darker discs.
    QList<QPointF> centres;
    if (speakers == 1) {
        centres << baffle.center();
    } else if (speakers == 2) {
        centres << QPointF(baffle.left() + baffle.width() * 0.27, baffle.center().y())
                << QPointF(baffle.left() + baffle.width() * 0.73, baffle.center().y());
    } else {
        // i % 2 picks the column and i / 2 the row, so the order is top left, top right, bottom
        // left, bottom right.
        for (int i = 0; i < 4; ++i)
            centres << QPointF(baffle.left() + baffle.width() * (i % 2 ? 0.73 : 0.27),
                baffle.top() + baffle.height() * (i / 2 ? 0.73 : 0.27));
    }
    // The tighter of the two directions sets the radius. Two speakers have a baffle of 172 by 112:
    // 172 / 4.4 is 39.1 and 112 / 2.3 is 48.7, so 39.1 is taken. The centres are 0.46 * 172 = 79.1
    // apart, so the discs just miss each other.
    const qreal rad = qMin(baffle.width()
            / (speakers == 2        ? 4.4
                    : speakers == 4 ? 4.4
                                    : 2.3),
        baffle.height() / (speakers == 4 ? 4.4 : 2.3));
    for (const QPointF& c : centres) {
        // Darker in the middle and again near the rim, then fading to nothing at the edge so that
        // the disc has no hard outline.
        QRadialGradient g(c, rad);
        g.setColorAt(0, QColor(0, 0, 0, 60));
        g.setColorAt(0.3, QColor(0, 0, 0, 25));
        g.setColorAt(0.85, QColor(0, 0, 0, 70));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, rad, rad);
    }
    // Logo plate.
    const QRectF plate(box.center().x() - 26, baffle.top() + 4, 52, 13);
    p.setPen(QPen(QColor(0, 0, 0, 150), 0.8));
    p.setBrush(QColor(0xe4, 0xe2, 0xdc));
    p.drawRoundedRect(plate, 2, 2);
    p.setFont(font(QStringLiteral("URW Gothic"), 8, QFont::DemiBold));
    p.setPen(QColor(0x22, 0x22, 0x24));
    // The first four characters name the layout, such as "2X12" from "2X12 CLS".
    p.drawText(plate, Qt::AlignCenter, k.left(4));
    return image;
}

} // namespace CatalogueArt

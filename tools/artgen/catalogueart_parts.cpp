// The catalogue art's hardware: knobs, switches, lamps and screws, drawn with
// gradients so that they read as metal and plastic at every size the editor uses.
#include "catalogueart_kit.h"

#include <QConicalGradient>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QXmlStreamReader>
#include <QtMath>

namespace CatalogueArt {

// ---- Reading the catalogue ----

namespace {
    // A missing or non-numeric attribute comes back as 0, because toInt reports failure that way.
    // A Param without a size therefore gets an empty rectangle, which the pedal code skips when it
    // draws.
    int attrInt(const QXmlStreamAttributes& a, const char* name)
    {
        return a.value(QLatin1String(name)).toInt();
    }

    QString attrText(const QXmlStreamAttributes& a, const char* name)
    {
        return a.value(QLatin1String(name)).toString();
    }
} // namespace

// Streams through the document once and appends each finished model to the list without clearing
// it first. On a parse error the result is false, but models completed before the error stay in
// the list, so a caller must go by the return value.
bool readCatalogue(const QString& fileName, QList<Model>& models)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read %s", qUtf8Printable(fileName));
        return false;
    }
    QXmlStreamReader xml(&file);
    QString section;
    // Counts the open elements from the model inwards: the model's own start tag makes it 1, a
    // Param inside raises it to 2, the Param's end brings it back to 1, and the model's end brings
    // it to 0.
    int depthInSub = 0; // 1 while on a model element directly below a SubCategory
    Model current;
    bool inModel = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            const QXmlStreamAttributes a = xml.attributes();
            if (name == QLatin1String("Category")) {
                section = attrText(a, "type");
            } else if (name == QLatin1String("SubCategory")) {
                depthInSub = 0;
            } else if (!inModel && !section.isEmpty() && depthInSub == 0) {
                // The tag name is not checked here: within a Category of non-empty type, whatever
                // element is neither Category nor SubCategory opens a model. Starting from a fresh
                // Model keeps the switch and parameters of the previous one from leaking in.
                current = Model();
                current.section = section;
                current.key = attrText(a, "address");
                current.displayName = attrText(a, "displayName");
                current.thumb = attrText(a, "thumb");
                // An element that has cabType keeps that value here even when it also has a
                // knobType; the attribute's presence decides, not its content.
                current.knobType
                    = a.hasAttribute(QLatin1String("cabType")) ? attrText(a, "cabType") : attrText(a, "knobType");
                // An absent attribute reads as 0 and so gives false, which overrides the default
                // of true in Model.
                current.vertical = attrInt(a, "typeIsVertical") != 0;
                inModel = true;
            } else if (inModel && name == QLatin1String("Switch")) {
                current.switchRect = QRect(attrInt(a, "x"), attrInt(a, "y"), attrInt(a, "width"), attrInt(a, "height"));
                current.switchOn = attrText(a, "switchONImg");
                current.switchOff = attrText(a, "switchOFFImg");
            } else if (inModel && name == QLatin1String("Param")) {
                // Params are kept in document order, which later becomes the order in which the
                // controls are painted.
                Param param;
                param.key = attrText(a, "address");
                param.knobType = attrText(a, "knobType");
                param.rect = QRect(attrInt(a, "x"), attrInt(a, "y"), attrInt(a, "width"), attrInt(a, "height"));
                param.value = attrInt(a, "value");
                param.maxValue = attrInt(a, "maxValue");
                current.params.append(param);
            }
            // This runs for the model's own start tag as well as for each element nested in it,
            // known or not, so that every end tag inside the model has a start to cancel.
            if (inModel)
                ++depthInSub;
        } else if (xml.isEndElement()) {
            // The inModel test must come first: it keeps end tags outside a model from pulling the
            // count below zero. Only the model's own end tag brings the count to 0, and that is
            // when the model is complete.
            if (inModel && --depthInSub == 0) {
                models.append(current);
                inModel = false;
            }
            // Forgetting the section stops elements that follow a closed Category from being taken
            // for models of it.
            if (xml.name() == QLatin1String("Category"))
                section.clear();
        }
    }
    // The reader also counts as being at its end after a syntax error, so the loop stops in both
    // cases and only this test tells a complete document from a broken one.
    if (xml.hasError()) {
        qWarning("%s: %s", qUtf8Printable(fileName), qUtf8Printable(xml.errorString()));
        return false;
    }
    return true;
}

// ---- Files and colours ----

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the fill is needed before anything translucent is
    // painted on it.
    image.fill(Qt::transparent);
    return image;
}

bool saveIfMissing(const QImage& image, const QString& outDir, const QString& relative)
{
    // An existing file counts as success whatever it holds. A picture left in the output folder by
    // an earlier run is therefore kept, and must be deleted before a changed drawing can replace
    // it.
    if (QFileInfo::exists(outDir + QStringLiteral("/images/") + relative))
        return true;
    return save(image, outDir, relative);
}

QFont font(const QString& family, qreal pixelSize, int weight, qreal stretch)
{
    QFont f(family);
    // Qt takes only whole pixel sizes above zero, so fractions are rounded and tiny sizes are
    // raised to 1. A request for 8.5 gives 9.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    f.setStretch(qRound(stretch));
    f.setStyleStrategy(QFont::PreferAntialias);
    // Without hinting, letter shapes and widths are not bent to the pixel grid, so text keeps its
    // proportions at small sizes.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor ink(const QColor& background)
{
    // Lightness here is the HSL kind, the mean of the largest and smallest channel, not perceived
    // brightness. A body of 5f a8 d8 gives (216 + 95) / 2 = 155.5, or 0.61 of 255, and just gets
    // the dark ink.
    return background.lightnessF() > 0.6 ? QColor(0x1b, 0x1b, 0x1d) : QColor(0xf4, 0xf1, 0xe8);
}

// Blends linearly, alpha included: t = 0 gives a and t = 1 gives b. A channel going from 0.2 to
// 0.6 is 0.3 at t = 0.25. Nothing clamps t, so callers must keep it between 0 and 1.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// ---- Knobs ----

KnobStyle knobStyle(const QString& knobType)
{
    if (knobType == QLatin1String("k-02"))
        return KnobStyle::Chrome;
    if (knobType == QLatin1String("k-03"))
        return KnobStyle::ChickenHead;
    if (knobType == QLatin1String("k-04"))
        return KnobStyle::Cherry;
    if (knobType == QLatin1String("k-05"))
        return KnobStyle::SmallCap;
    if (knobType == QLatin1String("k-amp1"))
        return KnobStyle::AmpSilverCap;
    if (knobType == QLatin1String("k-amp2"))
        return KnobStyle::AmpGoldCap;
    if (knobType == QLatin1String("k-amp3"))
        return KnobStyle::AmpCreamTop;
    // An empty or unknown type ends up here without a message, so a new knob type needs its own
    // test above to look different.
    return KnobStyle::BlackSkirt;
}

// Angles are in degrees clockwise from straight up, as QPainter::rotate expects for a pointer
// drawn upwards. For a maximum of 10, value 0 gives -150, 5 gives 0 and 10 gives 150.
qreal knobAngle(int value, int maxValue)
{
    // Values out of range stop at the ends of the scale, and a maximum of zero or less gives the
    // minimum position instead of a division by zero. The cast keeps the division from being done
    // in integers.
    const qreal t = maxValue > 0 ? qBound(0.0, qreal(value) / maxValue, 1.0) : 0.0;
    return -150.0 + 300.0 * t;
}

namespace {
    // Paints around the painter's origin, so the caller must translate to the centre first. The
    // brush and pen stay changed afterwards.
    void metalDisc(QPainter& p, qreal r, const QColor& light, const QColor& dark)
    {
        // A conical sweep of light and dark reads as turned metal.
        QConicalGradient g(0, 0, 30);
        // Nine stops lie 45 degrees apart, light on even steps and dark on odd ones. The first and
        // last are both light, so the sweep closes without a visible seam.
        for (int i = 0; i <= 8; ++i)
            g.setColorAt(i / 8.0, (i % 2) ? dark : light);
        p.setBrush(g);
        p.setPen(QPen(dark.darker(160), r * 0.04));
        p.drawEllipse(QPointF(0, 0), r, r);
    }

    // Draws count short radial lines between two radii around the origin; 36 of them stand 10
    // degrees apart.
    void knurl(QPainter& p, qreal inner, qreal outer, int count, const QColor& colour)
    {
        // The lower bound of 0.6 keeps the ridges visible on very small knobs, where the scaled
        // width would almost vanish.
        p.setPen(QPen(colour, qMax(0.6, outer * 0.035)));
        for (int i = 0; i < count; ++i) {
            // Angle 0 points up and angles grow clockwise, since y runs downwards and the cosine
            // is negated.
            const qreal a = 2 * M_PI * i / count;
            p.drawLine(QPointF(qSin(a) * inner, -qCos(a) * inner), QPointF(qSin(a) * outer, -qCos(a) * outer));
        }
    }

    void plasticDome(QPainter& p, qreal r, const QColor& base)
    {
        // The highlight sits up and to the left, about 0.53 r off centre. The far rim is thus
        // about 1.53 r away from it, so a gradient radius of 1.5 r puts the darkest tone right at
        // the lower right edge.
        QRadialGradient g(QPointF(-r * 0.35, -r * 0.4), r * 1.5);
        g.setColorAt(0, base.lighter(190));
        g.setColorAt(0.45, base);
        g.setColorAt(1, base.darker(230));
        p.setBrush(g);
        p.setPen(QPen(base.darker(300), r * 0.05));
        p.drawEllipse(QPointF(0, 0), r, r);
    }

    // The halo of a lit lamp: full colour out to `stop`, fading to `edge` at radius `r`.
    void glow(QPainter& p, qreal r, qreal stop, const QColor& colour, const QColor& edge)
    {
        // A gradient extends its first colour inwards, which makes the centre solid. With r = 20
        // and stop = 0.5 the full colour reaches 10 and fades out between 10 and 20.
        QRadialGradient g(QPointF(0, 0), r);
        g.setColorAt(stop, colour);
        g.setColorAt(1, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r, r);
    }

    // The distances from and to are measured upwards from the origin, so the caller's rotation
    // aims the line. The round caps add half the width at both ends.
    void pointerLine(QPainter& p, qreal from, qreal to, qreal width, const QColor& colour)
    {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -from), QPointF(0, -to));
    }
} // namespace

void drawKnob(QPainter& p, const QRectF& box, KnobStyle style, qreal angleDeg)
{
    // The knob fills 88 percent of the half-box, so a 50-unit box gives a radius of 22. drawScale
    // works from the full 25, which leaves a gap between the rim and its ticks.
    const qreal r = qMin(box.width(), box.height()) * 0.5 * 0.88;
    if (r <= 0)
        return;
    // The cases below rotate the painter without undoing it; the restore at the end of the
    // function takes back both that rotation and the translation.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());

    // Soft shadow below and to the right, as if lit from the upper left.
    QRadialGradient shadow(QPointF(r * 0.08, r * 0.14), r * 1.12);
    shadow.setColorAt(0.75, QColor(0, 0, 0, 110));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(r * 0.08, r * 0.14), r * 1.12, r * 1.12);

    // Each style is layered from the skirt up to the pointer. Domes and metal discs are painted
    // unrotated so that their light stays in place while the knob turns; ridges and pointers are
    // painted rotated.
    switch (style) {
    case KnobStyle::BlackSkirt:
        plasticDome(p, r, QColor(0x2a, 0x2a, 0x2d));
        // The inner save and restore confine the rotation to the ridges. Without them the cap
        // painted next would carry its highlight round with the knob.
        p.save();
        p.rotate(angleDeg);
        knurl(p, r * 0.74, r * 0.98, 36, QColor(0, 0, 0, 150));
        p.restore();
        plasticDome(p, r * 0.7, QColor(0x1e, 0x1e, 0x21));
        p.rotate(angleDeg);
        pointerLine(p, r * 0.18, r * 0.96, r * 0.12, QColor(0xf2, 0xf2, 0xf2));
        break;
    case KnobStyle::Chrome:
        metalDisc(p, r, QColor(0xf4, 0xf5, 0xf7), QColor(0x8a, 0x8e, 0x96));
        p.save();
        p.rotate(angleDeg);
        knurl(p, r * 0.8, r * 0.99, 48, QColor(0x4a, 0x4d, 0x52, 170));
        p.restore();
        metalDisc(p, r * 0.76, QColor(0xfb, 0xfb, 0xfc), QColor(0xa6, 0xaa, 0xb1));
        p.rotate(angleDeg);
        pointerLine(p, r * 0.1, r * 0.74, r * 0.1, QColor(0x20, 0x20, 0x22));
        break;
    case KnobStyle::ChickenHead: {
        // The round base is drawn first and reaches only 0.62 r, so the tip of the head sticks out
        // well beyond it.
        plasticDome(p, r * 0.62, QColor(0xee, 0xe4, 0xc8));
        p.rotate(angleDeg);
        QPainterPath head;
        // The outline starts at the tip, runs down the right flank to a flat tail at 0.62 r and
        // returns as a mirror image. The rotation is already active, so here up means the
        // direction of the value.
        head.moveTo(0, -r * 0.98);
        head.cubicTo(r * 0.34, -r * 0.7, r * 0.4, r * 0.2, r * 0.3, r * 0.62);
        head.lineTo(-r * 0.3, r * 0.62);
        head.cubicTo(-r * 0.4, r * 0.2, -r * 0.34, -r * 0.7, 0, -r * 0.98);
        // This gradient lies in rotated coordinates, so unlike the domes its shading turns with
        // the head.
        QLinearGradient g(QPointF(-r * 0.4, 0), QPointF(r * 0.4, 0));
        g.setColorAt(0, QColor(0xd8, 0xcc, 0xab));
        g.setColorAt(0.4, QColor(0xfb, 0xf6, 0xe6));
        g.setColorAt(1, QColor(0xb9, 0xab, 0x88));
        p.setBrush(g);
        p.setPen(QPen(QColor(0x7a, 0x6e, 0x52), r * 0.05));
        p.drawPath(head);
        pointerLine(p, r * 0.15, r * 0.85, r * 0.08, QColor(0x25, 0x22, 0x1c));
        break;
    }
    case KnobStyle::Cherry:
        plasticDome(p, r, QColor(0x23, 0x23, 0x26));
        p.save();
        p.rotate(angleDeg);
        knurl(p, r * 0.72, r * 0.98, 30, QColor(0, 0, 0, 160));
        p.restore();
        plasticDome(p, r * 0.66, QColor(0xb3, 0x12, 0x1c));
        p.rotate(angleDeg);
        // Without this the dot would be outlined with the dark pen that plasticDome leaves behind.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf7, 0xf2, 0xe8));
        p.drawEllipse(QPointF(0, -r * 0.5), r * 0.09, r * 0.09);
        // The mark runs from 0.74 r to 0.97 r, on the skirt outside the 0.66 r cap, in line with
        // the dot.
        pointerLine(p, r * 0.74, r * 0.97, r * 0.1, QColor(0xf7, 0xf2, 0xe8));
        break;
    case KnobStyle::SmallCap:
        plasticDome(p, r, QColor(0x1c, 0x1c, 0x1f));
        p.save();
        p.rotate(angleDeg);
        knurl(p, r * 0.62, r * 0.98, 40, QColor(0x55, 0x55, 0x5a, 200));
        p.restore();
        metalDisc(p, r * 0.5, QColor(0xf0, 0xf1, 0xf3), QColor(0x93, 0x97, 0x9e));
        p.rotate(angleDeg);
        pointerLine(p, r * 0.55, r * 0.97, r * 0.11, QColor(0xf2, 0xf2, 0xf2));
        break;
    case KnobStyle::AmpSilverCap:
        plasticDome(p, r, QColor(0x1a, 0x1a, 0x1c));
        p.save();
        p.rotate(angleDeg);
        knurl(p, r * 0.82, r * 0.99, 24, QColor(0x48, 0x48, 0x4d));
        p.restore();
        metalDisc(p, r * 0.7, QColor(0xf5, 0xf6, 0xf8), QColor(0x9a, 0x9e, 0xa6));
        p.rotate(angleDeg);
        pointerLine(p, r * 0.2, r * 0.68, r * 0.1, QColor(0x15, 0x15, 0x17));
        break;
    case KnobStyle::AmpGoldCap:
        plasticDome(p, r, QColor(0x16, 0x16, 0x18));
        // This style has no ridges, so the pointer alone shows the rotation.
        metalDisc(p, r * 0.72, QColor(0xf6, 0xdc, 0x8a), QColor(0xa3, 0x7a, 0x2a));
        p.rotate(angleDeg);
        pointerLine(p, r * 0.2, r * 0.98, r * 0.1, QColor(0xf4, 0xf4, 0xf4));
        break;
    case KnobStyle::AmpCreamTop:
        plasticDome(p, r, QColor(0x20, 0x1d, 0x1a));
        plasticDome(p, r * 0.78, QColor(0xe9, 0xdf, 0xc6));
        p.rotate(angleDeg);
        pointerLine(p, r * 0.25, r * 0.76, r * 0.11, QColor(0x8c, 0x1b, 0x14));
        break;
    }
    p.restore();
}

// Frames run from the minimum to the maximum position, stacked downwards when vertical and side by
// side otherwise. 99 frames of 50 pixels make a vertical strip of 50 x 4950.
QImage filmStrip(KnobStyle style, int frameSize, int frames, bool vertical)
{
    QImage strip = canvas(vertical ? frameSize : frameSize * frames, vertical ? frameSize * frames : frameSize);
    QPainter p(&strip);
    for (int i = 0; i < frames; ++i) {
        const QRectF box = vertical ? QRectF(0, i * frameSize, frameSize, frameSize)
                                    : QRectF(i * frameSize, 0, frameSize, frameSize);
        // Dividing by frames - 1 puts the last frame exactly at the maximum. Of 99 frames, frame 0
        // stands at -150 degrees, frame 49 at 0 and frame 98 at 150, about 3.06 degrees a step. A
        // single frame shows the minimum.
        drawKnob(p, box, style, knobAngle(i, frames - 1));
    }
    return strip;
}

void drawScale(QPainter& p, const QRectF& knobBox, const QColor& colour, int ticks)
{
    const qreal r = qMin(knobBox.width(), knobBox.height()) * 0.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(knobBox.center());
    for (int i = 0; i < ticks; ++i) {
        // Using knobAngle here keeps the printed ticks in line with the pointer. With 11 ticks
        // they are 30 degrees apart.
        const qreal a = qDegreesToRadians(knobAngle(i, ticks - 1));
        // The first, middle and last ticks start closer to the knob: in a 50-unit box they run
        // from 25 to 29, the others from 26 to 29. The count must be odd for ticks / 2 to fall at
        // the top.
        const qreal inner = r * (i == 0 || i == ticks - 1 || i == ticks / 2 ? 1.0 : 1.04);
        const qreal outer = r * 1.16;
        p.setPen(QPen(colour, qMax(1.0, r * 0.05), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(qSin(a) * inner, -qCos(a) * inner), QPointF(qSin(a) * outer, -qCos(a) * outer));
    }
    p.restore();
}

// ---- Switches, lamps, hardware ----

void drawBezel(QPainter& p, const QPointF& centre, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    metalDisc(p, radius, QColor(0xe8, 0xea, 0xee), QColor(0x7d, 0x82, 0x8a));
    // The dark well covers the middle of the disc out to 0.72 of the radius, leaving a metal ring
    // around it.
    p.setBrush(QColor(0x18, 0x18, 0x1a));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0, 0), radius * 0.72, radius * 0.72);
    p.restore();
}

void drawFootswitch(QPainter& p, const QRectF& box, bool pressed)
{
    const qreal r = qMin(box.width(), box.height()) * 0.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    // Hex nut that holds the switch to the enclosure.
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners at the top and bottom and flat sides at the left and
        // right.
        const qreal a = M_PI / 6 + i * M_PI / 3;
        hex << QPointF(qCos(a) * r * 0.96, qSin(a) * r * 0.96);
    }
    QLinearGradient nut(QPointF(-r, -r), QPointF(r, r));
    nut.setColorAt(0, QColor(0xe6, 0xe8, 0xec));
    nut.setColorAt(0.5, QColor(0x9c, 0xa0, 0xa8));
    nut.setColorAt(1, QColor(0x5a, 0x5d, 0x63));
    p.setBrush(nut);
    p.setPen(QPen(QColor(0x3a, 0x3c, 0x40), r * 0.03));
    p.drawPolygon(hex);
    // Washer and the plunger's cap.
    p.setBrush(QColor(0x2c, 0x2d, 0x30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0, 0), r * 0.7, r * 0.7);
    // A pressed cap is smaller, darker and moved slightly down and right. The highlight and the
    // ring are placed from the same offset, so they move with it.
    const qreal cap = pressed ? r * 0.56 : r * 0.62;
    const QPointF off = pressed ? QPointF(r * 0.02, r * 0.04) : QPointF(-r * 0.02, -r * 0.03);
    QRadialGradient g(off + QPointF(-cap * 0.3, -cap * 0.35), cap * 1.4);
    g.setColorAt(0, pressed ? QColor(0xc8, 0xcb, 0xd0) : QColor(0xff, 0xff, 0xff));
    g.setColorAt(0.5, pressed ? QColor(0x8e, 0x92, 0x99) : QColor(0xc3, 0xc7, 0xce));
    g.setColorAt(1, QColor(0x56, 0x59, 0x5f));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x3c, 0x3e, 0x43), r * 0.03));
    p.drawEllipse(off, cap, cap);
    p.setPen(QPen(QColor(255, 255, 255, pressed ? 40 : 110), r * 0.04));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(off, cap * 0.74, cap * 0.74);
    p.restore();
}

void drawLed(QPainter& p, const QRectF& box, bool on)
{
    // A bare lens: the faces print the chrome bezel it sits in.
    const qreal r = qMin(box.width(), box.height()) * 0.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    // The halo goes down before the lens, which covers it out to 0.66 r, so only the outer part
    // stays visible.
    if (on)
        glow(p, r, 0.5, QColor(255, 50, 30, 170), QColor(255, 40, 20, 0));
    const qreal lens = r * 0.66;
    QRadialGradient dome(QPointF(-lens * 0.3, -lens * 0.35), lens * 1.3);
    dome.setColorAt(0, on ? QColor(0xff, 0xe4, 0xd8) : QColor(0xa8, 0x48, 0x48));
    dome.setColorAt(0.35, on ? QColor(0xff, 0x2a, 0x14) : QColor(0x70, 0x12, 0x12));
    dome.setColorAt(1, on ? QColor(0xb0, 0x0a, 0x04) : QColor(0x2c, 0x05, 0x05));
    p.setBrush(dome);
    p.setPen(QPen(QColor(0x18, 0x04, 0x04), r * 0.06));
    p.drawEllipse(QPointF(0, 0), lens, lens);
    p.restore();
}

void drawJewelLamp(QPainter& p, const QRectF& box, bool on)
{
    const qreal r = qMin(box.width(), box.height()) * 0.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    if (on)
        glow(p, r, 0.4, QColor(255, 70, 30, 190), QColor(255, 50, 20, 0));
    // The metal ring hides the glow out to 0.78 r, leaving a thin halo around the lamp; the jewel
    // then fills the ring out to 0.58 r.
    metalDisc(p, r * 0.78, QColor(0xee, 0xef, 0xf2), QColor(0x7a, 0x7e, 0x85));
    const qreal j = r * 0.58;
    QRadialGradient g(QPointF(-j * 0.3, -j * 0.3), j * 1.3);
    g.setColorAt(0, on ? QColor(0xff, 0xd8, 0xb0) : QColor(0x9a, 0x35, 0x2a));
    g.setColorAt(0.5, on ? QColor(0xf2, 0x2c, 0x10) : QColor(0x5c, 0x0e, 0x0a));
    g.setColorAt(1, on ? QColor(0x90, 0x0a, 0x02) : QColor(0x26, 0x05, 0x04));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x1a, 0x04, 0x02), r * 0.03));
    p.drawEllipse(QPointF(0, 0), j, j);
    // Facets of the jewel.
    p.setPen(QPen(QColor(255, 255, 255, on ? 90 : 45), r * 0.025));
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(QPointF(qCos(a) * j * 0.35, qSin(a) * j * 0.35), QPointF(qCos(a) * j * 0.95, qSin(a) * j * 0.95));
    }
    // Clearing the brush leaves the inner circle as an outline; otherwise the gradient would be
    // filled in again over the jewel.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), j * 0.35, j * 0.35);
    p.restore();
}

void drawToggle(QPainter& p, const QRectF& box, bool down)
{
    const qreal r = qMin(box.width(), box.height()) * 0.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    // Nut and bushing.
    QPolygonF hex;
    for (int i = 0; i < 6; ++i)
        hex << QPointF(qCos(i * M_PI / 3) * r * 0.5, qSin(i * M_PI / 3) * r * 0.5);
    QLinearGradient nut(QPointF(-r * 0.5, -r * 0.5), QPointF(r * 0.5, r * 0.5));
    nut.setColorAt(0, QColor(0xef, 0xf0, 0xf3));
    nut.setColorAt(1, QColor(0x6a, 0x6e, 0x75));
    p.setBrush(nut);
    p.setPen(QPen(QColor(0x40, 0x42, 0x46), r * 0.03));
    p.drawPolygon(hex);
    metalDisc(p, r * 0.3, QColor(0xf4, 0xf5, 0xf7), QColor(0x8a, 0x8e, 0x95));
    // The bat, seen from above at an angle: it leans up or down.
    const qreal dir = down ? 1 : -1;
    // The bat widens from 0.12 r to 0.17 r on each side towards its end, as if it came towards the
    // viewer. With y running down, a dir of 1 leans it down.
    QPainterPath bat;
    bat.moveTo(-r * 0.12, 0);
    bat.lineTo(-r * 0.17, dir * r * 0.8);
    bat.lineTo(r * 0.17, dir * r * 0.8);
    bat.lineTo(r * 0.12, 0);
    bat.closeSubpath();
    QLinearGradient g(QPointF(-r * 0.17, 0), QPointF(r * 0.17, 0));
    g.setColorAt(0, QColor(0x8e, 0x92, 0x99));
    g.setColorAt(0.45, QColor(0xff, 0xff, 0xff));
    g.setColorAt(1, QColor(0x70, 0x74, 0x7b));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x45, 0x47, 0x4c), r * 0.03));
    p.drawPath(bat);
    // The rounded tip is painted last to hide the square end of the bat, and it reaches 0.97 r,
    // just inside the box.
    QRadialGradient tip(QPointF(-r * 0.05, dir * r * 0.8 - r * 0.05), r * 0.25);
    tip.setColorAt(0, Qt::white);
    tip.setColorAt(1, QColor(0x80, 0x84, 0x8b));
    p.setBrush(tip);
    p.drawEllipse(QPointF(0, dir * r * 0.8), r * 0.2, r * 0.17);
    p.restore();
}

void drawLatchButton(QPainter& p, const QRectF& box, bool on)
{
    // The button is a centred square even in an oblong box. With a short side of 50 the housing is
    // 40 wide and the cap 32.
    const qreal s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s * 0.4, box.center().y() - s * 0.4, s * 0.8, s * 0.8);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x10, 0x12), s * 0.03));
    p.setBrush(QColor(0x26, 0x27, 0x2a));
    p.drawRoundedRect(r, s * 0.1, s * 0.1);
    // A latched cap sits 2 percent of the side lower, and the lamp window moves with it because it
    // is placed from the cap.
    const QRectF cap = r.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08).translated(0, on ? s * 0.02 : 0);
    QLinearGradient g(cap.topLeft(), cap.bottomLeft());
    g.setColorAt(0, on ? QColor(0x3a, 0x3b, 0x3f) : QColor(0x5a, 0x5c, 0x61));
    g.setColorAt(1, QColor(0x1e, 0x1f, 0x22));
    p.setBrush(g);
    p.drawRoundedRect(cap, s * 0.07, s * 0.07);
    // The little window lights amber while latched.
    const QRectF lamp(cap.center().x() - s * 0.14, cap.top() + s * 0.1, s * 0.28, s * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0xff, 0xb0, 0x30) : QColor(0x4a, 0x36, 0x18));
    p.drawRoundedRect(lamp, s * 0.03, s * 0.03);
    p.restore();
}

void drawSlideSwitch(QPainter& p, const QRectF& box, bool left)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF housing
        = box.adjusted(box.width() * 0.04, box.height() * 0.18, -box.width() * 0.04, -box.height() * 0.18);
    p.setPen(QPen(QColor(0x0c, 0x0c, 0x0e), box.height() * 0.04));
    p.setBrush(QColor(0x1d, 0x1d, 0x20));
    p.drawRoundedRect(housing, housing.height() * 0.25, housing.height() * 0.25);
    const qreal w = housing.width() * 0.46;
    // The slider takes 46 percent of the housing with a 5 percent margin at its end. In a housing
    // 100 wide it covers 5 to 51 on the left and 49 to 95 on the right.
    const QRectF slider(left ? housing.left() + housing.width() * 0.05 : housing.right() - housing.width() * 0.05 - w,
        housing.top() + housing.height() * 0.12, w, housing.height() * 0.76);
    QLinearGradient g(slider.topLeft(), slider.bottomLeft());
    g.setColorAt(0, QColor(0xf0, 0x3a, 0x30));
    g.setColorAt(1, QColor(0x8a, 0x0c, 0x08));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x50, 0x05, 0x03), box.height() * 0.03));
    p.drawRoundedRect(slider, slider.height() * 0.2, slider.height() * 0.2);
    p.setPen(QPen(QColor(0, 0, 0, 90), box.height() * 0.03));
    for (int i = 1; i <= 3; ++i) {
        const qreal x = slider.left() + slider.width() * i / 4;
        p.drawLine(
            QPointF(x, slider.top() + slider.height() * 0.2), QPointF(x, slider.bottom() - slider.height() * 0.2));
    }
    p.restore();
}

void drawScrew(QPainter& p, const QPointF& centre, qreal radius, qreal slotAngle)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    QRadialGradient g(QPointF(-radius * 0.3, -radius * 0.3), radius * 1.4);
    g.setColorAt(0, QColor(0xf6, 0xf7, 0xf9));
    g.setColorAt(0.6, QColor(0xa4, 0xa8, 0xaf));
    g.setColorAt(1, QColor(0x55, 0x58, 0x5e));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x30, 0x31, 0x34, 200), radius * 0.12));
    p.drawEllipse(QPointF(0, 0), radius, radius);
    // The head is painted before the rotation, so its highlight stays put and only the cross
    // turns. The cross repeats every 90 degrees, so 20 and 110 look alike.
    p.rotate(slotAngle);
    p.setPen(QPen(QColor(0x3a, 0x3b, 0x3e), radius * 0.28, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-radius * 0.62, 0), QPointF(radius * 0.62, 0));
    p.drawLine(QPointF(0, -radius * 0.62), QPointF(0, radius * 0.62));
    p.restore();
}

} // namespace CatalogueArt

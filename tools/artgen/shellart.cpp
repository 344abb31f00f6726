// The shell's images: splash, logo, the picture-only buttons of the toolbar,
// title bar and library, dialog signage and the busy animation.
#include "artgen.h"
#include "shellart_kit.h"

#include <QRadialGradient>
#include <QtMath>

namespace ShellArt {

// Supplies the painting helpers that the shell's pictures share, and the entry point that runs the
// shell's drawing steps in turn. The helpers keep no state of their own: they paint through the
// caller's QPainter, later strokes covering earlier ones. A button picture lays a plate first,
// then draws its glyph in the ink for the same State. The plate leaves its pen and brush set on
// the painter, while the knob and the LED save and restore it.
QImage canvas(int width, int height, const QColor& fill)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill must come before any painting.
    image.fill(fill);
    return image;
}

void drawPlate(QPainter& p, const QRectF& box, State state)
{
    // A one-pixel pen straddles its path, so the half-pixel inset keeps the border whole: a
    // 26-pixel box gives a path from 0.5 to 25.5 and a stroke from 0 to 26.
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    switch (state) {
    case State::Normal:
        face.setColorAt(0, QColor(0x3d, 0x40, 0x47));
        face.setColorAt(1, QColor(0x2a, 0x2c, 0x31));
        break;
    case State::Hover:
        face.setColorAt(0, QColor(0x4a, 0x4e, 0x56));
        face.setColorAt(1, QColor(0x33, 0x36, 0x3c));
        break;
    case State::Pressed:
        // Dark above light, the reverse of the other looks, makes the key seem sunk.
        face.setColorAt(0, QColor(0x1c, 0x1d, 0x21));
        face.setColorAt(1, QColor(0x2c, 0x2e, 0x33));
        break;
    case State::Disabled:
        face.setColorAt(0, QColor(0x2c, 0x2e, 0x32));
        face.setColorAt(1, QColor(0x26, 0x28, 0x2c));
        break;
    }
    const qreal radius = r.height() * 0.22;
    p.setPen(QPen(state == State::Pressed ? Colour::Amber.darker(160) : QColor(0x12, 0x13, 0x15), 1));
    p.setBrush(face);
    p.drawRoundedRect(r, radius, radius);
    if (state != State::Pressed && state != State::Disabled) {
        // A hairline of light along the top edge reads as a raised metal key.
        p.setPen(QPen(QColor(255, 255, 255, state == State::Hover ? 70 : 40), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1), QPointF(r.right() - radius, r.top() + 1));
    }
}

QColor glyphInk(State state)
{
    switch (state) {
    case State::Normal:
        return Colour::Text;
    case State::Hover:
        return Qt::white;
    case State::Pressed:
        return Colour::Amber;
    case State::Disabled:
        return QColor(0x5a, 0x5d, 0x63);
    }
    return Colour::Text;
}

// The angle runs clockwise in degrees from twelve o'clock: y grows downwards, so (sin, -cos)
// points up at 0 and right at 90.
void drawKnob(QPainter& p, const QPointF& centre, qreal radius, qreal angleDeg)
{
    p.save();
    // Skirt with grip ridges, then the brushed cap, then the pointer line.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(centre + QPointF(0, radius * 0.12), radius * 1.02, radius * 1.02);
    QRadialGradient skirt(centre - QPointF(radius * 0.3, radius * 0.4), radius * 1.4);
    skirt.setColorAt(0, QColor(0x4a, 0x4c, 0x52));
    skirt.setColorAt(1, QColor(0x0e, 0x0f, 0x11));
    p.setBrush(skirt);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 28), qMax<qreal>(1, radius / 14)));
    for (int i = 0; i < 24; ++i) {
        const qreal a = qDegreesToRadians(i * 15.0);
        p.drawLine(centre + QPointF(qSin(a), -qCos(a)) * radius * 0.78,
                   centre + QPointF(qSin(a), -qCos(a)) * radius * 0.97);
    }
    QRadialGradient cap(centre - QPointF(radius * 0.2, radius * 0.25), radius * 0.8);
    cap.setColorAt(0, QColor(0xf2, 0xf3, 0xf5));
    cap.setColorAt(0.6, Colour::Metal);
    cap.setColorAt(1, QColor(0x6d, 0x71, 0x78));
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(cap);
    p.drawEllipse(centre, radius * 0.62, radius * 0.62);
    // The pointer has two parts: a dark line that stops at 0.58 of the radius, inside the cap's
    // edge at 0.62, and a white one on the skirt.
    const qreal a = qDegreesToRadians(angleDeg);
    const QPointF dir(qSin(a), -qCos(a));
    p.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), qMax<qreal>(1.2, radius / 7), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + dir * radius * 0.15, centre + dir * radius * 0.58);
    p.setPen(QPen(Qt::white, qMax<qreal>(1.2, radius / 8), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + dir * radius * 0.78, centre + dir * radius * 0.97);
    p.restore();
}

void drawLed(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour, bool lit)
{
    p.save();
    p.setPen(Qt::NoPen);
    if (lit) {
        // The halo fades to nothing at its own rim, so no edge shows. It reaches 3.2 radii, so a
        // lit LED of radius 4 paints 12.8 pixels out from its centre.
        QRadialGradient glow(centre, radius * 3.2);
        QColor halo = colour;
        halo.setAlpha(110);
        glow.setColorAt(0, halo);
        glow.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
        p.setBrush(glow);
        p.drawEllipse(centre, radius * 3.2, radius * 3.2);
    }
    p.setBrush(QColor(0x08, 0x08, 0x09));
    p.drawEllipse(centre, radius * 1.3, radius * 1.3);
    QRadialGradient lens(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.2);
    lens.setColorAt(0, lit ? colour.lighter(170) : colour.darker(220));
    lens.setColorAt(1, lit ? colour : colour.darker(420));
    p.setBrush(lens);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

} // namespace ShellArt

// True only if all the steps succeed. An empty convert makes the busy animation fail, and so the
// result, though the other images are still drawn.
bool drawShellArt(const QString& outDir, const QString& convert)
{
    using namespace ShellArt;
    bool ok = drawSplash(outDir);
    // The call stands left of && so that it runs even after a failure; the other way round, one
    // failed step would skip the rest.
    ok = drawLogo(outDir) && ok;
    ok = drawButtons(outDir) && ok;
    ok = drawSignage(outDir) && ok;
    ok = drawBusyAnimation(outDir, convert) && ok;
    return ok;
}

// Line glyphs of the shell's buttons, drawn into a square box so that one
// drawing serves every size and every state colour.
#include "shellart_kit.h"

#include <QPainterPath>
#include <QtMath>

namespace ShellArt {
namespace {

// Unit of line width and offsets: one twentieth of the box.
qreal unit(const QRectF& box)
{
    // Only the width counts, so the box must be square for a drawing to fit its height as well.
    return box.width() / 20.0;
}

QPen line(const QColor& ink, qreal width)
{
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPointF at(const QRectF& box, qreal x, qreal y)
{
    // Grid coordinates run from 0 to 20, with y downwards, so (10, 10) is the centre. In a box at
    // (5.2, 5.2) that is 15.6 wide, it maps to (13, 13).
    return box.topLeft() + QPointF(x, y) * unit(box);
}

QRectF rectAt(const QRectF& box, qreal x, qreal y, qreal w, qreal h)
{
    const qreal u = unit(box);
    return QRectF(box.left() + x * u, box.top() + y * u, w * u, h * u);
}

// A floppy disk outline, the store glyphs' common body.
void floppy(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    QPainterPath body;
    body.moveTo(at(box, 3, 3));
    body.lineTo(at(box, 14, 3));
    body.lineTo(at(box, 17, 6));
    body.lineTo(at(box, 17, 17));
    body.lineTo(at(box, 3, 17));
    body.closeSubpath();
    p.setPen(line(ink, 1.6 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    // The shutter hangs from the top edge at y = 3, and the label below ends at 17, on the bottom
    // edge, so their outlines merge with the body's.
    p.drawRect(rectAt(box, 6, 3, 7, 4.5));
    p.drawRoundedRect(rectAt(box, 5.5, 11, 9, 6), u, u);
}

} // namespace

void glyphGear(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    const QPointF c = box.center();
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth takes four points 11.25 degrees apart, the middle two on the outer radius.
        // Starting half a step back, the first tooth has its outer corners at 5.625 and 16.875
        // degrees.
        const qreal a = qDegreesToRadians(i * 360.0 / (teeth * 4) - 360.0 / (teeth * 8));
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? 8.2 * u : 6.2 * u;
        const QPointF pt = c + QPointF(qCos(a), qSin(a)) * r;
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 2.6 * u, 2.6 * u);
    // Odd-even filling turns the inner circle into a hole, through which the plate shows.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(gear);
}

void glyphHelp(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.setPen(line(ink, 1.6 * u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.center(), 7.5 * u, 7.5 * u);
    QPainterPath hook;
    hook.moveTo(at(box, 7.3, 8));
    // The first curve arches from left to right, the second turns back to the middle and ends at y
    // = 12.4. The dot starts at 13.9, which leaves a gap even after the stroke's round cap.
    hook.cubicTo(at(box, 7.3, 4.6), at(box, 12.8, 4.6), at(box, 12.8, 8));
    hook.cubicTo(at(box, 12.8, 10), at(box, 10, 10.2), at(box, 10, 12.4));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(at(box, 10, 15), 1.1 * u, 1.1 * u);
}

void glyphStore(QPainter& p, const QRectF& box, const QColor& ink)
{
    floppy(p, box, ink);
}

void glyphStoreNew(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.save();
    // Moves the disk left to make room for the badge: its right edge goes from 17 to 15.5. The
    // restore must come before the badge, which is placed on the unshifted grid.
    p.translate(-1.5 * u, 0);
    floppy(p, box, ink);
    p.restore();
    // A plus badge in the corner: store into a new slot.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(at(box, 16, 15.5), 3.8 * u, 3.8 * u);
    // The plus has a fixed dark colour, whatever the ink, so that it stands out from the filled
    // badge.
    p.setPen(line(QColor(0x22, 0x24, 0x28), 1.5 * u));
    p.drawLine(at(box, 16, 13.4), at(box, 16, 17.6));
    p.drawLine(at(box, 13.9, 15.5), at(box, 18.1, 15.5));
}

void glyphImport(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.setPen(line(ink, 1.6 * u));
    p.setBrush(Qt::NoBrush);
    // A tray, and an arrow dropping into it.
    QPainterPath tray;
    tray.moveTo(at(box, 3, 11));
    tray.lineTo(at(box, 3, 17));
    tray.lineTo(at(box, 17, 17));
    tray.lineTo(at(box, 17, 11));
    p.drawPath(tray);
    p.drawLine(at(box, 10, 2.5), at(box, 10, 12.5));
    // Both strokes of the head end at one point, 12.6, well above the tray's floor at 17.
    p.drawLine(at(box, 6.2, 8.8), at(box, 10, 12.6));
    p.drawLine(at(box, 13.8, 8.8), at(box, 10, 12.6));
}

void glyphSaveToFile(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.setPen(line(ink, 1.6 * u));
    p.setBrush(Qt::NoBrush);
    // A page with a folded corner, and an arrow leaving it.
    QPainterPath page;
    // The outline starts at y = 15 on the right edge, runs round the page and stops at y = 9 on
    // the same edge. The gap lets the arrow's shaft pass at y = 12.
    page.moveTo(at(box, 15, 15));
    page.lineTo(at(box, 15, 17.5));
    page.lineTo(at(box, 4, 17.5));
    page.lineTo(at(box, 4, 2.5));
    page.lineTo(at(box, 11, 2.5));
    page.lineTo(at(box, 15, 6.5));
    page.lineTo(at(box, 15, 9));
    // A second moveTo starts the fold as a separate stroke, so no line joins it to the end of the
    // outline.
    page.moveTo(at(box, 11, 2.5));
    page.lineTo(at(box, 11, 6.5));
    page.lineTo(at(box, 15, 6.5));
    p.drawPath(page);
    p.drawLine(at(box, 8, 12), at(box, 18, 12));
    p.drawLine(at(box, 15, 9), at(box, 18.1, 12));
    p.drawLine(at(box, 15, 15), at(box, 18.1, 12));
}

void glyphCopy(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.setPen(line(ink, 1.6 * u));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rectAt(box, 3, 3, 10, 11), u, u);
    // The front sheet needs an opaque fill to hide the lines of the back sheet, which is why it is
    // drawn second. The colour is the lower end of the Normal plate's gradient and stays the same
    // in every state.
    p.setBrush(QColor(0x2a, 0x2c, 0x31));
    p.drawRoundedRect(rectAt(box, 7, 6.5, 10, 11), u, u);
}

void glyphPaste(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.setPen(line(ink, 1.6 * u));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rectAt(box, 3.5, 4, 13, 14), u, u);
    p.setBrush(ink);
    // The filled clip spans y = 2.2 to 5.7 and so covers the board's top edge at 4.
    p.drawRoundedRect(rectAt(box, 7, 2.2, 6, 3.5), u * 0.8, u * 0.8);
    p.setPen(line(ink, 1.2 * u));
    p.drawLine(at(box, 6.5, 9.5), at(box, 13.5, 9.5));
    p.drawLine(at(box, 6.5, 12.5), at(box, 13.5, 12.5));
    p.drawLine(at(box, 6.5, 15.3), at(box, 11, 15.3));
}

void glyphSpeaker(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    QPainterPath cone;
    cone.moveTo(at(box, 2.5, 7.5));
    cone.lineTo(at(box, 6, 7.5));
    cone.lineTo(at(box, 10.5, 3.5));
    cone.lineTo(at(box, 10.5, 16.5));
    cone.lineTo(at(box, 6, 12.5));
    cone.lineTo(at(box, 2.5, 12.5));
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(cone);
    p.setPen(line(ink, 1.5 * u));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 2; ++i) {
        // The radii are 5.6 and 8.6 units. With half the pen's width the outer wave reaches x =
        // 19.85, just inside the 20-unit box; a larger radius would be cut off when the glyph
        // fills its canvas.
        const qreal r = (2.6 + 3.0 * i) * u;
        // Qt counts arc angles in sixteenths of a degree from three o'clock, so this is a quarter
        // circle that opens to the right.
        p.drawArc(QRectF(at(box, 10.5, 10) - QPointF(r, r), QSizeF(2 * r, 2 * r)), -45 * 16, 90 * 16);
    }
}

void glyphArrow(QPainter& p, const QRectF& box, const QColor& ink)
{
    const qreal u = unit(box);
    p.setPen(line(ink, 2.0 * u));
    // The shaft stops two units short of the tip, so that its round cap stays hidden inside the
    // head.
    p.drawLine(at(box, 2, 10), at(box, 16.5, 10));
    QPainterPath head;
    head.moveTo(at(box, 18.5, 10));
    head.lineTo(at(box, 12.5, 5.5));
    head.lineTo(at(box, 12.5, 14.5));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(head);
}

} // namespace ShellArt

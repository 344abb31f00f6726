// Editor furniture: the empty slots, the lamps and switches every face shares,
// the slider parts and the small pictures of the pedal board.
#include "catalogueart_kit.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace CatalogueArt {

namespace {

    // The indicator's gradient in drawEditorParts() repeats these three components with alpha 0,
    // so change them together.
    const QColor kAmber(0xf0, 0xa0, 0x30);

    // A dashed outline with a plus and a caption: the slot that offers to add something.
    QImage addNewPicture(int width, int height, qreal radius, const QString& caption)
    {
        // The picture has twice the size asked for, and scale(2, 2) lets the rest work in the
        // caller's units: 110 by 182 gives 220 by 364 pixels.
        QImage image = canvas(width * 2, height * 2);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        // The inset leaves room for the 2-wide outline, which reaches 1 unit beyond the rectangle.
        const QRectF r(3, 3, width - 6, height - 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 14));
        p.drawRoundedRect(r, radius, radius);
        QPen dash(QColor(0xb8, 0xbb, 0xc2, 200), 2, Qt::DashLine, Qt::RoundCap);
        // Dash lengths count in pen widths, so with a pen of 2 this is 8 on and 6 off. The round
        // caps add 1 at each end, which leaves visible gaps of 4.
        dash.setDashPattern({ 4, 3 });
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
        // The plus, its thickness and the caption's place all follow from this length. For 110 by
        // 182 it is 24.2.
        const qreal s = qMin(width, height) * 0.22;
        // With a caption the plus moves up to make room, by 8.47 when s is 24.2; without one it
        // stays centred.
        const QPointF c(r.center().x(), r.center().y() - (caption.isEmpty() ? 0 : s * 0.35));
        // The minimum of 3 keeps small slots legible: at 48 by 80, s is 10.56 and its share would
        // be only 1.7.
        p.setPen(QPen(kAmber, qMax(3.0, s * 0.16), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c - QPointF(s / 2, 0), c + QPointF(s / 2, 0));
        p.drawLine(c - QPointF(0, s / 2), c + QPointF(0, s / 2));
        if (!caption.isEmpty()) {
            p.setPen(QColor(0xd8, 0xda, 0xdf));
            // The size is held between 9 and 16. The pedal slot gets 110 * 0.09 = 9.9, while the
            // amplifier slot's 194 * 0.09 = 17.5 is cut to 16.
            p.setFont(font(QStringLiteral("DejaVu Sans"), qBound(9.0, qMin(width, height) * 0.09, 16.0), QFont::Bold));
            // The arms of the plus end at s * 0.5, so the caption starts s * 0.2 below them.
            p.drawText(QRectF(r.left(), c.y() + s * 0.7, r.width(), s), Qt::AlignHCenter | Qt::AlignTop, caption);
        }
        return image;
    }

    // The slot of a pedal that is being dragged away: opaque in the pedal board's
    // own colour, so that it hides the pedal's knobs and switches it is raised over.
    QImage emptyPedalPicture()
    {
        // The same size and radius as the "Add pedal" slot, but with no caption.
        const QImage outline = addNewPicture(110, 182, 10, QString());
        // Takes the outline's real pixel size, already doubled, so the outline can be drawn at 0,
        // 0 without scaling. The opaque fill has to come first, as it covers the whole picture.
        QImage image(outline.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x14, 0x15, 0x18));
        QPainter p(&image);
        p.drawImage(0, 0, outline);
        return image;
    }

    // Stretches to exactly the given size without keeping proportions. Its one use here turns a
    // square picture into a smaller square.
    QImage scaled(const QImage& image, int width, int height)
    {
        return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // Runs `draw` once, before returning, on a painter that has antialiasing switched on. Unlike
    // addNewPicture() it does no doubling, so the rectangle passed in is measured in the picture's
    // own pixels.
    QImage part(int width, int height, const std::function<void(QPainter&, const QRectF&)>& draw)
    {
        QImage image = canvas(width, height);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, QRectF(0, 0, width, height));
        return image;
    }

    // Takes its main proportions from the given size, since it is drawn both as a 96 by 160 tile
    // and an 80 by 120 icon. Margins and line widths stay fixed.
    QImage miniAmp(int width, int height)
    {
        return part(width, height, [](QPainter& p, const QRectF& r) {
            // The body starts 12 percent down, which leaves room for the handle at 8 percent: at a
            // height of 160 that is 19.2 and 12.8.
            const QRectF body = r.adjusted(2, r.height() * 0.12, -2, -2);
            p.setPen(QPen(Qt::black, 1.5));
            p.setBrush(QColor(0x22, 0x22, 0x24));
            p.drawRoundedRect(body, 4, 4);
            const QRectF panel(body.left() + 3, body.top() + 3, body.width() - 6, body.height() * 0.22);
            p.setBrush(QColor(0xc8, 0xcb, 0xd0));
            p.setPen(Qt::NoPen);
            p.drawRect(panel);
            // Four knobs, a quarter of the panel's width apart, turned to -60, -20, 20 and 60.
            for (int i = 0; i < 4; ++i)
                drawKnob(p,
                    QRectF(panel.left() + 2 + i * panel.width() / 4, panel.top() + 1, panel.height() - 2,
                        panel.height() - 2),
                    KnobStyle::BlackSkirt, -60 + 40 * i);
            // Takes what the panel leaves of the body, with a gap of 4 above and below; hence the
            // 8 taken off the height.
            const QRectF grille(
                body.left() + 4, panel.bottom() + 4, body.width() - 8, body.bottom() - panel.bottom() - 8);
            p.setBrush(QColor(0x4a, 0x3c, 0x2e));
            p.drawRect(grille);
            p.setPen(QPen(QColor(0xc9, 0xb9, 0x98, 120), 0.8));
            for (qreal x = grille.left() + 2; x < grille.right(); x += 3)
                p.drawLine(QPointF(x, grille.top()), QPointF(x, grille.bottom()));
            // Handle on top.
            p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(r.center().x() - r.width() * 0.2, r.height() * 0.08),
                QPointF(r.center().x() + r.width() * 0.2, r.height() * 0.08));
        });
    }

} // namespace

// Each picture is drawn and saved even after an earlier one has failed, because `&=` does not stop
// early. The result is false if at least one save reported failure.
bool drawEditorParts(const QString& out)
{
    bool ok = true;
    // Empty slots.
    ok &= save(addNewPicture(110, 182, 10, QStringLiteral("Add pedal")), out,
        QStringLiteral("PedalBoard/Pedal/Add-new-pedal.png"));
    // Shares its size with the "Add pedal" slot, so either picture fits the same place.
    ok &= save(emptyPedalPicture(), out, QStringLiteral("Pedals/Empty-pedal.png"));
    // Given the size of amplifierFace()'s picture; the doubling in addNewPicture() keeps those
    // proportions at 1144 by 388 pixels.
    ok &= save(
        addNewPicture(572, 194, 12, QStringLiteral("Add amplifier")), out, QStringLiteral("Amp/Add-new-amplifier.png"));
    ok &= save(
        addNewPicture(200, 200, 10, QStringLiteral("Add cabinet")), out, QStringLiteral("cab/Add-new-Cabinet.png"));
    // cabinetPicture() reads only the key, so the other fields can stay at their defaults. This
    // key gives two speakers behind basket cloth.
    Model generic;
    generic.key = QStringLiteral("2X12 CLS");
    ok &= save(scaled(cabinetPicture(generic), 200, 200), out, QStringLiteral("cab/cabinet_test.png"));

    // Lamps and switches.
    ok &= save(part(40, 40, [](QPainter& p, const QRectF& r) { drawLed(p, r, true); }), out,
        QStringLiteral("Pedals/LED-red_ON.png"));
    // The lit and unlit pictures of a lamp are the same size, so one can replace the other without
    // a shift.
    ok &= save(part(40, 40, [](QPainter& p, const QRectF& r) { drawLed(p, r, false); }), out,
        QStringLiteral("Pedals/LED-red_OFF.png"));
    ok &= save(part(114, 118, [](QPainter& p, const QRectF& r) { drawJewelLamp(p, r, true); }), out,
        QStringLiteral("Amp/UI_led-ON.png"));
    ok &= save(part(114, 118, [](QPainter& p, const QRectF& r) { drawJewelLamp(p, r, false); }), out,
        QStringLiteral("Amp/UI_led-OFF.png"));
    // The flag is false for the upper position and true for the lower one.
    ok &= save(part(112, 112, [](QPainter& p, const QRectF& r) { drawToggle(p, r, false); }), out,
        QStringLiteral("Pedals/ToggleSwitch_Up.png"));
    ok &= save(part(112, 112, [](QPainter& p, const QRectF& r) { drawToggle(p, r, true); }), out,
        QStringLiteral("Pedals/ToggleSwitch_Down.png"));
    ok &= save(part(80, 80, [](QPainter& p, const QRectF& r) { drawLatchButton(p, r, true); }), out,
        QStringLiteral("Filmstrips/k-b1_ON.png"));
    ok &= save(part(80, 80, [](QPainter& p, const QRectF& r) { drawLatchButton(p, r, false); }), out,
        QStringLiteral("Filmstrips/k-b1_OFF.png"));
    ok &= save(part(96, 64, [](QPainter& p, const QRectF& r) { drawSlideSwitch(p, r, true); }), out,
        QStringLiteral("Filmstrips/RedSwitch_Left.png"));
    ok &= save(part(96, 64, [](QPainter& p, const QRectF& r) { drawSlideSwitch(p, r, false); }), out,
        QStringLiteral("Filmstrips/RedSwitch_Right.png"));

    // The three-position slider: a fader cap and its slot with three stops.
    ok &= save(part(40, 48,
                   [](QPainter& p, const QRectF& r) {
                       const QRectF cap = r.adjusted(3, 2, -3, -2);
                       // Runs from left to right with the bright stop in the middle, which makes
                       // the flat cap look rounded.
                       QLinearGradient g(cap.topLeft(), cap.topRight());
                       g.setColorAt(0, QColor(0x7c, 0x80, 0x87));
                       g.setColorAt(0.5, QColor(0xf7, 0xf8, 0xfa));
                       g.setColorAt(1, QColor(0x62, 0x66, 0x6d));
                       p.setPen(QPen(QColor(0x2a, 0x2b, 0x2e), 1.5));
                       p.setBrush(g);
                       p.drawRoundedRect(cap, 4, 4);
                       p.setPen(QPen(QColor(0x20, 0x20, 0x22), 2.5));
                       p.drawLine(QPointF(r.center().x(), cap.top() + 6), QPointF(r.center().x(), cap.bottom() - 6));
                   }),
        out, QStringLiteral("Filmstrips/k-b2.png"));
    ok &= save(part(104, 48,
                   [](QPainter& p, const QRectF& r) {
                       // In the 104 by 48 picture the slot runs from x 8 to 96 and from y 19 to
                       // 29.
                       const QRectF slot(r.left() + 8, r.center().y() - 5, r.width() - 16, 10);
                       p.setPen(QPen(QColor(0, 0, 0, 200), 1.5));
                       p.setBrush(QColor(0x0e, 0x0e, 0x10));
                       p.drawRoundedRect(slot, 5, 5);
                       p.setPen(QPen(QColor(0xd8, 0xda, 0xdf), 2));
                       for (int i = 0; i < 3; ++i) {
                           // The outer stops sit 10 units in from the slot's ends. With the slot
                           // 88 wide the three marks fall at x 18, 52 and 86.
                           const qreal x = slot.left() + 10 + (slot.width() - 20) * i / 2.0;
                           p.drawLine(QPointF(x, r.top() + 4), QPointF(x, slot.top() - 4));
                       }
                   }),
        out, QStringLiteral("Filmstrips/k-b2_bg.png"));

    // The volume treadle's slider: chrome handle, slot and the lit level below the handle.
    ok &= save(part(42, 18,
                   [](QPainter& p, const QRectF& r) {
                       QLinearGradient g(r.topLeft(), r.bottomLeft());
                       g.setColorAt(0, QColor(0xfb, 0xfb, 0xfc));
                       g.setColorAt(1, QColor(0x70, 0x74, 0x7b));
                       p.setPen(QPen(QColor(0x2a, 0x2b, 0x2e), 1.2));
                       p.setBrush(g);
                       p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
                       // The amber line marks the middle of the handle's height.
                       p.setPen(QPen(kAmber, 2));
                       p.drawLine(QPointF(r.left() + 6, r.center().y()), QPointF(r.right() - 6, r.center().y()));
                   }),
        out, QStringLiteral("Pedals/wah/4_Volume_handle.png"));
    ok &= save(part(36, 300,
                   [](QPainter& p, const QRectF& r) {
                       p.setPen(QPen(QColor(0, 0, 0, 220), 2));
                       p.setBrush(QColor(0x10, 0x10, 0x12));
                       // Inset by 6 on each side, which makes the slot 24 wide in a 36-wide
                       // picture.
                       p.drawRoundedRect(r.adjusted(6, 1, -6, -1), 8, 8);
                   }),
        out, QStringLiteral("Pedals/wah/4_Volume_bg.png"));
    ok &= save(part(36, 300,
                   [](QPainter& p, const QRectF& r) {
                       QLinearGradient g(r.topLeft(), r.bottomLeft());
                       g.setColorAt(0, QColor(0xff, 0xc0, 0x50));
                       g.setColorAt(1, QColor(0xc0, 0x60, 0x10));
                       p.setPen(Qt::NoPen);
                       p.setBrush(g);
                       // Inset by 9, so the lit bar is 18 wide and leaves 3 of the slot showing on
                       // each side. It runs the full 300 of the picture's height, as the other two
                       // insets are 0.
                       p.drawRoundedRect(r.adjusted(9, 0, -9, 0), 5, 5);
                   }),
        out, QStringLiteral("Pedals/wah/4_Volume_level.png"));

    // The amplifier as a footswitch tile shows it.
    ok &= save(miniAmp(96, 160), out, QStringLiteral("Amp/Amp_Footswitch.png"));

    // Pictures of the board that the shell's art may already provide.
    ok &= saveIfMissing(miniAmp(80, 120), out, QStringLiteral("PedalBoard/Amp_Icon_SignalChain.png"));
    // The picture is an argument, so it is drawn in full before saveIfMissing() runs, whether or
    // not it is then needed.
    ok &= saveIfMissing(part(12, 364,
                            [](QPainter& p, const QRectF& r) {
                                QLinearGradient g(r.topLeft(), r.topRight());
                                // Both edges are fully transparent, so the bar glows in the middle
                                // and fades out to the left and right.
                                g.setColorAt(0, QColor(0xf0, 0xa0, 0x30, 0));
                                g.setColorAt(0.5, kAmber);
                                g.setColorAt(1, QColor(0xf0, 0xa0, 0x30, 0));
                                p.fillRect(r, g);
                            }),
        out, QStringLiteral("PedalBoard/Indicator.png"));
    // Without a caption the plus stays centred. Doubling gives 96 by 160 pixels, the size of the
    // amplifier's footswitch tile.
    ok &= saveIfMissing(addNewPicture(48, 80, 6, QString()), out, QStringLiteral("FootSwitch/fT_size.png"));
    ok &= saveIfMissing(part(150, 100,
                            [](QPainter& p, const QRectF& r) {
                                p.setPen(QPen(kAmber, 2));
                                // Nearly opaque, so only a trace of what lies behind the label
                                // shows through.
                                p.setBrush(QColor(0x1c, 0x1d, 0x21, 235));
                                p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 12, 12);
                            }),
        out, QStringLiteral("Library/Label_bg.png"));
    return ok;
}

} // namespace CatalogueArt

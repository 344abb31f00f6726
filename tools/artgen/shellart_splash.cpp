// The start-up splash (also the About window's picture) and the toolbar logo.
// The splash keeps its lower-left band, from x 158 and y 250, free for the text
// that the splash and the About window lay over it.
#include "shellart_kit.h"

#include <QFont>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtMath>

namespace ShellArt {
namespace {

// Sizes are in pixels, not points, so the text fits the fixed layouts below whatever the screen's
// resolution. The spacing is in pixels too, and 0 leaves the font's own spacing.
QFont font(int pixelSize, int weight, qreal spacing = 0)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// The maker's mark: a knob set to eleven inside an amber ring.
void brandMark(QPainter& p, const QPointF& c, qreal r)
{
    p.save();
    p.setPen(QPen(Colour::Amber, r * 0.12));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at -60 and sweeping 300 degrees runs from five o'clock over the top to seven
    // o'clock, which leaves the gap at the bottom.
    p.drawArc(QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)), -60 * 16, 300 * 16);
    drawKnob(p, c, r * 0.66, 135);
    p.restore();
}

// A brushed-aluminium texture: faint horizontal streaks.
void brush(QPainter& p, const QRect& area, int alpha)
{
    // Each row takes its numbers from the generator in the same order, so adding or moving a draw
    // changes every streak after it.
    QRandomGenerator rng(240); // fixed seed: the same picture on every build
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int a = int(rng.bounded(alpha));
        p.setPen(QColor(255, 255, 255, a));
        // The left end moves in by less than a third of the width and the right end by less than a
        // quarter, so the two ends cannot cross.
        const int x0 = area.left() + int(rng.bounded(area.width() / 3));
        p.drawLine(x0, y, area.right() - int(rng.bounded(area.width() / 4)), y);
    }
}

// The processor itself: a floor unit with display, six knobs and three footswitches.
void processor(QPainter& p, const QRectF& r)
{
    // The display, the knobs and the switches are placed by fixed offsets from the edges of `r`;
    // only the spacing of the footswitches follows its width. A narrower `r` would push the knob
    // row over the right edge.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    // The shadow goes first, 8 pixels lower, so that the chassis covers all but its bottom strip.
    p.drawRoundedRect(r.translated(0, 8), 16, 16);
    QLinearGradient chassis(r.topLeft(), r.bottomLeft());
    chassis.setColorAt(0, QColor(0x4a, 0x4d, 0x55));
    chassis.setColorAt(0.08, QColor(0x35, 0x38, 0x3e));
    chassis.setColorAt(1, QColor(0x1c, 0x1d, 0x21));
    p.setBrush(chassis);
    p.setPen(QPen(QColor(0x0c, 0x0c, 0x0e), 1.5));
    p.drawRoundedRect(r, 16, 16);
    p.setClipRect(r.adjusted(4, 4, -4, -4));
    // With 10 as the limit a streak's opacity is at most 9 of 255, just enough to be seen on the
    // dark chassis.
    brush(p, r.toRect().adjusted(6, 6, -6, -6), 10);
    p.setClipping(false);

    // Display: amber characters on black glass.
    const QRectF lcd(r.left() + 22, r.top() + 20, 100, 46);
    p.setPen(QPen(QColor(0x0a, 0x0a, 0x0b), 2));
    p.setBrush(QColor(0x0d, 0x0b, 0x08));
    p.drawRoundedRect(lcd, 4, 4);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(22);
    mono.setBold(true);
    p.setFont(mono);
    p.setPen(Colour::Amber);
    // The two text rows share the 46 pixel display: this one is centred in pixels 2 to 28, the
    // smaller one below in 26 to 46.
    p.drawText(lcd.adjusted(8, 2, 0, -18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("01A"));
    mono.setPixelSize(11);
    p.setFont(mono);
    p.setPen(Colour::Amber.darker(115));
    p.drawText(lcd.adjusted(8, 26, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CRUNCH PLEXI"));
    p.setFont(font(9, QFont::Bold, 1.5));
    p.setPen(Colour::Muted);
    p.drawText(QRectF(lcd.right() - 60, r.top() + 4, 60, 14), Qt::AlignRight, QStringLiteral("ZR240"));

    // Six knobs on the right of the display, with their labels.
    const char* labels[] = { "GAIN", "BASS", "MID", "TREBLE", "FX", "MASTER" };
    const qreal angles[] = { 90, -30, 15, 45, -90, 120 };
    for (int i = 0; i < 6; ++i) {
        // For the splash's unit, from x 226 to 526, the display ends at 348, so the knob centres
        // run from 374 to 504 in steps of 26. A radius of 10.5 leaves 5 pixels between neighbours.
        const QPointF c(lcd.right() + 26 + i * 26, r.top() + 38);
        drawKnob(p, c, 10.5, angles[i]);
        p.setFont(font(6, QFont::Bold));
        p.setPen(Colour::Muted);
        p.drawText(QRectF(c.x() - 16, c.y() + 13, 32, 9), Qt::AlignCenter, QLatin1String(labels[i]));
    }

    // Three footswitches with their LEDs; A is on.
    p.setPen(QPen(QColor(255, 255, 255, 25), 1));
    p.drawLine(QPointF(r.left() + 14, r.top() + 84), QPointF(r.right() - 14, r.top() + 84));
    for (int i = 0; i < 3; ++i) {
        // The centres lie at one, three and five sixths of the width: 276, 376 and 476 for the
        // splash's unit.
        const QPointF c(r.left() + r.width() * (i + 0.5) / 3, r.bottom() - 40);
        drawLed(p, c - QPointF(0, 30), 3.2, Colour::Red, i == 0);
        // The gradient's centre sits up and to the left of the switch, so the highlight looks lit
        // from that side. Its radius of 18 is larger than the dome's 13, which keeps the rim from
        // reaching the darkest tone everywhere.
        QRadialGradient dome(c - QPointF(4, 5), 18);
        dome.setColorAt(0, Qt::white);
        dome.setColorAt(0.5, QColor(0xa9, 0xad, 0xb4));
        dome.setColorAt(1, QColor(0x45, 0x48, 0x4e));
        p.setPen(QPen(QColor(0x12, 0x12, 0x14), 1));
        p.setBrush(QColor(0x5f, 0x62, 0x68));
        p.drawEllipse(c, 17, 17);
        p.setBrush(dome);
        p.drawEllipse(c, 13, 13);
        p.setFont(font(9, QFont::Bold));
        p.setPen(Colour::Text);
        p.drawText(QRectF(c.x() + 20, c.y() - 6, 14, 12), Qt::AlignCenter, QString(QLatin1Char('A' + i)));
    }
    p.restore();
}

// A rocking expression pedal at the unit's side.
void expressionPedal(QPainter& p, const QRectF& r)
{
    p.save();
    p.setPen(QPen(QColor(0x0c, 0x0c, 0x0e), 1.5));
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0, QColor(0x3a, 0x3d, 0x44));
    base.setColorAt(1, QColor(0x1a, 0x1b, 0x1f));
    p.setBrush(base);
    p.drawRoundedRect(r, 10, 10);
    const QRectF tread = r.adjusted(7, 10, -7, -16);
    p.setBrush(QColor(0x16, 0x17, 0x19));
    p.drawRoundedRect(tread, 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, 22), 2));
    // Grooves every 7 pixels, ending short of the tread's lower edge. For the splash's pedal the
    // tread spans y 68 to 198, so 17 grooves run from 76 to 188.
    for (qreal y = tread.top() + 8; y < tread.bottom() - 4; y += 7)
        p.drawLine(QPointF(tread.left() + 6, y), QPointF(tread.right() - 6, y));
    p.restore();
}

} // namespace

// Paints from back to front: background, light, title, unit and pedal, then the lower band and the
// mark. The coordinates are written for 620 by 400 and do not scale, so a new size means moving
// every item.
bool drawSplash(const QString& outDir)
{
    const int w = 620, h = 400;
    QImage image = canvas(w, h, Colour::Ink);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x2a, 0x2c, 0x32));
    sky.setColorAt(0.6, QColor(0x17, 0x18, 0x1b));
    sky.setColorAt(1, QColor(0x0f, 0x10, 0x12));
    p.fillRect(image.rect(), sky);
    // A warm stage light behind the unit.
    QRadialGradient spot(QPointF(470, 120), 260);
    spot.setColorAt(0, QColor(0xff, 0x9a, 0x1f, 60));
    spot.setColorAt(1, QColor(0xff, 0x9a, 0x1f, 0));
    // Past the gradient's radius its last colour, fully transparent, carries on, so filling the
    // whole picture leaves no visible edge.
    p.fillRect(image.rect(), spot);

    // Title block, top left.
    p.setFont(font(11, QFont::Bold, 4));
    p.setPen(Colour::Amber);
    p.drawText(QPointF(32, 48), QStringLiteral("KLEVARON"));
    p.setFont(font(30, QFont::Bold));
    p.setPen(Colour::Text);
    // With a point instead of a rectangle, drawText() takes y as the baseline, so the letters
    // stand above 88.
    p.drawText(QPointF(30, 88), QStringLiteral("Tarvo"));
    p.drawText(QPointF(30, 124), QStringLiteral("Zudorirer"));
    p.setFont(font(12, QFont::Normal));
    p.setPen(Colour::Muted);
    p.drawText(QPointF(32, 150), QStringLiteral("Editor and librarian"));
    p.drawText(QPointF(32, 167), QStringLiteral("for the ZR240 processor"));

    processor(p, QRectF(226, 36, 300, 178));
    expressionPedal(p, QRectF(538, 58, 56, 156));

    // Lower band for the start-up and About texts, an amber rule above it.
    p.fillRect(QRect(0, 236, w, h - 236), QColor(0x0d, 0x0e, 0x10, 200));
    QLinearGradient rule(0, 0, w, 0);
    rule.setColorAt(0, QColor(0xff, 0x9a, 0x1f, 0));
    rule.setColorAt(0.25, Colour::Amber);
    rule.setColorAt(1, QColor(0xff, 0x9a, 0x1f, 0));
    p.fillRect(QRect(0, 236, w, 2), rule);
    // Ring and pen reach to about x 127, clear of the text area that starts at 158.
    brandMark(p, QPointF(82, 310), 42);
    // Ends the painter by hand, since its destructor would run only after the image had been
    // saved.
    p.end();
    return save(image, outDir, QStringLiteral("Splash/Klevaron_SplashScreen.png"));
}

bool drawLogo(const QString& outDir)
{
    // The canvas keeps its default transparent fill, so the toolbar shows through around the mark
    // and the name. The ring, pen included, reaches about 11 pixels from the centre and fits the
    // height of 26.
    QImage image = canvas(128, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    brandMark(p, QPointF(13, 13), 10.5);
    p.setFont(font(13, QFont::Bold, 2.2));
    p.setPen(Colour::Text);
    p.drawText(QRectF(30, 0, 98, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KLEVARON"));
    p.end();
    return save(image, outDir, QStringLiteral("Menu/klevaron_logo.png"));
}

} // namespace ShellArt

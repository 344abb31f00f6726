// Picture-only buttons and signage that the style sheet hangs on object names:
// toolbar, title bar and library buttons in their four looks, the footswitch
// button, the warning sign, the preset-level speaker, the signal arrow and the
// preset menu's icons.
#include "shellart_kit.h"

#include <QPainterPath>
#include <QtMath>

namespace ShellArt {
namespace {

// Draws the shell's button and signage pictures in memory and hands each to save, which reports
// whether it worked. Buttons come from one loop over a table of states: for each row a plate is
// painted, a glyph function is called on top in that state's ink, and the row's suffix goes into
// the file name. Signage pictures are built by small functions that return an image. Both public
// functions try every picture even after a failure and return false if any one failed.
struct StateFile
{
    State state;
    const char* suffix;
};

// Each row gives one file per button, so a row added here adds a picture to every plate button.
const StateFile kStates[] = {
    { State::Normal, "" },
    { State::Hover, "_hover" },
    { State::Pressed, "_pressed" },
    { State::Disabled, "_disabled" },
};

// <folder>/<name>.png, <name>_hover.png, <name>_pressed.png, <name>_disabled.png.
bool plateButton(const QString& outDir, const QString& folder, const QString& name, int size, Glyph glyph)
{
    bool ok = true;
    for (const StateFile& sf : kStates) {
        QImage image = canvas(size, size);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawPlate(p, QRectF(0, 0, size, size), sf.state);
        // The glyph gets the middle 60 percent of the plate: size 26 gives an inset of 5.2 and a
        // box 15.6 wide, which the glyphs divide into 20 units of 0.78 pixels.
        const qreal inset = size * 0.2;
        const QRectF box(inset, inset, size - 2 * inset, size - 2 * inset);
        // Pressed keys sit a pixel lower, as a real key does.
        glyph(p, sf.state == State::Pressed ? box.translated(0, 1) : box, glyphInk(sf.state));
        // Painting must be finished before the image is passed on to be saved.
        p.end();
        // Saving comes before && so that one failed file doesn't stop the other states from being
        // written.
        ok = save(image, outDir, folder + QLatin1Char('/') + name + QLatin1String(sf.suffix) + QStringLiteral(".png"))
            && ok;
    }
    return ok;
}

// The chrome stomp switch of a footswitch tile, seen from above, its LED above it.
QImage stompSwitch(bool lit, bool enabled)
{
    // The layout is in fixed pixels: the LED's dark rim ends near y = 13, and the nut, of radius
    // 27 around y = 44, spans 17 to 71, so the two don't touch.
    const int w = 76, h = 74;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawLed(p, QPointF(w / 2.0, 8), 4, Colour::Red, lit && enabled);
    const QPointF c(w / 2.0, 44);
    // Hex nut.
    QPainterPath nut;
    for (int i = 0; i < 6; ++i) {
        // The 30-degree offset puts corners at the top and bottom of the nut and flat sides left
        // and right.
        const qreal a = qDegreesToRadians(60.0 * i + 30);
        const QPointF pt = c + QPointF(qCos(a), qSin(a)) * 27;
        i == 0 ? nut.moveTo(pt) : nut.lineTo(pt);
    }
    nut.closeSubpath();
    QLinearGradient nutFill(c - QPointF(27, 27), c + QPointF(27, 27));
    nutFill.setColorAt(0, QColor(0xd8, 0xdb, 0xe0));
    nutFill.setColorAt(1, QColor(0x55, 0x58, 0x5e));
    p.setPen(QPen(QColor(0x1a, 0x1b, 0x1d), 1));
    p.setBrush(nutFill);
    p.drawPath(nut);
    // Domed button: pressed in (lit) it shows less highlight.
    QRadialGradient dome(c - QPointF(6, 7), 22);
    dome.setColorAt(0, lit ? QColor(0xd0, 0xd3, 0xd8) : Qt::white);
    dome.setColorAt(0.5, QColor(0xa9, 0xad, 0xb4));
    dome.setColorAt(1, QColor(0x4b, 0x4e, 0x54));
    p.setBrush(dome);
    p.drawEllipse(c, 18, 18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
    p.drawEllipse(c, 12, 12);
    p.end();
    if (enabled)
        return image;
    // Disabled: the same switch, greyed and dimmed.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Integer arithmetic, rounded down: an opaque white pixel becomes grey 153 with alpha
            // 178. Fully transparent pixels stay transparent.
            const int g = qGray(line[x]) * 6 / 10;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) * 7 / 10);
        }
    }
    return grey;
}

QImage warningSign(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A floating-point copy keeps the divisions below exact: at size 24 the dot's radius s / 16 is
    // 1.5, where integers would give 1.
    const qreal s = size;
    QPainterPath tri;
    tri.moveTo(s / 2, s * 0.06);
    tri.lineTo(s * 0.97, s * 0.9);
    tri.lineTo(s * 0.03, s * 0.9);
    tri.closeSubpath();
    p.setPen(QPen(Colour::Amber.darker(150), s / 24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Colour::Amber);
    p.drawPath(tri);
    p.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), s / 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s / 2, s * 0.36), QPointF(s / 2, s * 0.6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x1a, 0x1a));
    p.drawEllipse(QPointF(s / 2, s * 0.74), s / 16, s / 16);
    return image;
}

// Unlike a plate button there is no plate and no inset: the glyph's 20-unit grid covers the whole
// canvas, so at size 20 one unit is one pixel.
QImage glyphImage(int size, Glyph glyph, const QColor& ink)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glyph(p, QRectF(0, 0, size, size), ink);
    return image;
}

// The vertical fader's cap: a ribbed rubber grip with a white index line.
QImage faderCap()
{
    QImage image = canvas(26, 14);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, 0, 14);
    body.setColorAt(0, QColor(0x5b, 0x5f, 0x66));
    body.setColorAt(0.5, QColor(0x2e, 0x30, 0x35));
    body.setColorAt(1, QColor(0x17, 0x18, 0x1b));
    p.setPen(QPen(QColor(0x0c, 0x0c, 0x0e), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0.5, 0.5, 25, 13), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 35), 1));
    // Ribs fall at 4, 7, 10, 16, 19 and 22; the one at 13 is left out because the index line goes
    // there.
    for (int x = 4; x <= 22; x += 3)
        if (x < 11 || x > 15)
            p.drawLine(QPointF(x, 3), QPointF(x, 11));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(13, 2.5), QPointF(13, 11.5));
    return image;
}

} // namespace

bool drawButtons(const QString& outDir)
{
    const QString toolbar = QStringLiteral("Shell/Toolbar");
    const QString title = QStringLiteral("Shell/TitleBar");
    const QString library = QStringLiteral("Shell/Library");
    bool ok = plateButton(outDir, toolbar, QStringLiteral("Settings"), 26, glyphGear);
    ok = plateButton(outDir, toolbar, QStringLiteral("Help"), 26, glyphHelp) && ok;
    ok = plateButton(outDir, title, QStringLiteral("QuickStore"), 32, glyphStore) && ok;
    ok = plateButton(outDir, title, QStringLiteral("StoreNew"), 32, glyphStoreNew) && ok;
    ok = plateButton(outDir, title, QStringLiteral("Import"), 32, glyphImport) && ok;
    ok = plateButton(outDir, title, QStringLiteral("SaveToFile"), 32, glyphSaveToFile) && ok;
    ok = plateButton(outDir, library, QStringLiteral("Copy"), 24, glyphCopy) && ok;
    ok = plateButton(outDir, library, QStringLiteral("Paste"), 24, glyphPaste) && ok;
    return ok;
}

bool drawSignage(const QString& outDir)
{
    // The arguments are lit, then enabled. The disabled picture is made from the unlit switch.
    bool ok = save(stompSwitch(false, true), outDir, QStringLiteral("Shell/FootSwitch/Stomp.png"));
    ok = save(stompSwitch(true, true), outDir, QStringLiteral("Shell/FootSwitch/Stomp_on.png")) && ok;
    ok = save(stompSwitch(false, false), outDir, QStringLiteral("Shell/FootSwitch/Stomp_disabled.png")) && ok;
    ok = save(warningSign(24), outDir, QStringLiteral("Shell/Dialog/Warning.png")) && ok;
    ok = save(glyphImage(22, glyphSpeaker, Colour::Muted), outDir, QStringLiteral("Shell/PresetLevel.png")) && ok;
    ok = save(glyphImage(20, glyphArrow, Colour::Amber), outDir, QStringLiteral("Shell/SignalArrow.png")) && ok;
    ok = save(faderCap(), outDir, QStringLiteral("Shell/FaderCap.png")) && ok;
    // The preset button view's context menu: save to a file, load from one.
    ok = save(glyphImage(32, glyphSaveToFile, Colour::Text), outDir, QStringLiteral("savePreset.png")) && ok;
    // The preset menu shares its two glyphs with the title bar's SaveToFile and Import buttons, so
    // a change to either drawing shows in both places.
    ok = save(glyphImage(32, glyphImport, Colour::Text), outDir, QStringLiteral("loadPreset.png")) && ok;
    return ok;
}

} // namespace ShellArt

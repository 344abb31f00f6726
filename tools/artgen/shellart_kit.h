#pragma once
// Shared drawing kit of the shell's images: the palette, the button plate every
// picture-only button stands on, the small glyphs, and saving into <out>/images.
#include "artgen.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace ShellArt {

// The editor's dark look: charcoal panels, brushed metal, amber as the one accent.
namespace Colour {
const QColor Ink(0x14, 0x15, 0x18);
const QColor Panel(0x23, 0x25, 0x2a);
const QColor Raised(0x33, 0x36, 0x3c);
const QColor Metal(0xb9, 0xbd, 0xc4);
const QColor Text(0xe8, 0xe8, 0xea);
const QColor Muted(0x8c, 0x90, 0x98);
const QColor Amber(0xff, 0x9a, 0x1f);
const QColor Red(0xe5, 0x32, 0x2b);
const QColor DialogFill(0x2b, 0x2d, 0x32); // the progress dialog's background
} // namespace Colour

// The looks of one picture-only button, one file each.
enum class State { Normal, Hover, Pressed, Disabled };

// A glyph drawn into a square, in the given colour.
using Glyph = void (*)(QPainter& p, const QRectF& box, const QColor& ink);

QImage canvas(int width, int height, const QColor& fill = Qt::transparent);
using ArtGen::save;
// The rounded plate behind a toolbar or title-bar glyph.
void drawPlate(QPainter& p, const QRectF& box, State state);
// The glyph's colour on a plate in that state.
QColor glyphInk(State state);
// A brushed-metal knob with a pointer at `angleDeg` (0 = straight up, clockwise).
void drawKnob(QPainter& p, const QPointF& centre, qreal radius, qreal angleDeg);
// A round LED, lit or dark.
void drawLed(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour, bool lit);

// Glyphs of the shell's buttons and labels.
void glyphGear(QPainter& p, const QRectF& box, const QColor& ink);
void glyphHelp(QPainter& p, const QRectF& box, const QColor& ink);
void glyphStore(QPainter& p, const QRectF& box, const QColor& ink);
void glyphStoreNew(QPainter& p, const QRectF& box, const QColor& ink);
void glyphImport(QPainter& p, const QRectF& box, const QColor& ink);
void glyphSaveToFile(QPainter& p, const QRectF& box, const QColor& ink);
void glyphCopy(QPainter& p, const QRectF& box, const QColor& ink);
void glyphPaste(QPainter& p, const QRectF& box, const QColor& ink);
void glyphSpeaker(QPainter& p, const QRectF& box, const QColor& ink);
void glyphArrow(QPainter& p, const QRectF& box, const QColor& ink);

// The image groups, each false when a file cannot be written.
bool drawSplash(const QString& outDir);
bool drawLogo(const QString& outDir);
bool drawButtons(const QString& outDir);
bool drawSignage(const QString& outDir);
bool drawBusyAnimation(const QString& outDir, const QString& convert);

} // namespace ShellArt

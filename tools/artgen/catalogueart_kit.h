#pragma once
// Drawing kit of the catalogue's art: the catalogue as the art generator reads it,
// and the hardware parts (knobs, switches, lamps, screws) the faces are built from.
#include "artgen.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>
#include <QString>

namespace CatalogueArt {

struct Param
{
    QString key;
    QString knobType;
    QRect rect; // catalogue units
    int value = 0;
    int maxValue = 0;
};

struct Model
{
    QString section; // the Category type: "Wah" .. "Other", "Amp", "Cabinet"
    QString key;
    QString displayName;
    QString thumb;
    QString knobType; // an amplifier's default cabinet
    bool vertical = true;
    QRect switchRect;
    QString switchOn;
    QString switchOff;
    QList<Param> params;
};

// Reads every model of the catalogue document; false when it cannot be read.
bool readCatalogue(const QString& fileName, QList<Model>& models);

QImage canvas(int width, int height);
using ArtGen::save;
// Saves only when no other part of the generator has drawn that file.
bool saveIfMissing(const QImage& image, const QString& outDir, const QString& relative);

QFont font(const QString& family, qreal pixelSize, int weight, qreal stretch = 100);
QColor ink(const QColor& background); // a printing colour readable on `background`
QColor mix(const QColor& a, const QColor& b, qreal t);

// ---- Knobs ----
enum class KnobStyle { BlackSkirt, Chrome, ChickenHead, Cherry, SmallCap, AmpSilverCap, AmpGoldCap, AmpCreamTop };
KnobStyle knobStyle(const QString& knobType);
// The knob's rotation for a value: 300 degrees from seven to five o'clock.
qreal knobAngle(int value, int maxValue);
void drawKnob(QPainter& p, const QRectF& box, KnobStyle style, qreal angleDeg);
// 99 frames of the knob turning from minimum to maximum.
QImage filmStrip(KnobStyle style, int frameSize, int frames, bool vertical);
// Printed scale around a knob on a face.
void drawScale(QPainter& p, const QRectF& knobBox, const QColor& colour, int ticks = 11);

// ---- Switches, lamps, hardware ----
void drawFootswitch(QPainter& p, const QRectF& box, bool pressed);
void drawLed(QPainter& p, const QRectF& box, bool on);
void drawJewelLamp(QPainter& p, const QRectF& box, bool on);
void drawToggle(QPainter& p, const QRectF& box, bool down);
void drawLatchButton(QPainter& p, const QRectF& box, bool on);
void drawSlideSwitch(QPainter& p, const QRectF& box, bool left);
void drawScrew(QPainter& p, const QPointF& centre, qreal radius, qreal slotAngle);
void drawBezel(QPainter& p, const QPointF& centre, qreal radius);

// ---- Whole pictures ----
// A pedal face (220 x 364, or 148 x 364 for the narrow ones) without its controls.
QImage pedalFace(const Model& model);
// The face with its controls at their catalogue values, on a wide canvas.
QImage pedalWithControls(const Model& model, const QImage& face);
// Amplifier face at the editor's size (catalogue units x 1.1), with or without knobs.
QImage amplifierFace(const Model& amp, bool withKnobs);
QImage cabinetPicture(const Model& cabinet);

// Editor furniture that no single model names.
bool drawEditorParts(const QString& outDir);

// The label printed under a control.
QString printedLabel(const QString& section, const QString& key);

} // namespace CatalogueArt

#pragma once
// The value pop-up every face shares (pedal face, zoomed pedal, amplifier face): a
// label on the label background that shows a control's name and value over its face
// until the face's timer runs out. Each face keeps its own label, timer, position and time.
#include <QString>

class QLabel;
class QPoint;
class QTimer;
class QWidget;

namespace ZRValuePopup {

// 75 by 50 pixels on the label background, white text.
inline constexpr char kStyle[] = "QLabel{border-image:url(:/images/Library/Label_bg.png);min-width:75;"
                                 "min-height:50;max-width:75;max-height:50;color:white;}";

// A hidden pop-up on `face`: shown and hidden once, so its size is settled before the
// face places it.
QLabel* create(QWidget* face);

// Gives `label` the pop-up's look again.
void restyle(QLabel* label);

// Shows `text` at `position` above the face's other children; `timer`, which the face
// connects to its hiding, runs `ms` from now.
void show(QLabel* label, QTimer* timer, const QString& text, const QPoint& position, int ms);

} // namespace ZRValuePopup

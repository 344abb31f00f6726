#pragma once
// The zoomed pedal's arithmetic and rules, free of widgets: its size by model,
// where the value pop-up goes, which chain slot a component path names and the
// parameter a key names.
#include "stamppedaldata.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace ZRZoomedPedal {

constexpr int kWideWidth = 220;
constexpr int kNarrowWidth = 148;
constexpr int kHeight = 364;
constexpr int kPopupTimeoutMs = 2000;
constexpr int kPopupBelowMiddle = 15; // pixels between a control's middle and its pop-up
constexpr int kPopupFitStep = 20;     // pixels the pop-up moves left until it fits
constexpr int kVolumeDragSpan = 180;
constexpr int kVolumeSliderHalfWidth = 15;
constexpr int kEQDragSpan = 30;
constexpr int kNameLabelWidth = 75;
constexpr int kNameLabelHeight = 20;

// The wah (category 2) and the volume pedal (category 7, model key exactly "VOLUME").
bool isNarrow(int category, const QString& modelKey);
bool isVolumePedal(int category, const QString& modelKey);
// 148 x 364 for a narrow pedal, 220 x 364 for every other.
QSize sizeFor(int category, const QString& modelKey);

// Whether a record can be shown zoomed: the empty slot offers a model, not an editor.
bool canZoom(const stAmpPedalData* record);

// Top-left corner of the value pop-up of `labelWidth` for a control at `control`:
// the control's middle, 15 pixels lower, moved left in 20-pixel steps until it
// ends inside a pedal of `pedalWidth`.
QPoint popupPosition(const QRect& control, int labelWidth, int pedalWidth);

// The chain position a component path ("preset/fxc/3") names; 0 when its last
// element is not a number.
int componentPosition(const QString& componentPath);
// The parameter key of a full address: the text after its last "/".
QString keyOfAddress(const QString& address);

// The parameter with this key (exact), or null.
stParamData* findParam(stAmpPedalData& record, const QString& key);

// Where the AMOUNT, SCALE and KEY name labels stand on the models that have them;
// an invalid rectangle for the others.
QRect amountLabelRect(const QString& modelKey);
QRect scaleLabelRect(const QString& modelKey);
QRect keyLabelRect(const QString& modelKey);

} // namespace ZRZoomedPedal

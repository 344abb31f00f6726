#pragma once
// Constants of the preset editor views: resource paths, drag formats, geometry and timings.
namespace ZREditor {

// ---- Pictures
constexpr char kPedalBoardPedalDir[] = ":/images/PedalBoard/Pedal/";
constexpr char kPedalImgPath[] = ":/images/Pedals"; // no final slash: catalogue thumbs begin with one
constexpr char kFilmstripDir[] = ":/images/Filmstrips/";
constexpr char kAmpMarkerImage[] = ":/images/PedalBoard/Amp_Icon_SignalChain.png";
constexpr char kDropIndicatorImage[] = ":/images/PedalBoard/Indicator.png";
constexpr char kEmptyPedalImage[] = ":/images/Pedals/Empty-pedal.png";
constexpr char kLedOn[] = ":/images/Pedals/LED-red_ON.png";
constexpr char kLedOff[] = ":/images/Pedals/LED-red_OFF.png";
constexpr char kAddPedalThumb[] = "Add-new-pedal.png";

// ---- Drag formats of the main window
constexpr char kFormatEffectPedal[] = "EFFECTPEDAL";
constexpr char kFormatVolumePedal[] = "VOLUMEPEDAL";
constexpr char kFormatAmpPedal[] = "AMPPEDAL";
constexpr char kFormatStomp[] = "STOMP";
constexpr char kFormatPedal[] = "PEDAL";

// ---- Geometry (pixels)
constexpr int kFaceWidth = 110;
constexpr int kFaceHeight = 182;
constexpr int kGridWidth = 116;
constexpr int kListSpacing = 5;
constexpr int kValueLabelWidth = 75;

// ---- Timings (ms)
constexpr int kRefreshIntervalMs = 500;
constexpr int kValuePopUpMs = 2000;
constexpr int kClickHoldBackMs = 200;
constexpr int kZoomCloseEnableMs = 100;

// ---- Film-strip knobs
constexpr int kFilmstripFrames = 99;
constexpr int kShortRangeDragSpan = 50; // a knob whose maximum is below 10

} // namespace ZREditor

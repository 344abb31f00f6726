#pragma once
// Helpers shared by the fuzz targets.
#include <QByteArray>
#include <QString>

namespace ZRFuzz {

// jsoncpp's writer escapes text it reads raw: invalid UTF-8 and escaped code
// points (a "\u0000" in a key, lone surrogates) come back spelled differently.
// Only texts without them must survive a write and a re-read unchanged.
inline bool writesBackVerbatim(const QByteArray& text)
{
    return !text.contains('\0') && !text.contains("\\u") && QString::fromUtf8(text).toUtf8() == text;
}

// A current preset for the manager targets: wah, distortion, EQ and amplifier,
// with every controller linked, so that knob, model and link paths of the input
// meet real blocks and the store and paste requests carry a whole chain.
inline const char kChain[] = R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "Lead",
  "ctrls": {
    "ctrlA": {"LNK": "../../fxc/1/ENABLE"}, "ctrlB": {"LNK": ""},
    "treadle": {"LNK": "../../fxc/0/fx/PEDAL", "MIN": 3, "MAX": 97},
    "altTreadle": {"LNK": "../../fxc/0/fx/PEDAL", "MIN": 5, "MAX": 95},
    "lfo1": {"LNK": "../../fxc/2/LOW LEVL", "MIN": 0, "MAX": 24, "SPEED": 7, "WAVEFORM": 1}
  },
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "wah.CLASSWAH", "PEDAL": 40, "WAH LEVL": 6}},
    "1": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55}},
    "2": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12},
    "3": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}}
  }
})";

} // namespace ZRFuzz

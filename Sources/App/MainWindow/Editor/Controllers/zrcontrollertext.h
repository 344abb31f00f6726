#pragma once
// The texts of the controller pages: the effect list's category names, controller
// link texts and the parameter addresses they stand for, and the value texts of the
// LFO's speed and waveform and of the wah level. Pure logic, no Qt objects.
#include <QString>

namespace ZRControllerText {

// Writes the effect list's name of a category into `name` and returns true; leaves
// `name` as it was and returns false for a category the lists do not name.
bool categoryDisplayName(int category, QString& name);

// The controller link of a parameter address: "../../" and the address without its
// first section ("preset/fxc/3/fx/GAIN" -> "../../fxc/3/fx/GAIN").
QString linkOfAddress(const QString& address);

// The parameter address a link names: "preset/" and the link from its third section on.
QString addressOfLink(const QString& link);

// The text after the last '/' (the whole text when it has none).
QString keyOfAddress(const QString& address);

// The LFO speed of a raw value: 0..94 read 0.05..0.99 Hz, 95..185 read 1.00..10.00 Hz.
QString lfoSpeedText(int value);

// "TRIANGLE", "SINE" or "SQUARE" for 0, 1 and 2; empty otherwise.
QString lfoWaveformText(int value);

// The wah level of a raw value 0..18 as decibels from -6 to 12 ("-6 dB", "0 dB");
// empty outside that range.
QString wahLevelText(int value);

} // namespace ZRControllerText

#pragma once
// The device's property vocabulary: verbs, property paths, keys and the small
// text rules that build and take apart component paths, parameter addresses,
// component ids, slot paths and controller link texts. Pure logic, no Qt objects.
#include "zrconstants.h"

#include <QString>
#include <QVector>

namespace ZRVocab {

// ---- Verbs ----
inline const char kReadComponent[] = "rc";
inline const char kReadProperty[] = "rp";
inline const char kSetProperty[] = "sp";
inline const char kSetSubComponents[] = "ssc";
inline const char kMoveComponent[] = "mc";
inline const char kDeleteComponent[] = "dc";
inline const char kShuffleComponents[] = "shc";
inline const char kSubscribe[] = "sbs";
inline const char kReadComponentAll[] = "rca";
inline const char kAck[] = "ack";
inline const char kNack[] = "nack";
inline const char kReadComponentReply[] = "rcr";
inline const char kReadPropertyReply[] = "rpr";
inline const char kPropertyNotification[] = "np";
inline const char kComponentMoved[] = "cm";
inline const char kChainShuffled[] = "nsc";
inline const char kComponentDeleted[] = "ndc";
inline const char kComponentAdded[] = "nac";

// ---- Paths ----
inline const char kRoot[] = "";
inline const char kPreset[] = "preset";
inline const char kPresetName[] = "preset/name";
inline const char kPresetLevel[] = "preset/PRS LEVL";
inline const char kChain[] = "preset/fxc";
inline const char kChainPrefix[] = "preset/fxc/";
inline const char kControllers[] = "preset/ctrls";
inline const char kControllersPrefix[] = "preset/ctrls/";
inline const char kUserBank[] = "banks/user";
inline const char kFactoryBank[] = "banks/factory";
inline const char kSystem[] = "system";
inline const char kSystemPrefix[] = "system/";
inline const char kLastPreset[] = "system/LAST PRES";
inline const char kSyncId[] = "system/SYNC";
inline const char kPresetDirty[] = "system/PRESETDIRTY";
inline const char kUsbRecord[] = "system/USB REC";
inline const char kUsbPlayback[] = "system/USB PBKQ";
inline const char kFootSwitchMode[] = "system/FSWMODE";
inline const char kSystemMode[] = "system/MODE";
inline const char kPedalCalibration[] = "system/PDL CAL";
inline const char kVerbose[] = "system/VERBOSE";
inline const char kState[] = "STATE";
inline const char kVersion[] = "VERSION";
inline const char kSubscribeAgain[] = "SUBSCRIBE";

// ---- Preset object members and keys ----
inline const char kName[] = "name";
inline const char kLevelKey[] = "PRS LEVL";
inline const char kFactModifyKey[] = "FACTMODIFY";
inline const char kChainKey[] = "fxc";
inline const char kControllersKey[] = "ctrls";
inline const char kFx[] = "fx";
inline const char kEnable[] = "ENABLE";
inline const char kCabinet[] = "CABINET";
inline const char kPedal[] = "PEDAL";
inline const char kWahLevel[] = "WAH LEVL";
inline const char kLink[] = "LNK";
inline const char kMin[] = "MIN";
inline const char kMax[] = "MAX";
inline const char kSpeed[] = "SPEED";
inline const char kWaveform[] = "WAVEFORM";
inline const char kUsbRecordKey[] = "USB REC";
inline const char kUsbPlaybackKey[] = "USB PBKQ";

// ---- Controllers ----
inline const char kCtrlA[] = "ctrlA";
inline const char kCtrlB[] = "ctrlB";
inline const char kCtrlC[] = "ctrlC";
inline const char kCtrlVSw[] = "ctrlVSw";
inline const char kTreadle[] = "treadle";
inline const char kAltTreadle[] = "altTreadle";
inline const char kLfo[] = "lfo1";
inline const char kCtrlALink[] = "preset/ctrls/ctrlA/LNK";
inline const char kCtrlBLink[] = "preset/ctrls/ctrlB/LNK";
inline const char kCtrlCLink[] = "preset/ctrls/ctrlC/LNK";
inline const char kTreadlePrefix[] = "preset/ctrls/treadle/";
inline const char kAltTreadlePrefix[] = "preset/ctrls/altTreadle/";
inline const char kLfoPrefix[] = "preset/ctrls/lfo1/";
inline const char kTreadleLink[] = "preset/ctrls/treadle/LNK";
inline const char kLfoLink[] = "preset/ctrls/lfo1/LNK";
inline const char kLinkPrefix[] = "../../fxc/";

// ---- Components with the flat block form ----
inline const char kEqComponent[] = "eq.EQ";
inline const char kVolumeComponent[] = "vol.VOLUME";

// ---- Counts ----
// "system/LAST PRES": 0..98 user, 99..197 factory.
constexpr int kLastPresetLimit = 2 * ZR::kPresetSlotCount - 1;

// "preset/fxc/" and the position.
QString componentPath(int position);
// The blocks written side by side with their name ("eq.EQ", "vol.VOLUME").
bool isFlatComponent(const QString& componentId);
// Component path + "/" + key for "ENABLE" and for every key of a flat block, else + "/fx/" + key.
QString parameterAddress(const QString& componentPath, const QString& componentId, const QString& key);
// Everything after the first dot of a component id ("" when there is no dot).
QString modelKeyOf(const QString& componentId);
// "banks/user/" n, "banks/factory/" n, "banks/user/" n "/name".
QString userSlotPath(int slot);
QString factorySlotPath(int slot);
QString userSlotNamePath(int slot);
// "preset/ctrls/" controller "/" key.
QString controllerPath(const QString& controller, const QString& key);

// The values the user sets that the device may set too, each by the device path
// that names it, "*" standing for one field (a block's place, a parameter's key).
// A block's model (its "name") is a chain edit, not a value: it is none of them.
struct UserValue
{
    const char* kind;
    const char* path;
};
const QVector<UserValue>& userValues();
// Whether `path` names one of them.
bool isUserValue(const QString& path);

// Controller link texts: "../../fxc/" position "/" tail, the tail being "ENABLE" or "fx/" key.
QString linkText(int position, const QString& tail);
QString footSwitchLinkText(int position);
// Everything after the link's fourth "/" ("" when it has fewer).
QString linkTail(const QString& link);
// The position named by field 3 of a link, all its digits; -1 when the field is
// missing, empty or not a plain decimal number.
int linkPosition(const QString& link);

// Parses a decimal number of at most `maxDigits` digits with no sign or blanks; false otherwise.
bool parseDecimal(const QString& text, int& out, int maxDigits = 9);
// A chain member name as sent by the device or kept in a file: "0" to ZR::kMaxChainPosition.
bool parseChainMember(const QString& text, int& position);

// Path terms of notifications: the first three fields joined by "/" (missing fields empty)
// and everything after the fourth "/".
QString componentPathOf(const QString& path);
QString keyPartOf(const QString& path);

} // namespace ZRVocab

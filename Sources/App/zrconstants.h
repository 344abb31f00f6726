#pragma once
// The program-wide names every layer shares: the settings store's names, the device's
// facts (preset slots, chain size, file extensions, the preset-name pattern) and the
// preset row types.
#include <QString>

namespace ZR {

inline const char kOrganisation[] = "Klevaron";
inline const char kSettingsApplication[] = "ZR 240";
inline const char kSettingsGroup[] = "Settings";
inline const char kResourceFileName[] = "Resources.rcc";
// The device's user preset slots (0..98); it holds as many factory presets.
inline constexpr int kPresetSlotCount = 99;
// The device's chain: at most this many blocks, the amplifier and the pedals, at
// positions 0 .. kMaxChainPosition.
inline constexpr int kChainBlockCount = 10;
inline constexpr int kMaxChainPosition = kChainBlockCount - 1;
// Pedals the board shows at most: every chain block but the amplifier.
inline constexpr int kMaxBoardItems = kChainBlockCount - 1;
// File name extensions, without the dot: a backup of all user presets, one preset.
inline const char kBackupExtension[] = "zr240b";
inline const char kPresetFileExtension[] = "zr240p";
// "*." and an extension: the name filter of a file dialog or a folder listing.
inline QString extensionFilter(const char* extension)
{
    return QStringLiteral("*.") + QLatin1String(extension);
}
// The names a preset may have: the pattern allows 30 characters, the edits' maximum
// length cuts them to kPresetNameMaxLength.
inline constexpr int kPresetNameMaxLength = 16;
inline const char kPresetNamePattern[] = R"(^[A-Za-z0-9 ~!@#\$%\^&()\{\}\-_,.;|:<>?+=*/]{0,30}$)";
// Row types of the presets table (also the library views' tab types).
inline constexpr int kRowTypeUser = 1;
inline constexpr int kRowTypeLibrary = 2;
inline constexpr int kRowTypeFactory = 3;
// The update server's address while the settings key UpdateServer is unset.
inline const char kUpdateServerDefault[] = "https://update.klevaron.com";
// The settings key of the update server's base URL (group "Settings").
inline const char kUpdateServerKey[] = "UpdateServer";
// A download that brings fewer bytes than this rate over one window is given up:
// a server that trickles or falls silent must not hold a dialog open for ever.
// Settings keys (group "Settings") may set both, in bytes a second and milliseconds.
inline constexpr qint64 kDownloadMinimumRateDefault = 1024;
inline constexpr int kDownloadRateWindowMsDefault = 30000;
inline const char kDownloadMinimumRateKey[] = "DownloadMinimumRate";
inline const char kDownloadRateWindowKey[] = "DownloadRateWindow";

} // namespace ZR

#pragma once
// The program-wide names every layer shares: the settings store's names, the device's
// preset slots and the preset row types.
#include <QString>

namespace ZR {

inline const char kOrganisation[] = "Klevaron";
inline const char kSettingsApplication[] = "ZR 240";
inline const char kSettingsGroup[] = "Settings";
inline const char kResourceFileName[] = "Resources.rcc";
// The device's user preset slots (0..98); it holds as many factory presets.
inline constexpr int kPresetSlotCount = 99;
// Row types of the presets table (also the library views' tab types).
inline constexpr int kRowTypeUser = 1;
inline constexpr int kRowTypeLibrary = 2;
inline constexpr int kRowTypeFactory = 3;
// The update server's address while the settings key UpdateServer is unset.
inline const char kUpdateServerDefault[] = "https://update.klevaron.com";
// The settings key of the update server's base URL (group "Settings").
inline const char kUpdateServerKey[] = "UpdateServer";

} // namespace ZR

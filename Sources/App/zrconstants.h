#pragma once
// The program's fixed names: folders, files, settings keys, timings and device
// vocabulary shared across subsystems. Each subsystem keeps its own section.
#include <QString>

namespace ZR {

// ---- Application and bundle ----
inline const char kOrganisation[] = "Klevaron";
inline const char kSettingsApplication[] = "ZR 240";
inline const char kSettingsGroup[] = "Settings";
inline const char kResourceFileName[] = "Resources.rcc";
inline const char kStyleSheet[] = ":/skin/ZR240App.qss";
inline const char kAboutText[] = ":/config/about.txt";
inline const char kCatalogueFile[] = ":/config/ZRPedalInfo.xml";

// ---- Folders under the home folder ----
inline const char kAppFolder[] = "Klevaron/TarvoZudorirer";
inline const char kDeviceFolder[] = "Klevaron/ZR240";

// ---- Device link ----

// ---- Effect catalogue ----

// ---- Communication manager ----
inline constexpr int kUserPresetCount = 99;
inline constexpr int kBackupStepTimeoutSeconds = 5;
inline constexpr int kRestoreStepTimeoutSeconds = 5;

// ---- Preset store ----

// ---- Application shell ----
inline const char kSyncIdFileName[] = "ZR_Sync_Info.txt";
inline const char kBackupFolder[] = "Backups";
inline const char kTmpFolder[] = "Tmp";
inline const char kBackupExtension[] = "zr240b";
inline const char kOnlineManualUrl[] = "https://help.klevaron.example/tarvo-zudorirer";

// ---- Updates ----

} // namespace ZR

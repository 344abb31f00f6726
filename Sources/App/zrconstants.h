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
// Port descriptions the device's USB serial driver presents (compared exactly).
inline const char kDeviceDescription[] = "Klevaron ZR240";
inline const char kDeviceDescriptionAlt[] = "Klevaron ZR USB Com Device";
// Environment variable naming a device path (a pseudo-terminal) to list as the device's port.
inline const char kDevicePortEnv[] = "ZR240_PORT";
inline constexpr int kDeviceBaudRate = 57600;
// Message bytes carried by one data frame (so the length byte never exceeds 255).
inline constexpr int kFrameMaxMessageBytes = 249;
// Longest incoming frame length accepted; the largest real message, a preset, is a few KiB.
inline constexpr int kFrameMaxLength = 16 * 1024;
// Payload moved from the frame layer into the message buffer per step.
inline constexpr int kMessageChunkBytes = 512;
// A message buffer this large without one complete message is dropped.
inline constexpr int kMessageBufferCap = 1024 * 1024;
// Serial thread pacing (milliseconds).
inline constexpr int kFirstScanDelayMs = 10;
inline constexpr int kPresentCheckMs = 500;
inline constexpr int kAbsentScanMs = 1900;
inline constexpr int kReadWaitMs = 10;
inline constexpr int kWriteWaitMs = 200;
// A frame write gives up after this many failed writes in a row.
inline constexpr int kWriteRetries = 5;
// The platform's port list is scanned again only when one of these folders
// changed (a device node, its by-id link or its udev record came or went)...
inline const char* const kPortWatchedFolders[] = {"/dev", "/dev/serial/by-id", "/run/udev/data"};
// ...while their last change is older than this (a change may still be under
// way, its udev record not yet written)...
inline constexpr int kPortListSettleMs = 1000;
// ...and at least this often whatever they say.
inline constexpr int kPortListMaxAgeMs = 60000;

// ---- Effect catalogue ----

// ---- Communication manager ----
constexpr int kPumpIntervalMs = 500;          // one queued request per tick at most
constexpr int kFlushTickMs = 20;              // the pump's pace while edits are flushed at close
constexpr float kRequestTimeoutS = 15.0f;     // queued requests and most direct ones
constexpr float kStateTimeoutS = 2.0f;        // "STATE" read and user preset names
constexpr float kSubscribeTimeoutS = 3.0f;    // subscription
constexpr float kTransferStepTimeoutS = 5.0f; // backup and restore steps
constexpr int kCannedSubscribe = 0;
constexpr int kCannedUnsubscribe = 1;
constexpr int kCannedReadPreset = 7;
constexpr int kCannedLastPreset = 30;
constexpr int kCannedSyncId = 31;

// ---- Preset store ----
inline const char kDatabaseConnection[] = "TarvoZudorirer";
inline const char kDatabaseDriver[] = "QSQLITE";
inline const char kDatabaseFile[] = "TarvoZudorirer.db.sqlite";
inline const char kDatabaseUser[] = "TarvoZudorirer";
// The database password lives in the settings store; SQLite ignores it.
inline const char kDatabasePasswordKey[] = "DatabasePassword";
inline const char kDatabasePasswordDefault[] = "pld@794";
inline constexpr int kPresetSlotCount = 99;
inline constexpr int kPresetsPerBank = 3;
inline constexpr float kFactoryReadTimeoutSeconds = 15.0f;
// Row types of the presets table (also the library views' tab types).
inline constexpr int kRowTypeUser = 1;
inline constexpr int kRowTypeLibrary = 2;
inline constexpr int kRowTypeFactory = 3;

// ---- Application shell ----
inline const char kWindowTitle[] = "Tarvo Zudorirer";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 690;
inline constexpr int kSplashMinimumMs = 4000;
inline constexpr int kUnsubscribeWaitMs = 1000;
inline constexpr int kCloseFlushTimeoutMs = 5000; // longest wait at close for queued edits and a Quick Store
inline const char kSplashPixmap[] = ":/images/Splash/Klevaron_SplashScreen.png";
inline const char kAnotherInstanceMessage[] = "another instance is already running.";
inline constexpr int kAnotherInstanceTimeoutMs = 5000;
// The update server's address while the settings key UpdateServer is unset.
inline const char kUpdateServerDefault[] = "https://update.klevaron.com";
inline const char kSyncIdFileName[] = "ZR_Sync_Info.txt";
inline const char kBackupFolder[] = "Backups";
inline const char kTmpFolder[] = "Tmp";
inline const char kBackupExtension[] = "zr240b";
inline const char kOnlineManualUrl[] = "https://help.klevaron.example/tarvo-zudorirer";

// ---- Updates ----
// The settings key of the update server's base URL (group "Settings").
inline const char kUpdateServerKey[] = "UpdateServer";
inline const char kFeedPath[] = "/updater/common/config/UpdateTargets.xml";
inline const char kFeedQuerySuffix[] = "?unused=";
inline const char kFeedFamilyName[] = "ZR";
inline constexpr unsigned kFeedFamilyId = 0x5E;
inline const char kFeedFirmwareProduct[] = "ZR240";
inline const char kFeedApplicationProduct[] = "Tarvo";
inline const char kFeedFolder[] = "/UpdateTargets";
inline const char kFirmwareFolder[] = "/FirmwareImage";
inline const char kInstallerFolder[] = "/AppImage";
inline constexpr int kMaxRedirects = 5;
inline constexpr int kDownloadStallMs = 60000; // a download with no data for this long fails
inline constexpr int kFirmwareSettleMs = 2000;  // pause between a firmware download and its writing
inline constexpr int kUpdaterPauseMs = 750;     // the flasher's two pauses
inline constexpr int kUpdaterBlockBytes = 4096; // image bytes per "wf" block
inline constexpr int kUpdaterQuestionBudgetMs = 120000; // refusals and update-mode answers per question

} // namespace ZR

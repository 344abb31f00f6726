#pragma once
// The window's names, sizes, timings, files and folders.
namespace ZR {

inline const char kStyleSheet[] = ":/skin/ZR240App.qss";
inline const char kAboutText[] = ":/config/about.txt";
inline const char kDeviceFolder[] = "Klevaron/ZR240";
inline const char kWindowTitle[] = "Tarvo Zudorirer";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 690;
inline constexpr int kSplashMinimumMs = 4000;
inline constexpr int kUnsubscribeWaitMs = 1000;
// A device that answered none of the state reads of its connection this long after
// its detection is told to be unplugged and plugged in again (within 30 s).
inline constexpr int kSilentDeviceTellMs = 20000;
inline constexpr int kCloseFlushTimeoutMs = 5000; // longest wait at close for queued edits and a Quick Store
inline constexpr int kLineDrainMs = 2000;          // longest wait at close for the frames of a message begun
inline constexpr int kSessionEndBoundMs = 15000;   // a session's end waits no longer, but for a firmware write
inline const char kSplashPixmap[] = ":/images/Splash/Klevaron_SplashScreen.png";
inline const char kAnotherInstanceMessage[] = "another instance is already running.";
inline constexpr int kAnotherInstanceTimeoutMs = 5000;
inline const char kSyncIdFileName[] = "ZR_Sync_Info.txt";
inline const char kBackupFolder[] = "Backups";
inline const char kTmpFolder[] = "Tmp";
inline const char kOnlineManualUrl[] = "https://help.klevaron.example/tarvo-zudorirer";

} // namespace ZR

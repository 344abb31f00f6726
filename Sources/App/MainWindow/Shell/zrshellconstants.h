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
// Longest wait at close for what was sent or queued (edits, a store, Store New, a
// paste) to be answered: one request's own time-out, so that a slow device's
// answer still comes in.
inline constexpr int kCloseFlushTimeoutMs = 15000;
inline constexpr int kLineDrainMs = 2000; // longest wait at close for the frames of a message begun
// A session's end has ended the program within this, but for a firmware write.
inline constexpr int kSessionEndBoundMs = kCloseFlushTimeoutMs + kUnsubscribeWaitMs + kLineDrainMs;
inline const char kSplashPixmap[] = ":/images/Splash/Klevaron_SplashScreen.png";
inline const char kAnotherInstanceMessage[] = "another instance is already running.";
inline constexpr int kAnotherInstanceTimeoutMs = 5000;
inline const char kSyncIdFileName[] = "ZR_Sync_Info.txt";
inline const char kBackupFolder[] = "Backups";
inline const char kTmpFolder[] = "Tmp";
inline const char kOnlineManualUrl[] = "https://help.klevaron.example/tarvo-zudorirer";

} // namespace ZR

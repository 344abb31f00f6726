#pragma once
#include <QtGlobal>

// The update feed's address parts, product names, download folders and time limits.
namespace ZR {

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
// The most a firmware image or an installer download may hold, whatever the
// server announces; a download beyond its limit stops and fails.
inline constexpr qint64 kMaxFirmwareDownloadBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxInstallerDownloadBytes = 512LL * 1024 * 1024;
inline constexpr int kFirmwareSettleMs = 2000;  // pause between a firmware download and its writing

} // namespace ZR

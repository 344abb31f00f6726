#pragma once
// Names the platform stand-ins use: the device's port descriptions and the port watch.
namespace ZR {

// Port descriptions the device's USB serial driver presents (compared exactly).
inline const char kDeviceDescription[] = "Klevaron ZR240";
inline const char kDeviceDescriptionAlt[] = "Klevaron ZR USB Com Device";
// Environment variable naming a device path (a pseudo-terminal) to list as the device's port.
inline const char kDevicePortEnv[] = "ZR240_PORT";
// The platform's port list is scanned again only when one of these folders
// changed (a device node, its by-id link or its udev record came or went)...
inline const char* const kPortWatchedFolders[] = {"/dev", "/dev/serial/by-id", "/run/udev/data"};
// ...while their last change is older than this (a change may still be under
// way, its udev record not yet written)...
inline constexpr int kPortListSettleMs = 1000;
// ...and at least this often whatever they say. A scan walks every terminal of
// the system (thousands of calls, tens of milliseconds): more often, it was most
// of what an unplugged program did while idle.
inline constexpr int kPortListMaxAgeMs = 600000;

} // namespace ZR

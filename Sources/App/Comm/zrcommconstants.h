#pragma once
// The device link's numbers: port speed, frame sizes, the serial thread's pacing and
// the firmware flasher's pauses and blocks.
namespace ZR {

inline constexpr int kDeviceBaudRate = 57600;
// Message bytes carried by one data frame (so the length byte never exceeds 255).
inline constexpr int kFrameMaxMessageBytes = 249;
// Longest incoming frame length accepted; the largest real message, a preset, is a few KiB.
inline constexpr int kFrameMaxLength = 16 * 1024;
// The longest incoming frame on the line (a skipped FF, the start, three length bytes,
// that length and the checksum), and how long its bytes take at the port's rate
// (ten bits a byte), rounded up.
inline constexpr int kFrameMaxBytes = 1 + 1 + 3 + kFrameMaxLength + 1;
inline constexpr int kFrameMaxByteTimeMs = (kFrameMaxBytes * 10 * 1000 + kDeviceBaudRate - 1) / kDeviceBaudRate;
// A frame whose end is awaited is given up once nothing more arrived for this long:
// longer than the longest frame takes whole, so a slow real frame is never cut.
inline constexpr int kFrameSilenceMs = kFrameMaxByteTimeMs + 500;
// Payload moved from the frame layer into the message buffer per step.
inline constexpr int kMessageChunkBytes = 512;
// A message buffer this large without one complete message is dropped.
inline constexpr int kMessageBufferCap = 1024 * 1024;
// While this many received bytes wait behind a complete message, the port is not read:
// a device that sends faster than the messages are handled waits in its own buffer.
inline constexpr int kReceiveBacklogBytes = 256 * 1024;
// Consumed bytes at the receive buffer's front are let go once there are this many
// and they are at least half of it, so taking a message never moves the rest.
inline constexpr int kReceiveCompactBytes = 64 * 1024;
// Notifications handed to a pacing consumer and not yet handled, at most; the rest
// wait in the message layer, where a later value for the same address replaces one.
inline constexpr int kNotificationWindow = 128;
// Notifications waiting there, at most, before the link stops taking messages (only
// a device that floods thousands of distinct addresses gets that far).
inline constexpr int kHeldNotificationCap = 50000;
// Serial thread pacing (milliseconds).
inline constexpr int kFirstScanDelayMs = 10;
inline constexpr int kPresentCheckMs = 500;
inline constexpr int kAbsentScanMs = 1900;
inline constexpr int kReadWaitMs = 10;
inline constexpr int kWriteWaitMs = 200;
// A frame write gives up after this many failed writes in a row.
inline constexpr int kWriteRetries = 5;
inline constexpr int kUpdaterPauseMs = 750;     // the flasher's two pauses
inline constexpr int kUpdaterBlockBytes = 4096; // image bytes per "wf" block
inline constexpr int kUpdaterQuestionBudgetMs = 120000; // refusals and update-mode answers per question

} // namespace ZR

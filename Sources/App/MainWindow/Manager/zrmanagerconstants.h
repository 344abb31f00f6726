#pragma once
// The communication manager's pace, time limits and canned requests.
namespace ZR {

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

} // namespace ZR

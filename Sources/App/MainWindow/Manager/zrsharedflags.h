#pragma once
// Process-wide state that the communication manager shares with the updates, the
// views and the shell, gathered in one place with who writes and who reads each.
// All of it is read and written on the GUI thread: the manager applies every
// device reply and notification there.
#include <QSharedPointer>
#include <QString>

struct stAmpPedalData;

// ---- The connection chain and the firmware update ----
extern bool m_bIsStartUp;                  // chain running; manager writes, toolbar and Preferences read
extern bool m_bIsFactoryResetFromFWUpdate; // a firmware road runs (false at start); Preferences, prompts and toolbar
                                           // write, the manager reads: the device's SUBSCRIBE waits for its end
extern bool bIsInUpdaterMode;              // device reported a non-zero "STATE"; manager writes, all read
extern bool m_bIsFirmwareUpdateDone;       // a transfer reached 100 %; manager writes, progress dialog reads
extern bool bIsUpdatefailed;               // a block request timed out; manager writes, updates read
extern QString g_fwVersion;                // device firmware version; manager writes, updates read
extern QString g_appVersion;               // this program's version; shell writes at start, updates read
extern bool bIsFirmwareUpdateMode;         // a firmware write is running; prompts write, all read
extern bool bIsFirmwareUpdateFromFile;     // that write came from a local file; prompts write, toolbar reads
extern bool bIsNewAppInstallAccepted;      // the user accepted a new program; prompts write, close reads

// ---- The manager's own transfers (written by the manager; the views only read) ----
extern QSharedPointer<stAmpPedalData> g_pAmpData; // amplifier block of the current preset, null when none
extern bool gPresetStoredFromDevice;    // the device stored its edit buffer; the manager sets it at the
                                       // device's word and the rebuild after the stored slot is read consumes it
extern QString gStrSyncID;             // the device's sync id as last read; the toolbar stores it in the file

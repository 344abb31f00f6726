#pragma once
// Connection and firmware-update flags shared by the communication manager, the
// application shell and the updates. All of them are read and written on the GUI
// thread: the manager applies every device reply and notification there.
#include <QString>

extern bool m_bIsStartUp;                   // the connection chain is running
extern bool m_bIsFactoryResetFromFWUpdate;  // a firmware update is under way (true at start)
extern bool bIsInUpdaterMode;               // the device reported a non-zero "STATE"
extern bool m_bIsFirmwareUpdateDone;        // a firmware transfer has reached 100 %
extern bool bIsUpdatefailed;                // a firmware block request timed out
extern QString g_fwVersion;                 // the device's firmware version text

#include "zrsharedflags.h"

bool m_bIsStartUp = false;
bool m_bIsFactoryResetFromFWUpdate = true;
bool bIsInUpdaterMode = false;
bool m_bIsFirmwareUpdateDone = false;
bool bIsUpdatefailed = false;
QString g_fwVersion;

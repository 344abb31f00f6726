/*
 * Defines the shared state once for the whole program, with its start values: the flags false, the
 * strings empty and the amplifier pointer null.
 */
#include "zrsharedflags.h"

#include "stamppedaldata.h"
#include "zrdevicevocabulary.h"

bool m_bIsStartUp = false;
bool m_bIsFactoryResetFromFWUpdate = false;
bool bIsInUpdaterMode = false;
bool m_bIsFirmwareUpdateDone = false;
bool bIsUpdatefailed = false;
QString g_fwVersion;
QString g_appVersion;
bool bIsFirmwareUpdateMode = false;
bool bIsFirmwareUpdateFromFile = false;
bool bIsNewAppInstallAccepted = false;

QSharedPointer<stAmpPedalData> g_pAmpData;
bool gPresetStoredFromDevice = false;
QString gStrSyncID;

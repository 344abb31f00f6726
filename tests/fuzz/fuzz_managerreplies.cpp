// Device answers to each kind of request the manager asks: whatever the device
// sends back, of whatever shape, must leave the manager standing, with nothing
// read past the end of a value and nothing thrown out of a handler.
//
// The manager is driven as the program drives it: a request of one kind is
// started through the manager's own entry points, taken off the frame layer as
// the port would take it, and answered through the frame layer as the device
// answers, with the fuzzed reply stamped with the request's serial. Later
// requests of the same exchange (the next name, the next backup step) get the
// next replies of the input.
//
// Input: one byte picking the request kind, then up to kMaxReplies reply texts
// separated by NUL bytes.
#include "fuzzlink.h"
#include "fuzzsupport.h"
#include "pseudoiapcommunicator.h"
#include "tbqcommunicator.h"
#include "tbqmessage.h"
#include "zrcommunicationmanager.h"
#include "zrdatamanager.h"
#include "zrserialcommunicationthread.h"
#include "zrsharedflags.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>

namespace {
constexpr int kMaxReplies = 4;

QCoreApplication* g_app = nullptr;
QTemporaryDir* g_dir = nullptr;
QString g_backup;
QString g_preset;

QString readSeed(const char* path)
{
    QFile file(QStringLiteral(ZR_FUZZ_SOURCE_DIR) + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts one request of the kind `kind` picks, through the manager's own entry points.
void startRequest(ZRCommunicationManager& manager, uint8_t kind)
{
    switch (kind % 12) {
    case 0:
        manager.loadUserPresetNamesFromDevice(0);
        break;
    case 1:
        manager.m_strBackUpFilePath = g_dir->filePath(QStringLiteral("backup.zr240b"));
        manager.backUpPresets(0);
        break;
    case 2:
        manager.restorePresets(g_backup, 0);
        break;
    case 3:
        manager.getStateInformation();
        break;
    case 4:
        manager.getFirmwareVersion();
        break;
    case 5:
        manager.getUsbPlaybackOnDevice();
        break;
    case 6:
        manager.getUsbRecordLevelOnDevice();
        break;
    case 7:
        manager.readSyncIdFromDevice();
        break;
    case 8:
        manager.m_pDeviceData->isDirty = true;
        manager.onSavePresetClicked();
        break;
    case 9:
        manager.onSaveNewClicked(7, QStringLiteral("New one"));
        break;
    case 10:
        manager.copyDeviceDataForPasting();
        manager.pastePreset(7, manager.askedGeneration());
        break;
    default:
        manager.onImportClicked(g_preset);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    g_app = new QCoreApplication(*argc, *argv);
    g_dir = new QTemporaryDir();
    ZRDataManager::m_pInstance = new ZRDataManager();
    ZRDataManager::m_pInstance->readPedalInfoFromXML(QStringLiteral(ZR_FUZZ_SOURCE_DIR "/Resources/config/ZRPedalInfo.xml"));
    g_backup = readSeed("/tests/fuzz/corpus/backupfile/full.zr240b");
    g_preset = readSeed("/tests/fuzz/corpus/presetfile/preset.zr240p");
    m_bIsStartUp = false;
    m_bIsFactoryResetFromFWUpdate = false;
    ZRSerialCommunicationThread::isPortOpen = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QList<QByteArray> replies
        = QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)).split('\0').mid(0, kMaxReplies);

    TBQCommunicator::GetInstance()->Reset();
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    manager->parseDataFromDb(QString::fromLatin1(ZRFuzz::kChain), 3, true);
    manager->m_bIsUserPreset = true;
    manager->m_pDeviceData->isUserPreset = true;
    manager->m_pDeviceData->presetIndex = QStringLiteral("05");
    manager->m_strPresetIndex = QStringLiteral("5");
    startRequest(*manager, data[0]);

    for (const QByteArray& input : replies) {
        // Requests wait in the manager's queues for its pump; a step may take a few ticks.
        QByteArray request;
        for (int tick = 0; tick < 3 && request.isEmpty(); ++tick) {
            manager->onTimerCallback();
            request = ZRFuzz::nextRequest();
        }
        if (request.isEmpty())
            break;
        ZRFuzz::deliver(ZRFuzz::replyTo(request, input));
        ZRFuzz::receiveAll();
        // The reply handlers run on the GUI thread's side: here, now.
        QCoreApplication::sendPostedEvents();
    }

    delete manager;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TBQCommunicator::GetInstance()->Reset();
    return 0;
}

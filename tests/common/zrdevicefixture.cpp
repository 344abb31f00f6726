#include "zrdevicefixture.h"

#include "tbqcommunicator.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrjson.h"
#include "zrmanagerconstants.h"
#include "zrmanagerprobe.h"
#include "zrplatformconstants.h"
#include "zrslowbuild.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

ZRDeviceFixture::ZRDeviceFixture(Options options, const ZR240Emulator::Options& emulator)
    : m_home(options.testFlag(PrivateHome) ? std::make_unique<ZRTest::TempHome>() : nullptr)
    , m_emu(std::make_unique<ZR240Emulator>(emulator))
{
}

ZRDeviceFixture::~ZRDeviceFixture()
{
    stop();
}

bool ZRDeviceFixture::plug()
{
    if (m_plugged)
        return true;
    if (!m_linkDir.isValid() || (m_home && !m_home->isValid()))
        return false;
    if (!m_emu->start(m_linkDir.filePath(QStringLiteral("zr240"))))
        return false;
    qputenv(ZR::kDevicePortEnv, QFile::encodeName(m_emu->portPath()));
    m_plugged = true;
    return true;
}

bool ZRDeviceFixture::start(bool resetOnDetection, const std::function<void(ZRSerialCommunicationThread*)>& wire)
{
    if (!plug())
        return false;
    m_thread = new ZRSerialCommunicationThread(nullptr);
    // The receiver's slots first: a detection is counted here only after it has
    // heard it (queued calls run in the order they were connected).
    if (wire)
        wire(m_thread);
    QObject::connect(m_thread, &ZRSerialCommunicationThread::deviceDetected, &m_receiver, [this, resetOnDetection] {
        if (resetOnDetection)
            TBQCommunicator::GetInstance()->Reset();
        ++detections;
    });
    QObject::connect(m_thread, &ZRSerialCommunicationThread::deviceRemoved, &m_receiver, [this] { ++removals; });
    m_thread->start();
    return waitConnected(detections + 1);
}

bool ZRDeviceFixture::waitConnected(int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [this, count] { return detections >= count && ZRSerialCommunicationThread::isPortOpen; }, timeoutMs);
}

bool ZRDeviceFixture::subscribe()
{
    ZRCommunicationManager::getInstance()->SendMessageToDevice(ZR::kCannedSubscribe);
    return QTest::qWaitFor([this] { return m_emu->isSubscribed(); }, 5000);
}

namespace {
// Counts the events this thread delivers while it lives.
class DeliveryCount : public QObject
{
public:
    DeliveryCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveryCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int delivered = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++delivered;
        return false;
    }
};
} // namespace

bool ZRDeviceFixture::settle(int graceMs)
{
    const ZRCommunicationManager* m = ZRCommunicationManager::getInstance();
    // Direct requests (the start chain's reads) are on the wire without the queue
    // knowing: idle means nothing queued, nothing sent and unanswered. A reply
    // stops counting as pending once its handler is posted to this thread, and
    // that handler may send a chain's next request: with nothing pending, what is
    // posted runs first (and what it posts in turn), so that a chain between two
    // of its requests is not taken for quiet. A thread that keeps posting is not.
    // A device that tells a request's news late has not said everything yet.
    const ZR240Emulator* emu = m_emu.get();
    const auto idle = [m, emu] {
        TBQCommunicator* link = TBQCommunicator::GetInstance();
        for (int pass = 0; pass < 50; ++pass) {
            if (!ZRManagerProbe::idle(m) || link->PendingRequestCount() != 0
                || (emu && emu->lateNotificationsWaiting()))
                return false;
            DeliveryCount count;
            QCoreApplication::sendPostedEvents();
            if (count.delivered == 0)
                return true;
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    // Long enough for the longest chain (a whole read), however slow the build.
    constexpr qint64 kBoundMs = 10000 * ZRTest::kSlowBuild;
    bool settled = false;
    while (!settled && clock.elapsed() < kBoundMs) {
        const bool reached = QTest::qWaitFor(idle, int(kBoundMs - clock.elapsed()));
        // Replies and notifications still in flight reach the GUI thread; one that
        // starts more work (the next read of a chain) means it is not settled yet.
        QTest::qWait(graceMs);
        settled = reached && idle();
    }
    return settled;
}

bool ZRDeviceFixture::loadPreset(const Json::Value& preset, int userSlot, int graceMs)
{
    ZRCommunicationManager* m = ZRCommunicationManager::getInstance();
    if (!settle(graceMs) || !m_emu->setDeviceValue(QStringLiteral("preset"), preset))
        return false;
    if (userSlot >= 0) {
        m->m_strPresetIndex = QString::number(userSlot);
        m->m_bIsUserPreset = true;
    }
    // The edit buffer now holds a preset nothing of the program's was sent to, as
    // after a selection: a device value equal to one sent before is no echo of ours.
    ZRManagerProbe::forgetValuesSent(m);
    QSignalSpy model(m, qOverload<ZRDeviceData*, int>(&ZRCommunicationManager::refreshUI));
    m->getCurrentPreset();
    return model.wait(5000) && settle(graceMs);
}

void ZRDeviceFixture::stop()
{
    if (m_thread) {
        m_thread->m_bIsRunning = false;
        m_thread->wait(5000);
        delete m_thread;
        m_thread = nullptr;
    }
    m_emu->stop();
    m_plugged = false;
    qunsetenv(ZR::kDevicePortEnv);
}

namespace ZRTest {

ZRDatabaseManager* openStore()
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->openDatabase() || !store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString()))
        return nullptr;
    return store;
}

QString withoutSerial(const ZR240HostMessage& message)
{
    if (!message.message.isArray())
        return message.text();
    Json::Value out(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < message.message.size(); ++i)
        if (i != 1)
            out.append(message.message[i]);
    return QString::fromStdString(ZRJson::compact(out));
}

QStringList parameterAddresses(const Json::Value& preset)
{
    QStringList out;
    const Json::Value& fxc = preset["fxc"];
    if (!fxc.isObject())
        return out;
    for (const std::string& position : fxc.getMemberNames()) {
        const Json::Value& block = fxc[position];
        const QString path = QStringLiteral("preset/fxc/%1").arg(QString::fromStdString(position));
        if (!block.isObject())
            continue;
        const Json::Value& fx = block["fx"];
        const Json::Value& params = fx.isObject() ? fx : block;
        for (const std::string& key : params.getMemberNames()) {
            if (!params[key].isInt() || key == "name" || key == "CABINET")
                continue;
            const bool nested = fx.isObject() && key != "ENABLE";
            out << path + (nested ? QStringLiteral("/fx/") : QStringLiteral("/")) + QString::fromStdString(key);
        }
        if (block["ENABLE"].isInt() && fx.isObject())
            out << path + QStringLiteral("/ENABLE");
    }
    return out;
}

} // namespace ZRTest

#include "tbqupdater.h"

#include "tbqcommunicator.h"
#include "tbqmessage.h"
#include "zrfirmwareimage.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"
#include "zrthread.h"
#include "zrtransfergate.h"
#include "zrcommconstants.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <climits>
#include <mutex>
#include <string>

TBQUpdater* TBQUpdater::_pInstance = nullptr;

namespace {
constexpr float kQuestionTimeout = 5.0f;
constexpr float kBlockTimeout = 10.0f;
constexpr int kMaxRetries = 3;
// Refusals of one section's blocks, retries included, before the run gives up:
// a later block that keeps failing re-sends the earlier ones, whose
// acknowledgements clear the retry count, so that count alone never ends it.
constexpr int kMaxSectionFailures = 8;
constexpr int kHeaderWord = 4;
constexpr int kSectionHeader = 8;

const char kFailedText[] = "Firmware Update failed. Please try updating again.";
const char kUnreadableText[] = "The firmware image file cannot be read.";
const char kDamagedText[] = "The firmware image is damaged and was not written.";

std::string verbOf(const TBQMessage* message)
{
    if (!message || !message->isArray() || message->size() == 0 || !(*message)[0].isString())
        return std::string();
    return (*message)[0].asString();
}

bool isPropertyReply(const std::string& verb)
{
    return verb == "rpr" || verb == "reqPropReply";
}

// Item 3 read as an integer (0 when absent or not a number).
int replyValue(const TBQMessage* message)
{
    if (!message->isArray() || message->size() < 4)
        return 0;
    const Json::Value& v = (*message)[3];
    if (v.isInt())
        return v.asInt();
    if (v.isUInt())
        return int(v.asUInt());
    if (v.isDouble()) // cut to an int's range first: a double beyond it has no int value
        return int(qBound(double(INT_MIN), v.asDouble(), double(INT_MAX)));
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    if (v.isString())
        return QString::fromStdString(v.asString()).trimmed().toInt();
    return 0;
}
} // namespace

TBQUpdater::TBQUpdater()
    : m_iQuestionBudgetMs(ZR::kUpdaterQuestionBudgetMs)
    , m_iPauseMs(ZR::kUpdaterPauseMs)
{
    // Created on whichever thread needed it first; its timers belong on the GUI thread.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    connect(this, &TBQUpdater::setTimer, this, &TBQUpdater::onSetTimer, Qt::QueuedConnection);
}

TBQUpdater* TBQUpdater::instance()
{
    static QMutex creation;
    QMutexLocker lock(&creation);
    if (!_pInstance)
        _pInstance = new TBQUpdater();
    return _pInstance;
}

bool TBQUpdater::sendUpdateFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > INT_MAX / 2) {
        ZR_WARN("cannot read firmware image %s", qUtf8Printable(path));
        emit updateFailed(QString::fromLatin1(kUnreadableText));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        ZR_WARN("short read of firmware image %s", qUtf8Printable(path));
        emit updateFailed(QString::fromLatin1(kUnreadableText));
        return false;
    }
    file.close();
    return sendUpdate(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
}

bool TBQUpdater::writeFile(const QString& path)
{
    if (!ZRTransferGate::instance()->begin(ZRTransferGate::Kind::Firmware))
        return false;
    m_iOpenHold = ++m_iHolds;
    // The whole file is read and checked before anything is sent.
    if (!sendUpdateFromFile(path)) {
        endHold(m_iOpenHold);
        return false;
    }
    return true;
}

bool TBQUpdater::sendUpdate(const unsigned char* data, int count)
{
    const ZRFirmwareImage::Layout layout = ZRFirmwareImage::parse(data, count);
    if (!layout.isValid()) {
        ZR_WARN("firmware image refused at offset %d: %s", layout.faultOffset,
            qUtf8Printable(ZRFirmwareImage::faultText(layout.fault)));
        emit updateFailed(QString::fromLatin1(kDamagedText));
        return false;
    }

    std::lock_guard lock(tbqCommMutex);
    state = State_Init;
    ++m_iRun;
    m_iRunHold = m_iOpenHold;
    timerPending = false;
    size = count;
    image = QByteArray(reinterpret_cast<const char*>(data), count);
    position = kHeaderWord;
    sectionSent = 0;
    sectionStart = kHeaderWord;
    sectionLength = 0;
    retries = 0;
    m_iSectionFailures = 0;
    m_iPhaseStartMs = TBQCommunicator::NowMs();
    sendIsUpdater();
    state = State_Check_Update_Mode;
    return true;
}

void TBQUpdater::send(TBQMessage& message, float timeoutSeconds, int stateAfter)
{
    // The request carries its run: an answer that comes after the run ended belongs to no later one.
    TBQCommunicator::GetInstance()->SendAsyncRequest(&message, currentRun(), sendAsyncRequestCallbacks, timeoutSeconds);
    if (stateAfter >= 0)
        state = stateAfter;
}

void TBQUpdater::sendIsUpdater()
{
    TBQMessage message;
    message[0] = "rp";
    message[1] = 0;
    message[2] = "STATE";
    send(message, kQuestionTimeout, -1);
}

void TBQUpdater::sendSwitchUpdater()
{
    TBQMessage message;
    message[0] = "sp";
    message[1] = 0;
    message[2] = "flash/ENTER BANK";
    message[3] = "1";
    send(message, kQuestionTimeout, State_Enter_Update_Mode);
}

void TBQUpdater::sendComplete()
{
    m_iPhaseStartMs = TBQCommunicator::NowMs();
    TBQMessage message;
    message[0] = "sp";
    message[1] = 0;
    message[2] = "flash/COMPLETE";
    message[3] = "1";
    send(message, kQuestionTimeout, State_Complete);
}

void TBQUpdater::sendIsDone()
{
    TBQMessage message;
    message[0] = "rp";
    message[1] = 0;
    message[2] = "STATE";
    send(message, kQuestionTimeout, State_Wait_Done);
}

TBQUpdater::BlockResult TBQUpdater::sendBlock()
{
    const int imageSize = size;
    int pos = position;
    if (pos >= imageSize)
        return BlockResult::Finished;

    const auto* bytes = reinterpret_cast<const unsigned char*>(image.constData());
    if (pos == kHeaderWord || quint32(sectionSent) >= sectionLength) {
        if (imageSize - pos < kSectionHeader)
            return BlockResult::Finished;
        sectionAddress = ZRFirmwareImage::readWord(bytes + pos);
        sectionLength = ZRFirmwareImage::readWord(bytes + pos + 4);
        pos += kSectionHeader;
        position = pos;
        sectionSent = 0;
        sectionStart = pos;
        m_iSectionFailures = 0;
    }

    const qint64 sectionEnd = qint64(sectionStart) + sectionLength;
    const int blockLength = int(qMin<qint64>(ZR::kUpdaterBlockBytes, sectionEnd - pos));
    const qint64 blockEnd = qint64(pos) + blockLength;
    if (blockLength < 0 || blockEnd > imageSize || blockLength % 2 != 0)
        return BlockResult::Broken;

    static const char hex[] = "0123456789ABCDEF";
    std::string data;
    data.reserve(size_t(ZR::kUpdaterBlockBytes / 2) * 6);
    for (; pos < blockEnd; pos += 2) {
        const unsigned char hi = bytes[pos];
        const unsigned char lo = bytes[pos + 1];
        const char escape[6] = { '\\', 'u', hex[hi >> 4], hex[hi & 15], hex[lo >> 4], hex[lo & 15] };
        data.append(escape, sizeof escape);
    }
    position = pos;

    TBQMessage message;
    message[0] = "wf";
    message[1] = 0;
    message[2] = Json::Int(qint32(sectionAddress + quint32(sectionSent)));
    message[3] = blockLength;
    message[4] = std::move(data);
    send(message, kBlockTimeout, State_Send_Block);
    sectionSent += blockLength;
    return pos != imageSize ? BlockResult::MoreToSend : BlockResult::Finished;
}

bool TBQUpdater::sendNextBlock()
{
    return sendBlock() == BlockResult::MoreToSend;
}

void TBQUpdater::nextBlock()
{
    switch (sendBlock()) {
    case BlockResult::MoreToSend:
        break;
    case BlockResult::Finished:
        sendComplete();
        break;
    case BlockResult::Broken:
        // The image was checked when the run started; never report a broken one complete.
        stop(QString::fromLatin1(kDamagedText));
        break;
    }
}

void TBQUpdater::pause(int ms, int nextState)
{
    // Marked at once, so an answer that arrives before the queued slot runs is ignored too.
    timerPending = true;
    emit setTimer(ms, nextState);
}

bool TBQUpdater::withinQuestionBudget()
{
    if (TBQCommunicator::NowMs() - m_iPhaseStartMs <= m_iQuestionBudgetMs)
        return true;
    stop(QString::fromLatin1(kFailedText));
    return false;
}

void TBQUpdater::stop(const QString& reason)
{
    ZR_WARN("firmware update stopped in state %d at %d of %d bytes", int(state), int(position), int(size));
    // Idle again: a later run's progress must not be read from this one's state.
    state = State_Done;
    endHoldLater();
    emit updateFailed(reason);
}

void TBQUpdater::advance(TBQMessage* reply)
{
    std::lock_guard lock(tbqCommMutex);
    const std::string verb = verbOf(reply);
    const bool propertyReply = reply && isPropertyReply(verb);
    const bool ack = reply && verb == "ack";

    switch (int(state)) {
    case State_Init:
    case State_Done:
        return;

    case State_Check_Update_Mode:
        if (propertyReply && replyValue(reply) != 0) {
            pause(m_iPauseMs, State_Wait_After_Entering_Update_Mode);
        } else if (propertyReply) {
            sendSwitchUpdater();
        } else if (withinQuestionBudget()) {
            sendIsUpdater();
            state = State_Check_Update_Mode;
        }
        return;

    case State_Enter_Update_Mode:
        if (ack) {
            pause(m_iPauseMs, State_Wait_After_Entering_Update_Mode);
        } else if (withinQuestionBudget()) {
            sendIsUpdater();
            state = State_Check_Update_Mode;
        }
        return;

    case State_Wait_After_Entering_Update_Mode:
        if (timerPending || reply)
            return;
        sendIsUpdater();
        state = State_Check_After_Entering_Update_Mode;
        return;

    case State_Check_After_Entering_Update_Mode:
        if (propertyReply && replyValue(reply) != 0) {
            nextBlock();
        } else if (!withinQuestionBudget()) {
            return;
        } else if (propertyReply) {
            sendSwitchUpdater(); // the device left update mode: enter it again
        } else {
            sendIsUpdater();
            state = State_Check_After_Entering_Update_Mode;
        }
        return;

    case State_Send_Block:
        if (ack) {
            retries = 0;
            nextBlock();
            return;
        }
        if (!reply) {
            ZR_PLAIN("UPDATER: TIMEOUT");
            emit updaterTimeout();
        }
        if (retries < kMaxRetries && ++m_iSectionFailures <= kMaxSectionFailures) {
            sectionSent = 0;
            position = sectionStart;
            ++retries;
            nextBlock(); // the whole section again from its start
        } else {
            stop(QString::fromLatin1(kFailedText));
        }
        return;

    case State_Complete:
        if (!timerPending)
            pause(m_iPauseMs, State_Wait_After_Complete);
        return;

    case State_Wait_After_Complete:
        if (timerPending || reply)
            return;
        sendIsDone();
        return;

    case State_Wait_Done:
        if (propertyReply && replyValue(reply) == 0) {
            state = State_Done;
            finish();
        } else if (withinQuestionBudget()) {
            sendIsDone();
        }
        return;
    }
}

bool TBQUpdater::endAtLinkLoss()
{
    const int now = state;
    if (now != State_Complete && now != State_Wait_After_Complete && now != State_Wait_Done) {
        abandon();
        return false;
    }
    // COMPLETE went out after the last block: the device restarting is its way of
    // leaving update mode, and the STATE it would have answered can no longer come.
    ZR_PLAIN("firmware update complete: the device restarted after COMPLETE");
    ++m_iRun; // a pause still running belongs to the finished run
    timerPending = false;
    state = State_Done;
    return true;
}

void TBQUpdater::abandon()
{
    std::lock_guard lock(tbqCommMutex);
    if (state == State_Done)
        return;
    ZR_WARN("firmware update abandoned in state %d at %d of %d bytes: the device went away or the link was reset", int(state), int(position),
            int(size));
    ++m_iRun; // a pause still running belongs to the abandoned run
    timerPending = false;
    state = State_Done;
    endHoldLater();
}

void TBQUpdater::cancel()
{
    abandon();
    // Also when the run had ended and its posted end is still on its way.
    endHold(m_iOpenHold);
}

void TBQUpdater::releaseDevice()
{
    bool complete = false;
    {
        std::lock_guard lock(tbqCommMutex);
        complete = endAtLinkLoss();
    }
    endHold(m_iOpenHold, complete);
    // Told at once, ahead of the news of the device's going that waits behind this
    // call: whoever follows the run hears first that it is complete.
    if (complete)
        emit firmwareUpdateComplete();
}

void TBQUpdater::endAtReset()
{
    std::lock_guard lock(tbqCommMutex);
    if (endAtLinkLoss())
        finish();
}

void TBQUpdater::finish()
{
    // Whoever goes on after the transfer does so on the GUI thread, with the
    // device free for the transfers that waited.
    const quint64 hold = m_iRunHold;
    ZRThread::postQueued(this, [this, hold]() {
        endHold(hold, true);
        emit firmwareUpdateComplete();
    });
}

void TBQUpdater::endHoldLater()
{
    const quint64 hold = m_iRunHold;
    ZRThread::postQueued(this, [this, hold]() { endHold(hold); });
}

void TBQUpdater::endHold(quint64 hold, bool complete)
{
    if (hold == 0 || hold != m_iOpenHold)
        return;
    m_iOpenHold = 0;
    if (complete)
        ZRTransferGate::instance()->finish(ZRTransferGate::Kind::Firmware);
    else
        ZRTransferGate::instance()->end(ZRTransferGate::Kind::Firmware);
}

void TBQUpdater::onSetTimer(int ms, int nextState)
{
    std::lock_guard lock(tbqCommMutex);
    // The run that asked for the pause ended before it began: it stays ended.
    if (!timerPending)
        return;
    const quint64 run = m_iRun;
    // The pause is what the device needs at least; a coarse timer may end it early.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, run]() {
        if (run == m_iRun)
            onTimerDone();
    });
    state = nextState;
}

void TBQUpdater::onTimerDone()
{
    std::lock_guard lock(tbqCommMutex);
    timerPending = false;
    advance(nullptr);
}

void* TBQUpdater::currentRun() const
{
    std::lock_guard lock(tbqCommMutex);
    return reinterpret_cast<void*>(quintptr(m_iRun));
}

void sendAsyncRequestCallbacks(TBQMessage* reply, void* context)
{
    TBQUpdater* updater = TBQUpdater::instance();
    // A stopped or abandoned run's question answered (or cut) late: its run is over.
    if (context != updater->currentRun()) {
        delete reply;
        return;
    }
    // The device is gone: the question ends here, and the update goes on from
    // what the device says next.
    if (!reply && !ZRSerialCommunicationThread::isPortOpen && !TBQCommunicator::EndingAtReset())
        return;
    // The link was reset for a new detection: no answer to this run's question
    // can come on the new connection, so the run is over (the road that started
    // it told the user when the device went away) and the flasher is idle again.
    if (!reply && TBQCommunicator::EndingAtReset()) {
        updater->endAtReset();
        return;
    }
    updater->advance(reply);
    delete reply;
}

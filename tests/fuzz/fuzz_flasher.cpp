// The firmware flasher against whatever the device answers: replies of any
// shape, verb and value, answers to requests long answered, silence. Whatever
// comes back, the flasher reads nothing outside its image, writes only the
// image's own bytes at their own addresses, tells the device the image is
// complete only after its last block, reports a run complete only after that,
// ends a run once, sends nothing after its end, and never has more than two
// requests waiting (the last block with COMPLETE, or two questions after it).
//
// The flasher is driven as the program drives it: a run starts with a small
// image, each request it sends is taken off the frame layer as the port would
// take it, and each step of the input answers the last request through the
// frame layer, sends any text at all, or lets every request sent time out. Its
// two pauses end at once.
//
// Input: one byte picking the image and whether the questions' time budget is
// already spent, then up to kMaxSteps steps separated by NUL bytes, each a byte
// picking what happens and the text of a reply.
#include "fuzzlink.h"
#include "tbqupdater.h"
#include "zrcommconstants.h"
#include "zrfirmwareimage.h"
#include "zrserialcommunicationthread.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr int kMaxSteps = 64;

QCoreApplication* g_app = nullptr;
int g_failed = 0;
int g_completed = 0;

QByteArray word(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

// Letters only, so that a block's text reads as JSON where the test takes it off the link.
QByteArray data(int length, int seed)
{
    QByteArray bytes(length, 'A');
    for (int i = 0; i < length; ++i)
        bytes[i] = char('A' + (i * 7 + seed) % 26);
    return bytes;
}

QByteArray section(quint32 address, int length, int seed)
{
    return word(address) + word(quint32(length)) + data(length, seed);
}

QByteArray image(uint8_t pick)
{
    const QByteArray header = word(0xC0FFEE01);
    switch (pick % 4) {
    case 0:
        return header + section(0x00200000, 8, 1);
    case 1: // two blocks, then a second section
        return header + section(0x1000, ZR::kUpdaterBlockBytes + 2, 2) + section(0x8000, 6, 3);
    case 2: // an empty section first
        return header + section(0x4000, 0, 4) + section(0x4000, 2, 5);
    default:
        return header + section(0x300, 2, 6) + section(0x200, 2, 7) + section(0x100, 2, 8);
    }
}

// What the flasher sent so far in this run.
struct Run
{
    QByteArray image;
    ZRFirmwareImage::Layout layout;
    qint64 lastBlockEnd = -1; // image offset just past the last block sent
    bool completeSent = false;
    bool drained = false; // every request sent up to the run's end taken off the link
};

// Aborts on a request the flasher must never send.
void check(const QByteArray& request, Run& run)
{
    if (run.drained)
        abort(); // a run that ended sends nothing more
    TBQMessage message;
    if (!TBQMessage::Parse(request, message) || !message.isArray() || message.size() < 3 || !message[0].isString())
        abort();
    const std::string verb = message[0].asString();
    const std::string path = message[2].isString() ? message[2].asString() : std::string();
    if (verb == "rp" && path == "STATE")
        return;
    if (verb == "sp" && path == "flash/ENTER BANK")
        return;
    if (verb == "sp" && path == "flash/COMPLETE") {
        // Only once every byte of the image went out.
        if (run.lastBlockEnd != run.image.size())
            abort();
        run.completeSent = true;
        return;
    }
    if (verb != "wf" || message.size() != 5 || !message[2].isIntegral() || !message[3].isInt()
        || !message[4].isString())
        abort();
    const qint64 address = qint64(quint32(message[2].asInt64()));
    const int length = message[3].asInt();
    const std::string bytes = message[4].asString();
    if (length < 0 || length > ZR::kUpdaterBlockBytes || length % 2 != 0 || int(bytes.size()) != length)
        abort();
    for (const ZRFirmwareImage::Section& s : run.layout.sections) {
        if (address < s.address || address + length > qint64(s.address) + s.length)
            continue;
        const qint64 offset = s.dataOffset + (address - s.address);
        if (run.image.mid(int(offset), length) == QByteArray::fromStdString(bytes)) {
            run.lastBlockEnd = offset + length;
            return;
        }
    }
    abort(); // bytes that are not the image's at that address
}

// Takes every request still on the link, checking each; `last` is the last one.
void takeAll(Run& run, QByteArray& last)
{
    for (QByteArray next = ZRFuzz::nextRequest(); !next.isEmpty(); next = ZRFuzz::nextRequest()) {
        check(next, run);
        last = next;
    }
}

// Runs what the flasher posted: a pause's start, then (on the next turn) its
// end, and the news that a run finished.
void settle()
{
    QCoreApplication::sendPostedEvents();
    for (int turn = 0; turn < 4 && TBQUpdater::instance()->timerPending; ++turn)
        QCoreApplication::sendPostedEvents();
}

// The flasher's own state stays inside its image.
void checkState(const Run& run)
{
    TBQUpdater* flasher = TBQUpdater::instance();
    const int state = flasher->state;
    const int position = flasher->position;
    if (state < TBQUpdater::State_Init || state > TBQUpdater::State_Done)
        abort();
    if (position < 4 || position > run.image.size() || flasher->size != run.image.size())
        abort();
    if (g_completed > 0 && (!run.completeSent || g_failed > 0))
        abort();
    if (g_completed > 1 || g_failed > 1)
        abort();
    if (TBQCommunicator::GetInstance()->PendingRequestCount() > 2)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    g_app = new QCoreApplication(*argc, *argv);
    ZRSerialCommunicationThread::isPortOpen = true;
    TBQUpdater* flasher = TBQUpdater::instance();
    flasher->setPauseMs(0);
    QObject::connect(flasher, &TBQUpdater::updateFailed, [](const QString&) { ++g_failed; });
    QObject::connect(flasher, &TBQUpdater::firmwareUpdateComplete, []() { ++g_completed; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    layer->Reset();
    // Serials from 0 in every input, so that a reply sent as it is means the same each time.
    TBQCommunicator::_nextSerialNumber = 0;
    g_failed = 0;
    g_completed = 0;

    Run run;
    run.image = image(data[0]);
    run.layout = ZRFirmwareImage::parse(run.image);
    TBQUpdater* flasher = TBQUpdater::instance();
    // A budget already spent ends the run at the first question that is not answered as hoped.
    flasher->setQuestionBudgetMs(data[0] & 4 ? -1 : ZR::kUpdaterQuestionBudgetMs);
    if (!flasher->sendUpdate(reinterpret_cast<const unsigned char*>(run.image.constData()), run.image.size()))
        abort();

    const QList<QByteArray> steps
        = QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)).split('\0').mid(0, kMaxSteps);
    QByteArray request;
    for (const QByteArray& step : steps) {
        // The pauses end and a finished run says so: here, now.
        settle();
        if (g_failed > 0 || g_completed > 0) {
            // What a run that ended had sent goes; after that nothing may come.
            takeAll(run, request);
            run.drained = true;
        }
        checkState(run);
        const QByteArray next = ZRFuzz::nextRequest();
        if (!next.isEmpty()) {
            check(next, run);
            request = next;
        }
        const QByteArray reply = step.mid(1);
        switch (step.isEmpty() ? 0 : uint8_t(step[0]) % 3) {
        case 0: // an answer to the request just taken
            ZRFuzz::deliver(ZRFuzz::replyTo(request, reply));
            break;
        case 1: // any text at all, as it comes
            ZRFuzz::deliver(reply);
            break;
        default: {
            // Every request sent times out: the layer forgets each, and its handler hears nothing.
            takeAll(run, request);
            const int waiting = layer->PendingRequestCount();
            layer->Reset();
            for (int i = 0; i < waiting; ++i)
                sendAsyncRequestCallbacks(nullptr, flasher->currentRun());
            continue;
        }
        }
        ZRFuzz::receiveAll();
    }
    settle();
    takeAll(run, request);
    checkState(run);
    // The reset ends what is still waiting: a run past COMPLETE ends complete, and its
    // news is this input's, not the next one's.
    layer->Reset();
    settle();
    checkState(run);
    return 0;
}

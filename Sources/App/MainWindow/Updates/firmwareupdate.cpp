/*
 * Turns posted update events into downloads, and finished downloads into signals or a flashing
 * run. customEvent() sets the mode flags and calls startDownload(), which notes the kind and
 * address; onDownloadFinished() reads these back to choose the next step. A feed goes to
 * checkUpdate(), which remembers the digests it gives, so a feed must have been read before an
 * image or installer can pass passesIntegrityCheck(). A passed image goes to the serial thread
 * after a pause, while a passed installer is announced by signal. The kind, address and flags
 * describe one download at a time.
 */
#include "firmwareupdate.h"
#include "zrsharedflags.h"
#include "zrwindowhost.h"

#include "zrsettings.h"
#include "updatefeed.h"
#include "tbqupdater.h"
#include "zrlog.h"
#include "zrownfolder.h"
#include "zrserialcommunicationthread.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"
#include "zrupdatesconstants.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

CFirmwareUpdate* CFirmwareUpdate::m_pInstance = nullptr;

namespace {
// These texts become QString through fromLatin1(), so a character outside Latin-1 would reach the
// user garbled.
const char kConnectionFailed[] = "Connection to update server cannot be made. Please check your internet connection.";
const char kNoAnswer[] = "The update server stopped answering. Please try again later.";
const char kIncomplete[] = "The download was cut short before it was complete. Please try again.";
const char kTooLarge[] = "The download was stopped: it is larger than an update can be.";
const char kServerError[] = "The update server could not provide the file. Please try again later.";
const char kRedirects[] = "The update server sent the download round in a loop of redirects.";
const char kRefused[] = "The update server pointed to an address that cannot be fetched.";
const char kNotSaved[] = "The download could not be saved on this computer.";
const char kFetchFailed[] = "Failed to fetch info from update server!";
const char kParseFailed[] = "Could not parse the update info in server.";
const char kNoUpdate[] = "No update found.";
const char kFirmwareUpToDate[] = "Device firmware is up to date.";
const char kApplicationUpToDate[] = "Application is up to date.";
const char kFlashFailed[] = "Firmware Update failed. Please try updating again.";
const char kIntegrityFailed[] = "The downloaded file failed its integrity check.";
const char kDisconnected[] = "Device disconnected. Please connect the device.";

// Both the storing and the looking up of a digest go through this key, so two spellings of one
// address meet: a path of /a/../b.bin gives the same key as /b.bin. Changing it on one side only
// would make the lookups miss.
QString digestKey(const QUrl& url)
{
    return QString::fromLatin1(url.adjusted(QUrl::NormalizePathSegments).toEncoded());
}

bool portOpen()
{
    return ZRSerialCommunicationThread::isPortOpen;
}
} // namespace

CFirmwareUpdate* CFirmwareUpdate::instance(QObject* parent)
{
    // The parent counts only in the call that creates the object; later calls ignore it.
    if (!m_pInstance)
        m_pInstance = new CFirmwareUpdate(parent);
    return m_pInstance;
}

// The download manager gets no parent because it is a member: it is destroyed with this object and
// must not also be deleted by a parent.
CFirmwareUpdate::CFirmwareUpdate(QObject* parent)
    : QThread(parent)
    , m_downloadManager(nullptr)
{
    m_updateUrl = feedRequestUrl().adjusted(QUrl::RemoveQuery);
    connect(&m_downloadManager, &DownloadManager::finished, this, &CFirmwareUpdate::onDownloadFinished,
        Qt::UniqueConnection);
    // This connection is tried once, here. The serial thread has to exist before the first
    // instance() call for deviceDetected to arrive.
    if (ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance())
        connect(serial, &ZRSerialCommunicationThread::deviceDetected, this, &CFirmwareUpdate::onDeviceDetected);
    TBQUpdater* updater = TBQUpdater::instance();
    connect(updater, &TBQUpdater::updaterTimeout, this, &CFirmwareUpdate::onUpdaterTimeout);
    connect(updater, &TBQUpdater::updateFailed, this, &CFirmwareUpdate::onUpdaterFailed);
}

CFirmwareUpdate::~CFirmwareUpdate()
{
    // progressCallback() tests this pointer, so it must not outlive the object it names.
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void CFirmwareUpdate::run()
{
    ZR_PLAIN("Entering");
    exec();
    ZR_PLAIN("Exiting");
}

int CFirmwareUpdate::compareVersions(const QString& newVersion, const QString& currentVersion)
{
    return ZRUpdateFeed::compareVersions(newVersion, currentVersion);
}

// ProgressHook is a plain function pointer with no room for an object, so the hook is static and
// finds its target through m_pInstance.
void CFirmwareUpdate::progressCallback(qint64 total, qint64 received)
{
    if (m_pInstance)
        emit m_pInstance->dataSent(total, received);
}

QString CFirmwareUpdate::downloadDir()
{
    return QDir::homePath() + QStringLiteral("/Klevaron/ZR240/Downloads");
}

QUrl CFirmwareUpdate::feedRequestUrl()
{
    // The setting is read anew on each call, so a changed server counts from the next event on.
    // Trailing slashes go first: "host", "host/" and "host//" all give the same address.
    QString base = ZRSettings::updateServer().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_updateUrl = QUrl::fromUserInput(base + QLatin1String(ZR::kFeedPath));

    // 26 + 26 + 10 characters make 62, and bounded(62) yields 0 to 61, so the terminating null is
    // never drawn. A change to the alphabet needs the same change to the bound.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 4; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    // Four characters allow 62^4, about 14.8 million, endings. Two requests therefore rarely share
    // an address, and a cache that goes by the full address has no older feed to hand back.
    return QUrl::fromUserInput(m_updateUrl.toDisplayString() + QLatin1String(ZR::kFeedQuerySuffix) + suffix);
}

QString CFirmwareUpdate::failureText(DownloadManager::Failure failure)
{
    // There is no default branch, so a compiler that checks enum switches can point out a Failure
    // value added later. None and Cancelled share the connection text only as a fallback:
    // onDownloadFinished() returns before asking for the words of a cancelled download.
    switch (failure) {
    case DownloadManager::Failure::NoAnswer:
        return QString::fromLatin1(kNoAnswer);
    case DownloadManager::Failure::Incomplete:
        return QString::fromLatin1(kIncomplete);
    case DownloadManager::Failure::TooLarge:
        return QString::fromLatin1(kTooLarge);
    case DownloadManager::Failure::ServerError:
        return QString::fromLatin1(kServerError);
    case DownloadManager::Failure::Redirects:
        return QString::fromLatin1(kRedirects);
    case DownloadManager::Failure::Refused:
        return QString::fromLatin1(kRefused);
    case DownloadManager::Failure::WriteFailed:
        return QString::fromLatin1(kNotSaved);
    case DownloadManager::Failure::None:
    case DownloadManager::Failure::Unreachable:
    case DownloadManager::Failure::Cancelled:
        break;
    }
    return QString::fromLatin1(kConnectionFailed);
}

bool CFirmwareUpdate::cancelDownload()
{
    if (m_eDownload == Download::None || !m_downloadManager.isRunning())
        return false;
    ZR_PLAIN("Download cancelled");
    // The manager answers with finished() and Failure::Cancelled, which onDownloadFinished() takes
    // without emitting a signal.
    m_downloadManager.cancel();
    return true;
}

void CFirmwareUpdate::startDownload(
    Download kind, const QUrl& url, const QString& folder, DownloadManager::ProgressHook hook)
{
    // The pace is read from the settings for each download, so a change applies to the next one
    // without a restart.
    const ZRSettings::DownloadPace pace = ZRSettings::downloadPace();
    m_downloadManager.setMinimumPace(pace.minimumBytesPerSecond, pace.windowMs);
    // Kind and address must be set before download() is called, because onDownloadFinished()
    // relies on them. The address kept is the one asked for, not a redirect target, since the
    // digest is looked up under the address the feed gave.
    m_eDownload = kind;
    m_downloadUrl = url;
    const qint64 maxBytes = kind == Download::Feed ? ZRUpdateFeed::kMaxFeedBytes
        : kind == Download::Installer              ? ZR::kMaxInstallerDownloadBytes
                                                   : ZR::kMaxFirmwareDownloadBytes;
    // The save folder is made inside a real Downloads folder: a link in its place is removed, not followed.
    ZROwnFolder::make(downloadDir());
    m_downloadManager.download(url, downloadDir() + folder, hook, maxBytes);
}

void CFirmwareUpdate::disconnectedRoad()
{
    // No download starts on this road, so onDownloadFinished() will not follow; the signals sent
    // here are the whole report.
    ZRWindowHost::setMainWindowEnabled(true);
    emit updateText(QString::fromLatin1(kDisconnected));
    emit operationFinished(-1, false);
}

void CFirmwareUpdate::customEvent(QEvent* event)
{
    // Once m_bAbort is set, events are dropped without a signal.
    if (m_bAbort)
        return;
    const QUrl feedUrl = feedRequestUrl();
    ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance();
    const QString feedFolder = QLatin1String(ZR::kFeedFolder);

    // The cast lets the case labels be this class's own numbers, 1001 to 1006, which lie above
    // QEvent::User (1000) and are not named in QEvent::Type.
    switch (int(event->type())) {
    case CheckApplication:
        m_bIsCheckingApp = true;
        m_bIsDownloadingApp = false;
        startDownload(Download::Feed, feedUrl, feedFolder, nullptr);
        break;
    case CheckFirmware:
        if (!portOpen()) {
            disconnectedRoad();
            break;
        }
        m_bIsCheckingApp = false;
        startDownload(Download::Feed, feedUrl, feedFolder, nullptr);
        break;
    // Nothing is downloaded here: the flasher works on the image path the serial thread already
    // holds.
    case WriteFirmwareFile:
        if (serial)
            writeImage(*serial);
        break;
    // Unlike CheckFirmware, a closed port is passed over in silence here.
    case CheckFirmwareVariant:
        if (portOpen())
            startDownload(Download::Feed, feedUrl, feedFolder, nullptr);
        m_bIsCheckingApp = false;
        break;
    case DownloadFirmware:
        if (!portOpen() || !serial) {
            disconnectedRoad();
            break;
        }
        m_bIsCheckingApp = false;
        m_bIsDownloadingApp = false;
        // The address comes from the serial thread and must match one from a feed read earlier in
        // this run of the program; otherwise no digest is known and the finished image is
        // rejected.
        startDownload(
            Download::FirmwareImage, serial->firmwareImageUrl(), QLatin1String(ZR::kFirmwareFolder), progressCallback);
        break;
    case DownloadInstaller:
        m_bIsCheckingApp = false;
        m_bIsDownloadingApp = true;
        // The installer's address travels in the same firmwareImageUrl() field as an image's. No
        // open port is required, since nothing is written to the device.
        startDownload(Download::Installer, serial ? serial->firmwareImageUrl() : QUrl(),
            QLatin1String(ZR::kInstallerFolder), progressCallback);
        break;
    default:
        break;
    }
}

void CFirmwareUpdate::onDownloadFinished(QString filePath, bool success, QString errorString)
{
    ZR_PLAIN("Download finished: %s", qUtf8Printable(filePath));
    // The kind is taken and cleared before any signal goes out. A slot that starts a new download
    // from one of these signals sets m_eDownload itself, and clearing it later would wipe that
    // out.
    const Download kind = m_eDownload;
    m_eDownload = Download::None;

    if (!success) {
        const DownloadManager::Failure failure = m_downloadManager.failure();
        ZR_PLAIN("Download failed: %s", qUtf8Printable(errorString));
        if (failure == DownloadManager::Failure::Cancelled) {
            // The user ended it; the dialog that offered Cancel carries the road on.
            m_bIsDownloadingApp = false;
            return;
        }
        if (!m_bIsDownloadingApp)
            emit newVersions(QString(), QString(), QString(), QString());
        emit updateCheckFailed(failureText(failure), true);
        return;
    }
    // QFileInfo::size() gives 0 for a missing file too, so a file that is gone is handled like an
    // empty one.
    const bool empty = QFileInfo(filePath).size() < 1;

    switch (kind) {
    case Download::Feed:
        if (empty) {
            if (!m_bIsCheckingApp)
                emit newVersions(QString(), QString(), QString(), QString());
            emit updateCheckFailed(QString::fromLatin1(kFetchFailed), true);
        } else if (m_bIsCheckingApp) {
            // False means checkUpdate() has already reported a reason but sent no completion
            // signal, so that signal follows here. On true it has reported everything itself.
            if (!checkUpdate(filePath, QLatin1String(ZR::kFeedApplicationProduct))) {
                ZR_PLAIN("no app updates");
                if (m_bIsStartUp)
                    emit operationFinished(0, true);
                emit applicationUpdateCheckComplete();
            }
        } else if (portOpen()) {
            if (!checkUpdate(filePath, QLatin1String(ZR::kFeedFirmwareProduct))) {
                ZR_PLAIN("no firmware updates");
                if (m_bIsStartUp)
                    emit operationFinished(0, true);
                emit firmwareUpdateCheckComplete();
            }
        }
        return;

    case Download::FirmwareImage:
        // Emptiness is tested before the digest, so the user reads of a failed fetch and not of a
        // failed integrity check.
        if (empty) {
            emit updateCheckFailed(QString::fromLatin1(kFetchFailed), true);
        } else if (!passesIntegrityCheck(filePath)) {
            integrityFailure(filePath);
        } else {
            writeDownloadedImage(filePath);
        }
        return;

    case Download::Installer:
        if (empty) {
            emit updateCheckFailed(QString::fromLatin1(kFetchFailed), true);
        } else if (!passesIntegrityCheck(filePath)) {
            m_bIsDownloadingApp = false;
            integrityFailure(filePath);
        } else {
            // Cleared before the signals, so their slots already see the installer download as
            // over, and onDeviceDetected() reports again.
            m_bIsDownloadingApp = false;
            emit operationFinished(0, true);
            emit appDownLoadFinished(filePath);
        }
        return;

    case Download::None:
        return;
    }
}

void CFirmwareUpdate::writeDownloadedImage(const QString& path)
{
    emit updateText(QStringLiteral("Download finished."));
    // The device gets a moment before the writing starts; a timer keeps the
    // window and the progress dialog alive meanwhile. A coarse timer could end
    // the pause up to a twentieth early.
    const quint64 run = ++m_iWriteRun;
    QTimer::singleShot(ZR::kFirmwareSettleMs, Qt::PreciseTimer, this, [this, run, path]() {
        if (m_bAbort || run != m_iWriteRun)
            return;
        emit updateText(QStringLiteral("Updating firmware..."));
        // The serial thread is looked up after the pause instead of being captured before it. The
        // path has to be set before writeImage(), which passes none itself.
        if (ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance()) {
            serial->setFwFilePath(path);
            writeImage(*serial);
        }
    });
}

// The gate is asked only after a start was refused, so a run that has just begun is not mistaken
// for another transfer.
void CFirmwareUpdate::writeImage(ZRSerialCommunicationThread& serial)
{
    // Another transfer holds the device: nothing is written, and the road ends
    // with words that say what runs. (A refused file was told by the flasher.)
    if (!serial.writeFirmwareToDevice() && ZRTransferGate::instance()->isRunning())
        onUpdaterFailed(ZRTransferText::busyText());
}

bool CFirmwareUpdate::passesIntegrityCheck(const QString& path) const
{
    // An address no feed has named and one whose feed entry had no digest both give an empty
    // string here, and both fail the check.
    const QString expected = m_expectedDigests.value(digestKey(m_downloadUrl));
    if (expected.isEmpty()) {
        ZR_WARN("no digest known for %s", m_downloadUrl.toEncoded().constData());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData() reads the file in pieces up to its end, so a large installer is not held in memory
    // whole; it gives false when the end was not reached.
    if (!hash.addData(&file))
        return false;
    // toHex() writes lower case and checkUpdate() stores digests trimmed and in lower case, so a
    // plain comparison is enough: "AB12" in the feed is kept as "ab12".
    const QString actual = QString::fromLatin1(hash.result().toHex());
    if (actual != expected) {
        ZR_WARN("digest of %s is %s, the feed gives %s", qUtf8Printable(path), qUtf8Printable(actual),
            qUtf8Printable(expected));
        return false;
    }
    return true;
}

void CFirmwareUpdate::integrityFailure(const QString& path)
{
    // The file goes before the signal, so no slot finds the rejected download still in place.
    QFile::remove(path);
    emit updateCheckFailed(QString::fromLatin1(kIntegrityFailed), true);
}

bool CFirmwareUpdate::checkUpdate(const QString& filePath, const QString& productName)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit updateCheckFailed(QString::fromLatin1(kParseFailed), true);
        return false;
    }
    const ZRUpdateFeed::Result feed
        = ZRUpdateFeed::read(&file, ZRUpdateFeed::Query { productName, m_bIsCheckingApp, g_fwVersion, g_appVersion });
    file.close();

    const QString none;
    switch (feed.status) {
    case ZRUpdateFeed::Result::ParseError:
        if (!m_bIsCheckingApp)
            emit newVersions(none, none, none, none);
        emit updateCheckFailed(QString::fromLatin1(kParseFailed), true);
        return false;
    case ZRUpdateFeed::Result::NotFound:
        if (!m_bIsCheckingApp)
            emit newVersions(none, none, none, none);
        // The flag is false here, unlike for a parse error: the feed could be read but held no
        // match.
        emit updateCheckFailed(QString::fromLatin1(kNoUpdate), false);
        return false;
    case ZRUpdateFeed::Result::Read:
        break;
    }

    // What a later download of these addresses must hash to.
    if (!feed.fwUrl.isEmpty())
        m_expectedDigests.insert(digestKey(QUrl::fromUserInput(feed.fwUrl)), feed.fwSha256.trimmed().toLower());
    // Entries stay for the life of the object. A later feed naming the same address replaces its
    // digest, and a missing digest is stored as an empty string, which passesIntegrityCheck()
    // rejects.
    if (!feed.appUrl.isEmpty())
        m_expectedDigests.insert(digestKey(QUrl::fromUserInput(feed.appUrl)), feed.appSha256.trimmed().toLower());

    // Firmware comes first. When both versions are newer, only the firmware pair is filled and the
    // application pair stays empty, so a signal sent from here never offers both.
    if (compareVersions(feed.fwVersion, g_fwVersion) > 0) {
        emit operationFinished(0, true);
        emit newVersions(feed.fwVersion, feed.fwUrl, none, none);
    } else if (compareVersions(feed.appVersion, g_appVersion) > 0) {
        emit operationFinished(0, true);
        emit newVersions(none, none, feed.appVersion, feed.appUrl);
    } else if (!m_bIsCheckingApp) {
        // A start-up check that finds nothing new ends without a message; a check made later tells
        // the user the firmware is up to date.
        if (m_bIsStartUp) {
            emit operationFinished(0, true);
        } else {
            emit newVersions(none, none, none, none);
            emit updateCheckFailed(QString::fromLatin1(kFirmwareUpToDate), false);
        }
        emit firmwareUpdateCheckComplete();
    } else {
        // The message also appears during start-up when bIsInUpdaterMode is set; otherwise a
        // start-up check just ends with code 0.
        if (bIsInUpdaterMode || !m_bIsStartUp)
            emit updateCheckFailed(QString::fromLatin1(kApplicationUpToDate), false);
        else
            emit operationFinished(0, true);
        emit applicationUpdateCheckComplete();
    }
    // Also true when nothing newer was found: it means the feed was read and its outcome reported,
    // so the caller adds no signals.
    return true;
}

void CFirmwareUpdate::onDeviceDetected()
{
    // Silent during an installer download, so that a device appearing meanwhile does not send
    // operationFinished() into it.
    if (!m_bIsDownloadingApp)
        emit operationFinished(9999, false);
}

void CFirmwareUpdate::onUpdaterTimeout()
{
    ZR_PLAIN("onUpdaterTimeout");
    // Set before the signal, so that a slot reading the flag already sees the failure.
    bIsUpdatefailed = true;
    emit updateCheckFailed(QString::fromLatin1(kFlashFailed), false);
}

// Reached in two ways: by the updater's updateFailed signal, and directly from writeImage() with
// the busy text when another transfer holds the device.
void CFirmwareUpdate::onUpdaterFailed(QString reason)
{
    bIsUpdatefailed = true;
    emit updateCheckFailed(reason, false);
}

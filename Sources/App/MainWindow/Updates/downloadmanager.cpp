#include "downloadmanager.h"

#include "zrconstants.h"
#include "zrlog.h"
#include "zrownfolder.h"
#include "zrupdatesconstants.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
// What a network error says happened; the HTTP errors are told apart by the caller.
DownloadManager::Failure failureOf(QNetworkReply::NetworkError error, bool answered)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
        // Closed after its answer began: the file is cut short; before: no answer.
        return answered ? DownloadManager::Failure::Incomplete : DownloadManager::Failure::NoAnswer;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return DownloadManager::Failure::NoAnswer;
    case QNetworkReply::TooManyRedirectsError:
        return DownloadManager::Failure::Redirects;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
        return DownloadManager::Failure::Refused;
    default:
        break;
    }
    // Qt's content, protocol and server error ranges: the server was reached and
    // refused, or answered with something other than the file.
    const int code = int(error);
    if (code >= int(QNetworkReply::ContentAccessDenied) && code <= int(QNetworkReply::UnknownServerError))
        return DownloadManager::Failure::ServerError;
    return DownloadManager::Failure::Unreachable;
}
} // namespace

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent)
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    setMinimumPace(ZR::kDownloadMinimumRateDefault, ZR::kDownloadRateWindowMsDefault);
    connect(&m_paceTimer, &QTimer::timeout, this, &DownloadManager::checkPace);
}

DownloadManager::~DownloadManager()
{
    abandonCurrentReply();
}

void DownloadManager::setMinimumPace(qint64 bytesPerSecond, int windowMs)
{
    m_iMinimumRate = qMax<qint64>(1, bytesPerSecond);
    m_iPaceWindowMs = qMax(1, windowMs);
}

bool DownloadManager::isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void DownloadManager::download(const QUrl& url, const QString& saveDir, ProgressHook hook, qint64 maxBytes)
{
    ZR_PLAIN("Entering");
    discardCurrentReply();
    m_urlQueue.clear();
    ++m_uGeneration;

    m_strError.clear();
    m_eFailure = Failure::None;
    m_pProgressHook = hook;
    m_iDownloaded = 0;
    m_iTotal = 0;
    m_iRedirects = 0;
    m_iMaxBytes = qMax<qint64>(0, maxBytes);
    m_strSaveDir = saveDir;

    // Each request starts in an empty real folder; a link in its place is removed, never followed.
    const QDir dir(saveDir);
    deleteDirRecursively(dir);
    ZROwnFolder::make(dir.path());

    append(url);
    ZR_PLAIN("Exiting");
}

void DownloadManager::append(const QUrl& url)
{
    // A redirect target is queued while its predecessor's reply is still current;
    // the finishing reply starts it directly.
    if (m_urlQueue.isEmpty() && !m_pCurrentReply) {
        const quint64 generation = m_uGeneration;
        QTimer::singleShot(0, this, [this, generation]() {
            if (generation == m_uGeneration && !m_pCurrentReply)
                startNextDownload();
        });
    }
    m_urlQueue.append(url);
    ++m_iTotal;
}

QString DownloadManager::saveFileName(const QUrl& url)
{
    // The decoded last path segment never holds a "/"; "." and ".." would name a folder.
    QString name = url.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("index.html");
    const QString path = m_strSaveDir + QLatin1Char('/') + name;
    m_strSavedFile = QFileInfo(path).absoluteFilePath();
    if (QFile::exists(path))
        QFile::remove(path);
    return path;
}

void DownloadManager::startNextDownload()
{
    if (m_urlQueue.isEmpty()) {
        ZR_PLAIN("%d/%d files downloaded successfully", m_iDownloaded, m_iTotal);
        emit finished(m_strSavedFile, m_iDownloaded == m_iTotal, m_strError + QLatin1Char('!'));
        return;
    }

    const QUrl url = m_urlQueue.takeFirst();
    if (!isFetchable(url)) {
        fail(Failure::Refused,
            QStringLiteral("Refused to fetch '%1': only http and https are fetched")
                .arg(url.toString(QUrl::RemoveUserInfo)));
        startNextDownload();
        return;
    }

    const QString fileName = saveFileName(url);
    m_outputFile.setFileName(fileName);
    if (!m_outputFile.open(QIODevice::WriteOnly)) {
        m_strError = m_outputFile.errorString();
        m_eFailure = Failure::WriteFailed;
        ZR_PLAIN_WARN("Problem opening save file '%s' for download '%s': %s", qUtf8Printable(fileName),
            url.toEncoded().constData(), qUtf8Printable(m_outputFile.errorString()));
        startNextDownload();
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects are followed by this queue, where they are counted and checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!m_pNetworkManager)
        m_pNetworkManager = new QNetworkAccessManager(this);
    m_pCurrentReply = m_pNetworkManager->get(request);
    connect(m_pCurrentReply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    connect(m_pCurrentReply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
    connect(m_pCurrentReply, &QNetworkReply::readyRead, this, &DownloadManager::downloadReadyRead);
    // An announced length over the limit fails before any of the body is written.
    connect(m_pCurrentReply, &QNetworkReply::metaDataChanged, this, [this]() { withinLimit(0); });
    // A server that stops sending, or sends too slowly to ever finish, ends the
    // request instead of leaving its dialog waiting.
    m_iReplyBytes = 0;
    m_iWindowStart = 0;
    m_paceTimer.start(m_iPaceWindowMs);
    ZR_PLAIN("Downloading %s.", url.toEncoded().constData());
}

void DownloadManager::downloadReadyRead()
{
    if (!m_pCurrentReply || !m_outputFile.isOpen() || !withinLimit(m_pCurrentReply->bytesAvailable()))
        return;
    const QByteArray bytes = m_pCurrentReply->readAll();
    m_iReplyBytes += bytes.size();
    m_outputFile.write(bytes);
}

void DownloadManager::checkPace()
{
    if (!m_pCurrentReply) {
        m_paceTimer.stop();
        return;
    }
    const qint64 arrived = m_iReplyBytes - m_iWindowStart;
    m_iWindowStart = m_iReplyBytes;
    const qint64 wanted = m_iMinimumRate * m_iPaceWindowMs / 1000;
    if (arrived >= qMax<qint64>(1, wanted))
        return;
    stopCurrent(Failure::NoAnswer,
        QStringLiteral("Download of '%1' stopped: %2 bytes in %3 ms, fewer than %4")
            .arg(m_pCurrentReply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
            .arg(arrived)
            .arg(m_iPaceWindowMs)
            .arg(wanted));
}

void DownloadManager::cancel()
{
    if (!isRunning())
        return;
    // A start still waiting for its zero-time timer is dropped with the queue.
    ++m_uGeneration;
    m_urlQueue.clear();
    if (m_pCurrentReply) {
        stopCurrent(Failure::Cancelled, QStringLiteral("Cancelled"));
        return;
    }
    fail(Failure::Cancelled, QStringLiteral("Cancelled"));
    startNextDownload();
}

void DownloadManager::fail(Failure why, const QString& error)
{
    m_eFailure = why;
    m_strError = error;
    ZR_WARN("%s", qUtf8Printable(error));
}

void DownloadManager::stopCurrent(Failure why, const QString& error)
{
    discardCurrentReply();
    fail(why, error);
    startNextDownload();
}

bool DownloadManager::withinLimit(qint64 incoming)
{
    if (!m_pCurrentReply)
        return false;
    qint64 limit = m_iMaxBytes;
    bool announced = false;
    const qint64 length = m_pCurrentReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    if (announced && length >= 0)
        limit = qMin(limit, length);
    const qint64 have = m_outputFile.isOpen() ? m_outputFile.size() : 0;
    if ((!announced || length <= m_iMaxBytes) && have + incoming <= limit)
        return true;
    // Stopped here: a server must not fill the disk.
    stopCurrent(Failure::TooLarge,
        QStringLiteral("Download of '%1' stopped: larger than %2 bytes")
            .arg(m_pCurrentReply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
            .arg(limit));
    return false;
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (m_pProgressHook)
        m_pProgressHook(bytesTotal, bytesReceived);
}

void DownloadManager::downloadFinished()
{
    QNetworkReply* reply = m_pCurrentReply;
    if (!reply || reply != sender())
        return;
    downloadReadyRead();
    if (m_pCurrentReply != reply)
        return; // its last bytes went over the limit; the request has ended
    m_paceTimer.stop();
    const qint64 written = m_outputFile.size();
    const bool writeFailed = m_outputFile.error() != QFileDevice::NoError;
    m_outputFile.close();
    bool announced = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = status.isValid();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    const QUrl resolved = target.isEmpty() ? QUrl() : reply->url().resolved(target);
    const bool redirected = !resolved.isEmpty() && resolved != reply->url();
    // A redirect that leads nowhere new is not the file either: its body is the
    // server's note about moving, which must never be read as the feed or image.
    const bool deadEndRedirect = !redirected && status.toInt() >= 300 && status.toInt() < 400;
    bool whole = false;

    if (reply->error() != QNetworkReply::NoError) {
        ZR_PLAIN_WARN("Failed: %s:%d\n", qUtf8Printable(reply->errorString()), int(reply->error()));
        m_strError = reply->errorString();
        m_eFailure = failureOf(reply->error(), answered);
    } else if (writeFailed) {
        m_strError = QStringLiteral("Could not write %1 (%2 bytes written)").arg(m_outputFile.fileName()).arg(written);
        m_eFailure = Failure::WriteFailed;
        ZR_PLAIN_WARN("Failed: %s:%d\n", qUtf8Printable(m_strError), 0);
    } else if (deadEndRedirect) {
        fail(Failure::Redirects,
            (resolved.isEmpty() ? QStringLiteral("Redirect of '%1' names no target")
                                : QStringLiteral("Redirect of '%1' leads back to itself"))
                .arg(reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    } else if (announced && written < length) {
        // The connection ended early and Qt calls that a success.
        fail(Failure::Incomplete,
            QStringLiteral("Download of '%1' cut short: %2 of %3 bytes")
                .arg(reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
                .arg(written)
                .arg(length));
    } else {
        ZR_PLAIN("Succeeded.");
        ++m_iDownloaded;
        whole = true;
    }
    // Only a whole file stays: a cut one, an error page, a half-written one or a
    // redirect's own body (which is not the file asked for) goes at once.
    if (!whole || redirected)
        QFile::remove(m_outputFile.fileName());

    if (redirected) {
        ZR_PLAIN("redirected URL is %s", resolved.toEncoded().constData());
        if (++m_iRedirects > ZR::kMaxRedirects) {
            // Counted as a URL that never finished, so the request reports failure.
            fail(Failure::Redirects, QStringLiteral("Too many redirects"));
            ++m_iTotal;
        } else {
            append(resolved);
        }
    }

    m_pCurrentReply = nullptr;
    reply->deleteLater();
    startNextDownload();
}

void DownloadManager::abandonCurrentReply()
{
    if (!m_pCurrentReply)
        return;
    QNetworkReply* reply = m_pCurrentReply;
    m_pCurrentReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_outputFile.close();
    m_paceTimer.stop();
}

void DownloadManager::discardCurrentReply()
{
    if (!m_pCurrentReply)
        return; // the file of a finished reply is whole, or already gone
    // A cut file is no file: nothing of it stays behind.
    const QString part = m_outputFile.fileName();
    abandonCurrentReply();
    QFile::remove(part);
}

void DownloadManager::deleteDirRecursively(const QDir& dir)
{
    ZROwnFolder::remove(dir.path());
}

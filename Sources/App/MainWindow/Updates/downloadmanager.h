#pragma once
// Fetches files over HTTP one at a time into a freshly emptied folder, follows
// redirects, keeps each file within its byte limit and above a minimum pace while
// it arrives, reports progress through an optional hook, and emits finished() once
// the queue has run dry, leaving no part of a file that did not arrive whole.
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class DownloadManager : public QObject
{
    Q_OBJECT
public:
    using ProgressHook = void (*)(qint64 total, qint64 received);

    // Why the last request failed, for the words the user reads.
    enum class Failure {
        None,
        Unreachable, // no connection to the server could be made
        NoAnswer,    // the server fell silent, or sent slower than the minimum pace
        Incomplete,  // the connection ended before the announced length arrived
        TooLarge,    // beyond the byte limit, or announced so
        ServerError, // the server answered with an HTTP error
        Redirects,   // redirected too many times, to itself, or with no target
        Refused,     // an address that is not plain or secure HTTP
        WriteFailed, // the file could not be saved
        Cancelled,   // cancel()
    };

    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    // Empties and re-creates saveDir, then downloads url into it. A request
    // made while another is still running abandons the earlier one. A file is
    // held to `maxBytes`, and to the length the server announces when it
    // announces one below that: beyond it the download stops, its part is
    // deleted and the request fails.
    void download(const QUrl& url, const QString& saveDir, ProgressHook hook, qint64 maxBytes);
    void append(const QUrl& url);
    // Ends the running request at once: its part file is removed and finished()
    // reports it failed (Failure::Cancelled). Nothing happens when none runs.
    void cancel();
    bool isRunning() const { return m_pCurrentReply || !m_urlQueue.isEmpty(); }
    Failure failure() const { return m_eFailure; }
    // A download that brings fewer than bytesPerSecond * windowMs / 1000 bytes
    // in any window of windowMs (counted from its request) is given up.
    void setMinimumPace(qint64 bytesPerSecond, int windowMs);

    // Only plain and secure HTTP is fetched, the first URL and redirect targets alike.
    static bool isFetchable(const QUrl& url);

signals:
    void finished(QString filePath, bool success, QString errorString);

private slots:
    void startNextDownload();
    void downloadReadyRead();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished();

private:
    QString saveFileName(const QUrl& url);
    // The folder and all it holds, through the program's one road that never follows a link.
    void deleteDirRecursively(const QDir& dir);
    void abandonCurrentReply();
    // abandonCurrentReply() and the removal of its part file; nothing when no reply runs.
    void discardCurrentReply();
    bool withinLimit(qint64 incoming);
    void checkPace();
    // Ends the current reply unfinished, removes its part file and goes on with the queue.
    void stopCurrent(Failure why, const QString& error);
    void fail(Failure why, const QString& error);

    // Made on the first download: a network access manager loads the system's
    // network plugins and their D-Bus connection, which a program that never
    // downloads need not carry.
    QNetworkAccessManager* m_pNetworkManager = nullptr;
    QList<QUrl> m_urlQueue;
    QNetworkReply* m_pCurrentReply = nullptr;
    QFile m_outputFile;
    int m_iDownloaded = 0;
    int m_iTotal = 0;
    int m_iRedirects = 0;
    qint64 m_iMaxBytes = 0;
    QString m_strSaveDir;
    QString m_strSavedFile;
    QString m_strError;
    Failure m_eFailure = Failure::None;
    QTimer m_paceTimer;
    qint64 m_iMinimumRate = 0;
    int m_iPaceWindowMs = 0;
    qint64 m_iReplyBytes = 0;  // body bytes of the current reply so far
    qint64 m_iWindowStart = 0; // m_iReplyBytes when the current pace window began
    ProgressHook m_pProgressHook = nullptr;
    quint64 m_uGeneration = 0; // tells a stale zero-time start from the current request's
};

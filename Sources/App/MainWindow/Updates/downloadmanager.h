#pragma once
// Fetches files over HTTP one at a time into a freshly emptied folder, follows
// redirects, keeps each file within its byte limit while it arrives and reports
// progress through an optional hook; emits finished() once the queue has run dry.
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class DownloadManager : public QObject
{
    Q_OBJECT
public:
    using ProgressHook = void (*)(qint64 total, qint64 received);

    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    // Empties and re-creates saveDir, then downloads url into it. A request
    // made while another is still running abandons the earlier one. A file is
    // held to `maxBytes`, and to the length the server announces when it
    // announces one below that: beyond it the download stops, its part is
    // deleted and the request fails.
    void download(const QUrl& url, const QString& saveDir, ProgressHook hook, qint64 maxBytes);
    void append(const QUrl& url);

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
    void deleteDirRecursively(const QDir& dir);
    void abandonCurrentReply();
    bool withinLimit(qint64 incoming);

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
    ProgressHook m_pProgressHook = nullptr;
    quint64 m_uGeneration = 0; // tells a stale zero-time start from the current request's
};

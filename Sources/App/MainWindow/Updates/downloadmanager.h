#pragma once
// Fetches files over HTTP one at a time into a freshly emptied folder, follows
// redirects and reports progress through an optional hook; emits finished()
// once the queue has run dry.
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
    // made while another is still running abandons the earlier one.
    void download(const QUrl& url, const QString& saveDir, ProgressHook hook);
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
    QString m_strSaveDir;
    QString m_strSavedFile;
    QString m_strError;
    ProgressHook m_pProgressHook = nullptr;
    quint64 m_uGeneration = 0; // tells a stale zero-time start from the current request's
};

#pragma once
// The update checker: carries out every update request, posted to it as custom
// events 1001 to 1006. It downloads the update feed, firmware images and
// installers, has the feed read, reports new versions, hands a downloaded or
// chosen image to the flasher and reports every outcome by signal.
//
// It is a thread object whose thread never starts: everything it does runs on
// the GUI thread.
#include "downloadmanager.h"

#include <QByteArray>
#include <QEvent>
#include <QHash>
#include <QThread>
#include <QUrl>

class ZRSerialCommunicationThread;

class CFirmwareUpdate : public QThread
{
    Q_OBJECT
public:
    enum UpdateEvent {
        CheckApplication = 1001,
        CheckFirmware = 1002,
        WriteFirmwareFile = 1003,
        CheckFirmwareVariant = 1004,
        DownloadFirmware = 1005,
        DownloadInstaller = 1006,
    };

    static CFirmwareUpdate* instance(QObject* parent = nullptr);
    static CFirmwareUpdate* m_pInstance;
    ~CFirmwareUpdate() override;

    // Reads a saved feed and reports the outcome by signal; false when it
    // stopped early (the reason has then been reported).
    bool checkUpdate(const QString& filePath, const QString& productName);
    static int compareVersions(const QString& newVersion, const QString& currentVersion);
    // Progress hook of image and installer downloads.
    static void progressCallback(qint64 total, qint64 received);

    // The feed URL with a fresh "?unused=" suffix, from the UpdateServer setting.
    QUrl feedRequestUrl();
    // The base folder of update downloads under the home folder.
    static QString downloadDir();
    // Ends the running download as if it had never been asked for: its part file
    // goes and nothing more is reported (whoever cancelled carries the road on).
    // False when no download runs.
    bool cancelDownload();
    // What the user reads when a download failed for this reason.
    static QString failureText(DownloadManager::Failure failure);

    DownloadManager m_downloadManager;
    QUrl m_updateUrl;
    bool m_bAbort = false;
    bool m_bIsCheckingApp = false;
    bool m_bIsDownloadingApp = false;

signals:
    void newVersions(QString fwVersion, QString fwUrl, QString appVersion, QString appUrl);
    void updateCheckFailed(QString errorString, bool syncRequired);
    void operationFinished(int code, bool bClose);
    void updateText(QString text);
    void dataSent(qint64 totalBytes, qint64 receivedBytes);
    void appDownLoadFinished(QString installerPath);
    void firmwareUpdateCheckComplete();
    void applicationUpdateCheckComplete();

public slots:
    void onDownloadFinished(QString filePath, bool success, QString errorString);
    void onDeviceDetected();
    void onUpdaterTimeout();
    // The flasher refused an image or gave up a run.
    void onUpdaterFailed(QString reason);

protected:
    void customEvent(QEvent* event) override;
    void run() override;

private:
    explicit CFirmwareUpdate(QObject* parent);
    enum class Download { None, Feed, FirmwareImage, Installer };
    void startDownload(Download kind, const QUrl& url, const QString& folder, DownloadManager::ProgressHook hook);
    void disconnectedRoad();
    // True when the file's SHA-256 digest equals the one the feed gave for the URL it came from.
    bool passesIntegrityCheck(const QString& path) const;
    void integrityFailure(const QString& path);
    void writeDownloadedImage(const QString& path);
    // Starts the flasher on the serial thread's image, or tells why it cannot start.
    void writeImage(ZRSerialCommunicationThread& serial);

    Download m_eDownload = Download::None;
    QUrl m_downloadUrl;
    QHash<QString, QString> m_expectedDigests; // feed URL (fully encoded) -> lower-case hex SHA-256
    quint64 m_iWriteRun = 0; // tells a stale settle timer from the current one
};

#pragma once
// The settings store: the interface language, the firmware and application
// update policies and the dates of their last checks, kept in the platform's
// native settings (organisation "Klevaron", application "ZR 240", group
// "Settings"). Callers assign the public fields and then call writeSettings.
#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>

class ZRSettings
{
public:
    static ZRSettings* getInstance();
    static ZRSettings* m_Instance;

    void readSettings();
    void writeSettings();
    // Defaults in memory only; nothing is written.
    void resetToDefaults();

    QByteArray widgetState();
    QByteArray windowsState();
    QByteArray windowsGeometry();
    void saveWidgetState(const QByteArray& state);
    void saveWindowsState(const QByteArray& state);
    void saveWindowsGeometry(const QByteArray& geometry);

    // The update server's base URL (key "UpdateServer"), read at each call.
    static QString updateServer();
    // The slowest pace a download may keep (keys "DownloadMinimumRate" and
    // "DownloadRateWindow"), read at each call; values out of range fall back
    // to the defaults.
    struct DownloadPace
    {
        qint64 minimumBytesPerSecond;
        int windowMs;
    };
    static DownloadPace downloadPace();

    qint32 m_iLanguage = 0;
    bool m_bManualUpdate = false;
    bool m_bMonthlyUpdate = false;
    bool m_bAppManualUpdate = false;
    bool m_bAppMonthlyUpdate = false;
    QDateTime m_dtLastCheckedDate;
    QDateTime m_dtAppLastCheckedDate;
    QMutex m_mutex;
    // Shown by the Preferences dialog until the device reports its own; never stored.
    qint32 m_iUsbRecordLevel = 12;
    qint32 m_iUsbPlaybackMix = 50;

private:
    ZRSettings();
};

#pragma once
// The program's one window: it shows the splash, builds the process-wide
// services and panels in a fixed order, shows itself when the splash time is
// over and only then starts the serial thread; it closes in order.
#include "zrshellglobals.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

class QTimer;
class ZRSplashScreen;
class ZRSerialCommunicationThread;
class CFirmwareUpdate;
class ZRDatabaseManager;

class ZRMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZRMainWindow(QWidget* parent = nullptr);
    ~ZRMainWindow() override;

    // Registers the resource file and shows the splash with `text`.
    void showSplash(QString text, bool onTop);
    // Builds the window's content and the services, in their fixed order.
    void initialize();
    void startSplashTimer(int ms);
    // Opens the About window (the splash picture with the About text).
    void showAbout(QString text, bool onTop);
    // From now on SIGTERM, SIGHUP and SIGINT close the window as a close asked
    // for by nobody: every question takes the program's own answer. A second
    // signal ends the program at once, between two messages.
    void closeOnSessionSignals();

    ZRSplashScreen* m_pSplashScreen = nullptr;
    ZRSerialCommunicationThread* m_pSerialThread = nullptr;
    CFirmwareUpdate* m_pUpdateChecker = nullptr;
    bool m_bIsDeviceDetected = false;
    bool m_bIsCloseDeferred = false; // a close asked for during a manager dispatch waits for its end
    bool m_bIsClosing = false;       // closeEvent runs (its questions may be open)
    bool m_bIsSessionEnding = false; // a signal asked for the close: nobody answers its questions
    int m_iSessionSignals = 0;       // signals heard so far
    QTimer* m_pSessionEndBound = nullptr; // ends the program should the close outlast its bound
    QString m_strBackupPath; // <home>/Klevaron/TarvoZudorirer/Backups

signals:
    void firmwareUpdateCheckComplete();
    void applicationUpdateCheckComplete();

public slots:
    void finishSplashTimer();
    void appExit();
    void onDeviceDetected();
    // The update prompts.
    void onNewVersions(QString fwVersion, QString fwUrl, QString appVersion, QString appUrl);
    void onAppDownLoadFinished(QString installer);
    void onBackUpComplete();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The steps of initialize(), in their order.
    void clearEarlierDownloads();
    void placeWindow();
    ZRDatabaseManager* openPresetStore();
    void buildToolbar();
    void buildPanels(QWidget* central);
    void connectEditorPanels(ZRDatabaseManager* store);
    void createSerialThread();
    void connectLibraryPanel(ZRDatabaseManager* store);
    void startUpdateChecker();
    void startSerialThread();
    void stopSerialThread();
    void onSessionSignal(int signalNumber);
    // The questions and dialogs open now take the answer that lets the close go on.
    void answerOpenQuestionsForSessionEnd();
    [[noreturn]] void endAtOnce(int signalNumber);

    QTimer* m_pSplashTimer = nullptr;
    QElapsedTimer m_splashClock;
};

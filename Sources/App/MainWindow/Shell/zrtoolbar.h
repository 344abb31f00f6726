#pragma once
// The main window's toolbar: the maker's logo, the connection status, Backup,
// Restore, Settings and Help. It also conducts what happens when the device comes
// and goes: the connection chain (state, version and update checks on the first
// connection of a run, subscription), the preset cache sync with the sync id
// file, and the clean-up when the device is removed.
#include <QToolBar>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;

class ZRToolbar : public QToolBar
{
    Q_OBJECT

public:
    ZRToolbar(const QString& title, QWidget* parent = nullptr);
    explicit ZRToolbar(QWidget* parent);
    ~ZRToolbar() override;

    void initialize();

    // The steps of Backup and Restore after the file was chosen (the slots below
    // ask for the file first).
    void startBackupTo(const QString& chosenPath);
    void startRestoreFrom(const QString& path);

    bool isConnected() const { return m_bIsConnected; }
    QString syncId() const { return m_strSyncId; }
    QMessageBox* waitBox() const { return m_pWaitBox; }

    // While held (the window is closing), the connection chain starts nothing: the
    // step that came due is kept and runs when the hold ends, unless the device went.
    void holdConnectionChain(bool hold);

public slots:
    // Connection chain
    void onDeviceDetected();
    void onDeviceRemoved();
    void onCurrentStateInfo();
    void onResendStateRequest();
    void onFirmwareVersionInfoReceived(QString version);
    void onFirmwareVersionFailed();
    void checkFirmwareUpdateOnStart();
    void onFirmwareUpdateComplete();
    // The flasher gave up a run (refused image, failed block, or the device still in
    // update mode after COMPLETE).
    void onFirmwareUpdateFailed(QString reason);
    void onApplicationUpdateComplete();
    void onSubscribeToDevice();
    void onTabSelectionChanged(int tabType);

    // Preset cache sync
    void onSubscribedToDevice();
    void onSyncDataReceived(QString deviceSyncId);
    void onSyncDataUnavailable();
    void syncPresetsWithDevice();
    void onUpdateSyncIDInDevice();
    void onUpdateSyncIDInFile(QString syncId);
    void onSyncPresets();

    // Actions
    void onBackupClicked();
    void onRestoreClicked();
    void ShowSettingsDialog();
    void showUserManual();
    void showAbout();
    void showHelpMenu();

    // Kept for the toolbar's interface; nothing connects them.
    void setObjectNameForActionWidget(QAction* action, QString name);
    void DeleteClicked();
    void ShareClicked();
    void ImportClicked();
    void showZRManManual();
    void onCopyClicked();
    void onPasteClicked();

signals:
    // The library's User tab is emptied (its banks are about to be read again).
    void userBankCleared();
    // The library and the editor views show no device any more.
    void windowCleared();

private:
    // Starts the firmware check of the start-up road when it is due; false when none started.
    bool startFirmwareCheckIfDue();
    // Applies the application update policy; the road ends in the subscription.
    void applyApplicationPolicy();
    void startFirmwareCheck();
    void startApplicationCheck();
    // Drops the cached factory presets (if any) and reads them again from the device.
    void readFactoryPresets(int cachedCount);
    void clearWindow();
    void deleteWaitBox();
    // True when the step must not run now: the chain is held (`step` is then kept for
    // the hold's end), or the step belongs to a connection that has gone (dropped).
    bool heldBack(std::function<void()> step);
    // Backup and Restore can start only with a device and while no transfer runs.
    void allowTransfers();
    // False, and the user told what runs, while a transfer holds the device.
    bool deviceFree();

    QMenu* m_pHelpMenu = nullptr;
    QPushButton* m_pHelpButton = nullptr;
    QLabel* m_pLogoLabel = nullptr;
    QLabel* m_pStatusLabel = nullptr;
    QAction* m_pHelpAction = nullptr;
    QAction* m_pAboutAction = nullptr;
    QAction* m_pSettingsAction = nullptr;
    QAction* m_pRestoreAction = nullptr;
    QAction* m_pBackupAction = nullptr;
    QAction* m_pSeparator1 = nullptr;
    QAction* m_pSeparator2 = nullptr;
    QAction* m_pSeparator3 = nullptr;
    QString m_strSyncId;
    QString m_strDeviceSyncId;    // the id the device told at this connection's last sync
    QString m_strConfirmedSyncId; // the last id the device took in this connection, its factory presets cached
    QString m_strBackupFolder;
    QMessageBox* m_pWaitBox = nullptr;
    QMessageBox* m_pRestoreBox = nullptr;
    bool m_bIsConnected = false;
    bool m_bFirstDetectionDone = false;
    bool m_bChainHeld = false;
    std::function<void()> m_heldStep;
    quint64 m_uChainSession = 0; // the connection the chain runs for; 0 before the first detection
};

#pragma once
// The pedal-board dock in the middle of the main window. It hosts the pedal
// board and owns the dialogs that keep the user waiting while presets travel
// between the device, the database and files, and the one information box
// through which the other subsystems report problems.
#include <QDockWidget>
#include <QPointer>

class PedalLayout;
class QMessageBox;
class QProgressDialog;
struct stPresetData;

class ZRMainWidget : public QDockWidget
{
    Q_OBJECT

public:
    static ZRMainWidget* getInstance(QString title = QString(), QWidget* parent = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    static ZRMainWidget* m_pInstance;
    ~ZRMainWidget() override;

    void showProgressDialogForPresetsBackup();
    void showProgressDialogForPresetsRestore();
    void showProgressDialogForLoadingPresets();
    QProgressDialog* getProgressDialog();
    // The waiting box of a preset import; the text is not shown.
    void showProgressDialog(QString text);
    // Closes the backup or restore dialog and the two boxes (a new device came); a
    // transfer's failure not answered yet stays on screen until the user answers it.
    void dismissAllDialogs();

    PedalLayout* m_pPedalLayout = nullptr;
    QPointer<QProgressDialog> m_pFirmwareProgressDialog;
    QPointer<QProgressDialog> m_pLoadingPresetsDialog;
    QPointer<QProgressDialog> m_pBackupRestoreDialog;
    QPointer<QProgressDialog> m_pUserPresetNamesDialog;
    QMessageBox* m_pImportBox = nullptr;
    QMessageBox* m_pMessageBox = nullptr;

signals:
    // A backup's file is whole: the shell's wiring relays the backup's finished(path) here.
    void backUpComplete();

public slots:
    void onShowProgressDialogForUserPresetNames();
    void onProgressDialogUpdateForLoadingPresets(QString text, int percent);
    void onProgressUpdateForUserPresetNames(int percent);
    void onProgressUpdateForBackUpOrRestore(QString text, int percent, bool isBackup);
    void onProgressDialogUpdate(QString text, int value);
    void onLoadingPresetFailed();
    // The factory read was stopped for the close: its dialog goes, untold.
    void onLoadingPresetStopped();
    void onLoadingPresetsFailed();
    void onShowMessageBox(QString strText);
    void onHideProgressDialog(bool success);
    // The import failed on the device's side, not the file's: the box closes and `text` is shown.
    void onImportFailedOnDevice(QString text);
    // A backup's failure is told with `why` on a line of its own, when known.
    void onBackUpOrRestoreFailed(bool bIsBackUp, const QString& why = QString());
    // Stores one preset the device took during a restore; owns the record.
    void onUpdateDbAfterRestorePreset(stPresetData* pPresetData);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ZRMainWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags);
    void initialize();
    QProgressDialog* showWaitingDialog(QPointer<QProgressDialog>& field, const QString& label);
    QMessageBox* makeInformationBox(const QString& text);

    bool m_bFailureUnanswered = false; // the information box tells a transfer's failure
};

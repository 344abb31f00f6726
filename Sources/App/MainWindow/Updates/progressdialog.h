#pragma once
// The one modal dialog that follows every update operation: a status text, a
// busy animation until measured progress is known, then a bar with its
// percentage, a warning while firmware is written, a Cancel button while a
// download runs when its builder offers one, and at the end a result message
// with an OK button. Driven entirely by signals.
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    // status() before any operation has finished while the dialog was shown.
    static constexpr int NoStatus = -2;

    explicit ProgressDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ProgressDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Lays the dialog out with the text and runs it modally; returns when it
    // is done or hidden. A dialog given to close is closed first, and this
    // dialog then deletes itself when it closes.
    void showProgess(const QString& text, QDialog* dialogToClose = nullptr);
    // The same layout shown without waiting.
    void showDialog(const QString& text);
    // Shows Cancel until the download moves on (a status text or a result);
    // Cancel ends the update checker's download and the dialog, and the road
    // goes on as after a failed download (syncPresets, acknowledged).
    void offerCancel();
    int status() const { return m_iStatus; }

signals:
    void syncPresets();
    // The user closed the dialog with its OK button: the road it showed is over.
    void acknowledged();

public slots:
    void onOperationFinished(QString message, bool syncRequired);
    void onOperationFinished(int i, bool bClose);
    void onCancelClicked();
    void onUpdateText(QString text);
    void onProgress(qlonglong totalBytes, qlonglong sentBytes);
    void onAccept();
    void onCancelDownload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool isShown() const { return isVisible() && !isHidden(); }
    void prepareMessageRow(const QString& text);
    void addBusyBarAndButton();
    void stopBusy();
    void showOk();
    void withdrawCancel();
    void cutUpdateConnections();
    QFont boldFont(const QFont& base) const;

    QVBoxLayout* m_pMainLayout = nullptr;
    QHBoxLayout* m_pMessageRow = nullptr;
    QHBoxLayout* m_pWarningRow = nullptr;
    QLabel* m_pMessageLabel = nullptr;
    QLabel* m_pPercentLabel = nullptr;
    QLabel* m_pWarningText = nullptr;
    QLabel* m_pWarningIcon = nullptr;
    QLabel* m_pBusyLabel = nullptr;
    QMovie* m_pBusyMovie = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    bool m_bCancelOffered = false;
    int m_iStatus = NoStatus;
    bool m_bSyncRequired = false;
};

#include "progressdialog.h"
#include "zrsharedflags.h"
#include "zrwindowhost.h"

#include "firmwareupdate.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char kUpdatingFirmware[] = "Updating firmware...";
const char kDisconnectedFailure[]
    = "Update Failed : Device is disconnected. Please close Tarvo Zudorirer. Cycle the power on the device, check "
      "the USB connection and then restart Tarvo Zudorirer.";
} // namespace

ProgressDialog::ProgressDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setFixedSize(400, 150);
    // A title bar without close, minimise or maximise buttons, whatever the caller asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_bSyncRequired = false;

    // Both rows belong to the main layout from the start, so they go with the dialog
    // even when it is never shown; the show functions only fill them.
    m_pMainLayout = new QVBoxLayout(this);
    m_pMessageRow = new QHBoxLayout();
    m_pMainLayout->addLayout(m_pMessageRow);
    m_pWarningRow = new QHBoxLayout();
    m_pMainLayout->addLayout(m_pWarningRow);

    m_pMessageLabel = new QLabel(this);
    m_pMessageLabel->setObjectName(QStringLiteral("CantoraLabel"));
    m_pPercentLabel = new QLabel(this);
    m_pPercentLabel->setObjectName(QStringLiteral("CantoraLabel"));
    m_pWarningText = new QLabel(this);
    m_pWarningIcon = new QLabel(this);
    m_pWarningIcon->setObjectName(QStringLiteral("ZRWarningIcon"));
    m_pWarningIcon->hide();
    m_pBusyLabel = new QLabel(this);
    m_pBusyLabel->setObjectName(QStringLiteral("CantoraLabel"));
    m_pBusyMovie = new QMovie(QStringLiteral(":/images/progress.gif"), QByteArray(), this);
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setMinimumWidth(350);
    m_pProgressBar->setMaximum(100);
    m_pBusyMovie->setCacheMode(QMovie::CacheAll);
    m_pBusyLabel->setFixedSize(32, 32);
    m_pBusyMovie->setScaledSize(m_pBusyLabel->size());
    m_pBusyLabel->setAlignment(Qt::AlignCenter);
    m_pOkButton = new QPushButton(QStringLiteral("OK"), this);
    m_pOkButton->setObjectName(QStringLiteral("CancelProgress"));
    m_pCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancelButton->setObjectName(QStringLiteral("CancelProgress"));
    m_pCancelButton->hide();
    connect(m_pCancelButton, &QPushButton::clicked, this, &ProgressDialog::onCancelDownload);

    setObjectName(QStringLiteral("ProgressDialog"));
    installEventFilter(this);
}

ProgressDialog::~ProgressDialog()
{
    // The two rows join the main layout only when the dialog is shown; a dialog
    // destroyed unshown still owns them.
    if (!m_pMessageRow->parent())
        delete m_pMessageRow;
    if (!m_pWarningRow->parent())
        delete m_pWarningRow;
}

QFont ProgressDialog::boldFont(const QFont& base) const
{
    QFont font(base);
    font.setWeight(75);
    font.setPixelSize(14);
    return font;
}

void ProgressDialog::prepareMessageRow(const QString& text)
{
    m_pMainLayout->setContentsMargins(5, 5, 5, 5);
    m_pMainLayout->setSpacing(10);

    m_pMessageLabel->setMinimumWidth(int(width() * 0.7));
    m_pMessageLabel->setAlignment(Qt::AlignRight);
    m_pMessageLabel->setFont(boldFont(m_pMessageLabel->font()));
    m_pMessageLabel->setWordWrap(true);
    m_pMessageLabel->setText(text);
    m_pMessageRow->addWidget(m_pMessageLabel, 0, Qt::AlignCenter);

    m_pPercentLabel->setMinimumWidth(100);
    m_pPercentLabel->setAlignment(Qt::AlignLeft);
    m_pPercentLabel->setFont(boldFont(m_pPercentLabel->font()));
    m_pPercentLabel->setWordWrap(true);
    m_pPercentLabel->setText(QString());
    m_pMessageRow->addWidget(m_pPercentLabel, 0, Qt::AlignCenter);
}

void ProgressDialog::addBusyBarAndButton()
{
    m_pBusyLabel->show();
    m_pMainLayout->addWidget(m_pBusyLabel, 0, Qt::AlignCenter);
    if (m_pBusyMovie->isValid()) {
        m_pBusyLabel->setMovie(m_pBusyMovie);
        m_pBusyMovie->start();
    } else {
        m_pBusyLabel->hide();
    }

    m_pMainLayout->addWidget(m_pProgressBar, 0, Qt::AlignCenter);
    m_pProgressBar->hide();

    m_pMainLayout->addWidget(m_pOkButton, 0, Qt::AlignCenter);
    connect(m_pOkButton, &QPushButton::clicked, this, &ProgressDialog::onCancelClicked);
    m_pOkButton->setEnabled(true);
    m_pOkButton->hide();

    m_pMainLayout->addWidget(m_pCancelButton, 0, Qt::AlignCenter);
    m_pCancelButton->setVisible(m_bCancelOffered);
}

void ProgressDialog::offerCancel()
{
    m_bCancelOffered = true;
    m_pCancelButton->show();
}

void ProgressDialog::withdrawCancel()
{
    m_bCancelOffered = false;
    m_pCancelButton->hide();
}

void ProgressDialog::onCancelDownload()
{
    if (!m_bCancelOffered)
        return;
    withdrawCancel();
    if (CFirmwareUpdate::m_pInstance)
        CFirmwareUpdate::m_pInstance->cancelDownload();
    // Ends as a failed download's OK does: the connection chain goes on.
    m_bSyncRequired = true;
    onCancelClicked();
}

void ProgressDialog::showProgess(const QString& text, QDialog* dialogToClose)
{
    prepareMessageRow(text);

    // Beside its icon the warning is wider than the fixed dialog: it wraps in the
    // room the row leaves it rather than lose its end at the moment it matters most.
    m_pWarningText->setMinimumWidth(int(width() * 0.85));
    m_pWarningText->setAlignment(Qt::AlignLeft);
    m_pWarningText->setFont(boldFont(m_pWarningText->font()));
    m_pWarningText->setWordWrap(true);
    m_pWarningText->setText(QStringLiteral("WARNING: Do not disconnect device during update."));
    m_pWarningRow->addWidget(m_pWarningIcon, 0, Qt::AlignCenter);
    m_pWarningRow->addWidget(m_pWarningText, 0, Qt::AlignCenter);
    m_pWarningText->hide();
    if (text == QLatin1String(kUpdatingFirmware)) {
        m_pWarningIcon->show();
        m_pWarningText->show();
    }

    addBusyBarAndButton();

    if (dialogToClose) {
        dialogToClose->close();
        setAttribute(Qt::WA_DeleteOnClose);
    }
    exec();
}

void ProgressDialog::showDialog(const QString& text)
{
    prepareMessageRow(text);
    m_pWarningRow->addWidget(m_pMessageLabel);
    addBusyBarAndButton();
    show();
}

void ProgressDialog::stopBusy()
{
    if (m_pBusyLabel->isVisible()) {
        m_pBusyMovie->stop();
        m_pBusyLabel->hide();
    }
}

void ProgressDialog::showOk()
{
    // The result is answered from the keyboard too (Return, Enter, Space): OK is
    // the default and takes the focus, which the Cancel of a download had held.
    m_pOkButton->show();
    m_pOkButton->setDefault(true);
    m_pOkButton->setFocus(Qt::OtherFocusReason);
}

void ProgressDialog::onProgress(qlonglong totalBytes, qlonglong sentBytes)
{
    if (!isShown())
        return;
    if (totalBytes > 0 && sentBytes > 0) {
        stopBusy();
        const qint64 percent = sentBytes * 100 / totalBytes;
        m_pProgressBar->setValue(int(qMin<qint64>(percent, INT_MAX))); // out of range: the bar keeps its value
        m_pProgressBar->setTextVisible(true);
        m_pPercentLabel->setText(QString::number(percent) + QLatin1Char('%'));
        if (m_pProgressBar->isHidden())
            m_pProgressBar->show();
    } else {
        m_pProgressBar->hide();
        m_pBusyMovie->start();
        m_pBusyLabel->show();
    }
}

void ProgressDialog::onUpdateText(QString text)
{
    // The download is over; what follows (the writing of firmware) is not cancelled.
    withdrawCancel();
    m_pMessageLabel->setText(text);
    if (text == QLatin1String(kUpdatingFirmware)) {
        m_pWarningIcon->show();
        m_pWarningText->show();
    }
}

void ProgressDialog::cutUpdateConnections()
{
    if (CFirmwareUpdate::m_pInstance)
        disconnect(CFirmwareUpdate::m_pInstance, nullptr, this, nullptr);
    if (ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance())
        disconnect(serial, nullptr, this, nullptr);
}

void ProgressDialog::onOperationFinished(int i, bool bClose)
{
    if (i == -1 && !m_pPercentLabel->isHidden()) {
        m_pPercentLabel->hide();
        m_pMessageLabel->setAlignment(Qt::AlignCenter);
    }
    withdrawCancel();
    if (i == 9999) {
        // A result waiting for its OK (a write the device's going cut) stays until the
        // user answers it, also when the device is back.
        if (m_pOkButton->isHidden())
            hide();
        return;
    }
    if (!isShown())
        return;
    m_iStatus = i;
    stopBusy();
    if (m_pProgressBar->isVisible())
        m_pProgressBar->hide();
    if (bClose) {
        cutUpdateConnections();
        done(0);
    } else {
        showOk();
    }
}

void ProgressDialog::onOperationFinished(QString message, bool syncRequired)
{
    m_pWarningIcon->hide();
    m_pWarningText->hide();
    withdrawCancel();
    m_bSyncRequired = syncRequired;
    if (!isShown())
        return;
    ZR_PLAIN("Entering");
    m_iStatus = 0;
    if (m_pPercentLabel->isVisible())
        m_pPercentLabel->hide();
    stopBusy();
    if (m_pProgressBar->isVisible())
        m_pProgressBar->hide();
    m_pMessageLabel->setAlignment(Qt::AlignCenter);
    m_pMessageLabel->setText(message);
    showOk();
    ZR_PLAIN("Exiting");
}

void ProgressDialog::onAccept()
{
    ZRWindowHost::setMainWindowEnabled(true);
    // The device's going cut the firmware being written (the warning not to disconnect
    // it is up), also when the device is back by the time the news arrives.
    const bool writeCut = isShown() && !m_pWarningText->isHidden();
    if (!ZRSerialCommunicationThread::isPortOpen || writeCut) {
        QFont font = m_pMessageLabel->font();
        font.setPixelSize(10);
        font.setWeight(50);
        m_pMessageLabel->setFont(font);
        onOperationFinished(QString::fromLatin1(kDisconnectedFailure), false);
    } else {
        accept();
    }
}

void ProgressDialog::onCancelClicked()
{
    bIsFirmwareUpdateMode = false;
    ZRWindowHost::setMainWindowEnabled(true);
    if (m_bSyncRequired)
        emit syncPresets();
    emit acknowledged();
    cutUpdateConnections();
    done(0);
}

void ProgressDialog::closeEvent(QCloseEvent* event)
{
    if (m_bIsFirmwareUpdateDone)
        event->accept();
    else
        event->ignore();
}

bool ProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return true;
    return QDialog::eventFilter(watched, event);
}

/*
 * Lets the user edit update policies and USB levels, and starts the update checks and the firmware
 * update from a file. Policy choices wait in the dialog's members until onAccept() copies them to
 * ZRSettings, whereas slider moves go to the device at once and are undone from the device's last
 * full report. A connection chain may be waiting for this dialog: m_bChainHandled makes sure it is
 * resumed once, either when the dialog ends or by the update road that takes it over. Those roads
 * raise global update flags, which have to come down again when no firmware is written.
 */
#include "zrsettingsdialog.h"
#include "zrshellwiring.h"

#include "zrbackuproad.h"
#include "zrcommunicationmanager.h"
#include "zrmainwindow.h"
#include "zrsettings.h"
#include "zrshellglobals.h"
#include "zrtoolbar.h"
#include "firmwareupdate.h"
#include "progressdialog.h"
#include "zrupdateprompts.h"
#include "zrlog.h"
#include "zrserialcommunicationthread.h"
#include "zrshellconstants.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTextStream>
#include <QVBoxLayout>

// ---- ZRButton ----

ZRButton::ZRButton(QWidget* parent)
    : QPushButton(parent)
{ }

// A press with exactly Ctrl held asks for the update from a file. The base class does not see that
// press, so the button never goes down and no clicked() follows, which would start the online
// check as well. Ctrl together with Shift counts as a normal press.
void ZRButton::mousePressEvent(QMouseEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        emit firmwareUpdateFromFile();
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

// ---- ZRSettingsDialog ----

namespace {
// Builds one row of policy buttons and hands the buttons back through the reference parameters.
// The group box is their parent, and radio buttons exclude each other per parent, so the firmware
// row and the application row keep separate choices.
QGroupBox* policyGroup(const QString& title, QRadioButton*& never, QRadioButton*& startup, QRadioButton*& monthly,
    ZRButton*& checkNow, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(0);
    never = new QRadioButton(QStringLiteral("Never"), group);
    startup = new QRadioButton(QStringLiteral("On Startup"), group);
    monthly = new QRadioButton(QStringLiteral("Once a Month"), group);
    checkNow = new ZRButton(group);
    checkNow->setText(QStringLiteral("Check Now"));
    // Focus comes by click only, so the Tab key passes over this button.
    checkNow->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(never);
    row->addWidget(startup);
    row->addWidget(monthly);
    row->addWidget(checkNow);
    return group;
}

// Turns the two stored flags back into one of three buttons. Monthly is tested first and wins if
// both flags are set; with neither set the policy is On Startup.
void checkPolicy(bool manual, bool monthly, QRadioButton* never, QRadioButton* startup, QRadioButton* onceAMonth)
{
    if (monthly)
        onceAMonth->setChecked(true);
    else if (manual)
        never->setChecked(true);
    else
        startup->setChecked(true);
}

bool portOpen()
{
    return ZRSerialCommunicationThread::isPortOpen;
}

// Common end of the file road when nothing gets written: the flags are cleared first, so whoever
// hears firmwareUpdateCheckComplete already finds the update mode over.
void endFirmwareRoadWithoutUpdate()
{
    ZRUpdatePrompts::clearFirmwareUpdateFlags();
    if (pMainWindow)
        emit pMainWindow->firmwareUpdateCheckComplete();
}
} // namespace

ZRSettingsDialog::ZRSettingsDialog(bool askDeviceForUsb, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    m_strBackupFolder = QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Klevaron/TarvoZudorirer/Backups"));
    // Creates missing parent folders as well and does nothing when the folder exists, so the
    // backup file dialog has a folder to open in.
    QDir().mkpath(m_strBackupFolder);
    initializeUiComponents(askDeviceForUsb);
    // The dialog filters its own events: eventFilter() sees Escape before QDialog turns it into a
    // rejection.
    installEventFilter(this);
}

ZRSettingsDialog::~ZRSettingsDialog() = default;

// Maps a slider position from 0 to 100 to two shares, of which the larger is always 100. Below the
// middle the USB share shrinks: 25 gives USB 50 and ZR 100. Above it the ZR share shrinks: 75
// gives USB 100 and ZR 50. The ends give 0 for one side, and 50 gives 100 for both.
ZRSettingsDialog::MixTexts ZRSettingsDialog::mixTexts(int p)
{
    if (p < 50)
        return { 2 * p, 100, QStringLiteral("%1 ZR:%2 USB").arg(100).arg(2 * p) };
    if (p == 50)
        return { 100, 100, QStringLiteral("USB:ZR") };
    return { 100, 2 * (100 - p), QStringLiteral("%1 ZR:%2 USB").arg(2 * (100 - p)).arg(100) };
}

void ZRSettingsDialog::initializeUiComponents(bool askDeviceForUsb)
{
    // One text for each slider position, shifted by 12: position 0 reads -12, 12 reads 0 and 36
    // reads 24. The keys must cover the range set in buildUsbGroup(), because a position without a
    // key yields an empty text.
    for (int p = 0; p <= 36; ++p)
        m_mapRecordLevelText.insert(p, QString::number(p - 12));

    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    if (askDeviceForUsb)
        manager->getUsbPlaybackOnDevice();

    // The dialog deletes itself once closed, so work that goes on afterwards must not lean on it;
    // onFirmwareUpdateFromFile() turns this off for its own duration.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    // Built top to bottom: the order of creation is the order of the Tab key.
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(5, 5, 5, 5);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(buildInterfaceGroup());
    mainLayout->addSpacing(20);
    mainLayout->addWidget(policyGroup(QStringLiteral("Check for firmware update"), m_pFwNeverButton,
        m_pFwOnStartupButton, m_pFwMonthlyButton, m_pFwCheckNowButton, this));
    mainLayout->addSpacing(20);
    mainLayout->addWidget(policyGroup(QStringLiteral("Check for Application update"), m_pAppNeverButton,
        m_pAppOnStartupButton, m_pAppMonthlyButton, m_pAppCheckNowButton, this));
    mainLayout->addSpacing(20);
    mainLayout->addWidget(buildUsbGroup());
    mainLayout->addStretch();
    mainLayout->addLayout(buildButtonRow());

    // Comes after the builders, because it uses the control pointers they fill in.
    connectControls(manager);

    ZRSettings::getInstance()->readSettings();
    extractSettings();
    // Loading is no edit. updateDialog() can run after this line because it blocks the slider and
    // language signals whose handlers would set the flag again.
    m_bIsModified = false;
    updateDialog();
}

QGroupBox* ZRSettingsDialog::buildInterfaceGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Interface"), this);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(0);
    auto* languageLabel = new QLabel(QStringLiteral("Language"), group);
    languageLabel->setStyleSheet(QStringLiteral("QLabel{color:black;}"));
    m_pLanguageCombo = new QComboBox(group);
    m_pLanguageCombo->addItem(QStringLiteral("English"));
    m_pLanguageCombo->setMinimumSize(100, 25);
    // Both limits fit the single entry. A second language needs them raised, since a combo box at
    // its maximum count takes no further items.
    m_pLanguageCombo->setMaxVisibleItems(1);
    m_pLanguageCombo->setMaxCount(1);
    row->addWidget(languageLabel);
    row->addWidget(m_pLanguageCombo);
    return group;
}

QGroupBox* ZRSettingsDialog::buildUsbGroup()
{
    auto* group = new QGroupBox(QStringLiteral("USB Settings"), this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(125, 10, 10, 10);
    column->addWidget(new QLabel(QStringLiteral("Record Level:"), group));
    auto* recordRow = new QHBoxLayout();
    recordRow->setContentsMargins(55, 0, 0, 0);
    m_pRecordSlider = new QSlider(Qt::Horizontal, group);
    m_pRecordSlider->setRange(0, 36);
    m_pRecordSlider->setFixedWidth(200);
    m_pRecordLabel = new QLabel(QStringLiteral("dB"), group);
    m_pRecordLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pRecordLabel->setFixedWidth(40);
    recordRow->addWidget(m_pRecordSlider);
    recordRow->addWidget(m_pRecordLabel);
    column->addLayout(recordRow);

    column->addWidget(new QLabel(QStringLiteral("Playback Mix:"), group));
    auto* mixRow = new QHBoxLayout();
    mixRow->setContentsMargins(0, 0, 0, 0);
    m_pUsbShareLabel = new QLabel(QStringLiteral("USB"), group);
    // The widest share texts ("100 USB", "100 ZR") stay whole whatever the font.
    const QFontMetrics metrics(m_pUsbShareLabel->font());
    // At least 50 pixels, or the measured text plus 2 if that is more: a text 60 wide gets 62, one
    // 40 wide stays at 50. A fixed width also keeps the slider from shifting as the number
    // changes.
    m_pUsbShareLabel->setFixedWidth(qMax(50, metrics.horizontalAdvance(QStringLiteral("100 USB")) + 2));
    m_pMixSlider = new QSlider(Qt::Horizontal, group);
    m_pMixSlider->setRange(0, 100);
    m_pMixSlider->setFixedWidth(200);
    m_pZrShareLabel = new QLabel(QStringLiteral("ZR"), group);
    m_pZrShareLabel->setFixedWidth(qMax(41, metrics.horizontalAdvance(QStringLiteral("100 ZR")) + 2));
    mixRow->addWidget(m_pUsbShareLabel);
    mixRow->addWidget(m_pMixSlider);
    mixRow->addWidget(m_pZrShareLabel);
    column->addLayout(mixRow);
    return group;
}

QHBoxLayout* ZRSettingsDialog::buildButtonRow()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(0);
    m_pResetButton = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOkButton = buttonBox->button(QDialogButtonBox::Ok);
    m_pCancelButton = buttonBox->button(QDialogButtonBox::Cancel);
    row->addWidget(m_pResetButton);
    row->addStretch();
    row->addWidget(buttonBox);
    return row;
}

void ZRSettingsDialog::connectControls(ZRCommunicationManager* manager)
{
    connect(m_pRecordSlider, &QSlider::valueChanged, this, &ZRSettingsDialog::onUSBRecordValueChanged);
    connect(m_pMixSlider, &QSlider::valueChanged, this, &ZRSettingsDialog::onUSBMixValueChanged);
    ZRShellWiring::wireSettingsDialog(*manager, this);
    connect(m_pOkButton, &QPushButton::clicked, this, &ZRSettingsDialog::onAccept);
    connect(m_pCancelButton, &QPushButton::clicked, this, &ZRSettingsDialog::onReject);
    // A plain click starts the online check; the Ctrl press reaches onFirmwareUpdateFromFile()
    // through the button's own signal instead.
    connect(m_pFwCheckNowButton, &QPushButton::clicked, this, &ZRSettingsDialog::checkForFirmwareUpdate);
    connect(m_pAppCheckNowButton, &QPushButton::clicked, this, &ZRSettingsDialog::checkForApplicationUpdate);
    connect(m_pFwCheckNowButton, &ZRButton::firmwareUpdateFromFile, this, &ZRSettingsDialog::onFirmwareUpdateFromFile);
    connect(m_pLanguageCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &ZRSettingsDialog::changeLanguage);
    // pressed(), so checking a button from code calls no setter.
    connect(m_pFwNeverButton, &QRadioButton::pressed, this, &ZRSettingsDialog::setManualUpdate);
    connect(m_pFwOnStartupButton, &QRadioButton::pressed, this, &ZRSettingsDialog::setStartupUpdate);
    connect(m_pFwMonthlyButton, &QRadioButton::pressed, this, &ZRSettingsDialog::setMonthlyUpdate);
    connect(m_pAppNeverButton, &QRadioButton::pressed, this, &ZRSettingsDialog::setAppManualUpdate);
    connect(m_pAppOnStartupButton, &QRadioButton::pressed, this, &ZRSettingsDialog::setAppStartupUpdate);
    connect(m_pAppMonthlyButton, &QRadioButton::pressed, this, &ZRSettingsDialog::setAppMonthlyUpdate);
    connect(m_pResetButton, &QPushButton::clicked, this, &ZRSettingsDialog::resetToDefaults);
}

// Copies the stored values into the dialog's members, so that policy clicks change only the copies
// and a cancelled dialog has nothing to take back there.
void ZRSettingsDialog::extractSettings()
{
    const ZRSettings* settings = ZRSettings::getInstance();
    m_iLanguage = settings->m_iLanguage;
    m_bManualUpdate = settings->m_bManualUpdate;
    m_bMonthlyUpdate = settings->m_bMonthlyUpdate;
    m_bAppManualUpdate = settings->m_bAppManualUpdate;
    m_bAppMonthlyUpdate = settings->m_bAppMonthlyUpdate;
    m_iUsbRecordLevel = settings->m_iUsbRecordLevel;
    m_iUsbPlaybackMix = settings->m_iUsbPlaybackMix;
}

// Shows the members in the controls without acting on them. The sliders are blocked because their
// handlers would send the values to the device and mark the dialog as modified. The share and
// level labels are therefore not rewritten here; applyMixTexts() and applyRecordTexts() do that.
void ZRSettingsDialog::updateDialog()
{
    {
        const QSignalBlocker block(m_pLanguageCombo);
        m_pLanguageCombo->setCurrentIndex(m_iLanguage);
    }
    checkPolicy(m_bManualUpdate, m_bMonthlyUpdate, m_pFwNeverButton, m_pFwOnStartupButton, m_pFwMonthlyButton);
    checkPolicy(m_bAppManualUpdate, m_bAppMonthlyUpdate, m_pAppNeverButton, m_pAppOnStartupButton, m_pAppMonthlyButton);
    const QSignalBlocker blockRecord(m_pRecordSlider);
    const QSignalBlocker blockMix(m_pMixSlider);
    m_pRecordSlider->setValue(m_iUsbRecordLevel);
    m_pMixSlider->setValue(m_iUsbPlaybackMix);
}

void ZRSettingsDialog::changeLanguage(int index)
{
    if (index != m_iLanguage)
        m_bIsModified = true;
    updateDialog();
}

// Packs three choices into two flags: Never is manual alone, Once a Month is monthly alone, On
// Startup is neither. This is the reverse of checkPolicy(), and the two must change together.
// Choosing the policy already in force still counts as a modification.
void ZRSettingsDialog::choosePolicy(bool& manual, bool& monthly, UpdatePolicy policy)
{
    manual = policy == UpdatePolicy::Never;
    monthly = policy == UpdatePolicy::Monthly;
    m_bIsModified = true;
}

void ZRSettingsDialog::setManualUpdate()
{
    choosePolicy(m_bManualUpdate, m_bMonthlyUpdate, UpdatePolicy::Never);
}

void ZRSettingsDialog::setStartupUpdate()
{
    choosePolicy(m_bManualUpdate, m_bMonthlyUpdate, UpdatePolicy::OnStartup);
}

void ZRSettingsDialog::setMonthlyUpdate()
{
    choosePolicy(m_bManualUpdate, m_bMonthlyUpdate, UpdatePolicy::Monthly);
}

// The application setters work on their own pair of flags, so the firmware policy stays as it was.
void ZRSettingsDialog::setAppManualUpdate()
{
    choosePolicy(m_bAppManualUpdate, m_bAppMonthlyUpdate, UpdatePolicy::Never);
}

void ZRSettingsDialog::setAppStartupUpdate()
{
    choosePolicy(m_bAppManualUpdate, m_bAppMonthlyUpdate, UpdatePolicy::OnStartup);
}

void ZRSettingsDialog::setAppMonthlyUpdate()
{
    choosePolicy(m_bAppManualUpdate, m_bAppMonthlyUpdate, UpdatePolicy::Monthly);
}

// Changes only what is shown and the remembered shares; nothing is sent to the device. That lets
// device reports use it as well as slider moves.
void ZRSettingsDialog::applyMixTexts(int value)
{
    const MixTexts texts = mixTexts(value);
    m_iUsbShare = texts.usbShare;
    m_iZrShare = texts.zrShare;
    m_strMixToolTip = texts.toolTip;
    m_pMixSlider->setToolTip(m_strMixToolTip);
    m_pUsbShareLabel->setText(QStringLiteral("%1 USB").arg(m_iUsbShare));
    m_pZrShareLabel->setText(QStringLiteral("%1 ZR").arg(m_iZrShare));
}

void ZRSettingsDialog::applyRecordTexts(int labelValue)
{
    // The tooltip reads the slider while the label uses the argument, so callers that block the
    // slider's signals have to move it before calling this.
    m_pRecordSlider->setToolTip(m_mapRecordLevelText.value(m_pRecordSlider->value()));
    m_pRecordLabel->setText(QStringLiteral("%1 dB").arg(m_mapRecordLevelText.value(labelValue)));
}

// Runs for moves by the user, for the values restoreDeviceUsb() puts back, and directly from
// resetToDefaults(). Each run sends the level to the device, so code that merely displays a value
// must block the slider's signals.
void ZRSettingsDialog::onUSBRecordValueChanged(int value)
{
    applyRecordTexts(m_pRecordSlider->value());
    ZRCommunicationManager::getInstance()->updateUsbRecordLevelOnDevice(value);
    m_bIsModified = true;
}

void ZRSettingsDialog::onUSBMixValueChanged(int value)
{
    applyMixTexts(value);
    ZRCommunicationManager::getInstance()->updateUsbPlaybackOnDevice(value);
    m_bIsModified = true;
}

void ZRSettingsDialog::onCurrentFirmwareVersion(QString version)
{
    m_strFirmwareVersion = version;
}

// Takes over a full report from the device and keeps it as the state restoreDeviceUsb() returns
// to. The sliders are blocked so the report is not echoed to the device as a new setting; since
// their handlers then stay silent, the texts are set by hand. The dialog does not count as
// modified by this.
void ZRSettingsDialog::onUpdateUsbInfo(int usbMix, int usbRecord)
{
    m_iDevicePlaybackMix = usbMix;
    m_iDeviceRecordLevel = usbRecord;
    m_bDeviceUsbKnown = true;
    const QSignalBlocker blockRecord(m_pRecordSlider);
    const QSignalBlocker blockMix(m_pMixSlider);
    m_pMixSlider->setValue(usbMix);
    m_pRecordSlider->setValue(usbRecord);
    applyMixTexts(usbMix);
    applyRecordTexts(usbRecord);
}

// Follows a single level reported from outside. Unlike onUpdateUsbInfo() it marks the dialog as
// modified and leaves the remembered device level alone, so discarding the changes goes back to
// the last full report.
void ZRSettingsDialog::onUpdateUsbRecord(int value)
{
    const QSignalBlocker block(m_pRecordSlider);
    m_pRecordSlider->setValue(value);
    applyRecordTexts(value);
    m_bIsModified = true;
}

// The playback counterpart of onUpdateUsbRecord(): shown without an echo, counted as a change, and
// not taken as the value to restore.
void ZRSettingsDialog::onUpdateUsbPlayBack(int value)
{
    const QSignalBlocker block(m_pMixSlider);
    m_pMixSlider->setValue(value);
    applyMixTexts(value);
    m_bIsModified = true;
}

void ZRSettingsDialog::resetToDefaults()
{
    ZRSettings::getInstance()->resetToDefaults();
    extractSettings();
    updateDialog();
    m_bIsModified = true;
    // The handlers are called directly because updateDialog() moved the sliders with their signals
    // blocked. This sends both defaults to the device and refreshes the texts, even where a slider
    // already stood at its default.
    onUSBRecordValueChanged(m_iUsbRecordLevel);
    onUSBMixValueChanged(m_iUsbPlaybackMix);
}

void ZRSettingsDialog::restoreDeviceUsb()
{
    // Only what the device itself reported is sent back.
    if (!m_bDeviceUsbKnown)
        return;
    // The signals are left unblocked on purpose here, since valueChanged is what carries the old
    // value to the device. If the device reported a mix of 50 and the user moved it to 70, this
    // sends 50; a slider already at the reported value sends nothing.
    m_pMixSlider->setValue(m_iDevicePlaybackMix);
    m_pRecordSlider->setValue(m_iDeviceRecordLevel);
}

// Lets a connection that waited on this dialog go on, if g_fwVersion is still "0" and the tool bar
// exists. onAccept(), onReject() and done() all call it, and the flag lets the first call through
// alone.
void ZRSettingsDialog::resumeConnectionChain()
{
    if (m_bChainHandled)
        return;
    // Set before the call below, which runs the slot at once, so a nested close of this dialog
    // cannot start the chain a second time.
    m_bChainHandled = true;
    if (g_fwVersion == QLatin1String("0") && gToolBar)
        QMetaObject::invokeMethod(gToolBar, "onSubscribeToDevice", Qt::DirectConnection);
}

// Writes the edited choices to the shared settings and to storage before the chain resumes. The
// USB levels are not copied, as the slider handlers have already sent them to the device. accept()
// then ends in done(), whose own resume call finds the chain handled.
void ZRSettingsDialog::onAccept()
{
    ZRSettings* settings = ZRSettings::getInstance();
    settings->m_iLanguage = m_iLanguage;
    settings->m_bManualUpdate = m_bManualUpdate;
    settings->m_bMonthlyUpdate = m_bMonthlyUpdate;
    settings->m_bAppManualUpdate = m_bAppManualUpdate;
    settings->m_bAppMonthlyUpdate = m_bAppMonthlyUpdate;
    settings->writeSettings();
    resumeConnectionChain();
    accept();
}

void ZRSettingsDialog::onReject()
{
    if (m_bIsModified) {
        QMessageBox box(QMessageBox::Question, windowTitle(), QStringLiteral("Preferences were modified?"),
            QMessageBox::Yes | QMessageBox::No, this);
        box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
        box.setInformativeText(
            QStringLiteral("Changes were made to the Preferences. Do you wish to keep these changes?"));
        box.setDefaultButton(QMessageBox::Yes);
        // Yes takes the whole OK path, which closes the dialog itself; the return keeps the cancel
        // path from running after it.
        if (box.exec() == QMessageBox::Yes) {
            onAccept();
            return;
        }
        // Policy choices need no undoing because they have not left this dialog's members; the
        // slider values have already reached the device.
        restoreDeviceUsb();
    }
    resumeConnectionChain();
    reject();
}

void ZRSettingsDialog::done(int result)
{
    // Escape and the window's close control end here too.
    resumeConnectionChain();
    QDialog::done(result);
}

// Escape goes to QDialog's own rejection and not through onReject(), so no question is asked and a
// modified dialog has its USB values put back here. The event is passed on afterwards, so the key
// still closes the dialog.
bool ZRSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && m_bIsModified)
        restoreDeviceUsb();
    return QDialog::eventFilter(watched, event);
}

// Starts the online check: raises the update flags, connects a new progress dialog to the shared
// checker, posts the check as an event and hands the waiting chain over to the check.
void ZRSettingsDialog::checkForFirmwareUpdate()
{
    m_bIsFirmwareUpdateDone = false;
    m_bIsFactoryResetFromFWUpdate = true;
    bIsFirmwareUpdateMode = true;
    bIsUpdatefailed = false;

    // Owned by the main window, not by this dialog, which may be deleted while the check is still
    // running.
    auto* dialog = new ProgressDialog(pMainWindow);
    dialog->setWindowTitle(QStringLiteral("Firmware Update"));
    CFirmwareUpdate* checker = CFirmwareUpdate::instance();
    connect(checker, &CFirmwareUpdate::operationFinished, dialog,
        qOverload<int, bool>(&ProgressDialog::onOperationFinished), Qt::UniqueConnection);
    connect(checker, &CFirmwareUpdate::updateText, dialog, &ProgressDialog::onUpdateText, Qt::UniqueConnection);
    connect(checker, &CFirmwareUpdate::updateCheckFailed, dialog,
        qOverload<QString, bool>(&ProgressDialog::onOperationFinished), Qt::UniqueConnection);
    connect(checker, &CFirmwareUpdate::dataSent, dialog, &ProgressDialog::onProgress, Qt::UniqueConnection);
    if (gToolBar) {
        // The tool bar's slots are found by name at run time, so renaming one still compiles but
        // leaves the connection unmade.
        connect(checker, SIGNAL(firmwareUpdateCheckComplete()), gToolBar, SLOT(onFirmwareUpdateComplete()),
            Qt::UniqueConnection);
        connect(checker, SIGNAL(applicationUpdateCheckComplete()), gToolBar, SLOT(onApplicationUpdateComplete()));
        connect(dialog, SIGNAL(syncPresets()), gToolBar, SLOT(onApplicationUpdateComplete()));
    }
    // A check that ends at its own OK (no update offered, the server unreachable, the
    // device gone) writes no firmware: the device's SUBSCRIBE is heard again, so later
    // connections subscribe, and a chain that waited on this dialog in update mode
    // goes on (at start-up the check's own end carries it on). An accepted offer
    // closes this dialog without OK and keeps the flag until its own road ends.
    const bool chainWaiting = !m_bChainHandled && g_fwVersion == QLatin1String("0") && !m_bIsStartUp;
    // The progress dialog is the context object, so the connection ends with it, and the lambda
    // does not touch this settings dialog, which may be gone by then.
    connect(dialog, &ProgressDialog::acknowledged, dialog, [chainWaiting]() {
        m_bIsFactoryResetFromFWUpdate = false;
        if (chainWaiting && gToolBar)
            QMetaObject::invokeMethod(gToolBar, "onSubscribeToDevice", Qt::DirectConnection);
    });
    // Pulling the device out closes the check as its OK would, so the user is not left with a
    // progress window for a device that has gone.
    if (ZRSerialCommunicationThread* serial = ZRSerialCommunicationThread::GetInstance())
        connect(serial, &ZRSerialCommunicationThread::deviceRemoved, dialog, &ProgressDialog::onAccept,
            Qt::UniqueConnection);

    auto* event = new QEvent(QEvent::Type(CFirmwareUpdate::CheckFirmware));
    ZRSettings* settings = ZRSettings::getInstance();
    // The date is stored when the check starts, so a failed or cancelled check counts as well.
    // Policy choices clicked in this dialog are not part of this write; they wait for onAccept().
    settings->m_dtLastCheckedDate = QDateTime::currentDateTime();
    settings->writeSettings();
    // The event queue takes ownership of the event, so it is not deleted here. Posting comes after
    // the connections, so no signal of the check is missed.
    QCoreApplication::postEvent(checker, event, Qt::NormalEventPriority);
    // The check's end carries a waiting connection chain on.
    m_bChainHandled = true;
    dialog->offerCancel();
    dialog->showProgess(QStringLiteral("Checking for firmware update..."), this);
}

// Same course as the firmware check, but without the firmware flags, as no device write is being
// prepared.
void ZRSettingsDialog::checkForApplicationUpdate()
{
    QFile about(QString::fromLatin1(ZR::kAboutText));
    // Cleared first, so the version stays empty if the text cannot be opened. Otherwise it is the
    // last five characters of the first line: a line ending in "1.2.3" gives 1.2.3, which means
    // that nothing may follow the version on that line.
    g_appVersion.clear();
    if (about.open(QIODevice::ReadOnly | QIODevice::Text))
        g_appVersion = QTextStream(&about).readLine().right(5);

    auto* dialog = new ProgressDialog(pMainWindow);
    dialog->setWindowTitle(QStringLiteral("Application Update"));
    CFirmwareUpdate* checker = CFirmwareUpdate::instance();
    connect(checker, &CFirmwareUpdate::operationFinished, dialog,
        qOverload<int, bool>(&ProgressDialog::onOperationFinished));
    connect(checker, &CFirmwareUpdate::updateText, dialog, &ProgressDialog::onUpdateText);
    connect(checker, &CFirmwareUpdate::updateCheckFailed, dialog,
        qOverload<QString, bool>(&ProgressDialog::onOperationFinished));
    connect(checker, &CFirmwareUpdate::dataSent, dialog, &ProgressDialog::onProgress);
    if (gToolBar) {
        connect(checker, SIGNAL(applicationUpdateCheckComplete()), gToolBar, SLOT(onApplicationUpdateComplete()));
        connect(dialog, SIGNAL(syncPresets()), gToolBar, SLOT(onApplicationUpdateComplete()));
    }

    auto* event = new QEvent(QEvent::Type(CFirmwareUpdate::CheckApplication));
    ZRSettings* settings = ZRSettings::getInstance();
    // Kept apart from the firmware date, so one check does not put off the other.
    settings->m_dtAppLastCheckedDate = QDateTime::currentDateTime();
    settings->writeSettings();
    QCoreApplication::postEvent(checker, event, Qt::NormalEventPriority);
    // From here on, closing this dialog no longer resumes the chain.
    m_bChainHandled = true;
    dialog->offerCancel();
    dialog->showProgess(QStringLiteral("Checking for application update..."), this);
}

// Closes this dialog, then asks whether to update, back up first or stop. With the port closed it
// only tells the user and returns, leaving the dialog open and the flags and the chain untouched.
void ZRSettingsDialog::onFirmwareUpdateFromFile()
{
    ZR_PLAIN("firmware update from file");
    if (!portOpen()) {
        QMessageBox box(
            QMessageBox::Information, windowTitle(), QStringLiteral("Device is disconnected."), QMessageBox::Ok, this);
        box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return;
    }
    // The road's own end (an update or firmwareUpdateCheckComplete) carries a waiting chain on.
    m_bChainHandled = true;
    // Closed as its close control would, but kept until this road is over: it
    // parents the boxes below, and a nested event loop must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // close() ends in done(), which would resume the chain in the middle of the road had
    // m_bChainHandled not been set above.
    close();
    // Makes up for the automatic deletion switched off above, whichever way this method returns.
    // deleteLater() is used because the dialog's own slot is still running when the destructor is
    // called.
    struct DeleteAtEnd
    {
        QDialog* dialog;
        ~DeleteAtEnd() { dialog->deleteLater(); }
    } deleteAtEnd { this };

    // The flags go up before the first question, so each way out that writes nothing has to pass
    // through endFirmwareRoadWithoutUpdate().
    m_bIsFirmwareUpdateDone = false;
    m_bIsFactoryResetFromFWUpdate = true;
    bIsFirmwareUpdateFromFile = true;
    bIsFirmwareUpdateMode = true;

    // Answer 0 goes straight to choosing the image and 1 makes a backup first; any other value,
    // such as a cancelled question, ends the road.
    switch (ZRUpdatePrompts::eraseWarning(this)) {
    case 0:
        firmwareFromFileUpdateRoad();
        break;
    case 1:
        firmwareFromFileBackupRoad();
        break;
    default:
        endFirmwareRoadWithoutUpdate();
        break;
    }
}

void ZRSettingsDialog::firmwareFromFileUpdateRoad()
{
    // Asked again because the device may have been unplugged while the erase warning was open.
    if (!portOpen()) {
        endFirmwareRoadWithoutUpdate();
        return;
    }
    const QString image = ZRUpdatePrompts::chooseFirmwareImage(this);
    // No image chosen means the user backed out, and the update flags must not stay up.
    if (image.isEmpty()) {
        endFirmwareRoadWithoutUpdate();
        return;
    }
    ZRUpdatePrompts::writeLocalImage(image);
}

void ZRSettingsDialog::firmwareFromFileBackupRoad()
{
    const QString fileName = ZRUpdatePrompts::chooseBackupFile(this, m_strBackupFolder);
    if (fileName.isEmpty()) {
        endFirmwareRoadWithoutUpdate();
        return;
    }
    // When the backup starts, the flags stay up for the rest of the road; only a failed start
    // clears them here, after the user has been told.
    if (!ZRBackupRoad::start(fileName, portOpen())) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Firmware Update"),
            QStringLiteral("The backup could not be started."), QMessageBox::Ok, this);
        box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
        box.exec();
        endFirmwareRoadWithoutUpdate();
    }
}

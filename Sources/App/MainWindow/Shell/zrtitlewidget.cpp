/*
 * Turns events about the device, the current preset and running transfers into the text and button
 * states of a dock strip, and passes its clicks on to the manager. Edited and clean titles are
 * derived from the text already shown, so the label itself keeps the preset's number between
 * signals. The event handlers switch the buttons that write presets through allow, which remembers
 * what was asked and combines it with the transfer state.
 */
#include "zrtitlewidget.h"

#include "zrgesturegeneration.h"

#include "zrshownname.h"

#include "zrcommunicationmanager.h"
#include "zrviewshost.h"
#include "zrdevicedata.h"
#include "zrsavenewdialog.h"
#include "zrdatabasemanager.h"
#include "zrelidedlabel.h"
#include "zrconnectionevents.h"
#include "zrlog.h"
#include "zrmainwidget.h"
#include "zrtransfergate.h"
#include "zrtransfertext.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

ZRTitleWidget* ZRTitleWidget::m_pInstance = nullptr;

// Only the first call creates the bar, so the caller that supplies the title and parent must come
// first. The check takes no lock and relies on everything running on the GUI thread.
ZRTitleWidget* ZRTitleWidget::getInstance(QString title, QWidget* parent, Qt::WindowFlags flags)
{
    if (!m_pInstance)
        m_pInstance = new ZRTitleWidget(title, parent, flags);
    return m_pInstance;
}

ZRTitleWidget::ZRTitleWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    m_strPresetFileDir = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    initialize();
    // The library panel settles its rows' names when Quick Store or Store New ends.
    connect(this, &ZRTitleWidget::revertBackToOldPresetName, ZRViewsHost::instance(),
            &ZRViewsHost::revertBackToOldPresetName);
}

ZRTitleWidget::~ZRTitleWidget()
{
    // Clearing the pointer makes a later getInstance build a new bar instead of handing out a
    // deleted one.
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void ZRTitleWidget::initialize()
{
    ZR_ENTER();
    // An empty widget here takes the place of the dock's own title bar and its buttons.
    setTitleBarWidget(new QWidget(this));

    const QChar sep = QDir::separator();
    m_strPresetFileDir = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                                                  + sep + QStringLiteral("Klevaron") + sep
                                                  + QStringLiteral("TarvoZudorirer") + sep
                                                  + QStringLiteral("User Presets"));
    // The dialogs still open when the folder cannot be made: they start elsewhere.
    QDir().mkpath(m_strPresetFileDir);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ZRTitleVolumeFrame"));
    frame->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Preset names are shown as they are, and a long one is cut short: the
    // buttons to its right keep their place.
    m_pTitleLabel = new ZRElidedLabel(frame);
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pTitleLabel->setStyleSheet(
        QStringLiteral("QLabel{color:white; font-size:22px; font:bold; font-family:Helvetica;}"));

    auto makeButton = [frame](const char* name) {
        auto* button = new QPushButton(frame);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        return button;
    };
    m_pQuickStoreButton = makeButton("ZRQuickSaveButton");
    m_pStoreNewButton = makeButton("ZRStoreNewButton");
    m_pImportButton = makeButton("ZRImportButton");
    m_pSaveToFileButton = makeButton("ZRSaveToFileButton");

    row->addSpacing(10);
    row->addWidget(m_pTitleLabel);
    row->addStretch();
    row->addWidget(m_pQuickStoreButton);
    row->addSpacing(12);
    row->addWidget(m_pStoreNewButton);
    row->addSpacing(12);
    row->addWidget(m_pImportButton);
    row->addSpacing(12);
    row->addWidget(m_pSaveToFileButton);
    row->addSpacing(50);
    setWidget(frame);

    const auto unique = Qt::UniqueConnection;
    connect(m_pQuickStoreButton, &QPushButton::clicked, this, &ZRTitleWidget::onStorePresetClicked, unique);
    connect(m_pStoreNewButton, &QPushButton::clicked, this, &ZRTitleWidget::onSaveNewClicked, unique);
    connect(m_pImportButton, &QPushButton::clicked, this, &ZRTitleWidget::onImportClicked, unique);
    connect(m_pSaveToFileButton, &QPushButton::clicked, this, &ZRTitleWidget::onSaveToFileClicked, unique);

    // The buttons stay off until a device is detected. The "allowed" property is not set here;
    // until it is, it reads as an invalid QVariant, which toBool turns into false, so a transfer
    // that ends before detection leaves them off.
    m_pQuickStoreButton->setEnabled(false);
    m_pStoreNewButton->setEnabled(false);
    m_pImportButton->setEnabled(false);
    m_pSaveToFileButton->setEnabled(false);
    ZR_EXIT();
}

void ZRTitleWidget::clearUI()
{
    m_pTitleLabel->setText(QStringLiteral(" "));
    allow(m_pQuickStoreButton, false);
}

void ZRTitleWidget::onDeviceDetected()
{
    allow(m_pStoreNewButton, true);
    allow(m_pImportButton, true);
    // Save to File does not go through allow, so a running transfer does not switch it off.
    m_pSaveToFileButton->setEnabled(true);
}

void ZRTitleWidget::onDeviceRemoved()
{
    allow(m_pQuickStoreButton, false);
    allow(m_pStoreNewButton, false);
    allow(m_pImportButton, false);
    m_pSaveToFileButton->setEnabled(false);
}

void ZRTitleWidget::onRefreshUI(QString strPresetName, int iPresetLevel, bool /*bUserPreset*/)
{
    m_pTitleLabel->setText(ZRShownName::of(strPresetName));
    if (m_pLevelSlider)
        m_pLevelSlider->setValue(iPresetLevel);
    // The refresh has replaced the whole title, star included, so Quick Store waits for the next
    // edit.
    allow(m_pQuickStoreButton, false);
}

// Only the number of the shown text survives an edit: with "12. Clean" shown and "Lead" as the
// shown form of the name, the title becomes "12. Lead*". A second dirty signal gives the same
// text, because name and star are rebuilt, not appended. Going clean ignores the name argument and
// only drops the star.
void ZRTitleWidget::onPresetDirty(bool dirty, QString name)
{
    if (dirty)
        m_pTitleLabel->setText(editedTitle(m_pTitleLabel->text(), ZRShownName::of(name)));
    else
        m_pTitleLabel->setText(cleanTitle(m_pTitleLabel->text()));
    allow(m_pQuickStoreButton, dirty);
}

void ZRTitleWidget::onUserPresetSelected(bool isUser)
{
    allow(m_pImportButton, isUser);
}

// Records the request before applying it, so one made during a transfer is not lost: a dirty
// signal during a restore records true but leaves Quick Store disabled.
void ZRTitleWidget::allow(QPushButton* button, bool on)
{
    button->setProperty("allowed", on);
    button->setEnabled(on && !m_bTransferRunning);
}

void ZRTitleWidget::onTransferRunning(bool running)
{
    // The flag must change before the loop, because allow reads it. Each button gets back its own
    // recorded request, so only the enabled state is worked out again: recorded true with no
    // transfer running switches it on.
    m_bTransferRunning = running;
    for (QPushButton* button : {m_pQuickStoreButton, m_pStoreNewButton, m_pImportButton})
        allow(button, button->property("allowed").toBool());
}

void ZRTitleWidget::onPresetNameEdited(QString name)
{
    // The manager's dirty signal that follows the rename enables Quick Store.
    m_pTitleLabel->setText(editedTitle(m_pTitleLabel->text(), ZRShownName::of(name)));
}

void ZRTitleWidget::onStorePresetClicked()
{
    ZR_ENTER();
    ZRCommunicationManager::getInstance()->onSavePresetClicked();
    emit revertBackToOldPresetName(false);
    ZR_EXIT();
}

void ZRTitleWidget::onSaveNewClicked()
{
    ZR_ENTER();
    // The dialog offers the slots the rows hold: while a transfer writes them, it
    // would offer some, or names the device no longer holds.
    if (const ZRTransferGate* gate = ZRTransferGate::instance(); gate->isRunning()) {
        ZRMainWidget::getInstance()->onShowMessageBox(ZRTransferText::busyText());
        emit ZRConnectionEvents::instance()->storeNewFailed(); // a prompt that chose it goes on
        return;
    }
    // exec runs a nested event loop until the dialog closes, so this bar's slots can still be
    // called meanwhile. Deleting the dialog afterwards also ends the connection that forwards its
    // signal.
    auto* dialog = new ZRSaveNewDialog(this, Qt::WindowFlags());
    connect(dialog, &ZRSaveNewDialog::revertBackToOldPresetName, this, &ZRTitleWidget::revertBackToOldPresetName);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dialog->setFixedSize(400, 150);
    dialog->setModal(true);
    dialog->exec();
    delete dialog;
    ZR_EXIT();
}

// Type and slot together select the row. When none matches, the statement changes nothing and
// still succeeds, so no warning is logged.
void ZRTitleWidget::onUpdateDbAfterSaveNew(stPresetData* pPresetData)
{
    if (!pPresetData) {
        ZR_WARN("No preset record");
        return;
    }
    // Every value reaches the statement bound: the name and the data come from the device.
    QSqlQuery query(ZRDatabaseManager::GetInstance()->database());
    query.prepare(QStringLiteral("UPDATE presets SET data=:data, Name=:name, presetvolume=:volume "
                                 "WHERE \"type\"=:type AND \"presetindex\"=:slot"));
    query.bindValue(QStringLiteral(":data"), pPresetData->data);
    query.bindValue(QStringLiteral(":name"), pPresetData->name);
    query.bindValue(QStringLiteral(":volume"), pPresetData->presetVolume);
    query.bindValue(QStringLiteral(":type"), pPresetData->type);
    query.bindValue(QStringLiteral(":slot"), pPresetData->presetIndex);
    if (!query.exec())
        ZR_WARN("Sql Error: %s", qUtf8Printable(query.lastError().text()));
}

// Without a slider only the tool tip is skipped; the level still goes to the manager.
void ZRTitleWidget::showValue(int value)
{
    if (m_pLevelSlider)
        m_pLevelSlider->setToolTip(QString::number(value));
    // Bound to the edit buffer the slider's gesture began on (the shared watcher's word).
    ZRCommunicationManager::getInstance()->updatePresetLevel(value, ZRGestureGeneration::shared()->of(m_pLevelSlider));
}

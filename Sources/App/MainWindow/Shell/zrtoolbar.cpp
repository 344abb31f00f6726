// The toolbar's construction and its Settings, Help and About actions.
#include "zrtoolbar.h"
#include "zrviewshost.h"
#include "zrshellwiring.h"

#include "zrcommunicationmanager.h"
#include "zrmainwindow.h"
#include "zrsettingsdialog.h"
#include "zrshellglobals.h"
#include "zrdatabasemanager.h"
#include "tbqupdater.h"
#include "zrconstants.h"
#include "zrdesktop.h"
#include "zrlog.h"
#include "zrshellconstants.h"
#include "zrtransfergate.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace {
const char kLogoImage[] = ":/images/Menu/klevaron_logo.png";
const char kSeparatorName[] = "ZRToolBarSeparator";

// Only builds the path, with native separators; the caller has to create the folder.
QString homeFolder(const char* leaf)
{
    const QString sep = QDir::separator();
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + sep
                                    + QLatin1String(ZR::kOrganisation) + sep + QStringLiteral("TarvoZudorirer") + sep
                                    + QLatin1String(leaf));
}
} // namespace

ZRToolbar::ZRToolbar(const QString& title, QWidget* parent)
    : QToolBar(title, parent)
    , m_strBackupFolder(QDir::homePath())
{
    initialize();
    // An open zoomed pedal closes when the window is cleared.
    connect(this, &ZRToolbar::windowCleared, ZRViewsHost::instance(), &ZRViewsHost::windowCleared);
    // Replaces the plain home folder from the initialiser list. mkpath creates missing parents as
    // well and changes nothing when the folder exists.
    m_strBackupFolder = homeFolder(ZR::kBackupFolder);
    QDir().mkpath(m_strBackupFolder);
}

ZRToolbar::ZRToolbar(QWidget* parent)
    : ZRToolbar(QString(), parent)
{
}

ZRToolbar::~ZRToolbar()
{
    // This comes first, while the toolbar and its boxes still exist.
    ZRTransferGate::instance()->dropWaiting(this);
    // The help menu has no parent; the two boxes go before the other children.
    delete m_pHelpMenu;
    // Deleting a null pointer does nothing, so a box that was never made needs no check. A deleted
    // child leaves its parent's list, so the base destructor does not delete it again.
    delete m_pWaitBox;
    delete m_pRestoreBox;
}

// Items appear on the bar in the order they are added here, so moving a block moves its place on
// screen. It must run once per toolbar: a second call would add every item again and double the
// plain connections.
void ZRToolbar::initialize()
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_pLogoLabel = new QLabel(this);
    m_pLogoLabel->setPixmap(QPixmap(QString::fromLatin1(kLogoImage)));
    m_pLogoLabel->setObjectName(QStringLiteral("AppLogo"));
    addWidget(m_pLogoLabel);

    m_pStatusLabel = new QLabel(this);
    m_pStatusLabel->setStyleSheet(QStringLiteral("QLabel{font: bold;}"));
    m_pStatusLabel->setText(QStringLiteral("Disconnected"));
    addWidget(m_pStatusLabel);

    // The expanding spacer takes the free width and pushes what is added after it to the right
    // end.
    auto* spacer = new QWidget(this);
    spacer->setObjectName(QStringLiteral("ZRToolbarWidgetSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    m_pSeparator1 = addSeparator();
    // The separators share one object name, so a single style rule can match them; Qt does not
    // require unique names.
    m_pSeparator1->setObjectName(QString::fromLatin1(kSeparatorName));

    m_pBackupAction = addAction(QStringLiteral("&Backup"));
    m_pBackupAction->setEnabled(false);
    m_pBackupAction->setToolTip(QStringLiteral("Backup"));
    connect(m_pBackupAction, &QAction::triggered, this, &ZRToolbar::onBackupClicked);

    m_pRestoreAction = addAction(QStringLiteral("&Restore"));
    m_pRestoreAction->setEnabled(false);
    m_pRestoreAction->setToolTip(QStringLiteral("Restore"));
    connect(m_pRestoreAction, &QAction::triggered, this, &ZRToolbar::onRestoreClicked);
    // The gate's running changes are heard from the moment the bar is built, while Backup and
    // Restore are still disabled.
    connect(ZRTransferGate::instance(), &ZRTransferGate::runningChanged, this, &ZRToolbar::allowTransfers);

    m_pSeparator2 = addSeparator();
    m_pSeparator2->setObjectName(QString::fromLatin1(kSeparatorName));

    m_pSettingsAction = addAction(QString());
    // The tool button exists only once addAction has run, so its name is set afterwards.
    setObjectNameForActionWidget(m_pSettingsAction, QStringLiteral("ZRToolbarSettings"));
    m_pSettingsAction->setToolTip(QStringLiteral("Settings"));
    connect(m_pSettingsAction, &QAction::triggered, this, &ZRToolbar::ShowSettingsDialog);

    m_pSeparator3 = addSeparator();
    m_pSeparator3->setObjectName(QString::fromLatin1(kSeparatorName));

    m_pHelpMenu = new QMenu();
    m_pHelpMenu->setMaximumWidth(200);
    m_pHelpAction = m_pHelpMenu->addAction(QStringLiteral("Tarvo Help"));
    m_pAboutAction = m_pHelpMenu->addAction(QStringLiteral("About Tarvo "));
    connect(m_pHelpAction, &QAction::triggered, this, &ZRToolbar::showUserManual);
    connect(m_pAboutAction, &QAction::triggered, this, &ZRToolbar::showAbout);

    m_pHelpButton = new QPushButton();
    m_pHelpButton->setObjectName(QStringLiteral("ZRToolbarPushButtonHelp"));
    m_pHelpButton->setToolTip(QStringLiteral("Help"));
    connect(m_pHelpButton, &QPushButton::clicked, this, &ZRToolbar::showHelpMenu);
    // addWidget makes the toolbar the button's parent. That gives the button an owner and puts its
    // geometry in toolbar coordinates, which showHelpMenu relies on.
    addWidget(m_pHelpButton);

    connect(TBQUpdater::instance(), &TBQUpdater::firmwareUpdateComplete, this, &ZRToolbar::onFirmwareUpdateComplete);
    connect(TBQUpdater::instance(), &TBQUpdater::updateFailed, this, &ZRToolbar::onFirmwareUpdateFailed);
    // The pointer is tested only here: if it is null while the toolbar is being built, neither
    // connection is made. The window's firmware check and the updater's completion signal end in
    // the same slot.
    if (pMainWindow) {
        connect(pMainWindow, &ZRMainWindow::applicationUpdateCheckComplete, this,
                &ZRToolbar::onApplicationUpdateComplete);
        connect(pMainWindow, &ZRMainWindow::firmwareUpdateCheckComplete, this, &ZRToolbar::onFirmwareUpdateComplete);
    }
    connect(ZRDatabaseManager::GetInstance(), &ZRDatabaseManager::updateSyncId, this,
            &ZRToolbar::onUpdateSyncIDInDevice, Qt::UniqueConnection);
}

void ZRToolbar::showHelpMenu()
{
    // The geometry is relative to the toolbar, so the toolbar's mapToGlobal gives the screen
    // position. A button at left 900, top 5 and height 30 gives the corner (785, 34): 115 pixels
    // further left, on the button's last pixel row, so no gap shows.
    const QRect button = m_pHelpButton->geometry();
    const QPoint corner(button.left() - 115, button.top() + button.height() - 1);
    m_pHelpMenu->move(mapToGlobal(corner));
    m_pHelpMenu->show();
}

void ZRToolbar::showUserManual()
{
    const QUrl manual = QUrl::fromUserInput(QString::fromLatin1(ZR::kOnlineManualUrl));
    if (ZRDesktop::openUrl(manual))
        return;
    // Without a browser the desktop opens nothing and says so only on a terminal:
    // the user is told, with the address to open by hand (selectable to copy it).
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvo Help"),
        QStringLiteral("The help page could not be opened. Please open %1 in a web browser.")
            .arg(manual.toDisplayString()),
        QMessageBox::Ok, window());
    box.setStyleSheet(QStringLiteral("QMessageBox{color:black;}"));
    // Plain text keeps Qt from reading the message or the address as markup.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void ZRToolbar::showAbout()
{
    QString text;
    QFile file(QString::fromLatin1(ZR::kAboutText));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        text = QString::fromUtf8(file.readAll());
        ZR_PLAIN("Version is : %s", qUtf8Printable(text));
        file.close();
    }
    // If the text did not open, the string is empty and the About window is still requested.
    if (pMainWindow)
        pMainWindow->showAbout(text, false);
}

void ZRToolbar::ShowSettingsDialog()
{
    const bool deviceAnswers = !bIsInUpdaterMode;
    if (deviceAnswers)
        ZRCommunicationManager::getInstance()->getFirmwareVersionForDialog();
    auto* dialog = new ZRSettingsDialog(deviceAnswers, this);
    // expandedTo, used below, takes the larger value of each dimension separately: a minimum hint
    // of 480 by 380 gives 480 by 400.
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // 450 by 400 where the fonts allow; larger fonts would clip the USB sliders.
    dialog->setFixedSize(QSize(450, 400).expandedTo(dialog->minimumSizeHint()));
    dialog->setLayoutDirection(Qt::LeftToRight);
    dialog->setModal(true);
    // This happens in the same call as the version request, before control returns to the event
    // loop, so an answer delivered through the loop finds the dialog connected.
    ZRShellWiring::wireFirmwareVersion(*ZRCommunicationManager::getInstance(), dialog);
    // The dialog deletes itself when closed. Nothing waits here: the event loop
    // keeps running while it is shown.
    dialog->show();
}

// Names the tool button that shows the action, not the action itself. A null action, or one
// without a widget on this toolbar, is passed over.
void ZRToolbar::setObjectNameForActionWidget(QAction* action, QString name)
{
    if (!action)
        return;
    if (QWidget* button = widgetForAction(action))
        button->setObjectName(name);
}

void ZRToolbar::DeleteClicked()
{
    ZR_PLAIN("delete");
}

void ZRToolbar::ShareClicked()
{
    ZR_PLAIN("share");
}

void ZRToolbar::ImportClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QDir::currentPath(),
                                                      QStringLiteral("File Types (*.txt *.rtf);;All files (*.*)"));
    ZR_PLAIN("path: %s", qUtf8Printable(path));
}

void ZRToolbar::showZRManManual()
{
}

void ZRToolbar::onCopyClicked()
{
}

void ZRToolbar::onPasteClicked()
{
}

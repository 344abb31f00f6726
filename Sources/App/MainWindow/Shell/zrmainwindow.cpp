#include "zrmainwindow.h"

#include "zrdatamanager.h"
#include "zrshellwiring.h"
#include "zrwindowhost.h"
#include "zrparaminfo.h"
#include "ampcabinetlayout.h"
#include "footswitchlayout.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrmytonesdockwidget.h"
#include "pedallayout.h"
#include "zrmytoneswidget.h"
#include "zrcommunicationmanager.h"
#include "zrfocusring.h"
#include "zrglobaleventfilter.h"
#include "zrmainwidget.h"
#include "zrsplashscreen.h"
#include "zrtitlewidget.h"
#include "zrtoolbar.h"
#include "zrwindowplacement.h"
#include "zrdatabasemanager.h"
#include "firmwareupdate.h"
#include "tbqupdater.h"
#include "zrbundle.h"
#include "zrconstants.h"
#include "zrlog.h"
#include "zrownfolder.h"
#include "zrserialcommunicationthread.h"
#include "zrshellconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmapCache>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Room in Qt's pixmap cache beyond the pictures on screen.
constexpr int kPixmapCacheKiB = 2048;
} // namespace

ZRMainWindow::ZRMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    ZR_ENTER();
    pMainWindow = this;
    ZRWindowHost::setMainWindow(this);
    ZRShellWiring::install();
    // Every picture loaded by path, style sheets' included, stays in Qt's pixmap
    // cache until its limit (10 MiB) is full: the splash, the add-new pictures and
    // every amplifier and pedal face shown so far, long after nothing shows them.
    // Pictures on screen are held by their widgets; the cache keeps only a few more.
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
    setWindowTitle(QLatin1String(ZR::kWindowTitle));
    setFocusPolicy(Qt::StrongFocus);
    m_strBackupPath = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                                               + QDir::separator() + QStringLiteral("Klevaron") + QDir::separator()
                                               + QStringLiteral("TarvoZudorirer") + QDir::separator()
                                               + QStringLiteral("Backups"));
    QDir().mkpath(m_strBackupPath);
    m_pSplashTimer = new QTimer(this);
    m_pSplashTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the splash time is a minimum.
    m_pSplashTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pSplashTimer, &QTimer::timeout, this, &ZRMainWindow::finishSplashTimer);
    ZR_EXIT();
}

void ZRMainWindow::showSplash(QString text, bool onTop)
{
    strAppDirPath = QCoreApplication::applicationDirPath();
    ZRBundle::registerResources();

    // Past the pixmap cache: the splash is let go with its window.
    const QPixmap pixmap = QPixmap::fromImage(QImage(QLatin1String(ZR::kSplashPixmap)));
    m_pSplashScreen = new ZRSplashScreen(pixmap, text, onTop);
    m_pSplashScreen->setStyleSheet(QStringLiteral("color: white;"));
    if (onTop)
        m_pSplashScreen->setWindowFlags(m_pSplashScreen->windowFlags() | Qt::WindowStaysOnTopHint);
    m_pSplashScreen->show();
}

void ZRMainWindow::initialize()
{
    ZR_ENTER();
    installEventFilter(ZRGlobalEventFilter::getInstance(nullptr));
    ZRFocusRing::install(this);
    clearEarlierDownloads();
    ZRParamInfo::initializeParamValues();
    placeWindow();

    ZRDataManager::getInstance()->readPedalInfoFromXML();
    // The splash time counts from here: the catalogue has been read.
    m_splashClock.start();
    ZR_PLAIN("Application path: %s", qUtf8Printable(strAppDirPath));
    QFile::remove(strAppDirPath + QStringLiteral("/ui.log"));

    ZRDatabaseManager* store = openPresetStore();
    setObjectName(QStringLiteral("ZRMainWindow"));
    buildToolbar();

    setDockOptions(QMainWindow::DockOptions());
    setDockNestingEnabled(false);

    auto* central = new QWidget(this);
    buildPanels(central);
    setCentralWidget(central);

    // The order of the connections is the order in which the panels hear a signal.
    connectEditorPanels(store);
    createSerialThread();
    connectLibraryPanel(store);

    startSplashTimer(ZRWindowPlacement::splashDelay(m_splashClock.elapsed(), ZR::kSplashMinimumMs));
    startUpdateChecker();
    ZR_EXIT();
}

void ZRMainWindow::clearEarlierDownloads()
{
    // Downloads of an earlier run are not kept; a link in the folder's place goes, not what it leads to.
    ZRShell::refreshHomeFolders();
    ZROwnFolder::remove(CFirmwareUpdate::downloadDir());
}

void ZRMainWindow::placeWindow()
{
    setFixedSize(ZR::kWindowWidth, ZR::kWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(ZRWindowPlacement::position(screen->availableGeometry(), screen->geometry(), ZR::kWindowWidth,
                                         ZR::kWindowHeight));
}

ZRDatabaseManager* ZRMainWindow::openPresetStore()
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    store->openDatabase();
    // A damaged cache is rebuilt rather than left to fail every statement; the
    // connection chain tells the user what was done.
    store->checkCache();
    store->createTable(ZRDatabaseManager::E_TABLE_PRESETS, QString());
    if (!store->deleteRow(ZRDatabaseManager::E_TABLE_QUERY, 0,
                          QStringLiteral("DELETE FROM presets WHERE type=%1").arg(ZR::kRowTypeUser)))
        ZR_WARN("SqlError: %s", qUtf8Printable(store->lastError().text()));
    return store;
}

void ZRMainWindow::buildToolbar()
{
    gToolBar = new ZRToolbar(QStringLiteral("Toolbar"), this);
    gToolBar->setObjectName(QStringLiteral("ZRMainWindowToolBar"));
    gToolBar->setMovable(false);
    gToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    gToolBar->setMinimumHeight(30);
}

void ZRMainWindow::connectEditorPanels(ZRDatabaseManager* store)
{
    // The amplifier dock and the footswitch panel talk to the manager and to each other.
    AmpCabinetLayout* ampCab = AmpCabinetLayout::getInstance();
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    FootSwitchLayout* footSwitches = FootSwitchLayout::getInstance(1, nullptr);
    ZRShellWiring::wireEditorPanels(*manager, footSwitches);
    connect(footSwitches, &FootSwitchLayout::footSwitchClicked, ampCab, &AmpCabinetLayout::onFootSwitchClicked,
            Qt::UniqueConnection);
    // The toolbar's clearing of the window (device removed, User tab offline) empties the dock.
    connect(gToolBar, &ZRToolbar::windowCleared, ampCab, &AmpCabinetLayout::clearUI, Qt::UniqueConnection);

    ZRMainWidget* pedalBoard = ZRMainWidget::getInstance();
    connect(store, &ZRDatabaseManager::updateProgressDialog, pedalBoard,
            &ZRMainWidget::onProgressDialogUpdateForLoadingPresets, Qt::UniqueConnection);
    connect(store, &ZRDatabaseManager::loadPresetFailed, pedalBoard, &ZRMainWidget::onLoadingPresetFailed,
            Qt::UniqueConnection);
    connect(store, &ZRDatabaseManager::loadPresetStopped, pedalBoard, &ZRMainWidget::onLoadingPresetStopped,
            Qt::UniqueConnection);
}

void ZRMainWindow::createSerialThread()
{
    // Created here, started only once the window shows.
    m_pSerialThread = new ZRSerialCommunicationThread(nullptr);
    connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceDetected, gToolBar, &ZRToolbar::onDeviceDetected,
            Qt::UniqueConnection);
    connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceDetected, this, &ZRMainWindow::onDeviceDetected,
            Qt::UniqueConnection);
    connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceRemoved, gToolBar, &ZRToolbar::onDeviceRemoved,
            Qt::UniqueConnection);
    connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceDetected, ZRTitleWidget::getInstance(),
            &ZRTitleWidget::onDeviceDetected, Qt::UniqueConnection);
    connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceRemoved, ZRTitleWidget::getInstance(),
            &ZRTitleWidget::onDeviceRemoved, Qt::UniqueConnection);
    // The toolbar clears the window when the device goes (or the User tab is shown without it).
    connect(gToolBar, &ZRToolbar::windowCleared, ZRTitleWidget::getInstance(), &ZRTitleWidget::clearUI,
            Qt::UniqueConnection);
    connect(gToolBar, &ZRToolbar::windowCleared, PedalLayout::getInstance(), &PedalLayout::clearUI,
            Qt::UniqueConnection);
}

void ZRMainWindow::connectLibraryPanel(ZRDatabaseManager* store)
{
    // The library panel (placed in the left dock) follows the device and the toolbar's clean-ups.
    if (ZRMyTonesWidget* library = ZRMyTonesWidget::m_pInstance) {
        connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceDetected, library,
                &ZRMyTonesWidget::onDeviceDetected, Qt::UniqueConnection);
        connect(m_pSerialThread, &ZRSerialCommunicationThread::deviceRemoved, library,
                &ZRMyTonesWidget::onDeviceRemoved, Qt::UniqueConnection);
        connect(library, &ZRMyTonesWidget::tabSelectionChanged, gToolBar, &ZRToolbar::onTabSelectionChanged,
                Qt::UniqueConnection);
        connect(store, &ZRDatabaseManager::selectRow, library, &ZRMyTonesWidget::onSelectRow, Qt::UniqueConnection);
        connect(gToolBar, &ZRToolbar::windowCleared, library, &ZRMyTonesWidget::onWindowCleared, Qt::UniqueConnection);
        connect(gToolBar, &ZRToolbar::userBankCleared, library, [library] {
            library->clearUI(true);
            library->m_pCurrentPresetWidget = nullptr;
            library->refreshViews(ZR::kRowTypeUser);
        });
    }
}

void ZRMainWindow::startUpdateChecker()
{
    if (!TBQUpdater::_pInstance)
        TBQUpdater::instance();

    m_pUpdateChecker = CFirmwareUpdate::instance(nullptr);
    connect(m_pUpdateChecker, &CFirmwareUpdate::newVersions, this, &ZRMainWindow::onNewVersions,
            Qt::UniqueConnection);
    connect(m_pUpdateChecker, &CFirmwareUpdate::appDownLoadFinished, this, &ZRMainWindow::onAppDownLoadFinished,
            Qt::UniqueConnection);
}

void ZRMainWindow::buildPanels(QWidget* central)
{
    // Library dock, first: the pedal faces and the amplifier panel connect their
    // chooser requests to it as they are built.
    ZRMyTonesDockWidget* myTones = ZRMyTonesDockWidget::getInstance(QStringLiteral("MyTones"), this);
    myTones->setObjectName(QStringLiteral("ZRMainWindowRightPanelDockWidget"));
    myTones->setFeatures(QDockWidget::NoDockWidgetFeatures);
    myTones->setMaximumWidth(195);

    // Title bar.
    ZRTitleWidget* titleBar = ZRTitleWidget::getInstance();
    titleBar->setObjectName(QStringLiteral("ZRTitleWidget"));
    titleBar->setAllowedAreas(Qt::TopDockWidgetArea);
    titleBar->setFeatures(QDockWidget::NoDockWidgetFeatures);
    titleBar->setFixedHeight(40);
    titleBar->setContextMenuPolicy(Qt::PreventContextMenu);

    // Pedal-board dock.
    ZRMainWidget* pedalBoard = ZRMainWidget::getInstance(QStringLiteral("PedalBoard"), central);
    pedalBoard->setFeatures(QDockWidget::NoDockWidgetFeatures);
    pedalBoard->setContextMenuPolicy(Qt::PreventContextMenu);
    pedalBoard->setFixedHeight(220);

    // Amplifier and cabinet dock.
    AmpCabinetLayout* ampCab = AmpCabinetLayout::getInstance(QStringLiteral("AmpCab"), central);
    ampCab->setObjectName(QStringLiteral("AmpCabinetLayout"));
    ampCab->setFeatures(QDockWidget::NoDockWidgetFeatures);
    ampCab->setContextMenuPolicy(Qt::PreventContextMenu);
    ampCab->setFixedHeight(220);

    // The communication manager: its construction wires it to the panels.
    ZRCommunicationManager::getInstance(nullptr);

    // Stomp-box and expression panel: the manager's wiring created it; placing it here
    // makes it a child of the window.
    ZRStompBoxAndExpressionWidget* stompBox = ZRStompBoxAndExpressionWidget::getInstance(central);
    stompBox->setObjectName(QStringLiteral("ZRStompBoxAndExpressionWidget"));
    stompBox->setFixedHeight(170);
    // Its pages empty whenever the toolbar clears the window.
    connect(gToolBar, &ZRToolbar::windowCleared, stompBox, &ZRStompBoxAndExpressionWidget::clearUI,
            Qt::UniqueConnection);

    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(gToolBar);
    column->addWidget(titleBar);
    column->addWidget(ampCab);
    column->addWidget(pedalBoard);
    column->addWidget(stompBox);
    row->addWidget(myTones);
    row->addLayout(column);
}

void ZRMainWindow::startSplashTimer(int ms)
{
    m_pSplashTimer->start(ms);
}

void ZRMainWindow::finishSplashTimer()
{
    ZR_ENTER();
    // Show the window first: closing the splash then costs no wait for the
    // window to appear on screen.
    show();
    if (m_pSplashScreen) {
        delete m_pSplashScreen;
        m_pSplashScreen = nullptr;
    }
    startSerialThread();
    ZR_EXIT();
}

void ZRMainWindow::appExit()
{
    close();
}

void ZRMainWindow::onDeviceDetected()
{
    m_bIsDeviceDetected = true;
}

void ZRMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void ZRMainWindow::showAbout(QString text, bool onTop)
{
    if (m_pSplashScreen) {
        delete m_pSplashScreen;
        m_pSplashScreen = nullptr;
    }
    m_pSplashScreen
        = new ZRSplashScreen(QPixmap::fromImage(QImage(QLatin1String(ZR::kSplashPixmap))), text, onTop);
    m_pSplashScreen->setStyleSheet(QStringLiteral("color: white;"));
    if (onTop)
        m_pSplashScreen->setWindowFlags(m_pSplashScreen->windowFlags() | Qt::WindowStaysOnTopHint);
    m_pSplashScreen->show();
}

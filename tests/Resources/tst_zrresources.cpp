// The built resource file: style sheet, shell images, busy animation, About text.
#include "../MainWindow/Library/zrlibraryfixture.h"
#include "zrmytoneswidget.h"
#include "zrtitlewidget.h"
#include "zrtestenv.h"
#include "zrshellconstants.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
QStringList g_warnings;
void warningCatcher(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << msg;
}

QString readResource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool isDark(const QColor& c)
{
    return c.lightness() < 110;
}

// The largest lightness gap between a tab's fill (beside its label) and any pixel
// of the tab: how far its label stands out.
int labelContrast(const QImage& bar, const QRect& tab)
{
    const int fill = bar.pixelColor(tab.left() + 6, tab.center().y()).lightness();
    int best = 0;
    for (int y = tab.top() + 4; y < tab.bottom() - 4; ++y)
        for (int x = tab.left() + 4; x < tab.right() - 4; ++x)
            best = qMax(best, qAbs(bar.pixelColor(x, y).lightness() - fill));
    return best;
}
} // namespace

class tst_ZRResources : public QObject
{
    Q_OBJECT
    ZRTest::TempHome m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(ZRTest::registerBuiltResources());
    }

    void styleSheetParsesWithoutWarnings()
    {
        const QString sheet = readResource(ZR::kStyleSheet);
        QVERIFY(!sheet.isEmpty());
        g_warnings.clear();
        const QtMessageHandler old = qInstallMessageHandler(warningCatcher);
        qApp->setStyleSheet(sheet);
        QMainWindow window;
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        window.ensurePolished();
        qInstallMessageHandler(old);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
        qApp->setStyleSheet(QString());
    }

    // Every picture the style sheet names is in the resource file and decodes.
    void styleSheetPicturesExist()
    {
        const QString sheet = readResource(ZR::kStyleSheet);
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("url\\((:/[^)]+)\\)")).globalMatch(sheet);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            ++seen;
        }
        QVERIFY(seen > 0);
    }

    // The pictures the shell loads by path, with the sizes its layout depends on.
    void shellImages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("atLeast");
        QTest::addColumn<QSize>("atMost");
        // The splash lays its text from (158, 250): the picture must reach past that.
        QTest::newRow("splash") << QStringLiteral(":/images/Splash/Klevaron_SplashScreen.png") << QSize(500, 330)
                                << QSize(1280, 690);
        // The toolbar is at least 30 high and the logo must not stretch it.
        QTest::newRow("logo") << QStringLiteral(":/images/Menu/klevaron_logo.png") << QSize(16, 16) << QSize(200, 30);
        // The preset button view's menu icons.
        QTest::newRow("save preset icon") << QStringLiteral(":/images/savePreset.png") << QSize(16, 16) << QSize(32, 32);
        QTest::newRow("load preset icon") << QStringLiteral(":/images/loadPreset.png") << QSize(16, 16) << QSize(32, 32);
    }

    void shellImages()
    {
        QFETCH(QString, path);
        QFETCH(QSize, atLeast);
        QFETCH(QSize, atMost);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY(image.width() >= atLeast.width() && image.height() >= atLeast.height());
        QVERIFY(image.width() <= atMost.width() && image.height() <= atMost.height());
    }

    void busyAnimationPlays()
    {
        QMovie movie(QStringLiteral(":/images/progress.gif"));
        QVERIFY(movie.isValid());
        QCOMPARE(movie.format(), QByteArray("gif"));
        QVERIFY(movie.frameCount() > 1);
        QCOMPARE(movie.loopCount(), -1); // loops for as long as the dialog waits
        QSet<QByteArray> distinct;
        for (int i = 0; i < movie.frameCount(); ++i) {
            QVERIFY(movie.jumpToNextFrame());
            const QImage frame = movie.currentImage();
            QCOMPARE(frame.size(), QSize(32, 32));
            distinct.insert(QByteArray(reinterpret_cast<const char*>(frame.constBits()), int(frame.sizeInBytes())));
        }
        QCOMPARE(distinct.size(), movie.frameCount());
        QSignalSpy frames(&movie, &QMovie::frameChanged);
        movie.start();
        QTRY_VERIFY(frames.count() > 2);
        movie.stop();
    }

    // Knob film strips: 99 square frames stacked top to bottom, the pointer turning.
    void knobFilmStrips()
    {
        const QStringList strips = QDir(QStringLiteral(":/images/Filmstrips"))
                                       .entryList({ QStringLiteral("k-0*.png"), QStringLiteral("k-amp*.png") });
        QVERIFY(!strips.isEmpty());
        for (const QString& name : strips) {
            const QImage strip(QStringLiteral(":/images/Filmstrips/") + name);
            QVERIFY2(!strip.isNull(), qPrintable(name));
            QCOMPARE(strip.height(), 99 * strip.width());
            const int side = strip.width();
            QVERIFY2(strip.copy(0, 0, side, side) != strip.copy(0, 98 * side, side, side), qPrintable(name));
        }
    }

    // The application version is read as the last five characters of the first line.
    void aboutTextCarriesTheVersion()
    {
        const QString text = readResource(ZR::kAboutText);
        QVERIFY(!text.isEmpty());
        const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(firstLine.right(5), QStringLiteral(ZR_APP_VERSION));
        QVERIFY(Qt::mightBeRichText(text));
    }

    // The hooks the code relies on: picture buttons get their fixed size from the
    // sheet, dialogs inside the window stay light with dark text (many set
    // "QMessageBox{color:black;}" themselves), the progress dialog stays dark.
    void styleSheetHooks()
    {
        qApp->setStyleSheet(readResource(ZR::kStyleSheet));
        QMainWindow window;
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        auto* toolbar = new QToolBar(QStringLiteral("Toolbar"), &window);
        toolbar->setObjectName(QStringLiteral("ZRMainWindowToolBar"));
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        window.addToolBar(toolbar);
        QAction* settings = toolbar->addAction(QString());
        auto* settingsButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(settings));
        QVERIFY(settingsButton);
        settingsButton->setObjectName(QStringLiteral("ZRToolbarSettings"));
        auto* store = new QPushButton(&window);
        store->setObjectName(QStringLiteral("ZRQuickSaveButton"));
        auto* box = new QMessageBox(QMessageBox::Information, QString(), QStringLiteral("Device is disconnected."),
                                    QMessageBox::Ok, &window);
        auto* progress = new QDialog(&window);
        progress->setObjectName(QStringLiteral("ProgressDialog"));
        auto* progressText = new QLabel(QStringLiteral("Updating firmware..."), progress);
        progressText->setObjectName(QStringLiteral("CantoraLabel"));
        window.show();
        box->show();
        progress->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(settingsButton->size(), QSize(26, 26));
        QCOMPARE(store->size(), QSize(32, 32));
        const QLabel* boxText = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(boxText);
        QVERIFY(isDark(boxText->palette().color(QPalette::WindowText)));
        QVERIFY(!isDark(box->palette().color(QPalette::Window)));
        QVERIFY(!isDark(progressText->palette().color(QPalette::WindowText)));
        QVERIFY(isDark(progress->palette().color(QPalette::Window)));
        qApp->setStyleSheet(QString());
    }

    // The toolbar's own button rules stop at its buttons: a file dialog that the
    // toolbar opens keeps its tool buttons as they are everywhere else.
    void toolbarRulesStayOnTheToolbar()
    {
        qApp->setStyleSheet(readResource(ZR::kStyleSheet));
        QMainWindow window;
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        auto* toolbar = new QToolBar(QStringLiteral("Toolbar"), &window);
        toolbar->setObjectName(QStringLiteral("ZRMainWindowToolBar"));
        window.addToolBar(toolbar);
        auto* backup = qobject_cast<QToolButton*>(toolbar->widgetForAction(toolbar->addAction(QStringLiteral("Backup"))));
        QVERIFY(backup);
        const QIcon icon = window.style()->standardIcon(QStyle::SP_FileDialogNewFolder);
        auto addButton = [&icon](QWidget* parent) {
            auto* dialog = new QDialog(parent);
            auto* button = new QToolButton(dialog);
            button->setIcon(icon);
            return button;
        };
        QToolButton* inToolbarDialog = addButton(toolbar);
        QToolButton* inWindowDialog = addButton(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(inToolbarDialog->sizeHint(), inWindowDialog->sizeHint());
        QCOMPARE(inToolbarDialog->font().bold(), false);
        QCOMPARE(backup->font().bold(), true);
        qApp->setStyleSheet(QString());
    }

    // Each title bar button is a one-shot action: once clicked (and so checked)
    // it looks as it did before.
    void titleBarButtonsLookIdleOnceClicked()
    {
        qApp->setStyleSheet(readResource(ZR::kStyleSheet));
        QMainWindow window;
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char* name : {"ZRQuickSaveButton", "ZRStoreNewButton", "ZRImportButton", "ZRSaveToFileButton"}) {
            auto* button = new QPushButton(central);
            button->setObjectName(QLatin1String(name));
            button->setCheckable(true);
            button->show();
            const QImage idle = button->grab().toImage();
            button->setChecked(true);
            QVERIFY2(button->grab().toImage() == idle, name);
        }
        qApp->setStyleSheet(QString());
    }

    // Scroll bars follow their surroundings: dark in the window, light in its
    // (light) dialogs such as the file dialogs.
    void scrollBarsFollowTheirSurroundings()
    {
        qApp->setStyleSheet(readResource(ZR::kStyleSheet));
        QMainWindow window;
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        auto* inWindow = new QScrollBar(Qt::Horizontal, central);
        auto* dialog = new QDialog(&window);
        auto* inDialog = new QScrollBar(Qt::Horizontal, dialog);
        for (QScrollBar* bar : {inWindow, inDialog}) {
            bar->setRange(0, 10);
            bar->resize(200, 8);
        }
        window.show();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The far end of the groove, away from the handle.
        QVERIFY(isDark(inWindow->grab().toImage().pixelColor(195, 4)));
        QVERIFY(!isDark(inDialog->grab().toImage().pixelColor(195, 4)));
        qApp->setStyleSheet(QString());
    }

    // The My Tones panel sets only the size of its "User" and "Factory" tabs: both
    // labels, chosen or not, stand out from their tab in the window's dark look.
    void libraryTabLabelsStandOut()
    {
        QVERIFY(ZRLibraryFixture::fillStore({ { 1, { "Clean" } }, { 3, { "Factory" } } }));
        qApp->setStyleSheet(readResource(ZR::kStyleSheet));
        ZRTitleWidget* title = ZRTitleWidget::getInstance();
        QMainWindow window;
        window.setObjectName(QStringLiteral("ZRMainWindow"));
        ZRMyTonesWidget* panel = ZRMyTonesWidget::getInstance(QStringLiteral("MyTones"), &window);
        window.setCentralWidget(panel);
        window.resize(195, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabBar* bar = panel->m_pTabWidget->tabBar();
        for (int current : { 0, 1 }) {
            panel->m_pTabWidget->setCurrentIndex(current);
            const QImage image = bar->grab().toImage();
            for (int tab = 0; tab < bar->count(); ++tab)
                QVERIFY2(labelContrast(image, bar->tabRect(tab)) >= 60,
                    qPrintable(QStringLiteral("%1, current %2").arg(bar->tabText(tab)).arg(current)));
        }
        window.hide();
        delete panel;
        delete title;
        ZRDatabaseManager::GetInstance()->closeDatabase();
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(tst_ZRResources)
#include "tst_zrresources.moc"

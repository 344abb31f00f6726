// The preset file browser over a temporary folder: a pressed folder lists its
// folders and preset files (other files disabled), a double-clicked folder opens
// in both views, hidden folders and links stay out, and nothing can be changed
// through it: the models are read-only and a drop is refused, never told as a copy.
#include "zrmylibrarywidget.h"

#include <QFileSystemModel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

class tst_ZRMyLibraryWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void touch(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The names the list shows under its root, with "-" before a disabled one.
    static QStringList shown(ZRMyLibraryWidget& browser)
    {
        QStringList names;
        const QModelIndex root = browser.m_pListView->rootIndex();
        for (int row = 0; row < browser.m_pFileModel->rowCount(root); ++row) {
            const QModelIndex index = browser.m_pFileModel->index(row, 0, root);
            const bool enabled = browser.m_pFileModel->flags(index) & Qt::ItemIsEnabled;
            names << (enabled ? QString() : QStringLiteral("-")) + index.data().toString();
        }
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("presets/inner")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral(".hidden")));
        touch(QStringLiteral("presets/lead.zr240p"));
        touch(QStringLiteral("presets/notes.txt"));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("presets/lead.zr240p")),
            m_dir.filePath(QStringLiteral("presets/link.zr240p"))));
    }

    void browsesFoldersAndPresetFiles()
    {
        ZRMyLibraryWidget browser(nullptr);
        QCOMPARE(browser.m_pTreeView->objectName(), QStringLiteral("ZRMyLibraryWidget"));
        QCOMPARE(browser.m_pListView->objectName(), QStringLiteral("ZRMyLibraryWidget"));
        QVERIFY(browser.m_pFolderModel->isReadOnly());
        QVERIFY(browser.m_pFileModel->isReadOnly());

        const QModelIndex top = browser.m_pFolderModel->setRootPath(m_dir.path());
        QTRY_COMPARE(browser.m_pFolderModel->rowCount(top), 1); // "presets", not ".hidden"
        const QModelIndex presets = browser.m_pFolderModel->index(m_dir.filePath(QStringLiteral("presets")));
        browser.onTreeViewItemPressed(presets);
        QCOMPARE(browser.m_strCurrentFolder, m_dir.filePath(QStringLiteral("presets")));
        QTRY_COMPARE(shown(browser), QStringList({ "-notes.txt", "inner", "lead.zr240p" }));

        // A preset file opens nothing; a folder opens in the list and is marked in the tree.
        const QModelIndex lead = browser.m_pFileModel->index(m_dir.filePath(QStringLiteral("presets/lead.zr240p")));
        browser.onFileViewItemDoubleClicked(lead);
        QCOMPARE(browser.m_strCurrentFolder, m_dir.filePath(QStringLiteral("presets")));
        const QModelIndex inner = browser.m_pFileModel->index(m_dir.filePath(QStringLiteral("presets/inner")));
        browser.onFileViewItemDoubleClicked(inner);
        QCOMPARE(browser.m_strCurrentFolder, m_dir.filePath(QStringLiteral("presets/inner")));
        QCOMPARE(browser.m_pListView->rootIndex(), inner);
        QCOMPARE(browser.m_pFolderModel->filePath(browser.m_pTreeView->currentIndex()),
            m_dir.filePath(QStringLiteral("presets/inner")));
    }

    // The list copies nothing in, so it takes no drop: the source hears no copy
    // (nor a move, after which it would delete its file).
    void dropsAreRefused()
    {
        ZRMyLibraryWidget browser(nullptr);
        QVERIFY(!browser.m_pListView->acceptDrops());
        QMimeData files;
        files.setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("presets/lead.zr240p"))) });
        for (Qt::DropActions offered : { Qt::DropActions(Qt::CopyAction), Qt::CopyAction | Qt::MoveAction }) {
            QDragEnterEvent enter(QPoint(5, 5), offered, &files, Qt::LeftButton, {});
            QCoreApplication::sendEvent(browser.m_pListView->viewport(), &enter);
            QVERIFY(!enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), offered, &files, Qt::LeftButton, {});
            QCoreApplication::sendEvent(browser.m_pListView->viewport(), &drop);
            QVERIFY(!drop.isAccepted());
        }
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("presets/lead.zr240p"))));
    }
};

QTEST_MAIN(tst_ZRMyLibraryWidget)
#include "tst_zrmylibrarywidget.moc"

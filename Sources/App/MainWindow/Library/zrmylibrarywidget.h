#pragma once
// A small browser of single-preset files: a folder tree beside a list of the chosen
// folder's entries filtered to "*.zr240p". Both views only read the file system:
// nothing can be renamed, moved or deleted through them, and no drop is taken.
#include <QListView>
#include <QModelIndex>
#include <QString>
#include <QWidget>

class QFileSystemModel;
class QTreeView;

// The list of the browser: files are dragged out of it, and nothing is dropped into it.
class ZRMyLibraryListView : public QListView
{
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class ZRMyLibraryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZRMyLibraryWidget(QWidget* parent);
    ~ZRMyLibraryWidget() override;

    QFileSystemModel* m_pFolderModel = nullptr;
    QFileSystemModel* m_pFileModel = nullptr;
    QTreeView* m_pTreeView = nullptr;
    ZRMyLibraryListView* m_pListView = nullptr;
    QString m_strCurrentFolder;

public slots:
    void onFileViewItemDoubleClicked(QModelIndex index);
    void onTreeViewItemPressed(QModelIndex index);
    void onFileViewItemClicked(QModelIndex index);

private:
    void initializeUiComponents();
};

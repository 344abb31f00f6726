#pragma once
// The shapes a folder the program empties can have on a user's disk (a real
// folder, a link to a folder of the user's, a link to a file of the user's, a
// link loop) and the user's own files, checked byte for byte.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtTest>
#include <unistd.h>

namespace ZRTestFolders {

enum class Shape { Real, LinkToFolder, LinkToFile, LinkLoop };

// A symbolic link at `link` to `target`, which need not exist.
inline bool symlink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

inline bool isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

// A real folder, not a link to one.
inline bool isRealFolder(const QString& path)
{
    return !isLink(path) && QFileInfo(path).isDir();
}

class UserFiles
{
public:
    // The user's files under `root`: the folder MyFiles with a.pdf, b.jpg and
    // sub/c.txt, and the file Notes.txt beside it.
    explicit UserFiles(const QString& root)
        : m_root(root)
    {
        m_files.insert(QStringLiteral("MyFiles/a.pdf"), QByteArray("%PDF-1.4 the user's own\n"));
        m_files.insert(QStringLiteral("MyFiles/b.jpg"), QByteArray("\xff\xd8\xff\xe0 a photo"));
        m_files.insert(QStringLiteral("MyFiles/sub/c.txt"), QByteArray("kept\r\nbyte for byte"));
        m_files.insert(QStringLiteral("Notes.txt"), QByteArray("the user's notes"));
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            const QString path = m_root + QLatin1Char('/') + it.key();
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            m_made = m_made && file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size();
        }
    }

    bool isValid() const { return m_made; }
    QString folder() const { return m_root + QStringLiteral("/MyFiles"); }
    QString file() const { return m_root + QStringLiteral("/Notes.txt"); }

    // Puts `shape` at `path`, with missing parents. The real folder holds what an
    // earlier run left: a file, a subfolder, and links to the user's folder and
    // file at both levels, which go as links.
    bool place(const QString& path, Shape shape) const
    {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        switch (shape) {
        case Shape::Real: {
            const QString inner = path + QStringLiteral("/FirmwareImage");
            QFile leftover(inner + QStringLiteral("/old.bin"));
            return QDir().mkpath(inner) && leftover.open(QIODevice::WriteOnly) && leftover.write("old") == 3
                && symlink(folder(), path + QStringLiteral("/mine")) && symlink(file(), path + QStringLiteral("/note"))
                && symlink(folder(), inner + QStringLiteral("/mine"))
                && symlink(file(), inner + QStringLiteral("/note"));
        }
        case Shape::LinkToFolder:
            return symlink(folder(), path);
        case Shape::LinkToFile:
            return symlink(file(), path);
        case Shape::LinkLoop:
            return symlink(path, path);
        }
        return false;
    }

    // Empty when the user's files are all there, byte for byte, and nothing was
    // added beside them; else what is wrong.
    QString damage() const
    {
        QString wrong;
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            QFile file(m_root + QLatin1Char('/') + it.key());
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != it.value())
                wrong += QStringLiteral(" changed or gone: ") + it.key();
        }
        QDirIterator walk(folder(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString name = QDir(m_root).relativeFilePath(walk.next());
            if (!walk.fileInfo().isDir() && !m_files.contains(name))
                wrong += QStringLiteral(" added: ") + name;
        }
        return wrong;
    }

private:
    QString m_root;
    QMap<QString, QByteArray> m_files;
    bool m_made = true;
};

// The table's column "shape", one row per shape.
inline void addShapeRows()
{
    QTest::addColumn<Shape>("shape");
    QTest::newRow("real folder") << Shape::Real;
    QTest::newRow("link to the user's folder") << Shape::LinkToFolder;
    QTest::newRow("link to the user's file") << Shape::LinkToFile;
    QTest::newRow("link loop") << Shape::LinkLoop;
}

} // namespace ZRTestFolders

Q_DECLARE_METATYPE(ZRTestFolders::Shape)

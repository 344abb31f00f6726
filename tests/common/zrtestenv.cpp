/*
 * Prepares a test's surroundings through state that the whole process shares: environment
 * variables, the QSettings path and Qt's resource registry. A TempHome therefore has to outlive
 * the code that relies on its HOME, and nested ones must end in reverse order, since each puts
 * back the values it found.
 */
#include "zrtestenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QResource>
#include <QSettings>
#include <QTest>

namespace ZRTest {

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    const QByteArray home = QFile::encodeName(m_dir.path());
    qputenv("HOME", home);
    QDir().mkpath(m_dir.path() + QStringLiteral("/.config/Klevaron"));
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    // Update checks run at start-up by default: they go to a closed port on this
    // machine unless a test names its own server.
    QFile settings(m_dir.path() + QStringLiteral("/.config/Klevaron/ZR 240.conf"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[Settings]\nUpdateServer=http://127.0.0.1:9\n");
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

void settingsWithoutUpdateChecks(const QString& folder)
{
    // Comes before the QSettings object below, which settles its file when it is constructed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings settings(QStringLiteral("Klevaron"), QStringLiteral("ZR 240"));
    settings.beginGroup(QStringLiteral("Settings"));
    settings.setValue(QStringLiteral("ManualUpdate"), true);
    settings.setValue(QStringLiteral("AppManualUpdate"), true);
    settings.setValue(QStringLiteral("UpdateServer"), QStringLiteral("http://127.0.0.1:9"));
}

bool registerBuiltResources()
{
    // The static registers the file once per process; later calls return the first result, even a
    // failure.
    static const bool ok = QResource::registerResource(QStringLiteral(ZR_TEST_RCC));
    return ok;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An existing but empty file gives an empty array, which keeps it distinct from an unreadable
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitStill(const std::function<bool()>& quiet, int stillMs, int timeoutMs)
{
    QElapsedTimer still;
    return QTest::qWaitFor(
        [&] {
            if (!quiet()) {
                // One false answer discards the time gathered so far. With stillMs 100, quiet from
                // 0 to 60 ms and a break at 80, the count restarts at the next true answer and
                // needs a full 100 ms from there.
                still.invalidate();
                return false;
            }
            if (!still.isValid())
                still.start();
            return still.elapsed() >= stillMs;
        },
        timeoutMs);
}

} // namespace ZRTest

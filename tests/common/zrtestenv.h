#pragma once
// Test helpers: a private HOME and XDG_CONFIG_HOME per test, the built resource file, and reading a file back.
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace ZRTest {
// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the test's life.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

// Keeps the program's settings in `folder` for the rest of the run, whatever home
// each case uses: no update checks at connection, and no server but this machine.
void settingsWithoutUpdateChecks(const QString& folder);

// Registers the built Resources.rcc; true on success.
bool registerBuiltResources();

// The whole file, or "<missing>" when it cannot be read, so a comparison shows why it failed.
QByteArray readFile(const QString& path);

// Runs the event loop until `quiet` has held for `stillMs` in a row (news still on its
// way between threads comes within that); false when `timeoutMs` passed first.
bool waitStill(const std::function<bool()>& quiet, int stillMs, int timeoutMs);
} // namespace ZRTest

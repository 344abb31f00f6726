#include "zrtestenv.h"

#include <QDir>
#include <QResource>

namespace ZRTest {

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    const QByteArray home = QFile::encodeName(m_dir.path());
    qputenv("HOME", home);
    QDir().mkpath(m_dir.path() + QStringLiteral("/.config"));
    qputenv("XDG_CONFIG_HOME", home + "/.config");
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

bool registerBuiltResources()
{
    static const bool ok = QResource::registerResource(QStringLiteral(ZR_TEST_RCC));
    return ok;
}

} // namespace ZRTest

// Every test process installs the shell's wiring as the program does when its window
// is built, so panels made by a test without a window are joined to the manager too.
#include "zrshellwiring.h"

#include <QCoreApplication>

namespace {
void installShellWiring() { ZRShellWiring::install(); }
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installShellWiring)

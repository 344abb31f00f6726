#include "zrglintegration.h"

#include <QGuiApplication>
#include <QWindow>

namespace {
const char kVariable[] = "QT_XCB_GL_INTEGRATION";
bool g_bAsked = false; // this process set the variable, not the user
} // namespace

void ZRGlIntegration::avoidUnlessAsked()
{
    if (qEnvironmentVariableIsSet(kVariable))
        return;
    g_bAsked = qputenv(kVariable, "none");
}

void ZRGlIntegration::settle()
{
    if (!g_bAsked)
        return;
    // The X11 platform reads the variable once, when the first window that could
    // carry GL is made, and keeps its answer for the connection: a window that is
    // made and dropped at once settles it before the variable goes. Other
    // platforms never read it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QWindow probe;
        probe.setSurfaceType(QSurface::RasterGLSurface);
        probe.create();
    }
    qunsetenv(kVariable);
    g_bAsked = false;
}

/*
 * Holds the main window in one function-local QPointer, which turns null by itself when the widget
 * is destroyed.
 */
#include "zrwindowhost.h"

namespace {
QPointer<QWidget>& window()
{
    static QPointer<QWidget> w;
    return w;
}
} // namespace

namespace ZRWindowHost {

QWidget* mainWindow()
{
    return window().data();
}

void setMainWindow(QWidget* w)
{
    window() = w;
}

void setMainWindowEnabled(bool enabled)
{
    if (QWidget* w = mainWindow())
        w->setEnabled(enabled);
}

} // namespace ZRWindowHost

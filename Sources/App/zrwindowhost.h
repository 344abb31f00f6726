#pragma once
// The one road from the lower layers up to the program's top-level window: the shell
// names its window here when it is built, and the updates and the views use it to
// disable, enable and parent their dialogs, without knowing the window's class.
#include <QPointer>
#include <QWidget>

namespace ZRWindowHost {

// The main window, null outside its lifetime. GUI thread only.
QWidget* mainWindow();
void setMainWindow(QWidget* window);

// Enables or disables the main window if there is one.
void setMainWindowEnabled(bool enabled);

} // namespace ZRWindowHost

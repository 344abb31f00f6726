#pragma once
// Joins the layers below the shell to the window's panels: the manager's signals to
// the board, the library, the title bar and the toolbar, and the views' requests to
// the title bar and the main widget. The shell installs it once, before the manager
// or any panel exists.
class ZRCommunicationManager;

namespace ZRShellWiring {

// Installs the manager's wiring and answers the views' requests. Idempotent.
void install();

// Connects the manager's signals to every panel that exists now; each connection is
// unique, so running it again never doubles a delivery.
void wireManager(ZRCommunicationManager& manager);

} // namespace ZRShellWiring

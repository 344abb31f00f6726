#pragma once
// Joins the layers below the shell to the window's panels: the manager's signals to
// the board, the library, the title bar and the toolbar, and the views' requests to
// the title bar and the main widget. The shell installs it once, before the manager
// or any panel exists.
class AmpCabinetLayout;
class FootSwitchLayout;
class ProgressDialog;
class ZRCommunicationManager;
class ZRSaveNewDialog;
class ZRSettingsDialog;
class ZRToolbar;

namespace ZRShellWiring {

// Installs the manager's wiring and answers the views' requests. Idempotent.
void install();

// Connects the manager's signals to every panel that exists now; each connection is
// unique, so running it again never doubles a delivery.
void wireManager(ZRCommunicationManager& manager);

// Joins the views' host to the one manager: the controls' edits go up, the news for
// views made later comes down. Part of wireManager.
void wireViewsHost(ZRCommunicationManager& manager);

// What the shell's own panels and dialogs hear of the manager from a moment of their
// own (the window's build, a detection, a dialog's life): the call site picks the
// moment, the connections are listed here.
void wireEditorPanels(ZRCommunicationManager& manager, FootSwitchLayout* footSwitches);
void wireToolbar(ZRCommunicationManager& manager, ZRToolbar* toolbar);
void wireSettingsDialog(ZRCommunicationManager& manager, ZRSettingsDialog* dialog);
void wireFirmwareVersion(ZRCommunicationManager& manager, ZRSettingsDialog* dialog);
void wireSaveNewDialog(ZRCommunicationManager& manager, ZRSaveNewDialog* dialog);
void wireFirmwareProgress(ZRCommunicationManager& manager, ProgressDialog* dialog);

} // namespace ZRShellWiring

#pragma once
// Keeps Qt's X11 platform from loading an OpenGL integration (and with it the GL
// drivers, tens of MiB) that nothing in the program draws with, unless the
// user's environment names one; the programs it starts inherit the user's own
// environment, not this choice.
namespace ZRGlIntegration {

// Before the application object exists: asks for no GL integration, unless
// QT_XCB_GL_INTEGRATION is set already (the user's setting wins).
void avoidUnlessAsked();

// Once the application object exists: has the platform make its choice now, then
// takes the setting asked for above back out of the environment.
void settle();

} // namespace ZRGlIntegration

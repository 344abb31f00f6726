#pragma once
// Where the program finds its bundle folders: the executable sits in bin/ and
// the resource file in Resources/ beside it, as in an application bundle.
#include <QString>

namespace ZRBundle {
// The bundle's resources folder: the executable's folder, "..", "Resources".
QString resourcesFolder();
// The resource file registered at start-up ("/Resources/Resources.rcc" in the bundle).
QString resourceFilePath();
// Registers and unregisters the resource file; false when it cannot be read.
bool registerResources();
bool unregisterResources();
} // namespace ZRBundle

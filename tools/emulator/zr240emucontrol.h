#pragma once
// Line commands that script a running emulator, from the program's stdin or its
// local control socket (and from tests through the same function).
#include <QString>
#include <QStringList>

class ZR240Emulator;

namespace ZREmu {

// Splits a command line into words; double quotes group words with blanks.
QStringList splitCommandLine(const QString& line);

// Runs one command; returns the answer line ("ok ...", "error ...", or data).
// `quit` is set by the "quit" command.
QString runControlCommand(ZR240Emulator& emulator, const QString& line, bool* quit = nullptr);

QString controlHelp();

} // namespace ZREmu

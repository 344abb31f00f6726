// zr240-emulator: an emulated ZR240 on a pseudo-terminal.
//   zr240-emulator [--link PATH] [--control NAME] [--catalogue FILE] [--pace]
//                  [--notify-unsubscribed] [--version-after-update N] [--resend-frames N]
//                  [--chain-notes-with-places] [--chain-note-seed N] [--store-notes-with-slot]
//   zr240-emulator --control NAME --send COMMAND...
// Prints the port path, then reads line commands on stdin (and on the local
// socket NAME when given); "help" lists them. SIGINT or SIGTERM end it cleanly.
// With --send it runs nothing itself: it gives the commands to the emulator
// listening on NAME and prints its answers.
#include "zr240emucontrol.h"
#include "zr240emulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Global because a signal handler is given no context. The handler writes to end 1 and main()'s
// notifier watches end 0.
int gSignalPipe[2] = {-1, -1};

// Only async-signal-safe calls are allowed here, so it writes one byte and leaves the real
// shutdown to the event loop. Calling Qt or stdio from a handler could deadlock or corrupt their
// state.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// Flushes after every answer, because stdout into a pipe is block-buffered and a controlling
// program would wait for text still held here. An empty answer prints nothing, unlike on the
// socket, where it becomes an empty line.
void answer(FILE* out, const QString& text)
{
    if (text.isEmpty())
        return;
    std::fprintf(out, "%s\n", qUtf8Printable(text));
    std::fflush(out);
}

// The control socket: a name with a "/" is a path, from the working folder when
// relative (Qt would put it in the temporary folder); a plain name is Qt's own.
QString controlName(const QString& name)
{
    // Both the listening and the sending side pass through here, so the same name leads to the
    // same socket. A relative path such as run/ctl counts from each process's own working folder,
    // so both must start in the same one.
    return name.contains(QLatin1Char('/')) ? QFileInfo(name).absoluteFilePath() : name;
}

// Gives `commands` to the emulator on the control socket `name` and prints its answers.
// Every answer is one line or more and none is empty, so the empty answer to the empty
// line sent last marks the end.
int sendCommands(const QString& name, const QStringList& commands)
{
    // Works with blocking waits alone, so it needs no running event loop and can be called before
    // app.exec().
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(3000)) {
        std::fprintf(stderr, "zr240-emulator: no emulator listens on %s\n", qUtf8Printable(name));
        return 1;
    }
    // The first newline ends the last command and the second is the empty line: unplug and replug
    // are sent as "unplug\nreplug\n\n".
    socket.write((commands.join(QLatin1Char('\n')) + QStringLiteral("\n\n")).toUtf8());
    QByteArray answers;
    while (!answers.endsWith("\n\n")) {
        // The ten seconds count anew for each wait, not for the whole exchange. On a timeout or a
        // closed connection the answers gathered so far are not printed.
        if (!socket.waitForReadyRead(10000)) {
            std::fprintf(stderr, "zr240-emulator: no answer from %s\n", qUtf8Printable(name));
            return 1;
        }
        answers += socket.readAll();
    }
    // Drops the newline of the closing empty answer and keeps the one that ends the last real
    // line.
    answers.chop(1);
    std::fwrite(answers.constData(), 1, size_t(answers.size()), stdout);
    // A failed command makes the exit status 1, so scripts can test it. Looking only at line
    // starts keeps the word "error" inside an answer from counting.
    return answers.startsWith("error ") || answers.contains("\nerror ") ? 1 : 0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zr240-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An emulated ZR240 on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption linkOption(QStringLiteral("link"), QStringLiteral("Keep a symlink to the port at PATH."), QStringLiteral("PATH"));
    const QCommandLineOption controlOption(QStringLiteral("control"), QStringLiteral("Accept line commands on the local socket NAME."), QStringLiteral("NAME"));
    const QCommandLineOption catalogueOption(QStringLiteral("catalogue"), QStringLiteral("Model catalogue XML."), QStringLiteral("FILE"));
    const QCommandLineOption paceOption(QStringLiteral("pace"), QStringLiteral("Pace the line at 57600 baud."));
    const QCommandLineOption bracketsOption(QStringLiteral("unbalanced-names"), QStringLiteral("Give every seventh preset a name with a lone bracket."));
    const QCommandLineOption latencyOption(QStringLiteral("latency"), QStringLiteral("Answer every request after MS milliseconds."), QStringLiteral("MS"));
    const QCommandLineOption hostMovesOption(QStringLiteral("notify-host-moves"), QStringLiteral("Send \"cm\" also for the host's own store and select."));
    const QCommandLineOption placesOption(QStringLiteral("chain-notes-with-places"), QStringLiteral("Name the place in \"nac\", \"ndc\" and \"nsc\" (with the block added, the new order)."));
    const QCommandLineOption seedOption(QStringLiteral("chain-note-seed"), QStringLiteral("Seed N for the draw of the plain chain notifications' path."), QStringLiteral("N"));
    const QCommandLineOption pathOption(QStringLiteral("chain-note-path"), QStringLiteral("Give the plain chain notifications' path always as FORM: fxc (\"preset/fxc\"), component (preset/fxc/i, any place i) or preset."), QStringLiteral("FORM"));
    const QCommandLineOption slotOption(QStringLiteral("store-notes-with-slot"), QStringLiteral("Name the slot a store filled in its \"cm\"."));
    const QCommandLineOption unsubscribedOption(QStringLiteral("notify-unsubscribed"), QStringLiteral("Send the device's own changes also before the host subscribed."));
    const QCommandLineOption afterUpdateOption(QStringLiteral("version-after-update"), QStringLiteral("Report VERSION N (e.g. 0x01030000) once a firmware update completed."), QStringLiteral("N"));
    const QCommandLineOption sendOption(QStringLiteral("send"), QStringLiteral("Give COMMAND (e.g. \"unplug\", \"replug\") to the emulator on the control socket, print its answer and end."), QStringLiteral("COMMAND"));
    const QCommandLineOption resendOption(QStringLiteral("resend-frames"), QStringLiteral("Send every Nth data frame twice with the same id, as after a lost acknowledgement."), QStringLiteral("N"));
    parser.addOptions({sendOption, linkOption, controlOption, catalogueOption, paceOption, latencyOption, bracketsOption, hostMovesOption, placesOption, seedOption, pathOption, slotOption, unsubscribedOption, afterUpdateOption, resendOption});
    // Ends the program by itself for --help and for unknown options, so the code below sees only
    // options that parsed.
    parser.process(app);
    if (parser.isSet(sendOption)) {
        // Wrong usage returns 2, while failures at run time return 1.
        if (!parser.isSet(controlOption)) {
            std::fprintf(stderr, "zr240-emulator: --send needs --control NAME\n");
            return 2;
        }
        // values() returns every --send in the order given, so the option can be repeated to send
        // several commands over one connection.
        return sendCommands(controlName(parser.value(controlOption)), parser.values(sendOption));
    }

    ZR240Emulator::Options options;
    options.cataloguePath = parser.value(catalogueOption);
    options.pacing = parser.isSet(paceOption);
    // A missing option or text that is no number gives 0, here and in the other numeric options.
    options.replyLatencyMs = parser.value(latencyOption).toInt();
    options.device.unbalancedBracketNames = parser.isSet(bracketsOption);
    options.device.notifyHostMoves = parser.isSet(hostMovesOption);
    options.device.notifyUnsubscribed = parser.isSet(unsubscribedOption);
    options.device.chainNotesWithPlaces = parser.isSet(placesOption);
    // Base 0 lets the prefix choose the base: 16 and 0x10 are the same seed, and a leading 0 means
    // octal.
    options.device.chainNoteSeed = parser.value(seedOption).toUInt(nullptr, 0);
    // Without the option the default in Options stands; an unknown form ends the program before
    // anything is opened.
    const QString path = parser.value(pathOption);
    if (path == QLatin1String("fxc"))
        options.device.chainNotePath = ZREmu::ChainNotePath::Chain;
    else if (path == QLatin1String("component"))
        options.device.chainNotePath = ZREmu::ChainNotePath::Component;
    else if (path == QLatin1String("preset"))
        options.device.chainNotePath = ZREmu::ChainNotePath::Preset;
    else if (!path.isEmpty()) {
        std::fprintf(stderr, "zr240-emulator: --chain-note-path takes fxc, component or preset\n");
        return 2;
    }
    options.device.storeNotesWithSlot = parser.isSet(slotOption);
    options.device.versionAfterUpdate = parser.value(afterUpdateOption).toInt(nullptr, 0);
    options.device.resendDataFrameEvery = parser.value(resendOption).toInt();
    ZR240Emulator emulator(options);
    if (!emulator.start(parser.value(linkOption))) {
        std::fprintf(stderr, "zr240-emulator: cannot open a pseudo-terminal or make the link\n");
        return 1;
    }
    std::fprintf(stdout, "zr240-emulator: port %s%s%s (catalogue: %s)\n", qUtf8Printable(emulator.slavePath()),
                 emulator.linkPath().isEmpty() ? "" : ", link ", qUtf8Printable(emulator.linkPath()),
                 emulator.catalogueFromFile() ? "file" : "built-in models");
    // Whoever started the emulator through a pipe needs the port path now, not when the buffer
    // fills.
    std::fflush(stdout);

    // The pipe must exist before the handlers that write to it are installed. If it cannot be
    // made, the signals keep their default action and end the process directly.
    if (::pipe2(gSignalPipe, O_CLOEXEC) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGHUP, onSignal);
        // A signal that arrives before app.exec() is not lost: its byte waits in the pipe and the
        // notifier fires once the loop runs.
        auto* sigNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sigNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }

    // stdin: commands until end of input; the emulator keeps running after it ends
    // (a background job's stdin is usually empty).
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    // Holds the bytes of a line that has not ended yet, since one read may bring half a line or
    // several.
    QByteArray pending;
    QObject::connect(input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // A descriptor at end of input stays readable, so a notifier left on would fire
            // without pause and keep the processor busy.
            input->setEnabled(false);
            return;
        }
        pending.append(buffer, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            // Decoding waits for the complete line, so a UTF-8 character split between two reads
            // still comes out whole.
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            bool quit = false;
            // The answer is printed before quit() is called. quit() only tells the loop to end, so
            // further lines already in `pending` are still run.
            answer(stdout, ZREmu::runControlCommand(emulator, line, &quit));
            if (quit)
                QCoreApplication::quit();
        }
    });

    // Declared after the emulator, so the server and the sockets it owns are destroyed first;
    // their handlers hold a reference to the emulator.
    QLocalServer server;
    if (parser.isSet(controlOption)) {
        const QString control = controlName(parser.value(controlOption));
        // A run that ended badly can leave its socket file behind, and listen() would then fail.
        // The name is removed without asking whether another emulator still listens on it.
        QLocalServer::removeServer(control);
        if (!server.listen(control)) {
            std::fprintf(stderr, "zr240-emulator: cannot listen on %s\n", qUtf8Printable(parser.value(controlOption)));
            return 1;
        }
        QObject::connect(&server, &QLocalServer::newConnection, &app, [&] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                // The socket is captured by value, because the loop variable is gone when data
                // arrives. Naming it as the context ends the connection along with the socket.
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &emulator] {
                    // Part of a line stays in the socket's buffer until the rest arrives with a
                    // later readyRead.
                    while (socket->canReadLine()) {
                        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                        bool quit = false;
                        const QString reply = ZREmu::runControlCommand(emulator, line, &quit);
                        // The newline is sent even for an empty reply; that bare line is the end
                        // mark sendCommands() waits for.
                        socket->write(reply.toUtf8() + "\n");
                        // Hands the reply to the system before a quit can end the loop that would
                        // otherwise send it.
                        socket->flush();
                        if (quit)
                            QCoreApplication::quit();
                    }
                });
            }
        });
    }

    // Every orderly end, by signal or by command, leaves the loop here, so stop() is reached in
    // each case.
    const int status = app.exec();
    emulator.stop();
    return status;
}

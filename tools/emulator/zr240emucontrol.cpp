/*
 * Turns one line of text into a call on the emulator and one text answer. The line is split into
 * words for the command name and plain arguments, while JSON and free text are cut from the raw
 * line again, because splitting drops the quotes they need. Each command is tested together with
 * its argument count, and the first match returns, so a line that fits nothing reaches the error
 * at the end. State that outlives the call belongs to the emulator passed in, apart from the
 * caller's quit flag.
 */
#include "zr240emucontrol.h"

#include "zr240emulator.h"
#include "zr240emumessage.h"

namespace ZREmu {

namespace {
// The text after the first `words` words of the line (for JSON arguments, which may hold blanks).
QString restAfter(const QString& line, int words)
{
    int i = 0;
    const int n = line.size();
    // The walk uses the same quote rule as splitCommandLine, so both agree on where a word ends:
    // for `set "preset/PRS LEVL" 90` and two words it stops behind the closing quote and returns
    // 90. If the line holds fewer words, the result is empty.
    for (int w = 0; w < words; ++w) {
        while (i < n && line[i].isSpace())
            ++i;
        bool quoted = false;
        while (i < n && (quoted || !line[i].isSpace())) {
            if (line[i] == QLatin1Char('"'))
                quoted = !quoted;
            ++i;
        }
    }
    return line.mid(i).trimmed();
}

bool parseValue(const QString& text, Json::Value* out)
{
    std::string error;
    const QByteArray bytes = text.toUtf8();
    // Scalars are not accepted by the strict parser as a whole document; wrap them.
    Json::Value wrapped;
    // The size test refuses what the wrapping would let through: an empty text becomes "[]" with
    // no element, and "1, 2" becomes an array of two. On failure `out` keeps its old value.
    if (!parseJson("[" + bytes + "]", wrapped, &error) || wrapped.size() != 1)
        return false;
    *out = wrapped[0];
    return true;
}

QString ok(bool done) { return done ? QStringLiteral("ok") : QStringLiteral("error refused"); }

// Base 0 lets the prefix choose the number system, so "0x10" is 16 and "010" is 8. A failed parse
// still stores 0 in `value`, so callers must go by the return value.
bool toInt(const QString& text, int* value)
{
    bool good = false;
    *value = text.toInt(&good, 0);
    return good;
}
} // namespace

QStringList splitCommandLine(const QString& line)
{
    QStringList words;
    QString current;
    bool quoted = false;
    // Tells an empty word in quotes from no word at all: `sync ""` has two words, while a run of
    // blanks adds none.
    bool any = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            // A quote only switches the mode and is not copied, so it may also open in the middle
            // of a word. There is no escape for a literal quote.
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                words.append(current);
            current.clear();
            any = false;
        } else {
            current.append(c);
            any = true;
        }
    }
    // The last word has no blank behind it to close it. An unclosed quote ends here too, with
    // everything up to the end of the line in one word.
    if (any)
        words.append(current);
    return words;
}

QString controlHelp()
{
    return QStringLiteral(
        "commands (quote paths with blanks: \"preset/PRS LEVL\"):\n"
        "  status | port | help | quit\n"
        "  get PATH                  print a property or subtree\n"
        "  chain                     the edit buffer's chain by block identity: ID:MODEL in chain order\n"
        "  poke PATH JSON            change the device's memory silently\n"
        "  set PATH JSON             change a value on the device (\"np\" to a subscribed host)\n"
        "  select user|factory N     load a preset on the device (\"cm\")\n"
        "  store N                   store the edit buffer into user slot N (\"cm\")\n"
        "  add POS COMPONENT-ID | delete POS | move FROM TO   chain edits on the device\n"
        "  notify JSON-ARRAY         send a notification (item 1 gets the device's serial)\n"
        "  send JSON-ARRAY           send a message even when the host is not subscribed\n"
        "  resubscribe               notify \"SUBSCRIBE\"\n"
        "  state N | version N | sync TEXT\n"
        "  drop-ack [N] | corrupt [N] | junk HEX | garble [TEXT]\n"
        "  delay VERB PATH MS | mute VERB PATH | refuse VERB PATH [MS] | too-deep VERB PATH | clear-faults\n"
        "    (VERB/PATH may be *; PATH may end in *)\n"
        "  unplug | replug | pace on|off | latency MS\n"
        "  reenumerate enter|complete|off [AWAY-MS|never] [unanswered]\n"
        "                            the port goes after answering (or instead of answering) \"flash/ENTER BANK\"\n"
        "                            or \"flash/COMPLETE\", and comes back AWAY-MS later (default 300)\n"
        "  log [N]                   the last N host messages (default 20)\n"
        "user slots 80 to 83 (rows 81 to 84) hold hostile presets, with names the name editor refuses:\n"
        "  80 face knobs, a switch, on/off 2 and the amplifier's knobs (MID 97, TREBLE 92) past their ranges, level 130\n"
        "  81 EQ sliders and knobs, the volume pedal (140) and a compressor past their ranges, level -4\n"
        "  82 wah level 30 and pedal 150, expression and LFO ranges (MIN -5, MAX 200, SPEED 400, WAVEFORM 9)\n"
        "  83 an ordinary chain without \"PRS LEVL\"");
}

QString runControlCommand(ZR240Emulator& emu, const QString& line, bool* quit)
{
    const QStringList w = splitCommandLine(line);
    if (w.isEmpty())
        return QString();
    // Only the command name is folded to lower case. Paths and model names must keep their case,
    // because members of the device's tree are looked up by exact name.
    const QString cmd = w[0].toLower();
    const int argc = w.size() - 1;
    // Scratch numbers that toInt fills inside the conditions below. A number that does not parse
    // makes its condition false, so `store abc` ends in the general error at the bottom.
    int a = 0, b = 0;

    if (cmd == QLatin1String("help"))
        return controlHelp();
    if (cmd == QLatin1String("quit") || cmd == QLatin1String("exit")) {
        // Only the flag is raised; stopping is up to the caller, who may pass null when there is
        // nothing to stop.
        if (quit)
            *quit = true;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("status")) {
        return QStringLiteral("plugged=%1 subscribed=%2 state=%3 port=%4 messages=%5 pacing=%6")
            .arg(emu.isPlugged())
            .arg(emu.isSubscribed())
            .arg(emu.deviceValue(QStringLiteral("STATE")).asInt())
            .arg(emu.portPath())
            .arg(emu.hostMessageCount())
            .arg(emu.pacing());
    }
    if (cmd == QLatin1String("port"))
        return emu.portPath();
    if (cmd == QLatin1String("chain")) {
        const QStringList chain = emu.chainByIdentity();
        return chain.isEmpty() ? QStringLiteral("(empty chain)") : chain.join(QLatin1Char(' '));
    }
    if (cmd == QLatin1String("get") && argc >= 1) {
        const Json::Value v = emu.deviceValue(w[1]);
        // A path that holds a JSON null gets the same answer as one that does not exist.
        return v.isNull() ? QStringLiteral("error no such path") : QString::fromUtf8(compactJson(v));
    }
    if ((cmd == QLatin1String("set") || cmd == QLatin1String("poke")) && argc >= 2) {
        Json::Value v;
        // The value is everything behind the command and the path. It may hold blanks and so count
        // as several words, as in `poke system {"MODE": 1}` with three arguments, which is why
        // only a minimum is tested above.
        if (!parseValue(restAfter(line, 2), &v))
            return QStringLiteral("error bad JSON value");
        return ok(cmd == QLatin1String("set") ? emu.setValueOnDevice(w[1], v) : emu.setDeviceValue(w[1], v));
    }
    if (cmd == QLatin1String("select") && argc == 2 && toInt(w[2], &a))
        return ok(emu.selectPresetOnDevice(w[1] == QLatin1String("user"), a));
    if (cmd == QLatin1String("store") && argc == 1 && toInt(w[1], &a))
        return ok(emu.storePresetOnDevice(a));
    if (cmd == QLatin1String("add") && argc == 2 && toInt(w[1], &a))
        return ok(emu.addBlockOnDevice(a, w[2]));
    if (cmd == QLatin1String("delete") && argc == 1 && toInt(w[1], &a))
        return ok(emu.deleteBlockOnDevice(a));
    if (cmd == QLatin1String("move") && argc == 2 && toInt(w[1], &a) && toInt(w[2], &b))
        return ok(emu.moveBlockOnDevice(a, b));
    if ((cmd == QLatin1String("notify") || cmd == QLatin1String("send")) && argc >= 1) {
        Json::Value v;
        if (!parseValue(restAfter(line, 1), &v) || !v.isArray())
            return QStringLiteral("error expected a JSON array");
        // A notification can be turned down, so its result is reported; a plain message goes out
        // without such a check.
        if (cmd == QLatin1String("notify")) {
            if (!emu.sendNotification(v))
                return QStringLiteral("error host not subscribed");
        } else {
            emu.sendMessage(v);
        }
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("resubscribe")) {
        emu.requestResubscribe();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("state") && argc == 1 && toInt(w[1], &a)) {
        emu.setState(a);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("version") && argc == 1 && toInt(w[1], &a)) {
        emu.setVersion(a);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("sync") && argc <= 1) {
        // Without an argument the id is set to an empty string.
        emu.setSyncId(argc == 1 ? w[1] : QString());
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("drop-ack") || cmd == QLatin1String("corrupt")) {
        // One is the count when no number follows. A word that is no number is an error and does
        // not fall back to one.
        a = 1;
        if (argc == 1 && !toInt(w[1], &a))
            return QStringLiteral("error bad count");
        if (cmd == QLatin1String("drop-ack"))
            emu.dropNextAcks(a);
        else
            emu.corruptNextChecksums(a);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("junk") && argc == 1) {
        // fromHex skips characters that are not hex digits, so only a text without any usable
        // digit comes out empty. Several bytes with blanks between them need quotes, as in `junk
        // "55 AA"`, to stay one argument.
        const QByteArray bytes = QByteArray::fromHex(w[1].toLatin1());
        if (bytes.isEmpty())
            return QStringLiteral("error expected hex bytes");
        emu.sendJunk(bytes);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("garble")) {
        // Taken from the raw line, so quotes and inner blanks are sent as typed.
        emu.sendGarbled(restAfter(line, 1).toUtf8());
        return QStringLiteral("ok");
    }
    // Four fault commands share one parser but differ in their counts: a delay must name its time,
    // a refusal may, and the other two take none.
    if ((cmd == QLatin1String("delay") && argc == 3) || (cmd == QLatin1String("refuse") && (argc == 2 || argc == 3))
        || ((cmd == QLatin1String("mute") || cmd == QLatin1String("too-deep")) && argc == 2)) {
        ZR240Fault f;
        f.verb = w[1];
        f.path = w[2];
        // A delay is the answer's (or the refusal's) wait.
        if (argc == 3 && !toInt(w[3], &f.delayMs))
            return QStringLiteral("error bad delay");
        if (cmd == QLatin1String("delay")) {
            f.action = ZR240Fault::Delay;
        } else {
            // The condition above admits four commands, so what is neither mute nor refuse here is
            // too-deep.
            f.action = cmd == QLatin1String("mute")       ? ZR240Fault::NoAnswer
                       : cmd == QLatin1String("refuse") ? ZR240Fault::Refuse
                                                        : ZR240Fault::TooDeep;
        }
        emu.addFault(f);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("clear-faults")) {
        emu.clearFaults();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("unplug")) {
        emu.unplug();
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("replug"))
        return ok(emu.replug());
    if (cmd == QLatin1String("reenumerate") && argc >= 1 && argc <= 3) {
        // The changes go into a copy that is installed only at the end, so a bad word further on
        // leaves the running device's options as they were.
        ZREmu::DeviceOptions options = emu.deviceOptions();
        const QString on = w[1].toLower();
        if (on == QLatin1String("enter"))
            options.reenumerateOn = QStringLiteral("flash/ENTER BANK");
        else if (on == QLatin1String("complete"))
            options.reenumerateOn = QStringLiteral("flash/COMPLETE");
        else if (on == QLatin1String("off"))
            options.reenumerateOn.clear();
        else
            return QStringLiteral("error expected enter, complete or off");
        // Both settings start from their defaults each time. After `reenumerate enter never`, a
        // plain `reenumerate complete` is back to 300 ms and an answered request.
        options.reenumerateAwayMs = 300;
        options.reenumerateAnswers = true;
        // The optional words may come in either order. Since -1 stands for "never", a typed
        // negative time is refused.
        for (int i = 2; i <= argc; ++i) {
            if (w[i] == QLatin1String("unanswered"))
                options.reenumerateAnswers = false;
            else if (w[i] == QLatin1String("never"))
                options.reenumerateAwayMs = -1;
            else if (!toInt(w[i], &options.reenumerateAwayMs) || options.reenumerateAwayMs < 0)
                return QStringLiteral("error bad time away");
        }
        emu.setDeviceOptions(options);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("pace") && argc == 1) {
        emu.setPacing(w[1] == QLatin1String("on"));
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("latency") && argc == 1 && toInt(w[1], &a)) {
        emu.setReplyLatency(a);
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("log")) {
        a = 20;
        if (argc == 1 && !toInt(w[1], &a))
            return QStringLiteral("error bad count");
        const QVector<ZR240HostMessage> all = emu.hostMessages();
        QStringList lines;
        // With 50 messages and a count of 20 this starts at 30; with only 5 messages the clamp
        // starts it at 0. A count of zero or less starts at or behind the end and lists nothing.
        for (int i = qMax(0, all.size() - a); i < all.size(); ++i) {
            const ZR240HostMessage& m = all[i];
            // A garbled message is shown as the hex of its raw bytes, and block data only as a
            // byte count.
            QString text = m.garbled ? QStringLiteral("garbled ") + QString::fromUtf8(m.raw.toHex()) : m.text();
            if (!m.blockData.isEmpty())
                text += QStringLiteral(" +%1 block bytes").arg(m.blockData.size());
            lines.append(QStringLiteral("%1 %2ms %3").arg(m.index).arg(m.elapsedMs).arg(text));
        }
        return lines.isEmpty() ? QStringLiteral("(no messages)") : lines.join(QLatin1Char('\n'));
    }
    // Known commands with a wrong number of arguments end here as well as unknown ones.
    return QStringLiteral("error unknown command or arguments (try help)");
}

} // namespace ZREmu

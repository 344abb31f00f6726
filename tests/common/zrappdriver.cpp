/*
 * Runs a program as a child process and works it from outside, as a person at the screen would.
 * start() launches it and gathers its standard output in m_out; scene() then asks for the widget
 * list over standard input and parses the reply, so start() must come first. waitFor() polls
 * scene(), and waitStill() is built on waitFor(). Mouse, keyboard and screen work goes through
 * command line tools on the X display, not through the child's pipes, and the free functions at
 * the end search the results.
 */
#include "zrappdriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

namespace {
// Blocks until the tool exits. A tool that cannot be started gives a negative code, so that also
// reads as false.
bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Returns the opening words of an xdotool command chain, to which callers append the action. With
// --sync the tool waits for the pointer to arrive, so a click chained after it lands on p.
QStringList at(const QPoint& p)
{
    return { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y()) };
}

// Fields are percent-encoded so that a space inside a name cannot split the line: "My%20Tone"
// becomes "My Tone". A lone "-" stands for an empty field.
QString decode(const QByteArray& field)
{
    return field == "-" ? QString() : QUrl::fromPercentEncoding(field);
}
} // namespace

ZRAppDriver::~ZRAppDriver()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ZRAppDriver::start(const QString& exe, const QStringList& args, const QString& platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZR_INSPECT"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    m_process.setProcessEnvironment(env);
    // The output arrives through this signal, so m_out grows only while events are processed; the
    // waiting loops therefore use QTest::qWait() rather than a plain sleep.
    QObject::connect(
        &m_process, &QProcess::readyReadStandardOutput, [this] { m_out += m_process.readAllStandardOutput(); });
    m_process.start(exe, args);
    // True means that the process exists, not that it has a window yet.
    return m_process.waitForStarted(10000);
}

bool ZRAppDriver::waitFinished(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (m_process.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
        QTest::qWait(50);
    return m_process.state() == QProcess::NotRunning;
}

bool ZRAppDriver::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString ZRAppDriver::log()
{
    // Reading empties the process's own buffer, so the text is kept in m_err for later calls. The
    // result is at most the last 4000 bytes.
    m_err += m_process.readAllStandardError();
    return QString::fromUtf8(m_err.right(4000));
}

// Returns an empty scene when the closing "end" line does not come in time or the program stops; a
// partial reply is not parsed.
ZRScene ZRAppDriver::scene(int timeoutMs)
{
    ZRScene scene;
    // Must happen before the request, or the "end" of the previous reply would finish the wait at
    // once.
    m_out.clear();
    m_process.write("widgets\n");
    QElapsedTimer t;
    t.start();
    while (!m_out.endsWith("end\n") && t.elapsed() < timeoutMs && isRunning())
        QTest::qWait(10);
    if (!m_out.endsWith("end\n"))
        return scene;
    const QList<QByteArray> lines = m_out.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        // A widget line has eight fields: kind, class, name, x, y, width, height, text. The "end"
        // line and the empty piece after the last newline have one, and are dropped here.
        if (f.size() != 8)
            continue;
        ZRSeen s;
        s.kind = QString::fromLatin1(f[0]);
        s.cls = QString::fromLatin1(f[1]);
        s.name = decode(f[2]);
        s.rect = QRect(f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt());
        s.text = decode(f[7]);
        scene << s;
    }
    return scene;
}

// Looks at least once, even with a zero timeout, and can overrun timeoutMs by the length of one
// scene() call and pause. An empty scene is not shown to `found`, but it does reach `last`.
bool ZRAppDriver::waitFor(const std::function<bool(const ZRScene&)>& found, int timeoutMs, ZRScene* last)
{
    QElapsedTimer t;
    t.start();
    do {
        const ZRScene s = scene();
        if (last)
            *last = s;
        if (!s.isEmpty() && found(s))
            return true;
        QTest::qWait(250);
    } while (t.elapsed() < timeoutMs && isRunning());
    return false;
}

bool ZRAppDriver::waitStill(int timeoutMs, ZRScene* last)
{
    // Order matters here: the same widgets listed in another order count as a change. Names and
    // kinds are not compared.
    auto same = [](const ZRScene& a, const ZRScene& b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].rect != b[i].rect || a[i].text != b[i].text || a[i].cls != b[i].cls)
                return false;
        return true;
    };
    // Longer than the editor's refresh tick, which may rebuild the board.
    const int stillMs = 2000;
    ZRScene before = scene();
    QElapsedTimer since;
    since.start();
    return waitFor(
        [&](const ZRScene& now) {
            // A change restarts the clock: if the last one is seen at 1500 ms, success comes at
            // about 3500 ms at the earliest, so timeoutMs must be well above stillMs.
            if (!same(before, now)) {
                before = now;
                since.restart();
            }
            return since.elapsed() >= stillMs;
        },
        timeoutMs, last);
}

bool ZRAppDriver::click(const QPoint& global, int button)
{
    return xdotool(at(global) << QStringLiteral("click") << QString::number(button));
}

bool ZRAppDriver::doubleClick(const QPoint& global)
{
    return xdotool(at(global) << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
                              << QStringLiteral("1"));
}

bool ZRAppDriver::drag(const QPoint& from, const QPoint& to)
{
    // Pressed, moved in steps past the drag distance, released: what a hand does.
    QStringList args = at(from) << QStringLiteral("mousedown") << QStringLiteral("1");
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on `to`. From x = 100 to x
        // = 180 the stops are 110, 120 and so on up to 180.
        const QPoint p = from + (to - from) * i / steps;
        args << at(p) << QStringLiteral("sleep") << QStringLiteral("0.05");
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(args);
}

bool ZRAppDriver::wheel(const QPoint& global, int notchesUp)
{
    // X reports the wheel as buttons, 4 for up and 5 for down, so -3 notches become three clicks
    // of button 5.
    const int button = notchesUp > 0 ? 4 : 5;
    return xdotool(at(global) << QStringLiteral("click") << QStringLiteral("--repeat")
                              << QString::number(qAbs(notchesUp)) << QString::number(button));
}

bool ZRAppDriver::key(const QString& keys)
{
    return xdotool({ QStringLiteral("key"), keys });
}

bool ZRAppDriver::type(const QString& text)
{
    return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text });
}

QImage ZRAppDriver::screenshot(const QString& path)
{
    if (QProcess::execute(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), path }) != 0)
        return QImage();
    return QImage(path);
}

// The result runs from the bottom window to the top one, and holds only viewable direct children
// of the root.
QVector<ZRAppDriver::XWindow> ZRAppDriver::stack()
{
    // xwininfo lists the root's children top first, mapped or not; each is asked
    // for its map state.
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // Captures id, width, height, x and y, in that order. "640x480+10+20  +10+20" at the end of a
    // line gives a 640 by 480 window at (10, 20); the second pair is matched but not used.
    // Anchoring at the end keeps similar digits in a title from matching.
    static const QRegularExpression child(
        QStringLiteral("^\\s+(0x[0-9a-f]+) .*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s+\\+-?\\d+\\+-?\\d+\\s*$"));
    QVector<XWindow> stack;
    const QStringList lines = run({ QStringLiteral("-root"), QStringLiteral("-children") }).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = child.match(line);
        if (!m.hasMatch())
            continue;
        if (!run({ QStringLiteral("-id"), m.captured(1) }).contains(QLatin1String("Map State: IsViewable")))
            continue;
        // Prepending turns the tool's top-first list round.
        stack.prepend(XWindow { m.captured(1),
            QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) });
    }
    return stack;
}

bool ZRAppDriver::closeWindow(const QRect& rect)
{
    QString id;
    // There is no break, so among windows with the same rectangle the last match, the topmost, is
    // taken.
    for (const XWindow& w : stack())
        if (w.rect == rect)
            id = w.id;
    if (id.isEmpty())
        return false;
    // A ClientMessage through Xlib, from Python's ctypes: xdotool has no such verb.
    static const char script[] = R"(
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class Event(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.type = 33
e.window = int(sys.argv[1], 16)
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XSync(d, 0)
x.XCloseDisplay(d)
)";
    // True means that the close request was sent, not that the window has gone: the program may
    // still ask the user or refuse. The script's `pad` field makes the structure large enough for
    // the full XEvent that Xlib reads.
    return QProcess::execute(QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(script), id }) == 0;
}

// Given the order of stack(), a higher index is nearer the top. With equal rectangles the lowest
// window is found, unlike in closeWindow().
int stackIndex(const QVector<ZRAppDriver::XWindow>& stack, const QRect& rect)
{
    for (int i = 0; i < stack.size(); ++i)
        if (stack[i].rect == rect)
            return i;
    return -1;
}

namespace ZRSceneQuery {
// An empty cls or name matches anything, while kind must match exactly.
QVector<ZRSeen> all(const ZRScene& scene, const QString& kind, const QString& cls, const QString& name)
{
    QVector<ZRSeen> out;
    for (const ZRSeen& s : scene)
        if (s.kind == kind && (cls.isEmpty() || s.cls == cls) && (name.isEmpty() || s.name == name))
            out << s;
    return out;
}

// The pointer leads into `scene`, so the caller must keep that scene alive and unchanged while
// using it; a temporary will not do.
const ZRSeen* find(
    const ZRScene& scene, const QString& kind, const QString& cls, const QString& name, const QString& text)
{
    for (const ZRSeen& s : scene)
        if (s.kind == kind && (cls.isEmpty() || s.cls == cls) && (name.isEmpty() || s.name == name)
            && (text.isEmpty() || s.text == text))
            return &s;
    return nullptr;
}
} // namespace ZRSceneQuery

// A window counts as undrawn when its part inside the shot is a single colour. One wholly outside
// the shot counts too, so a null image reports every window.
QVector<ZRSeen> undrawnWindows(const QImage& shot, const QVector<ZRSeen>& windows)
{
    QVector<ZRSeen> flat;
    for (const ZRSeen& w : windows) {
        const QRect area = w.rect.intersected(shot.rect());
        if (area.isEmpty()) {
            flat << w;
            continue;
        }
        const QRgb first = shot.pixel(area.topLeft());
        bool uniform = true;
        // Testing `uniform` here ends the outer loop as well, since the break leaves just the
        // current row.
        for (int y = area.top(); uniform && y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.pixel(x, y) != first) {
                    uniform = false;
                    break;
                }
        if (uniform)
            flat << w;
    }
    return flat;
}

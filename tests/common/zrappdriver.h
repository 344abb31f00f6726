#pragma once
// Drives the built program as a user would, through the X server: starts it
// with the test-only inspection hook (ZR_INSPECT) to learn where its widgets
// are, moves the pointer and types with xdotool (XTest), and captures the
// whole screen with ImageMagick's import, which composites every window.
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QVector>
#include <functional>

// One visible widget, window or item-view row as the program described it.
struct ZRSeen
{
    QString kind; // "window", "widget" or "row"
    QString cls;
    QString name;
    QRect rect; // global
    QString text;
    QPoint centre() const { return rect.center(); }
};

using ZRScene = QVector<ZRSeen>;

class ZRAppDriver
{
public:
    ZRAppDriver() = default;
    ZRAppDriver(const ZRAppDriver&) = delete;
    ~ZRAppDriver();

    // Starts `exe` on the Qt platform `platform` (xcb: driven through the X server).
    bool start(const QString& exe, const QStringList& args = {}, const QString& platform = QStringLiteral("xcb"));
    // Closes the program's stdin and waits for it to end (the caller makes it end).
    bool waitFinished(int timeoutMs);
    bool isRunning() const;
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.processId(); }
    QString log(); // the end of the program's standard error, for failure messages

    // The scene as the program sees it now; empty when it did not answer in time.
    ZRScene scene(int timeoutMs = 10000);
    // Asks again and again until `found` returns true; false on the time-out.
    bool waitFor(const std::function<bool(const ZRScene&)>& found, int timeoutMs, ZRScene* last = nullptr);
    // Waits until the answers stay the same for a while: the program has
    // finished building what it shows. The last answer goes to `last`.
    bool waitStill(int timeoutMs, ZRScene* last = nullptr);

    // X input (xdotool): every call waits until the server has taken it.
    static bool click(const QPoint& global, int button = 1);
    static bool doubleClick(const QPoint& global);
    static bool drag(const QPoint& from, const QPoint& to);
    static bool wheel(const QPoint& global, int notchesUp);
    static bool key(const QString& keys);
    static bool type(const QString& text);
    // The whole screen as the user sees it, saved to `path`.
    static QImage screenshot(const QString& path);
    // The windows on the screen (children of the root that are viewable), bottom to top.
    struct XWindow
    {
        QString id;
        QRect rect;
    };
    static QVector<XWindow> stack();
    // Asks the window at `rect` to close, as a window manager's close button does
    // (WM_DELETE_WINDOW; there is no window manager to click).
    static bool closeWindow(const QRect& rect);

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// Helpers over a scene.
namespace ZRSceneQuery {
const ZRSeen* find(const ZRScene& scene, const QString& kind, const QString& cls, const QString& name = QString(),
    const QString& text = QString());
QVector<ZRSeen> all(const ZRScene& scene, const QString& kind, const QString& cls, const QString& name = QString());
} // namespace ZRSceneQuery

// Where the window at `rect` is in `stack` (0 the bottom), -1 when not there.
int stackIndex(const QVector<ZRAppDriver::XWindow>& stack, const QRect& rect);

// The "every window is drawn" check: the windows whose whole area in `shot`
// is one flat colour, i.e. that painted nothing.
QVector<ZRSeen> undrawnWindows(const QImage& shot, const QVector<ZRSeen>& windows);

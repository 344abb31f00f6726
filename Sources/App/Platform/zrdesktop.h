#pragma once
// Our stand-in for the desktop's default opener (help pages, links in the About
// box, a downloaded installer). It hands on only web and mail addresses and
// local files that this program wrote itself; anything else is refused and logged.
#include <QString>
#include <QUrl>

#include <functional>

class ZRDesktop
{
public:
    // Opens the address with the desktop's handler; false when it is refused or fails.
    static bool openUrl(const QUrl& url);

    // Whether openUrl would hand the address on.
    static bool isAllowed(const QUrl& url);

    // Marks a local file as written by this program, so that openUrl may open it.
    static void rememberOwnFile(const QString& path);
    static void forgetOwnFile(const QString& path);

    // Replaces the desktop's handler (tests record the addresses instead of opening them).
    using Handler = std::function<bool(const QUrl&)>;
    static void setHandler(Handler handler);
};

#pragma once
// A test-only window into the running program: with ZR_INSPECT=1 in the
// environment, each line "widgets" on standard input is answered on standard
// output with the global geometry, class, object name and text of every
// visible widget and of the visible rows of every item view, then "end",
// once the program is idle.
// Tests that drive the program through the window system find their targets
// by it. Nothing is read or written without the variable.
#include <QObject>

class QSocketNotifier;

class ZRInspection : public QObject
{
public:
    // Starts listening on standard input when ZR_INSPECT is "1"; else does nothing.
    static void installIfAsked(QObject* parent);

    // The answer to "widgets", without the closing "end" line.
    static QByteArray describeWidgets();

private:
    explicit ZRInspection(QObject* parent);
    void onReadable();
    void answer();

    QSocketNotifier* m_pNotifier = nullptr;
    QByteArray m_pending;
    int m_iAsked = 0;
};

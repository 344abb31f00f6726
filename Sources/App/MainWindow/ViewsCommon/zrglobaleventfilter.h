#pragma once
// Watches mouse releases on the main window: the release that follows a
// double click is swallowed, and any other release re-enables a main window
// that an operation left disabled. A press in between ends the double click: its
// release went elsewhere and is not waited for any more.
#include <QObject>

class ZRGlobalEventFilter : public QObject
{
    Q_OBJECT

public:
    static ZRGlobalEventFilter* getInstance(QObject* parent = nullptr);
    static ZRGlobalEventFilter* m_pInstance;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZRGlobalEventFilter(QObject* parent);
    bool m_bDoubleClicked = false;
};

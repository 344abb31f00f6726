#pragma once
// Shows where the keyboard focus is inside one window (its pop-ups included): a
// ring in the accent colour over the edge of the focused widget. The faces'
// knobs, switches and sliders are pictures with no focus look of their own, so
// without it nothing on screen tells where a key goes. The ring follows the
// focus and the focused widget's moves and resizes, and lets the mouse through.
#include <QObject>
#include <QPointer>

class QWidget;

class ZRFocusRing : public QObject
{
    Q_OBJECT

public:
    // Starts showing the focus inside `window`; the ring belongs to `window`.
    static ZRFocusRing* install(QWidget* window);

    // The widget the ring is drawn on; null while it is hidden.
    QWidget* target() const;

    static constexpr int kWidth = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZRFocusRing(QWidget* window);
    void follow(QWidget* focused);
    void place();
    bool inWindow(const QWidget* widget) const;

    QWidget* m_pWindow = nullptr;
    QPointer<QWidget> m_pTarget;
    QMetaObject::Connection m_targetGone;
    QPointer<QWidget> m_pRing; // goes with the parent it was given; made again when gone
};

/*
 * Draws a coloured band over the edge of the focused widget of one window. The application's focus
 * signal drives follow(), which picks the target, and place() lays a sibling widget over it. An
 * event filter on the target calls place() again when the target moves, resizes, shows, hides or
 * changes parent.
 */
#include "zrfocusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace {
// The skin's accent, the colour of a focused field's border.
const QColor kRingColour(0xff, 0x9a, 0x1f);

// The ring itself: a sibling above the focused widget, clipped like it, masked to
// a band along its edge, and never the target of a mouse event.
class RingWidget : public QWidget
{
public:
    explicit RingWidget(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ZRFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kRingColour);
    }
};
} // namespace

ZRFocusRing* ZRFocusRing::install(QWidget* window)
{
    return new ZRFocusRing(window);
}

ZRFocusRing::ZRFocusRing(QWidget* window) : QObject(window), m_pWindow(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    // The signal reports later changes only, so a focus that is already held is taken up here.
    follow(QApplication::focusWidget());
}

QWidget* ZRFocusRing::target() const
{
    return m_pRing && m_pRing->isVisible() ? m_pTarget.data() : nullptr;
}

bool ZRFocusRing::inWindow(const QWidget* widget) const
{
    // The parent chain runs on across window borders, so a pop-up whose parents lead to the window
    // counts as inside it.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == m_pWindow)
            return true;
    return false;
}

void ZRFocusRing::follow(QWidget* focused)
{
    if (m_pTarget)
        m_pTarget->removeEventFilter(this);
    // Left connected, the death of an earlier target would call follow(nullptr) and take the ring
    // off the present one.
    disconnect(m_targetGone);
    // The window itself (nothing inside it focused) and widgets of other windows get no ring.
    m_pTarget = focused && focused != m_pWindow && !focused->isWindow() && inWindow(focused) ? focused : nullptr;
    if (m_pTarget) {
        m_pTarget->installEventFilter(this);
        m_targetGone = connect(m_pTarget, &QObject::destroyed, this, [this] { follow(nullptr); });
    }
    place();
}

void ZRFocusRing::place()
{
    QWidget* target = m_pTarget;
    QWidget* parent = target ? target->parentWidget() : nullptr;
    if (!parent || !target->isVisible() || target->size().isEmpty()) {
        if (m_pRing)
            m_pRing->hide();
        return;
    }
    // A parent deletes the ring with its other children, which clears the pointer. setParent()
    // hides the ring, so the show() below is needed after a move too.
    if (!m_pRing)
        m_pRing = new RingWidget(parent);
    else if (m_pRing->parentWidget() != parent)
        m_pRing->setParent(parent);
    // Target and ring share a parent, so the geometry needs no conversion.
    const QRect box = target->geometry();
    m_pRing->setGeometry(box);
    const QRect all(QPoint(0, 0), box.size());
    // For a 100 by 30 target the inner 96 by 26 pixels are cut out, leaving a band 2 pixels wide;
    // unmasked, the fill would cover the control.
    m_pRing->setMask(QRegion(all).subtracted(QRegion(all.adjusted(kWidth, kWidth, -kWidth, -kWidth))));
    m_pRing->raise();
    m_pRing->show();
}

bool ZRFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pTarget) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            place();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

#pragma once
// The hands: presses, moves, releases and clicks made through the window
// system, the faces of the board, a drag or a hold with the device acting in its
// middle, the wait for a top-level widget, and a step's words turned into the
// user's act.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

inline bool ZRStormHands::blockedByModal(QWidget* w)
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal)
        return false;
    for (QWindow* window = w->window()->windowHandle(); window; window = window->transientParent())
        if (window == modal)
            return false;
    s_blocked = true;
    return true;
}

inline void ZRStormHands::pressAt(QWidget* w, QPoint local, Qt::MouseButton button)
{
    if (blockedByModal(w))
        return;
    s_made = true;
    QWidget* top = w->window();
    QTest::mousePress(top->windowHandle(), button, Qt::NoModifier, w->mapTo(top, local));
}

inline void ZRStormHands::moveTo(QWidget* w, QPoint local)
{
    QWidget* top = w->window();
    QTest::mouseMove(top->windowHandle(), w->mapTo(top, local));
}

inline void ZRStormHands::releaseAt(QWidget* w, QPoint local, Qt::MouseButton button)
{
    QWidget* top = w->window();
    QTest::mouseRelease(top->windowHandle(), button, Qt::NoModifier, w->mapTo(top, local));
}

inline bool ZRStormHands::clickOn(QWidget* w, Qt::MouseButton button, QPoint local)
{
    if (local == QPoint(-1, -1))
        local = w->rect().center();
    if (blockedByModal(w))
        return false;
    s_made = true;
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, w->mapTo(top, local));
    return true;
}

// A click that may open a dialog running its own loop: made from the event loop.
// `before` runs just before the click, and only when the click is made (the
// target may have gone meanwhile): what the click intends is recorded there.
inline void ZRStormHands::clickLater(QWidget* w, Qt::MouseButton button, const std::function<void()>& before)
{
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, [target, button, before] {
        if (!target || !target->isVisible())
            return;
        if (before)
            before();
        clickOn(target, button);
    });
}

inline int ZRStormHands::faceCount()
{
    int n = 0;
    PedalsListWidget* list = board();
    for (int i = 0; i < list->count(); ++i)
        if (PedalWidget* face = list->faceOf(list->item(i)))
            if (face->m_pPedalData && face->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT)
                ++n;
    return qMax(1, n);
}

// A point of face `f` where a press reaches the face itself (its picture, a label
// or nothing): pressed on one of its buttons, sliders or knobs, a hand that means
// to pick the face up or open it would set a value instead.
inline QPoint ZRStormHands::freePointOf(QWidget* f)
{
    const QRect r = f->rect();
    const auto free = [f](QPoint p) {
        for (QWidget* w = f->childAt(p); w && w != f; w = w->parentWidget())
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w))
                return false;
        return true;
    };
    for (int d = 0; d < qMax(r.width(), r.height()); d += 3)
        for (const QPoint p : { r.center() + QPoint(0, -d), r.center() + QPoint(0, d), r.center() + QPoint(-d, 0),
                                r.center() + QPoint(d, 0) })
            if (r.contains(p) && free(p))
                return p;
    return r.center();
}

// Face `index` on the board (the empty slot last); -1: the amplifier.
inline QWidget* ZRStormHands::face(int index)
{
    if (index < 0)
        return AmpCabinetLayout::getInstance()->m_pAmpWidget;
    PedalsListWidget* list = board();
    return index < list->count() ? list->faceOf(list->item(index)) : nullptr;
}

template <typename T>
inline QList<T*> ZRStormHands::visibleIn(QWidget* parent)
{
    QList<T*> out;
    if (!parent)
        return out;
    for (T* child : parent->findChildren<T*>())
        if (child->isVisible() && child->isEnabled())
            out << child;
    return out;
}

// A press on `w`, `moves` steps of `delta` with the button held, the device's
// act in the middle, a release. The hand stays on the window where it pressed,
// whatever becomes of the control under it.
inline void ZRStormHands::dragControl(QWidget* w, QPoint delta, int moves)
{
    QWidget* top = w->window();
    QPointer<QWindow> window(top->windowHandle());
    const QPoint at = w->mapTo(top, w->rect().center());
    if (blockedByModal(w))
        return;
    s_made = true;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 1; i <= moves && window; ++i) {
        QTest::mouseMove(window, at + delta * i / moves);
        QTest::qWait(20);
        if (i == moves / 2)
            midGesture();
    }
    if (window)
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + delta);
}

inline bool ZRStormHands::holdAndRelease(QWidget* w)
{
    QWidget* top = w->window();
    QPointer<QWindow> window(top->windowHandle());
    const QPointer<QAbstractButton> button(qobject_cast<QAbstractButton*>(w));
    const bool isButton = button != nullptr; // `w` may be gone after the device's act
    const QPoint at = w->mapTo(top, w->rect().center());
    if (blockedByModal(w))
        return false;
    s_made = true;
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(30);
    midGesture();
    if (!window)
        return false;
    // A button whose press went elsewhere, or that was taken away, makes no click of it.
    const bool taken = !isButton || (button && button->isDown());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    return taken;
}

inline void ZRStormHands::awaitHeldClicks()
{
    (void)QTest::qWaitFor(
        [] {
            const QWidgetList widgets = QApplication::allWidgets();
            return std::none_of(widgets.cbegin(), widgets.cend(), [](QWidget* w) {
                auto* button = qobject_cast<ZRPushButton*>(w);
                return button && button->holdsRelease();
            });
        },
        kPopupMs);
}

// Waits for a visible top-level widget of type T.
template <typename T>
inline T* ZRStormHands::waitTopLevel(int timeoutMs)
{
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                    found = t;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

inline void ZRStormHands::userAct(const QStringList& w)
{
    // A step of a row switched off still replays: a trace names what it needs.
    for (const ActRow& row : actTable())
        if (row.kinds.contains(w[0])) {
            row.hand(*this, w);
            noteChainMeaning();
            return;
        }
    fail(QStringLiteral("no such step: ") + w.join(QLatin1Char(' ')));
}

// A knob or slider of face `index` (-1: the amplifier's panel) dragged by `dy`.
inline void ZRStormHands::turn(const QString& kind, int index, int which, int dy)
{
    QWidget* f = face(index);
    touchFace(index);
    const QList<QWidget*> controls = kind == QLatin1String("knob")
        ? widgetsOf<ZRFilmStripKnob>(f)
        : widgetsOf<QSlider>(f == AmpCabinetLayout::getInstance()->m_pAmpWidget ? AmpCabinetLayout::getInstance() : f);
    if (controls.isEmpty())
        return;
    dragControl(controls.value(which % controls.size()), QPoint(0, -dy));
}

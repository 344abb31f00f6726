#pragma once
// A user's hands on the window, through the window system: a press and release on
// a widget, and the answer to a message box once it is up.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ZRWindowHands {

// A press and release through the window system at the widget's centre.
inline void press(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, w->rect().center()));
}

// Presses `button` on the first visible message box whose text starts with `start`,
// once it is up; the watch stops with `context`.
inline void answerBox(QObject* context, const QString& start, const QString& button)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, start, button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || !box->text().startsWith(start))
                continue;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) {
                    poll->deleteLater();
                    press(b);
                    return;
                }
        }
    });
    poll->start(20);
}

} // namespace ZRWindowHands

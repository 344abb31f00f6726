#pragma once
// A push button that holds each release back for 200 ms, so that a double click
// counts as one click and not two; a button hidden in that time drops the click.
#include <QPushButton>

class QTimer;

class ZRPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ZRPushButton(QWidget* parent = nullptr);
    explicit ZRPushButton(const QString& text, QWidget* parent = nullptr);
    ~ZRPushButton() override;

    // A release is held back and its click not yet made.
    bool holdsRelease() const;

public slots:
    void onTimerTimeOut();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setUp();
    void dropHeldRelease();
    QTimer* m_pTimer = nullptr;
    QMouseEvent* m_pReleaseEvent = nullptr;
};

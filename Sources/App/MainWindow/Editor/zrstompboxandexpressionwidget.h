#pragma once
// The stomp-box and controller panel (stand-in: only what the library panel calls).
#include <QWidget>

class ZRStompBoxAndExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    static ZRStompBoxAndExpressionWidget* getInstance(QWidget* parent = nullptr);
    void clearUI();

private:
    explicit ZRStompBoxAndExpressionWidget(QWidget* parent);
};

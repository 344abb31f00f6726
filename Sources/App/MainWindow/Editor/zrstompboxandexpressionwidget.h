#pragma once
// The bottom panel: the footswitch panel and the expression pedal, LFO and wah pages.
#include <QWidget>

class ZRStompBoxAndExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    static ZRStompBoxAndExpressionWidget* getInstance(QWidget* parent = nullptr);
    static ZRStompBoxAndExpressionWidget* m_pInstance;
    // Drops the expression and LFO links to a block of this category.
    void setNoLinkToExpressionAndLfo(int category);

private:
    explicit ZRStompBoxAndExpressionWidget(QWidget* parent);
};

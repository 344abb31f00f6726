#pragma once
// The bottom panel: the footswitch tiles and the expression, LFO and wah pages.
#include <QWidget>

class ZRStompBoxAndExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    static ZRStompBoxAndExpressionWidget* getInstance(QWidget* parent = nullptr);
    static ZRStompBoxAndExpressionWidget* m_pInstance;

    // The expression and LFO pages drop or refresh their links to the replaced block.
    void setNoLinkToExpressionAndLfo(int category);

private:
    explicit ZRStompBoxAndExpressionWidget(QWidget* parent);
};

#pragma once
// A slider that follows the distance dragged since the press rather than the
// pointer's position, so the handle never jumps to where the user clicked.
#include <QSlider>

struct stParamData;

class ZRSpecialSlider : public QSlider
{
    Q_OBJECT

public:
    ZRSpecialSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit ZRSpecialSlider(QWidget* parent = nullptr);

    // The value a drag of `distance` pixels (right or up positive) gives from `pressValue`
    // over [minimum, maximum] when `span` pixels cover the whole range.
    static int dragValue(int minimum, int maximum, int pressValue, int distance, int span);

    stParamData* m_pParamData = nullptr;
    int m_iDragSpan = 90;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void handleAbsoluteDrag(QMouseEvent* event);

private:
    void setUp();
    int m_iPressX = 0;
    int m_iPressY = 0;
    int m_iPressValue = 0;
    int m_iDragValue = 0;
};

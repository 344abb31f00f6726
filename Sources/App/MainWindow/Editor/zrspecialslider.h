#pragma once
// Stand-in for the pedal faces' drag slider until its owner's class is merged:
// the constructor and the members the zoomed pedal sets.
#include "Catalogue/stamppedaldata.h"

#include <QSlider>

class ZRSpecialSlider : public QSlider
{
    Q_OBJECT
public:
    ZRSpecialSlider(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QSlider(orientation, parent)
    {
    }

    stParamData* m_pParamData = nullptr;
    int m_iDragSpan = 90;
};

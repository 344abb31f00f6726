#pragma once
// The rotary control of a continuous parameter, drawn from a film strip and turned by
// vertical drag.
#include <QDial>
#include <QString>

struct stParamData;

class ZRFilmStripKnob : public QDial
{
    Q_OBJECT

public:
    ZRFilmStripKnob(const QString& imagePath, int frameCount, bool verticalStrip, QWidget* parent);

    QString m_strParamName;
    stParamData* m_pParamData = nullptr;
    int m_iKnobWidth = 0;
    int m_iKnobHeight = 0;
    int m_iDragSpan = 200;
};

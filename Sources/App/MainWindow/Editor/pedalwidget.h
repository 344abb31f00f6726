#pragma once
// The face of one pedal (stand-in: only what the library's undo command uses).
#include "Catalogue/stamppedaldata.h"

#include <QFrame>
#include <QSharedPointer>

class PedalWidget : public QFrame
{
    Q_OBJECT

public:
    explicit PedalWidget(QWidget* parent = nullptr);
    void drawKnobs();

    QSharedPointer<stAmpPedalData> m_pPedalData;
};

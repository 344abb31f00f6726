#pragma once
// The face of one effect pedal on the pedal board (minimal form: the record it
// shows and the right-click request for the model chooser).
#include "Catalogue/stamppedaldata.h"

#include <QFrame>
#include <QSharedPointer>

class PedalWidget : public QFrame
{
    Q_OBJECT

public:
    explicit PedalWidget(QFrame* parent = nullptr);

    QSharedPointer<stAmpPedalData> m_pPedalData;

signals:
    void clicked_signal(PedalWidget*, int iEffectType, int iSubCategory, int iID);
};

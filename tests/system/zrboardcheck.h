#pragma once
// Whether the pedal board shows the device's chain: its faces in order against
// the edit buffer's chain by component id, the amplifier on a panel of its own.
#include "pedallayout.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "stamppedaldata.h"
#include "zrstormchecks.h"

#include <json/json.h>

#include <QString>
#include <QStringList>

// Whether the board has shown the newest model it was given: it rebuilds on its own
// timer's tick, so a settled manager may still have a model waiting there.
inline bool boardCaughtUp()
{
    const PedalLayout* board = PedalLayout::getInstance();
    return !board || !board->refreshPending();
}

// "" when the board shows `buffer`'s chain, else what differs.
inline QString boardDiffersFromChain(const Json::Value& buffer)
{
    QStringList shown;
    PedalsListWidget* list = PedalLayout::getInstance()->chainList();
    for (int i = 0; i < list->count(); ++i)
        if (PedalWidget* face = list->faceOf(list->item(i)))
            if (face->m_pPedalData && face->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT)
                shown << face->m_pPedalData->componentId;
    QStringList chain;
    for (const QString& id : ZRStormChecks::chainIds(buffer))
        if (!id.startsWith(QLatin1String("amp.")))
            chain << id;
    if (shown == chain)
        return QString();
    return QStringLiteral("the board shows %1, the device's chain is %2")
        .arg(shown.join(QLatin1Char(',')), chain.join(QLatin1Char(',')));
}

/*
 * Sizes the enlarged pedal editor by the bound model and signals when it is hidden.
 */
#include "Editor/zrpedalzoomedwidget.h"

#include "Catalogue/stamppedaldata.h"

ZRPedalZoomedWidget::ZRPedalZoomedWidget(QWidget* parent) : QFrame(parent) {}

QSize ZRPedalZoomedWidget::sizeHint() const
{
    // Each wah is narrow, but in the volume category only the model VOLUME is; with no pedal bound
    // the width is 220.
    const bool narrow = m_pPedalData
                        && (m_pPedalData->category == ZR_CATEGORY_WAH
                            || (m_pPedalData->category == ZR_CATEGORY_VOLUME
                                && m_pPedalData->modelKey == QLatin1String("VOLUME")));
    return QSize(narrow ? 148 : 220, 364);
}

void ZRPedalZoomedWidget::drawKnobs() {}

void ZRPedalZoomedWidget::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit onZoomedPedalLeaveEvent();
}

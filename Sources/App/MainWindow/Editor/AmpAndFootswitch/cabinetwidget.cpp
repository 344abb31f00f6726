#include "cabinetwidget.h"

#include "ampwidget.h"
#include "zrdragtokens.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

cabinetWidget::cabinetWidget(QFrame* parent)
    : QFrame(parent)
    , m_pPedalData(ampWidget::emptySlot(QStringLiteral("Add-new-Cabinet.png")))
    , m_iDragToken(ZRDragTokens::issue(this, ZRDragTokens::CabinetTile))
{
    setAcceptDrops(true);
}

cabinetWidget::~cabinetWidget()
{
    ZRDragTokens::revoke(m_iDragToken);
}

void cabinetWidget::deleteCab()
{
    m_pPedalData = ampWidget::emptySlot(QStringLiteral("Add-new-Cabinet.png"));
    update();
}

void cabinetWidget::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    if (!zrChooserPressAllowed() || event->button() != Qt::RightButton)
        return;
    connectToChoosers(this);
    if (!m_pPedalData || m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT)
        // No amplifier yet: the amplifier chooser, without a Delete for an amplifier that is not there.
        emit clicked_signal(ZR_CATEGORY_AMPLIFIER, ZR_CATEGORY_EMPTY_SLOT, 0);
    else
        emit clicked_signal(ZR_CATEGORY_CABINET, 0, 0);
}

void cabinetWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_pPedalData)
        return;
    // The empty slot's add-cabinet picture is drawn only on a bare tile: where the
    // style sheet already draws a picture (the first cabinet, or the add-cabinet
    // picture itself) it would cover it.
    if (m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT && styleSheet().contains(QLatin1String("border-image")))
        return;
    // Decoded once per picture, past the global pixmap cache: the tile keeps the
    // fitted picture alone, not the full-size one as well.
    const QString path = QStringLiteral(":/images/cab/") + m_pPedalData->thumb;
    if (path != m_strPictureOf) {
        const QImage picture(path);
        m_picture = picture.isNull()
            ? QPixmap()
            : QPixmap::fromImage(picture).scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_strPictureOf = path;
    }
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture, m_picture.rect());
}

void cabinetWidget::contextMenuEvent(QContextMenuEvent*)
{ }

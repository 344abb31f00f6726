#pragma once
// The cabinet tile: the picture of the amplifier's cabinet, and the right click
// that asks for the cabinet chooser (or the amplifier chooser while it is empty).
#include "stamppedaldata.h"

#include <QFrame>
#include <QPixmap>
#include <QSharedPointer>

class cabinetWidget : public QFrame
{
    Q_OBJECT

public:
    explicit cabinetWidget(QFrame* parent);
    ~cabinetWidget() override;
    qint64 dragToken() const { return m_iDragToken; }

    // The tile's own record: never one that the catalogue or the preset model shares.
    QSharedPointer<stAmpPedalData> m_pPedalData;

signals:
    void clicked_signal(int iEffectType, int iSubCategory, int iID);

public slots:
    void deleteCab();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    qint64 m_iDragToken = 0; // names the tile in the window's own drag payloads
    QPixmap m_picture;        // the record's picture fitted to the tile, made on its first paint
    QString m_strPictureOf;   // the picture path m_picture was made from
};

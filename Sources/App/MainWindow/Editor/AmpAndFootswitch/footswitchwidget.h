#pragma once
// One footswitch tile (A, B or C): shows the chain block linked to the device's
// footswitch, takes a dragged pedal or the amplifier as its new link, offers
// "No Link", and switches the linked block on and off from the computer.
#include "stamppedaldata.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class QLabel;
class QMimeData;
class QPushButton;

class FootSwitchWidget : public QFrame
{
    Q_OBJECT

public:
    // 1: the editor's tile, which takes drops and shows the linked block's thumbnail.
    enum FSType { FS_TYPE_NONE = 0, FS_TYPE_EDITOR = 1 };

    FootSwitchWidget(QString letter, bool unused, QString imagePath, FootSwitchWidget::FSType type,
        stAmpPedalData::E_ASSIGN_TYPE bit, QWidget* parent);

    void updateFootSwitchAssignment(QSharedPointer<stAmpPedalData> record);
    // Shows no link; the device is not told.
    void clearFootSwitchAssignment();
    // The button follows the linked block's on/off state (the argument only selects the tiles).
    void updateFootSwitchButtonState(QSharedPointer<stAmpPedalData> record);
    // The footswitch now switches `record`'s block: the link goes to the device, bound
    // to the edit buffer `generation` (0: the one asked now).
    void onCurrentFootSwitchValueChanged(const QSharedPointer<stAmpPedalData>& record, quint64 generation = 0);

    // The work of a drop, apart from the event: links the block that `mime` refers
    // to. `source` is the drag's source widget, the only place a reference is
    // looked up. `generation` is the edit buffer asked when the press that began a
    // board drag was made (the amplifier face keeps its own). A drag begun on another
    // edit buffer links nothing. False when the drop is refused (a format the tile
    // does not take).
    bool linkDroppedBlock(const QMimeData* mime, QObject* source, quint64 generation = 0);

    QSharedPointer<stAmpPedalData> linkedRecord() const { return m_pLinkedData; }
    QPushButton* button() const { return m_pButton; }
    QWidget* thumbnail() const { return m_pThumbnail; }
    stAmpPedalData::E_ASSIGN_TYPE bit() const { return m_eBit; }

signals:
    void footSwitchClicked(int value, QString address);
    void footSwitchClicked(int category, int value);

public slots:
    void onFootSwitchButtonClicked(bool on);
    void onNoLinkSelected();
    void onFootSwitchAssignmentChangedFromDevice(QSharedPointer<stAmpPedalData> record);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The linked block loses this tile's bit (and its linked flag with its last bit).
    void releaseLinkedRecord();
    void setThumbnailImage(const QString& path);

    QString m_strLetter;
    QString m_strImagePath;
    QLabel* m_pTitleLabel = nullptr;
    QPushButton* m_pButton = nullptr;
    QWidget* m_pThumbnail = nullptr;
    FSType m_eType = FS_TYPE_EDITOR;
    QSharedPointer<stAmpPedalData> m_pLinkedData;
    // The block linked when the button was pressed: its click switches that one or nothing.
    QWeakPointer<stAmpPedalData> m_pressedData;
    stAmpPedalData::E_ASSIGN_TYPE m_eBit = stAmpPedalData::ASSIGN_CTRL_A;
    quint64 m_iMenuGeneration = 0; // the edit buffer when the link menu opened
    QPointer<QMenu> m_pMenu;       // the link menu while it is open
    // The link menu, opened for the block the tile showed, closes when the tile shows another.
    void closeMenu();
};

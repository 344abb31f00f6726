#pragma once
// The board's chain list: one slot per effect block plus the empty slot. It opens
// the pedal chooser from the empty slot, drags a pedal out of its slot, shows where
// it would land and sends a reorder to the device.
#include <QListWidget>
#include <QMap>

class PedalListWidgetItem;
class PedalWidget;
struct stAmpPedalData;

class PedalsListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit PedalsListWidget(QWidget* parent = nullptr);

    // The board item a payload names, when it is live and still in this list.
    PedalListWidgetItem* itemForPayload(const QByteArray& payload) const;
    PedalListWidgetItem* pedalItem(int row) const;
    PedalWidget* faceOf(QListWidgetItem* item) const;
    // A new face for `item`, wired as the board wires its faces, built from the item's record.
    PedalWidget* makeFace(PedalListWidgetItem* item);
    // True while a drag of a pedal out of this list runs. A press alone is not
    // counted: a pop-up opened by the press may take its release, and the board
    // must not wait for a release it never sees (it asks the window system whether
    // a button is held instead).
    bool isInteracting() const { return m_bDragging; }

signals:
    void addEffectClicked(PedalWidget* face, QMap<int, bool>* free);
    void pedalBeingDragged(int itemX, int entryX);
    void pedalDropped();
    // A drop was refused because the device changed the chain or the preset since
    // its press: the board is to show the device's chain again.
    void chainChangedUnderDrop();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The item of the last press while it is still in the list (the board may have
    // been cleared since), found by its token and never through a stale pointer.
    PedalListWidgetItem* pressedItem() const;
    void startPedalDrag();
    // A drop of one of our in-window formats from a widget of this window.
    bool isOwnDrag(const QDropEvent* event) const;
    void acceptDrop(QDropEvent* event);
    void copyModelInto(PedalListWidgetItem* target, const stAmpPedalData& source);

    int m_iDragEntryX = 0;
    int m_iPressPresetNumber = -1;
    bool m_bPressUserFlag = false;
    quint64 m_iPressGeneration = 0;   // the edit buffer the press was made on
    quint64 m_iPressAskedGeneration = 0; // and the one the user's requests were asked for
    quint64 m_iPressChainVersion = 0; // the device's chain changes counted at the press
    QListWidgetItem* m_pPressedItem = nullptr;
    qint64 m_iPressedToken = 0;
    bool m_bDragging = false;
};

// The item of the current pedal drag.
extern QListWidgetItem* sourceWidget;
extern int sourceRowPosition;
extern QString gPedalImgPath;

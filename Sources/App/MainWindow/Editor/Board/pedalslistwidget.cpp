/*
 * Turns mouse input on the chain list into chooser requests, drags and reorders. A press records
 * the item's token together with the manager's preset, buffer generations and chain version. A
 * move with the left button held then starts a drag that carries the token, and the drop compares
 * the record with the manager's present state before it touches a row. A valid drop either copies
 * a model into the target slot or moves the row and reports the reorder to the manager. Items are
 * found again by token after the drag, because the list can change while it runs.
 */
#include "pedalslistwidget.h"

#include "stamppedaldata.h"
#include "zrcategorytable.h"
#include "footswitchlayout.h"
#include "pedallistwidgetitem.h"
#include "pedalwidget.h"
#include "zrdragexec.h"
#include "zrdragtokens.h"
#include "zreditorconstants.h"
#include "zrcommunicationmanager.h"
#include "zrviewshost.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

// Set at drag enter to the item under the cursor, then replaced at the drop by the item the
// payload names. It is a plain pointer and does not keep the item alive.
QListWidgetItem* sourceWidget = nullptr;
int sourceRowPosition = -1;
QString gPedalImgPath = QLatin1String(ZREditor::kPedalImgPath);

namespace {
// True for the two formats startPedalDrag writes. kFormatPedal is tested separately, since a drop
// of that kind copies a model instead of moving a row.
bool hasPedalFormat(const QMimeData* mime)
{
    return mime->hasFormat(QLatin1String(ZREditor::kFormatEffectPedal))
           || mime->hasFormat(QLatin1String(ZREditor::kFormatVolumePedal));
}

// An index that is not a number reads as 0.
int currentPresetNumber(const ZRCommunicationManager* manager)
{
    return manager->m_strPresetIndex.toInt();
}
} // namespace

PedalsListWidget::PedalsListWidget(QWidget* parent) : QListWidget(parent)
{
    setStyleSheet(QStringLiteral("background-color:transparent;"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFocusPolicy(Qt::NoFocus);
    // To the left dock, in the room above, through the host.
    connect(this, &PedalsListWidget::addEffectClicked, ZRViewsHost::instance(),
            &ZRViewsHost::pedalFilterChooserRequested, Qt::UniqueConnection);
}

PedalListWidgetItem* PedalsListWidget::pedalItem(int row) const
{
    // The cast relies on the list holding PedalListWidgetItem objects only; a row out of range
    // gives null.
    return static_cast<PedalListWidgetItem*>(item(row));
}

PedalWidget* PedalsListWidget::faceOf(QListWidgetItem* listItem) const
{
    // Null as well when the slot has no widget yet or holds one of another class.
    return listItem ? qobject_cast<PedalWidget*>(itemWidget(listItem)) : nullptr;
}

PedalListWidgetItem* PedalsListWidget::itemForPayload(const QByteArray& payload) const
{
    return PedalListWidgetItem::fromPayload(payload, this);
}

PedalWidget* PedalsListWidget::makeFace(PedalListWidgetItem* listItem)
{
    // The face has no parent, so the caller must hand it to setItemWidget, which passes ownership
    // to the list.
    auto* face = new PedalWidget(nullptr);
    connect(FootSwitchLayout::getInstance(FootSwitchWidget::FS_TYPE_EDITOR, nullptr),
            &FootSwitchLayout::footSwitchClicked, face, &PedalWidget::onFootSwitchClicked, Qt::UniqueConnection);
    // Face and item share one record, so an edit made through the item is what the face reads at
    // its next drawKnobs.
    face->m_pPedalData = listItem->m_pPedalData;
    return face;
}

PedalListWidgetItem* PedalsListWidget::pressedItem() const
{
    if (!m_pPressedItem)
        return nullptr;
    // The stored pointer is only compared, never dereferenced, as the item may have been deleted
    // since the press. The row test also rejects an item that is alive but has been taken out of
    // the list.
    auto* found = static_cast<PedalListWidgetItem*>(ZRDragTokens::resolve(m_iPressedToken, ZRDragTokens::BoardItem));
    return found && found == m_pPressedItem && row(found) >= 0 ? found : nullptr;
}

void PedalsListWidget::mousePressEvent(QMouseEvent* event)
{
    auto* pressed = static_cast<PedalListWidgetItem*>(itemAt(event->pos()));
    // Only a left press may start a drag; a right press opens the chooser.
    m_pPressedItem = event->button() == Qt::LeftButton ? pressed : nullptr;
    m_iPressedToken = m_pPressedItem ? pressed->dragToken() : 0;
    // The press state is taken before the chooser signal below, whose receivers may change the
    // chain. dropEvent refuses the move if the preset number, user flag, buffer generation or
    // chain version differs by then.
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    m_iPressPresetNumber = currentPresetNumber(manager);
    m_bPressUserFlag = manager->m_bIsUserPreset;
    m_iPressGeneration = manager->editBufferGeneration();
    m_iPressAskedGeneration = manager->askedGeneration();
    m_iPressChainVersion = manager->chainVersion();
    if (pressed && pressed->m_pPedalData && pressed->m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT) {
        // Each chain effect starts as free, and the loop over the slots then marks the categories
        // in use as false. With one block of category c on the board, free[c] ends as false and
        // the unused ones stay true.
        QMap<int, bool> free;
        for (const ZRCategory::Row& row : ZRCategory::kRows)
            if (ZRCategory::isChainEffect(row))
                free.insert(row.id, true);
        for (int i = 0; i < count(); ++i) {
            const PedalListWidgetItem* other = pedalItem(i);
            if (other->m_pPedalData && other->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT)
                free[other->m_pPedalData->category] = false;
        }
        // The map lives in this call's frame, so a receiver may use the pointer only while the
        // signal is being delivered.
        if (PedalWidget* face = faceOf(pressed)) {
            // The receivers may change the chain; the pressed item is found again afterwards.
            emit addEffectClicked(face, &free);
        }
    }
    // The base handler sees only presses beside the items, so pressing a slot does not go through
    // the list's own selection and drag handling.
    if (!pressed)
        QListWidget::mousePressEvent(event);
}

void PedalsListWidget::mouseReleaseEvent(QMouseEvent*)
{
    // Clearing the pointer is enough to cancel the press: pressedItem checks it before it looks at
    // the token.
    m_pPressedItem = nullptr;
}

void PedalsListWidget::resizeEvent(QResizeEvent*) {}

void PedalsListWidget::contextMenuEvent(QContextMenuEvent*) {}

void PedalsListWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Moves can arrive while the drag's own event loop runs, and a second drag must not start
    // inside the first.
    if (m_bDragging)
        return;
    // A press whose release went elsewhere (a pop-up, a filter) starts no drag later.
    PedalListWidgetItem* pressed = (event->buttons() & Qt::LeftButton) ? pressedItem() : nullptr;
    if (!pressed || !pressed->m_pPedalData) {
        m_pPressedItem = nullptr;
        return;
    }
    // There is no minimum distance: the first move that gets here starts the drag.
    startPedalDrag();
}

void PedalsListWidget::startPedalDrag()
{
    // Must not be null here; mouseMoveEvent has just checked the item and its record.
    PedalListWidgetItem* pressed = pressedItem();
    // Kept by value because the item may be gone when the drag returns.
    const qint64 token = pressed->dragToken();
    const stAmpPedalData& record = *pressed->m_pPedalData;
    auto* mime = new QMimeData();
    const bool volume = record.category == ZR_CATEGORY_VOLUME;
    mime->setData(QLatin1String(volume ? ZREditor::kFormatVolumePedal : ZREditor::kFormatEffectPedal),
                  ZRDragTokens::payload(token));
    // Keeps the text before the first dot: "a/b.png" becomes "a/b_thumb.png", and "a.b.png"
    // becomes "a_thumb.png".
    const QString thumb = record.thumb.section(QLatin1Char('.'), 0, 0) + QLatin1String("_thumb.png");
    const QPixmap image = QPixmap(thumb.startsWith(QLatin1Char('/')) ? gPedalImgPath + thumb
                                                                     : gPedalImgPath + QLatin1Char('/') + thumb)
                              .scaled(ZREditor::kFaceWidth, ZREditor::kFaceHeight, Qt::IgnoreAspectRatio,
                                      Qt::FastTransformation);
    // Qt may delete the drag object itself; the guarded pointer then turns null and the delete at
    // the end does nothing.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));

    // The slot shows the empty picture while its pedal is being dragged; the code after the drag
    // puts the real one back.
    if (PedalWidget* face = faceOf(pressed); face && face->m_pPedalImage) {
        face->m_pPedalImage->raise();
        face->m_pPedalImage->setStyleSheet(PedalWidget::backgroundStyle(QLatin1String(ZREditor::kEmptyPedalImage), false));
    }
    // isInteracting reports this flag, so it has to span the whole drag and be cleared as soon as
    // the call returns.
    m_bDragging = true;
    ZRDragExec::exec(drag, Qt::CopyAction, Qt::CopyAction, m_iPressAskedGeneration);
    m_bDragging = false;

    // The drop may have moved or rebuilt the slot: find the item again by its token.
    PedalListWidgetItem* after = static_cast<PedalListWidgetItem*>(ZRDragTokens::resolve(token, ZRDragTokens::BoardItem));
    if (after && row(after) >= 0) {
        PedalWidget* face = faceOf(after);
        if (face && face->m_pPedalImage && face->m_pPedalData) {
            // Back to the picture the face was built with.
            face->m_pPedalImage->lower();
            face->m_pPedalImage->setStyleSheet(
                PedalWidget::backgroundStyle(face->picturePath(), PedalWidget::isNarrow(*face->m_pPedalData)));
        }
    }
    delete drag;
    m_pPressedItem = nullptr;
}

bool PedalsListWidget::isOwnDrag(const QDropEvent* event) const
{
    // A drag without a source widget gives null here and so counts as foreign.
    auto* source = qobject_cast<QWidget*>(ZRDragExec::sourceOf(event));
    return source && source->window() == window();
}

void PedalsListWidget::acceptDrop(QDropEvent* event)
{
    if (ZRDragExec::sourceOf(event) == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void PedalsListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    setCursor(Qt::ClosedHandCursor);
    // Stays fixed for the whole pass over the list and goes out with each pedalBeingDragged.
    m_iDragEntryX = qRound(event->posF().x());
    const QMimeData* mime = event->mimeData();
    if (isOwnDrag(event) && mime->hasFormat(QLatin1String(ZREditor::kFormatPedal))) {
        event->acceptProposedAction();
        return;
    }
    if (isOwnDrag(event) && hasPedalFormat(mime)) {
        event->acceptProposedAction();
        sourceWidget = itemAt(event->pos());
        sourceRowPosition = sourceWidget ? row(sourceWidget) : -1;
        return;
    }
    // pedalDropped is also sent when nothing was dropped: it tells the board that there is no
    // landing place to show.
    emit pedalDropped();
    event->ignore();
}

void PedalsListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    // Refused by default; only the two branches for this window's own drags accept it again.
    event->ignore();
    setCursor(Qt::ClosedHandCursor);
    clearSelection();
    const QMimeData* mime = event->mimeData();
    if (isOwnDrag(event) && mime->hasFormat(QLatin1String(ZREditor::kFormatPedal))) {
        event->acceptProposedAction();
        return;
    }
    if (isOwnDrag(event) && hasPedalFormat(mime)) {
        event->acceptProposedAction();
        auto* hovered = static_cast<PedalListWidgetItem*>(itemAt(event->pos()));
        if (hovered && hovered->m_pPedalData && hovered->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT) {
            hovered->setSelected(true);
            // Sends the left edge of the hovered slot, not the cursor, so the value stays the same
            // while the cursor moves within one slot.
            emit pedalBeingDragged(visualItemRect(hovered).left(), m_iDragEntryX);
            return;
        }
    }
    // Reached over the empty slot, between slots and for foreign drags. An own drag stays accepted
    // here although no landing place is shown.
    emit pedalDropped();
}

void PedalsListWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    emit pedalDropped();
    unsetCursor();
}

void PedalsListWidget::copyModelInto(PedalListWidgetItem* target, const stAmpPedalData& source)
{
    // The target's shared record is overwritten in place. Its position, category and devicePath
    // are left alone, so the slot remains the same block in the chain.
    stAmpPedalData& record = *target->m_pPedalData;
    // Read before componentId is rewritten below, which needs the slot's own prefix.
    const QString prefix = zrPrefixOfComponentId(record.componentId);
    const bool sameCategory = record.category == source.category;
    record.modelKey = source.modelKey;
    record.id = source.id;
    record.name = source.name;
    record.switchX = source.switchX;
    record.switchY = source.switchY;
    record.switchWidth = source.switchWidth;
    record.switchHeight = source.switchHeight;
    record.switchType = source.switchType;
    record.switchONImg = source.switchONImg;
    record.switchOFFImg = source.switchOFFImg;
    record.displayName = source.displayName;
    record.knobType = source.knobType;
    record.typeIsVertical = source.typeIsVertical;
    record.thumb = source.thumb;
    record.params = source.params;
    for (stParamData& param : record.params)
        param.fullAddress = record.devicePath + QLatin1Char('/') + param.key;
    record.componentId = prefix + QLatin1Char('.') + source.modelKey;
    if (sameCategory) {
        PedalWidget* face = makeFace(target);
        face->setStyleSheet(PedalWidget::frameStyle());
        face->drawKnobs();
        setItemWidget(target, face);
        face->repaint();
    }
}

void PedalsListWidget::dropEvent(QDropEvent* event)
{
    unsetCursor();
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    const QMimeData* mime = event->mimeData();
    // Reference formats name objects of this program; a drag from anywhere else is refused.
    if (!isOwnDrag(event)) {
        emit pedalDropped();
        event->ignore();
        return;
    }
    if (m_iPressPresetNumber != currentPresetNumber(manager) || m_bPressUserFlag != manager->m_bIsUserPreset
        || m_iPressGeneration != manager->editBufferGeneration() || m_iPressChainVersion != manager->chainVersion()) {
        // The device changed the preset or its chain between the press and the drop:
        // the rows no longer name the blocks they named. Nothing is sent, and the
        // board shows the device's chain again, so the user sees the move undone.
        event->acceptProposedAction();
        clearSelection();
        emit pedalDropped();
        emit chainChangedUnderDrop();
        return;
    }
    clearSelection();
    if (mime->hasFormat(QLatin1String(ZREditor::kFormatPedal))) {
        PedalListWidgetItem* dragged = itemForPayload(mime->data(QLatin1String(ZREditor::kFormatPedal)));
        auto* target = static_cast<PedalListWidgetItem*>(itemAt(event->pos()));
        // Passing a copy keeps the source values intact even if both items share a record, as when
        // a pedal is dropped on itself.
        if (dragged && target && dragged->m_pPedalData && target->m_pPedalData)
            copyModelInto(target, stAmpPedalData(*dragged->m_pPedalData));
        acceptDrop(event);
        return;
    }
    if (!hasPedalFormat(mime))
        return;
    emit pedalDropped();
    acceptDrop(event);
    const QString format = QLatin1String(mime->hasFormat(QLatin1String(ZREditor::kFormatEffectPedal))
                                             ? ZREditor::kFormatEffectPedal
                                             : ZREditor::kFormatVolumePedal);
    PedalListWidgetItem* dragged = itemForPayload(mime->data(format));
    sourceWidget = dragged;
    auto* target = static_cast<PedalListWidgetItem*>(itemAt(event->pos()));
    // The event is already accepted at this point, so a drop on the empty slot, on itself or
    // beside the items ends quietly with the order unchanged.
    if (!dragged || !dragged->m_pPedalData || !target || target == dragged || !target->m_pPedalData
        || target->m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT)
        return;
    // Rows place the item in this list, while positions place the block in the manager's chain.
    // Both are read before the item is taken out, which shifts the rows.
    const int from = row(dragged);
    const int to = row(target);
    const int fromPosition = dragged->m_pPedalData->position;
    const int toPosition = target->m_pPedalData->position;
    // Dropped on the target, the block goes before it (moving left) or after it.
    const QSharedPointer<stAmpPedalData> before =
        manager->getAmpPedalDataAtIndex(toPosition < fromPosition ? toPosition : toPosition + 1);
    takeItem(from);
    // The old target row suits both directions. In A B C D, dragging A onto C gives B C A D, after
    // the target; dragging D onto B gives A D B C, before it.
    insertItem(to, dragged);
    // The slot's widget does not survive takeItem, so the moved item needs a new face and a size
    // hint to match.
    PedalWidget* face = makeFace(dragged);
    face->setStyleSheet(PedalWidget::frameStyle());
    face->drawKnobs();
    setItemWidget(dragged, face);
    dragged->setSizeHint(face->sizeHint());
    face->repaint();
    // Sent with the generation recorded at the press, so the request is tied to the buffer the
    // user was acting on.
    manager->onPedalShuffled(dragged->m_pPedalData, before, m_iPressAskedGeneration);
}

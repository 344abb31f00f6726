/*
 * Shows the effect chain as a row of pedal faces with a marker for the amplifier, and rebuilds
 * that row from the manager's model. onRefreshUI only queues a model; a timer tick takes the
 * newest one once the user's hands are off the board, and rebuild makes the faces, ending with an
 * empty slot while there is room. A model queued during a rebuild stops it, and a later tick
 * starts afresh. The marker's drag begins in mousePressEvent and mouseMoveEvent and ends in
 * dropEvent, which moves the marker and tells the manager.
 */
#include "pedallayout.h"
#include "zrcategorytable.h"
#include "zrconstants.h"

#include "stamppedaldata.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrdragexec.h"
#include "zrpushbutton.h"
#include "zreditorconstants.h"
#include "zrcommunicationmanager.h"
#include "zrdevicedata.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

PedalLayout* PedalLayout::m_pInstance = nullptr;
QTimer* PedalLayout::m_pTimer = nullptr;

namespace {
const char kHeaderLabelStyle[] = "QLabel{color:white; font-size:16pt; font-family:Helvetica;}";

// Counts the components of the current model, the amplifier included, so it can exceed the number
// of pedal faces. It is 0 while there is no model.
int chainLength()
{
    const ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    return manager->m_pDeviceData ? manager->m_pDeviceData->components.size() : 0;
}
} // namespace

PedalLayout* PedalLayout::getInstance(QWidget* parent)
{
    if (!m_pInstance)
        m_pInstance = new PedalLayout(parent);
    return m_pInstance;
}

PedalLayout::PedalLayout(QWidget* parent) : QWidget(parent)
{
    m_pAmpIcon = new QLabel(this);
    m_pAmpIcon->setObjectName(QStringLiteral("ZRStomp"));
    m_pAmpIcon->setPixmap(QPixmap(QLatin1String(ZREditor::kAmpMarkerImage)));
    m_pAmpIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pInputLabel = new QLabel(QStringLiteral(" INPUT"));
    m_pOutputLabel = new QLabel(QStringLiteral("OUTPUT"));
    m_pArrow1 = new QLabel();
    m_pArrow1->setObjectName(QStringLiteral("ZRArrowIcon"));
    m_pArrow2 = new QLabel();
    m_pArrow2->setObjectName(QStringLiteral("ZRArrowIcon"));
    m_pInputLabel->setStyleSheet(QLatin1String(kHeaderLabelStyle));
    m_pOutputLabel->setStyleSheet(QLatin1String(kHeaderLabelStyle));

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(10, 0, 10, 0);
    m_pMainLayout->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(m_pInputLabel);
    headerLayout->addWidget(m_pArrow1);
    headerLayout->addStretch();
    headerLayout->addWidget(m_pOutputLabel);
    headerLayout->addWidget(m_pArrow2);
    for (QLabel* label : { m_pInputLabel, m_pOutputLabel, m_pArrow1, m_pArrow2 })
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_pPedalsList = new PedalsListWidget(this);
    m_pPedalsList->setObjectName(QStringLiteral("ZRPedalListWidget"));
    m_pPedalsList->setDragEnabled(false);
    m_pPedalsList->setDragDropMode(QAbstractItemView::InternalMove);
    m_pPedalsList->setDefaultDropAction(Qt::MoveAction);
    m_pPedalsList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pPedalsList->setFlow(QListView::LeftToRight);
    m_pPedalsList->setAcceptDrops(true);
    m_pPedalsList->setResizeMode(QListView::Adjust);
    m_pPedalsList->setGridSize(QSize(ZREditor::kGridWidth, ZREditor::kFaceHeight));
    m_pPedalsList->setSpacing(ZREditor::kListSpacing);
    // The row is exactly one face high; the desktop's overlay scroll bars never
    // show there, so none is drawn here either.
    m_pPedalsList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pMainLayout->addSpacing(7);
    m_pMainLayout->addWidget(header);
    m_pMainLayout->addStretch();
    m_pMainLayout->addWidget(m_pPedalsList);
    m_pMainLayout->addSpacing(7);

    m_pIndicator = new QLabel(this);
    m_pIndicator->setPixmap(QPixmap(QLatin1String(ZREditor::kDropIndicatorImage)));
    m_pIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pIndicator->hide();

    m_pAmpIcon->setGeometry(markerGeometry(0));
    m_pAmpIcon->hide();
    setAcceptDrops(true);

    connect(m_pPedalsList, &PedalsListWidget::pedalBeingDragged, this, &PedalLayout::onPedalBeingDragged,
            Qt::UniqueConnection);
    connect(m_pPedalsList, &PedalsListWidget::pedalDropped, this, &PedalLayout::onPedalDropped, Qt::UniqueConnection);
    // The signal brings no model along, so the manager's current one is queued, and the faces are
    // remade on a later tick rather than inside the drop.
    connect(m_pPedalsList, &PedalsListWidget::chainChangedUnderDrop, this,
            [this] { onRefreshUI(ZRCommunicationManager::getInstance()->m_pDeviceData, 0); });
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &PedalLayout::onTimerCallbackUpdateUI, Qt::UniqueConnection);
    m_pTimer->start(ZREditor::kRefreshIntervalMs);
}

PedalLayout::~PedalLayout()
{
    // The timer is a child of this widget and dies with it, so its static pointer must be cleared
    // together with the instance.
    if (m_pInstance == this) {
        m_pInstance = nullptr;
        m_pTimer = nullptr;
    }
}

// Position 0 sits at the left edge; any other sits 13 pixels left of its grid line. If kGridWidth
// were 100, position 2 would give x = 187.
QRect PedalLayout::markerGeometry(int position)
{
    return QRect(position != 0 ? ZREditor::kGridWidth * position - 13 : 0, 0, 35, 38);
}

// Turns a horizontal drag distance into a chain position, rounding to the nearest whole grid step,
// with half a step counting as a full one in both directions. If kGridWidth were 100, a dx of 149
// would move one position, 150 two, and -50 one to the left. The result is not clamped; dropEvent
// checks its range.
int PedalLayout::markerTarget(int old, int dx)
{
    if (dx > 0)
        return old + int(std::floor(float(dx) / float(ZREditor::kGridWidth) + 0.5f));
    if (dx < 0)
        return old - int(std::floor(float(-dx) / float(ZREditor::kGridWidth) + 0.5f));
    return old;
}

// Keeps the remembered position and the drawn one in step. Setting m_iAmpPosition alone is done
// only to mark it as -1, no amplifier placed.
void PedalLayout::placeMarker(int position)
{
    m_iAmpPosition = position;
    m_pAmpIcon->setGeometry(markerGeometry(position));
}

void PedalLayout::onRefreshUI(ZRDeviceData* data, int)
{
    m_lstRefreshQueue.append(data);
    if (m_bTimerParked && m_pTimer && m_pInstance == this) {
        m_bTimerParked = false;
        // Starting without an argument reuses the interval given in the constructor.
        m_pTimer->start();
    }
}

void PedalLayout::onTabSelectionChanged(int type)
{
    m_iTabType = type;
}

void PedalLayout::onTimerCallbackUpdateUI()
{
    // A tick that the rebuild's own event processing delivers must not start a
    // second rebuild inside the first, and a rebuild waits while the user holds a
    // pedal or drags one, and while a button's click is still held back after its
    // release (a rebuild would take the button away and the click with it): the
    // newest model stays queued for a later tick.
    if (m_bRebuilding)
        return;
    if (m_lstRefreshQueue.isEmpty()) {
        if (!ZRCommunicationManager::isPortOpen()) {
            if (m_iTabType == 1)
                clearUI();
            // Without a device no model comes but through onRefreshUI, which wakes
            // the timer: an unplugged program does not wake twice a second for it.
            if (m_pTimer && m_pInstance == this) {
                m_pTimer->stop();
                m_bTimerParked = true;
            }
        }
        return;
    }
    if (m_pPedalsList->isInteracting() || ZRDragExec::inProgress()
        || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // The search goes through the whole tree below the board, so buttons nested inside the faces
    // are found too.
    const QList<ZRPushButton*> buttons = findChildren<ZRPushButton*>();
    if (std::any_of(buttons.cbegin(), buttons.cend(), [](const ZRPushButton* b) { return b->holdsRelease(); }))
        return;
    // Only the newest model is built and older entries are dropped. The queue must be emptied
    // before rebuild runs, because rebuild takes an entry in it as the sign that a newer model has
    // arrived and would stop at once.
    ZRDeviceData* model = m_lstRefreshQueue.last();
    m_lstRefreshQueue.clear();
    // The queue names the manager's own model; a pointer that outlived its manager
    // is not read (only compared).
    const ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    if (model && (!manager || model != manager->m_pDeviceData))
        model = nullptr;
    // The -1 stays unless rebuild meets an amplifier and calls placeMarker. The check at the end
    // then hides the marker, both for a chain without an amplifier and for a null model, which
    // leaves the faces as they are.
    m_iAmpPosition = -1;
    m_pAmpIcon->show();
    m_pAmpIcon->raise();
    if (model)
        rebuild(model);
    if (m_iAmpPosition == -1)
        m_pAmpIcon->hide();
}

void PedalLayout::rebuild(ZRDeviceData* model)
{
    m_bRebuilding = true;
    ++m_iRebuildCount;
    clearUI();
    // The queue is tested before the model, so once a newer one is waiting the loop ends without
    // reading the old one again.
    for (int i = 0; m_lstRefreshQueue.isEmpty() && i < model->components.size(); ++i) {
        const ZRComponent* component = model->components.at(i);
        QSharedPointer<stAmpPedalData> record = component ? component->data : QSharedPointer<stAmpPedalData>();
        if (!record)
            continue;
        // The component id overrides the stored category. The record is shared with the model, so
        // its other holders see the corrected category as well.
        if (ZRCategory::isAmplifierComponent(record->componentId))
            record->category = ZR_CATEGORY_AMPLIFIER;
        // The amplifier gets no face in the row, only the marker. Should a chain hold several, the
        // last one met keeps it.
        if (record->category == ZR_CATEGORY_AMPLIFIER) {
            m_pAmpData = record;
            placeMarker(record->position);
            continue;
        }
        // Yields to the event loop before each face; the user's input waits until the
        // board is whole, so no press reaches a half-built board.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The events just processed may have queued a newer model, so this is checked before
        // another face is made.
        if (!m_lstRefreshQueue.isEmpty())
            break;
        appendFace(record);
    }
    // A rebuild that was cut short gets no empty slot; the next one clears the row and begins
    // again.
    if (m_lstRefreshQueue.isEmpty())
        addPlaceHolderWidgetIfNeeded();
    m_bRebuilding = false;
}

PedalListWidgetItem* PedalLayout::appendFace(const QSharedPointer<stAmpPedalData>& record)
{
    auto* item = new PedalListWidgetItem(m_pPedalsList);
    // The record has to be in the item before makeFace, which is handed nothing but the item.
    item->m_pPedalData = record;
    PedalWidget* face = m_pPedalsList->makeFace(item);
    m_pPedalsList->setItemWidget(item, face);
    face->drawKnobs();
    item->setSizeHint(face->sizeHint());
    m_pPedalsList->repaint();
    return item;
}

void PedalLayout::clearUI()
{
    // takeItem gives up ownership, so the item must be deleted here. Going from the last row down
    // keeps the remaining row numbers valid.
    for (int row = m_pPedalsList->count() - 1; row >= 0; --row)
        delete m_pPedalsList->takeItem(row);
}

bool PedalLayout::isPlaceHolderWidgetAdded() const
{
    for (int row = 0; row < m_pPedalsList->count(); ++row) {
        const PedalWidget* face = m_pPedalsList->faceOf(m_pPedalsList->item(row));
        if (face && face->m_pPedalData && face->m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT)
            return true;
    }
    return false;
}

void PedalLayout::addPlaceHolderWidgetIfNeeded()
{
    // At most one empty slot is added, and none when the row is full. The limit is compared with
    // the items in the row, so the amplifier does not count towards it.
    if (isPlaceHolderWidgetAdded() || m_pPedalsList->count() >= ZR::kMaxBoardItems)
        return;
    QSharedPointer<stAmpPedalData> record(new stAmpPedalData());
    record->category = ZR_CATEGORY_EMPTY_SLOT;
    record->thumb = QLatin1String(ZREditor::kAddPedalThumb);
    // Positions start at 0, so the chain length is the first free one: with five components,
    // amplifier included, the slot gets position 5.
    record->position = chainLength();
    appendFace(record);
}

void PedalLayout::onSavePresetClicked()
{
    ZRCommunicationManager::getInstance()->onSavePresetClicked();
}

void PedalLayout::onAmpDeleted()
{
    // Without this record, dropEvent and onAmpPositionChanged return before they move the marker.
    m_pAmpData.clear();
    m_iAmpPosition = -1;
    m_pAmpIcon->hide();
}

void PedalLayout::onAmpPositionChanged()
{
    // After a drop the marker already stands at its target, so a record that reports the same
    // position needs no redraw.
    if (!m_pAmpData || m_pAmpData->position == m_iAmpPosition)
        return;
    m_pAmpIcon->show();
    m_pAmpIcon->raise();
    placeMarker(m_pAmpData->position);
}

void PedalLayout::onPedalBeingDragged(int x, int)
{
    m_pIndicator->raise();
    m_pIndicator->show();
    m_pIndicator->setGeometry(x + 58, 0, 16, 16);
}

void PedalLayout::onPedalDropped()
{
    m_pIndicator->hide();
    m_pPedalsList->clearSelection();
}

// ---- The amplifier marker's drag ----

void PedalLayout::mousePressEvent(QMouseEvent* event)
{
    // dropEvent measures the drag from this point, and the generation ties the resulting move to
    // the edit buffer that was current at the press.
    m_pressPosition = QPoint(qRound(event->localPos().x()), qRound(event->localPos().y()));
    m_iPressGeneration = ZRCommunicationManager::getInstance()->askedGeneration();
}

void PedalLayout::mouseMoveEvent(QMouseEvent* event)
{
    // The labels let presses through; hit-testing finds them by geometry.
    QLabel* label = nullptr;
    if (m_pAmpIcon->isVisible() && m_pAmpIcon->geometry().contains(event->pos()))
        label = m_pAmpIcon;
    else if (m_pIndicator->isVisible() && m_pIndicator->geometry().contains(event->pos()))
        label = m_pIndicator;
    if (!label)
        return;
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    // The grab point inside the label becomes the hot spot, so the picture stays under the pointer
    // where it was taken.
    const QPoint offset = event->pos() - label->pos();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << pixmap << offset;
    auto* mime = new QMimeData();
    mime->setData(QLatin1String(ZREditor::kFormatStomp), bytes);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(offset);
    // The drag runs an event loop of its own in which the label could be destroyed, so it is
    // touched afterwards only through this guarded pointer.
    QPointer<QLabel> dragged = label;
    label->hide();
    const Qt::DropAction result = ZRDragExec::exec(drag, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (dragged) {
        if (result == Qt::MoveAction) {
            dragged->close();
        } else {
            dragged->show();
            dragged->setPixmap(pixmap);
        }
    }
    // The marker returns however the drag ended, also after the close above, which merely hides
    // it. It then stands where dropEvent may have placed it.
    m_pAmpIcon->setVisible(true);
    // Qt may already have deleted the drag; the guarded pointer is then null and this does
    // nothing.
    delete drag;
}

bool PedalLayout::acceptStomp(QDropEvent* event)
{
    // Only the board's own marker drag: its payload is never read.
    QObject* source = ZRDragExec::sourceOf(event);
    if (!event->mimeData()->hasFormat(QLatin1String(ZREditor::kFormatStomp)) || source != this) {
        event->ignore();
        return false;
    }
    // The drag offers copy as its default, so the action is set to move explicitly; mouseMoveEvent
    // tells an accepted drop by that result.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void PedalLayout::dragEnterEvent(QDragEnterEvent* event)
{
    acceptStomp(event);
}

void PedalLayout::dragMoveEvent(QDragMoveEvent* event)
{
    acceptStomp(event);
}

void PedalLayout::dropEvent(QDropEvent* event)
{
    if (!acceptStomp(event))
        return;
    const int old = m_iAmpPosition;
    // The distance dragged counts, not the spot dropped on. If kGridWidth were 100, a press at x =
    // 40 and a drop at x = 260 would give 220, two steps, so position 1 becomes 3.
    const int target = markerTarget(old, qRound(event->posF().x()) - m_pressPosition.x());
    if (target < 0 || target >= chainLength() || target == old || !m_pAmpData)
        return;
    placeMarker(target);
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    // The block the amplifier is dropped before: the one after the target when it moves right.
    const int from = m_pAmpData->position;
    // An amplifier moved from 1 to 3 is passed with the block at index 4, and one moved from 3 to
    // 1 with the block at index 1. Moving right to the last position asks for the index one past
    // the end.
    manager->onPedalShuffled(m_pAmpData, manager->getAmpPedalDataAtIndex(target < from ? target : target + 1),
                             m_iPressGeneration);
}

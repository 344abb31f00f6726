#include "footswitchwidget.h"

#include "ampwidget.h"
#include "footswitchlayout.h"
#include "pedallistwidgetitem.h"
#include "zrdragexec.h"
#include "zrdragtokens.h"
#include "zrparamlookup.h"
#include "zrcommunicationmanager.h"
#include "zreditrelay.h"
#include "zrdevicevocabulary.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

namespace {
const char kEffectPedalFormat[] = "EFFECTPEDAL";
const char kAmpPedalFormat[] = "AMPPEDAL";
const char kAmpThumbnail[] = ":/images/Amp/Amp_Footswitch.png";
const char kEmptyThumbnail[] = ":/images/FootSwitch/fT_size.png";

QString thumbnailStyle(const QString& path)
{
    return QStringLiteral("QWidget{border-image: url(%1);min-width:48px; min-height:80px;max-width:48px; "
                          "max-height:80px;}")
        .arg(path);
}

// The record of the board slot a token names; only a drag from the board's own
// chain list counts (board items live in no other list), and only a slot still in it.
QSharedPointer<stAmpPedalData> draggedPedal(const QByteArray& payload, QObject* source)
{
    PedalListWidgetItem* item = PedalListWidgetItem::fromPayload(payload, qobject_cast<QListWidget*>(source));
    return item ? item->m_pPedalData : QSharedPointer<stAmpPedalData>();
}

// The amplifier face, when the token names a live face and that face is the drag's
// own source.
ampWidget* draggedAmplifier(const QByteArray& payload, QObject* source)
{
    qint64 token = 0;
    if (!ZRDragTokens::readPayload(payload, token))
        return nullptr;
    auto* face = static_cast<ampWidget*>(ZRDragTokens::resolve(token, ZRDragTokens::AmpFace));
    return face && face == qobject_cast<ampWidget*>(source) ? face : nullptr;
}
} // namespace

FootSwitchWidget::FootSwitchWidget(QString letter, bool, QString imagePath, FootSwitchWidget::FSType type,
    stAmpPedalData::E_ASSIGN_TYPE bit, QWidget* parent)
    : QFrame(parent)
    , m_strLetter(letter)
    , m_strImagePath(imagePath)
    , m_eType(type)
    , m_eBit(bit)
{
    setStyleSheet(QStringLiteral("QFrame{min-width:168px; min-height:122px;max-width:168px; max-height:122px;}"));

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setGeometry(0, 10, 160, 18);
    m_pTitleLabel->setStyleSheet(
        QStringLiteral("QLabel{min-width:160px; min-height:20px;max-width:160px; max-height:20px; color: white;}"));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);

    m_pButton = new QPushButton(this);
    m_pButton->setObjectName(QStringLiteral("ZRFootSwitch%1").arg(letter));
    m_pButton->setGeometry(30, 36, 76, 74);
    m_pButton->setStyleSheet(
        QStringLiteral("QPushButton{min-width:76px; min-height:74px;max-width:76px; max-height:74px;}"));
    m_pButton->setCheckable(true);
    m_pButton->setChecked(false);
    m_pButton->setEnabled(false);

    m_pThumbnail = new QWidget(this);
    m_pThumbnail->setGeometry(107, 30, 48, 80);
    m_pThumbnail->setStyleSheet(thumbnailStyle(imagePath));
    m_pThumbnail->hide();
    if (type == FS_TYPE_EDITOR) {
        m_pThumbnail->show();
        setAcceptDrops(true);
    }

    connect(m_pButton, &QPushButton::pressed, this, [this] { m_pressedData = m_pLinkedData; }, Qt::UniqueConnection);
    connect(m_pButton, &QPushButton::clicked, this, &FootSwitchWidget::onFootSwitchButtonClicked, Qt::UniqueConnection);
    // A click switches the block linked when the button was pressed (checked in
    // onFootSwitchButtonClicked), on the generation the press began on.
    ZREditRelay::relay(this, qOverload<int, QString>(&FootSwitchWidget::footSwitchClicked),
        [this] { return m_pressedData.toStrongRef(); }, m_pButton);
}

void FootSwitchWidget::releaseLinkedRecord()
{
    if (!m_pLinkedData)
        return;
    m_pLinkedData->footSwitchMask &= ~int(m_eBit);
    if (m_pLinkedData->footSwitchMask == 0)
        m_pLinkedData->isLinked = false;
}

void FootSwitchWidget::setThumbnailImage(const QString& path)
{
    m_pThumbnail->setStyleSheet(thumbnailStyle(path));
}

void FootSwitchWidget::closeMenu()
{
    if (m_pMenu)
        m_pMenu->close();
}

void FootSwitchWidget::updateFootSwitchAssignment(QSharedPointer<stAmpPedalData> record)
{
    if (record != m_pLinkedData)
        closeMenu();
    m_pLinkedData = record;
    if (!record) {
        clearFootSwitchAssignment();
        return;
    }
    m_pButton->setEnabled(true);
    if (record->category == ZR_CATEGORY_AMPLIFIER) {
        if (QFile::exists(QLatin1String(kAmpThumbnail)))
            setThumbnailImage(QLatin1String(kAmpThumbnail));
    } else {
        const QString name = record->thumb.section(QLatin1Char('.'), 0, 0) + QStringLiteral("_thumb.png");
        const QString first = QStringLiteral(":/images/Pedals") + name;
        setThumbnailImage(QFile::exists(first) ? first : QStringLiteral(":/images/Pedals/Thumbnails/") + name);
    }
    if (const stParamData* enable = zrFirstParam(*record, ZRVocab::kEnable))
        m_pButton->setChecked(enable->value != 0);
}

void FootSwitchWidget::clearFootSwitchAssignment()
{
    closeMenu();
    releaseLinkedRecord();
    setThumbnailImage(QLatin1String(kEmptyThumbnail));
    m_pButton->setChecked(false);
    m_pButton->setEnabled(false);
    m_pLinkedData.reset();
}

void FootSwitchWidget::updateFootSwitchButtonState(QSharedPointer<stAmpPedalData>)
{
    if (!m_pLinkedData)
        return;
    if (const stParamData* enable = zrFirstParam(*m_pLinkedData, ZRVocab::kEnable))
        m_pButton->setChecked(enable->value != 0);
}

void FootSwitchWidget::onCurrentFootSwitchValueChanged(const QSharedPointer<stAmpPedalData>& record,
                                                       quint64 generation)
{
    // Offline a link is shown only: queued, it would reach whatever preset the
    // device holds when it is plugged in again.
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    if (ZRCommunicationManager::isPortOpen())
        manager->changeFootSwitchValueOnDevice(record, m_strLetter,
                                               generation ? generation : manager->askedGeneration());
}

void FootSwitchWidget::onFootSwitchButtonClicked(bool on)
{
    if (!m_pLinkedData)
        return;
    stParamData* enable = zrFirstParam(*m_pLinkedData, ZRVocab::kEnable);
    if (!enable)
        return;
    if (m_pressedData.toStrongRef() != m_pLinkedData || m_pLinkedData->retired) {
        // Pressed while another block was linked (another preset, another link): the
        // click switches nothing, and the button shows the linked block's state.
        m_pButton->setChecked(enable->value != 0);
        return;
    }
    // The record is shared: the board, the faces and the manager's model see the value.
    enable->value = on ? 1 : 0;
    const QSharedPointer<stAmpPedalData> linked = m_pLinkedData;
    const int value = enable->value;
    emit footSwitchClicked(value, enable->fullAddress);
    {
        // Receivers tell the switched block by its record, not by its category alone.
        FootSwitchLayout::ClickScope scope(linked);
        emit footSwitchClicked(linked->category, value);
    }
    FootSwitchLayout::getInstance()->updateFootSwitchButtonState(linked);
}

void FootSwitchWidget::onNoLinkSelected()
{
    clearFootSwitchAssignment();
    static const char* const paths[] = { ZRVocab::kCtrlALink, ZRVocab::kCtrlBLink, ZRVocab::kCtrlCLink };
    const int index = m_eBit == stAmpPedalData::ASSIGN_CTRL_A ? 0 : m_eBit == stAmpPedalData::ASSIGN_CTRL_B ? 1 : 2;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    if (ZRCommunicationManager::isPortOpen())
        manager->setNoLink(QLatin1String(paths[index]), m_iMenuGeneration);
}

void FootSwitchWidget::onFootSwitchAssignmentChangedFromDevice(QSharedPointer<stAmpPedalData> record)
{
    // Told again the block it shows, the tile keeps that block's mark.
    if (record != m_pLinkedData)
        releaseLinkedRecord();
    updateFootSwitchAssignment(record);
}

void FootSwitchWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_pLinkedData)
        return;
    m_iMenuGeneration = ZRCommunicationManager::getInstance()->askedGeneration();
    QMenu menu(this);
    m_pMenu = &menu;
    QAction* noLink = menu.addAction(QStringLiteral("No Link"));
    connect(noLink, &QAction::triggered, this, &FootSwitchWidget::onNoLinkSelected);
    menu.exec(event->globalPos());
}

void FootSwitchWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime && (mime->hasFormat(QLatin1String(kEffectPedalFormat)) || mime->hasFormat(QLatin1String(kAmpPedalFormat))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FootSwitchWidget::dragMoveEvent(QDragMoveEvent*)
{ }

void FootSwitchWidget::dragLeaveEvent(QDragLeaveEvent*)
{ }

void FootSwitchWidget::dropEvent(QDropEvent* event)
{
    // The board's drags run through the drag seam, which knows their source; the
    // amplifier face's drag is its own, and names its face as the event's source.
    const QMimeData* mime = event->mimeData();
    const bool fromBoard = mime && mime->hasFormat(QLatin1String(kEffectPedalFormat));
    QObject* source = fromBoard ? ZRDragExec::sourceOf(event) : event->source();
    if (!linkDroppedBlock(mime, source, fromBoard ? ZRDragExec::generationOf(event) : 0)) {
        event->ignore();
        return;
    }
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

bool FootSwitchWidget::linkDroppedBlock(const QMimeData* mime, QObject* source, quint64 generation)
{
    if (!mime)
        return false;
    QSharedPointer<stAmpPedalData> record;
    if (mime->hasFormat(QLatin1String(kEffectPedalFormat))) {
        record = draggedPedal(mime->data(QLatin1String(kEffectPedalFormat)), source);
    } else if (mime->hasFormat(QLatin1String(kAmpPedalFormat))) {
        if (ampWidget* face = draggedAmplifier(mime->data(QLatin1String(kAmpPedalFormat)), source)) {
            record = face->m_pPedalData;
            generation = face->m_iPressGeneration;
        }
    } else {
        return false;
    }
    // The drag began on another edit buffer (the device selected a preset meanwhile):
    // its block is not this preset's to link.
    if (generation && generation != ZRCommunicationManager::getInstance()->askedGeneration())
        return true;
    // The empty slot of the amplifier face is no block to link.
    if (!record || record->retired || record == m_pLinkedData || record->category == ZR_CATEGORY_EMPTY_SLOT)
        return true;
    record->isLinked = true;
    record->footSwitchMask |= int(m_eBit);
    releaseLinkedRecord();
    updateFootSwitchAssignment(record);
    onCurrentFootSwitchValueChanged(record, generation);
    return true;
}

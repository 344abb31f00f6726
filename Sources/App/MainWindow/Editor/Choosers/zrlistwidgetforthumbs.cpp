/*
 * Shows model records as a row of pictures with names and applies a model when its entry is
 * pressed. populate builds one list item and one entry widget per record, and the icon inside
 * loads its picture when it paints. A press finds the item under the mouse and hands its record to
 * the amplifier and cabinet panel or, for other categories, to the pedal layout together with the
 * face set by setPedalWidget.
 */
#include "zrlistwidgetforthumbs.h"

#include "ampcabinetlayout.h"
#include "pedallayout.h"
#include "pedalwidget.h"
#include "zrchooserpaths.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

ZRIconWidget::ZRIconWidget(const QString& imagePath, int category, QWidget* parent)
    : QWidget(parent)
    , m_strImagePath(imagePath)
    , m_iCategory(category)
{ }

QSize ZRIconWidget::sizeHint() const
{
    return ZRChooser::iconSize(m_iCategory);
}

// An empty path or a picture that cannot be loaded leaves the icon blank, while the entry keeps
// its size and name. The picture is scaled to the widget without keeping its proportions.
void ZRIconWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (m_strImagePath.isEmpty())
        return;
    const QPixmap image(m_strImagePath);
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.drawPixmap(rect(), image);
}

ZRItemWidget::ZRItemWidget(
    zrComponentCategory category, QString& imagePath, QString& name, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    m_pIcon = new ZRIconWidget(imagePath, category, this);
    m_pLabel = new QLabel(name, this);
    m_pLabel->setObjectName(QStringLiteral("ZRGenericLabel"));
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pIcon);
    layout->addSpacing(5);
    layout->addWidget(m_pLabel);
    layout->addStretch();
}

// Replaces the size computed from the layout, so a long name does not widen or heighten a pedal
// entry.
QSize ZRPedalItemWidget::sizeHint() const
{
    return QSize(ZRChooser::kPedalEntryWidth, ZRChooser::kPedalEntryHeight);
}

ZRListWidgetForThumbs::ZRListWidgetForThumbs(eListType type, QWidget* parent)
    : QListWidget(parent)
    , m_eListType(type)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setFocusPolicy(Qt::NoFocus);
}

void ZRListWidgetForThumbs::setPedalWidget(PedalWidget* face)
{
    m_pPedalWidget = face;
}

// Adds to what is already there and clears nothing, so a second call with the same records would
// show them twice. Null records are skipped.
void ZRListWidgetForThumbs::populate(const QList<QSharedPointer<stAmpPedalData>>& records)
{
    for (const QSharedPointer<stAmpPedalData>& record : records) {
        if (!record)
            continue;
        auto* item = new ZRListWidgetItem(record);
        QString name = record->displayName;
        const auto category = static_cast<zrComponentCategory>(record->category);
        ZRItemWidget* entry = nullptr;
        // The list type, not the record's category, picks the path rule and the entry class.
        switch (m_eListType) {
        case E_PEDAL_LIST: {
            QString path = ZRChooser::pedalThumbPath(record->thumb);
            entry = new ZRPedalItemWidget(category, path, name);
            item->setSizeHint(entry->sizeHint());
            break;
        }
        case E_AMPLIFIER_LIST: {
            QString path = ZRChooser::amplifierThumbPath(record->thumb);
            entry = new ZRItemWidget(category, path, name);
            item->setSizeHint(entry->sizeHint());
            break;
        }
        case E_CABINET_LIST: {
            QString path = ZRChooser::cabinetThumbPath(record->thumb);
            entry = new ZRItemWidget(category, path, name);
            item->setSizeHint(entry->sizeHint());
            break;
        }
        }
        // The item must be in the list before a widget can be set on it. From here the list owns
        // both.
        addItem(item);
        setItemWidget(item, entry);
    }
}

// The base class sees only presses that hit no usable entry; for a real entry its selection
// handling is skipped.
void ZRListWidgetForThumbs::mousePressEvent(QMouseEvent* event)
{
    m_pPressedItem = itemAt(event->localPos().toPoint());
    auto* entry = dynamic_cast<ZRListWidgetItem*>(m_pPressedItem);
    if (!entry || !entry->m_pPedalData) {
        event->ignore();
        QListWidget::mousePressEvent(event);
        return;
    }
    // The press applies the model and changes no selection; the chooser stays open
    // so that several models can be tried in turn.
    stAmpPedalData* record = entry->m_pPedalData.data();
    // Here the record's own category decides, not the list type. A pedal record does nothing while
    // no face is set or after that face is gone.
    switch (record->category) {
    case ZR_CATEGORY_AMPLIFIER:
        AmpCabinetLayout::getInstance()->onAmpModelPicked(record);
        break;
    case ZR_CATEGORY_CABINET:
        AmpCabinetLayout::getInstance()->updateCabinetFromPopUp(record, false);
        break;
    default:
        if (m_pPedalWidget)
            PedalLayout::getInstance()->updatePedalModelFromPopUp(m_pPedalWidget, entry);
        break;
    }
}

// False reports that the data was not taken, so nothing is inserted from it.
bool ZRListWidgetForThumbs::dropMimeData(int /*index*/, const QMimeData* /*data*/, Qt::DropAction /*action*/)
{
    return false;
}

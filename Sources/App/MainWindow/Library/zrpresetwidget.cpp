/*
 * Builds one preset row and keeps its name in step with the store, the device's edit buffer and a
 * rename. Three names are at play: the one in the row's own record, and the editor's stored and
 * shown names. The methods differ in which of these they change and in whether the visible text
 * follows. User rows carry an editor and the others a plain label, so methods that work on the
 * editor first check for a user row. The list class below remembers the pressed and the previously
 * selected row, so that a drag can give the selection back.
 */
#include "zrpresetwidget.h"

#include "zrshownname.h"
#include "zrviewshost.h"

#include "zrlibraryconstants.h"
#include "zrlineeditwidget.h"
#include "zrconstants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

using namespace ZRLibrary;

ZRPresetWidget::ZRPresetWidget(stPresetData& record, QWidget* parent)
    : QWidget(parent)
    , m_stPresetData(record)
{
    initializeUIComponents();
}

void ZRPresetWidget::initializeUIComponents()
{
    // The index counts from 0 and the label from 1: index 0 reads "1: ".
    m_pIndexLabel = new QLabel(QString::number(m_stPresetData.presetIndex + 1) + QStringLiteral(": "), this);
    m_pIndexLabel->setTextFormat(Qt::PlainText);
    m_pIndexLabel->setObjectName(QLatin1String(kIndexLabelName));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pIndexLabel);
    // The type picks which of the two name widgets exists; the other pointer stays null, and
    // shownName and updateUIAfterSaveNew choose by that.
    if (m_stPresetData.type == ZR::kRowTypeUser) {
        m_pLineEditWidget = new ZRLineEditWidget(m_stPresetData.name, this);
        m_pLineEditWidget->setMaximumWidth(kNameMaximumWidth);
        connect(m_pLineEditWidget, &ZRLineEditWidget::presetNameEdited, ZRViewsHost::instance(),
            &ZRViewsHost::presetNameEdited, Qt::UniqueConnection);
        layout->addWidget(m_pLineEditWidget);
    } else {
        m_pNameLabel = new QLabel(ZRShownName::of(m_stPresetData.name), this);
        // Plain text keeps a name such as "<b>A" from being read as markup.
        m_pNameLabel->setTextFormat(Qt::PlainText);
        m_pNameLabel->setMaximumWidth(kNameMaximumWidth);
        m_pNameLabel->setObjectName(QLatin1String(kNameWidgetName));
        layout->addWidget(m_pNameLabel);
    }
    layout->addStretch();
}

bool ZRPresetWidget::isUserRow() const
{
    return m_stPresetData.type == ZR::kRowTypeUser && m_pLineEditWidget;
}

QString ZRPresetWidget::shownName() const
{
    if (m_pLineEditWidget)
        return m_pLineEditWidget->m_pLabel->text();
    return m_pNameLabel ? m_pNameLabel->text() : QString();
}

// The editor's stored and shown names stay equal if they were, so a later revertToStoredName finds
// nothing to undo from this call alone.
void ZRPresetWidget::setPresetName(QString name)
{
    if (!isUserRow())
        return;
    m_stPresetData.name = name;
    m_pLineEditWidget->showName(name);
}

void ZRPresetWidget::updateStoredPresetName(QString name)
{
    if (!isUserRow())
        return;
    m_stPresetData.name = name;
    m_pLineEditWidget->m_strStoredName = name;
    m_pLineEditWidget->m_strShownName = name;
}

void ZRPresetWidget::updateUIAfterSaveNew(stPresetData* record)
{
    if (!record)
        return;
    if (m_pLineEditWidget)
        m_pLineEditWidget->showName(record->name);
    else if (m_pNameLabel)
        m_pNameLabel->setText(ZRShownName::of(record->name));
}

// A difference between the editor's two names marks a change not stored: with "Lead" stored and
// "Lead 2" shown, the row goes back to "Lead".
void ZRPresetWidget::revertToStoredName()
{
    if (!isUserRow())
        return;
    ZRLineEditWidget* editor = m_pLineEditWidget;
    if (editor->m_strShownName == editor->m_strStoredName)
        return;
    editor->m_strShownName = editor->m_strStoredName;
    editor->showName(editor->m_strStoredName);
}

void ZRPresetWidget::showBufferName(const QString& name)
{
    if (!isUserRow())
        return;
    ZRLineEditWidget* editor = m_pLineEditWidget;
    // Only the shown name moves; the stored one stays behind for revertToStoredName to return to.
    editor->m_strShownName = name;
    if (editor->isEditing())
        editor->m_pLabel->setText(ZRShownName::of(name)); // what a cancelled rename returns to
    else
        editor->showName(name);
}

void ZRPresetWidget::showNameAfterRead(const QString& bufferName)
{
    // With "Clean" stored and "Clean 2" shown, a buffer holding "Clean 2" changes nothing, while
    // one holding "Lead" brings "Clean" back.
    if (!isUserRow() || m_pLineEditWidget->m_strShownName == bufferName)
        return;
    showBufferName(m_pLineEditWidget->m_strStoredName);
}

// ---- ZRListWidget ----

ZRListWidget::ZRListWidget(QWidget* parent)
    : QListWidget(parent)
{ }

void ZRListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::RightButton)
        return;
    m_pPressedItem = itemAt(event->pos());
    // Read before the base class handles the press, which may already replace the selection.
    const QList<QListWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        m_pPreviousItem = selected.first();
        // Pressing the selected row leaves nothing to give back, so moving off it must not
        // deselect it.
        if (m_pPressedItem == m_pPreviousItem)
            m_pPressedItem = nullptr;
    }
    QListWidget::mousePressEvent(event);
}

void ZRListWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging never selects: leaving the pressed row gives the selection back.
    if (!m_pPressedItem || itemAt(event->pos()) == m_pPressedItem)
        return;
    m_pPressedItem->setSelected(false);
    m_pPressedItem = nullptr;
    if (m_pPreviousItem) {
        m_pPreviousItem->setSelected(true);
        m_pPreviousItem = nullptr;
    }
}

void ZRListWidget::wheelEvent(QWheelEvent* event)
{
    // Ignored, the event travels up to the list of banks, as it does from the bank number.
    event->ignore();
}

void ZRListWidget::updateGeometries()
{
    // The base class computes the scroll ranges anew here, so pinning them has to come after it.
    QListWidget::updateGeometries();
    // A bank's rows stand where they were laid out even when the style's borders make
    // them a few pixels taller than the bank: the first row is never scrolled away.
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
}

/*
 * Shows the presets of a table model as a grid of buttons that can be selected and dragged. Each
 * button sits on a list item and passes mouse events on, so the list does the selecting, and its
 * handlers copy the result into m_lstSelectedPresets and the buttons' checked state. Dragging
 * sends the database ids of those buttons. ZRMyTonesContent joins the grid to the details form;
 * its connectSignalAndSlots has to be called after construction, because it connects the two and
 * loads the buttons.
 */
#include "zrmytonescontentwidget.h"

#include "zrlibraryconstants.h"
#include "zrmytonescontentdetails.h"
#include "zrmytoneswidget.h"
#include "zrsqltablemodel.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrlog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolTip>

using namespace ZRLibrary;

namespace {
constexpr int kButtonWidth = 119;
constexpr int kButtonHeight = 35;
const char kLoadedPresetName[] = "HelloWorld";
} // namespace

// ---- ZRPresetButton ----

ZRPresetButton::ZRPresetButton(QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("ZRPresetButton"));
    // The checked look mirrors the list's selection. The button ignores mouse events, so a click
    // does not toggle it; the list calls setChecked.
    setCheckable(true);
    // A click must not take the keyboard focus away from the list.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Select preset(s) to drag"));
    setFlat(true);
}

ZRPresetButton::~ZRPresetButton()
{
    delete[] m_pPresetData;
}

// Takes ownership of the array, which must come from new[] because it is freed with delete[].
// Passing the array already held changes nothing; without that test the button would keep a
// pointer to freed memory.
void ZRPresetButton::setPresetData(int* data)
{
    if (data == m_pPresetData)
        return;
    delete[] m_pPresetData;
    m_pPresetData = data;
}

// The list underneath does all selecting and dragging.
void ZRPresetButton::mousePressEvent(QMouseEvent* event)
{
    // An ignored mouse event goes on to the parent, here the list's viewport, where it selects the
    // item. QPushButton's own handler would keep it for the button's click.
    event->ignore();
}
void ZRPresetButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}
void ZRPresetButton::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}
void ZRPresetButton::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}
void ZRPresetButton::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}
void ZRPresetButton::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->ignore();
}
void ZRPresetButton::dropEvent(QDropEvent* event)
{
    event->ignore();
}

void ZRPresetButton::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(event->globalPos());
}

// ---- CMimeData ----

CMimeData::CMimeData(ZRMyTonesContentWidget* source)
    : m_pSource(source)
{ }

QVariant CMimeData::retrieveData(const QString& mimeType, QVariant::Type type) const
{
    m_bFirstRequest = false;
    // Our own views read the ids; every other receiver gets nothing.
    if (mimeType == QLatin1String(kRowDragFormat))
        return QMimeData::retrieveData(mimeType, type);
    return QVariant(m_lstData);
}

// ---- ZRMyTonesContentWidget ----

ZRMyTonesContentWidget::ZRMyTonesContentWidget(ZRTableView::E_CONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent)
    : QListWidget(parent)
    , m_pModel(model)
    , m_strLastFolder(QDir::homePath())
    , m_eContentType(type)
{
    setViewportMargins(10, 10, 0, 10);
    setObjectName(QStringLiteral("ZRMyTonesContentWidget"));
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setAcceptDrops(true);
    setWordWrap(true);
    connect(this, &QListWidget::itemClicked, this, &ZRMyTonesContentWidget::onItemClicked);
    connect(this, &QListWidget::itemSelectionChanged, this, &ZRMyTonesContentWidget::onItemSelectionChanged);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

// Turns a preset name into a single file name, or an empty string if nothing usable is left.
// Separators are replaced first, so "a/b" becomes "a_b.dat" and "../x" becomes ".._x.dat", while
// "..", "." and an empty name give an empty result, which savePreset skips.
QString ZRMyTonesContentWidget::presetFileName(const QString& presetName)
{
    QString name = presetName;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    name = QFileInfo(name).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name + QStringLiteral(".dat");
}

bool ZRMyTonesContentWidget::hasButtonFor(int primaryKey) const
{
    for (int i = 0; i < count(); ++i) {
        // An item without a ZRPresetButton gives null here and is passed over.
        auto* button = qobject_cast<ZRPresetButton*>(itemWidget(item(i)));
        if (button && button->primaryKey() == primaryKey)
            return true;
    }
    return false;
}

void ZRMyTonesContentWidget::addButton(const QString& text, int primaryKey, int presetNumber, const QString& presetName)
{
    auto* button = new ZRPresetButton(nullptr);
    button->setText(text);
    button->setPrimaryKey(primaryKey);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setPresetNumber(presetNumber);
    button->setPresetName(presetName);
    auto* entry = new QListWidgetItem;
    // The item has no text of its own, so the button's size is what gives its cell 119 by 35
    // pixels.
    entry->setSizeHint(button->size());
    insertItem(count(), entry);
    // The item must already be in the list, since the view finds its place through it. The view
    // then owns the button, which was made without a parent.
    setItemWidget(entry, button);
}

void ZRMyTonesContentWidget::loadPreset()
{
    if (!m_pModel)
        return;
    m_pModel->setFilter(QString::fromLatin1(kTypeFilter).arg(int(m_eContentType)));
    if (!m_pModel->select()) {
        ZR_WARN("\\nSql error: %s", qUtf8Printable(m_pModel->lastError().text()));
        // Returning before clearAllPresets keeps the buttons shown so far when the query fails.
        return;
    }
    // The model may fetch rows in batches, and rowCount() counts only those fetched. Without this
    // loop a long table would show just its first part.
    while (m_pModel->canFetchMore())
        m_pModel->fetchMore();
    // A second load shows the rows once, not twice.
    clearAllPresets();
    for (int row = 0; row < m_pModel->rowCount(); ++row) {
        const QSqlRecord record = m_pModel->record(row);
        // Assign "12" and Name "Clean" give the text "12 Clean". The row is passed as the preset
        // number, which the details form later receives as the row for its mapper; buttons are
        // added in row order, so list position and model row match.
        addButton(record.value(QLatin1String(kColumnAssign)).toString() + QLatin1Char(' ')
                + record.value(QLatin1String(kColumnName)).toString(),
            record.value(QLatin1String(kColumnId)).toInt(), row, QLatin1String(kLoadedPresetName));
    }
}

// Appends the button of one database row. It runs a query of its own, so the model's filter and
// loaded rows stay untouched.
void ZRMyTonesContentWidget::onUpdateUI(QVariant id, int presetNumber)
{
    QSqlQuery query(ZRDatabaseManager::GetInstance(nullptr)->database());
    query.prepare(QStringLiteral("SELECT * FROM presets WHERE \"id\"=?"));
    query.addBindValue(id.toInt());
    // An id with no row adds nothing, and a preset already shown is not added twice.
    if (!query.exec() || !query.next())
        return;
    const QSqlRecord record = query.record();
    const int key = record.value(QLatin1String(kColumnId)).toInt();
    if (hasButtonFor(key))
        return;
    addButton(record.value(QLatin1String(kColumnAssign)).toString() + QLatin1Char(' ')
            + record.value(QLatin1String(kColumnName)).toString(),
        key, presetNumber, QString());
}

void ZRMyTonesContentWidget::clearAllPresets()
{
    // The selection list holds plain pointers to the buttons that go now.
    m_lstSelectedPresets.clear();
    m_pDragCandidate = nullptr;
    // Removing selected items changes the selection; unblocked, onItemSelectionChanged would run
    // on a half-emptied list.
    const QSignalBlocker quiet(this);
    // Going backwards keeps the remaining positions valid. takeItem hands the item over to the
    // caller, so it has to be deleted here.
    for (int i = count() - 1; i >= 0; --i)
        delete takeItem(i);
}

void ZRMyTonesContentWidget::onPresetNameChanged(int iCurrentRow, QString strText)
{
    // The button is found by list position, which equals the model row after loadPreset. A
    // position outside the list gives null and nothing happens.
    QListWidgetItem* entry = item(iCurrentRow);
    auto* button = entry ? qobject_cast<QPushButton*>(itemWidget(entry)) : nullptr;
    if (button && button->text() != strText)
        button->setText(strText);
}

// Returns the buttons of the selected items, and unchecks and drops the remembered ones that are
// no longer selected. It adds none: if A and B are remembered and B and C are now selected, A is
// dropped and B and C are returned, and the caller adds C through insertInReadingOrder.
QList<ZRPresetButton*> ZRMyTonesContentWidget::syncSelection()
{
    QList<ZRPresetButton*> current;
    for (QListWidgetItem* entry : selectedItems())
        if (auto* button = qobject_cast<ZRPresetButton*>(itemWidget(entry)))
            current << button;
    // Backwards, so that removeAt does not shift entries still to be visited.
    for (int i = m_lstSelectedPresets.size() - 1; i >= 0; --i) {
        ZRPresetButton* button = m_lstSelectedPresets.at(i);
        if (!current.contains(button)) {
            button->setChecked(false);
            m_lstSelectedPresets.removeAt(i);
        }
    }
    return current;
}

// Keeps m_lstSelectedPresets sorted from top to bottom and, within a line, from left to right; a
// button already listed is not added again. With buttons at (0,0) and (131,0), one at (60,0) goes
// between them and one at (0,47) goes last. The order decides how the drag image is stacked and
// how the ids are listed.
void ZRMyTonesContentWidget::insertInReadingOrder(ZRPresetButton* button)
{
    if (m_lstSelectedPresets.contains(button))
        return;
    const QPoint at = button->pos();
    for (int i = 0; i < m_lstSelectedPresets.size(); ++i) {
        const QPoint other = m_lstSelectedPresets.at(i)->pos();
        if (other.y() > at.y() || (other.y() == at.y() && other.x() > at.x())) {
            m_lstSelectedPresets.insert(i, button);
            return;
        }
    }
    m_lstSelectedPresets.append(button);
}

void ZRMyTonesContentWidget::onItemSelectionChanged()
{
    const QList<ZRPresetButton*> buttons = syncSelection();
    for (const QPointer<ZRPresetButton> button : buttons) {
        button->setChecked(true);
        // Pending paint events run here, so the button looks checked before the signal's receivers
        // start work. Other queued events run as well and may remove the button, hence the test
        // that follows.
        QCoreApplication::processEvents();
        if (!button)
            continue; // gone with its item while events ran
        // Only while the port is closed is the preset announced from here. With an open port
        // onPresetButtonClicked does it on a click, so one click is not announced by both
        // handlers.
        if (!ZRCommunicationManager::isPortOpen())
            emit currentPresetChanged(button->presetNumber(), button->primaryKey(), m_eContentType);
        insertInReadingOrder(button);
    }
}

void ZRMyTonesContentWidget::onItemClicked(QListWidgetItem*)
{
    const QList<ZRPresetButton*> buttons = syncSelection();
    // All selected buttons are handled, not just the one clicked: with three selected and the port
    // open, a click emits currentPresetChanged three times.
    for (ZRPresetButton* button : buttons)
        onPresetButtonClicked(button);
}

void ZRMyTonesContentWidget::onPresetButtonClicked(ZRPresetButton* button)
{
    if (!button || !ZRCommunicationManager::isPortOpen())
        return;
    // processEvents below may delete the button. The QPointer then turns null, while the plain
    // pointer would dangle.
    const QPointer<ZRPresetButton> guard(button);
    button->setChecked(true);
    QCoreApplication::processEvents();
    if (!guard)
        return;
    emit currentPresetChanged(button->presetNumber(), button->primaryKey(), m_eContentType);
    insertInReadingOrder(button);
}

void ZRMyTonesContentWidget::contextMenuEvent(QContextMenuEvent* event)
{
    onContextMenuRequested(event->globalPos());
}

void ZRMyTonesContentWidget::onContextMenuRequested(QPoint globalPos)
{
    // The menu is built once, at the first request, and m_ePresetType is read only then: a type
    // set later does not add or remove the load entry.
    if (!m_pContextMenu) {
        m_pContextMenu = new QMenu(this);
        m_pSaveAction = new QAction(
            QIcon(QStringLiteral(":/images/savePreset.png")), QStringLiteral("Save to computer..."), m_pContextMenu);
        connect(m_pSaveAction, &QAction::triggered, this, &ZRMyTonesContentWidget::savePreset, Qt::UniqueConnection);
        m_pContextMenu->addAction(m_pSaveAction);
        if (m_ePresetType == E_PRESET_LIBRARY) {
            m_pLoadAction = new QAction(
                QIcon(QStringLiteral(":/images/loadPreset.png")), QStringLiteral("Load preset..."), m_pContextMenu);
            connect(
                m_pLoadAction, &QAction::triggered, this, &ZRMyTonesContentWidget::loadPreset, Qt::UniqueConnection);
            m_pContextMenu->addAction(m_pLoadAction);
        }
    }
    // With nothing selected no menu opens, as its save entry works on the selected presets.
    if (!m_lstSelectedPresets.isEmpty())
        m_pContextMenu->exec(globalPos);
}

void ZRMyTonesContentWidget::savePreset()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select Directory"), m_strLastFolder, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    m_strLastFolder = folder;
    m_lstFilesToWrite.clear();
    const QDir target(folder);
    // The names are taken before any question runs: the buttons may be rebuilt meanwhile.
    QStringList names;
    for (const ZRPresetButton* button : qAsConst(m_lstSelectedPresets))
        names << button->presetName();
    for (const QString& name : qAsConst(names)) {
        // The name becomes a plain file name inside the chosen folder, never a path.
        const QString fileName = presetFileName(name);
        if (fileName.isEmpty())
            continue;
        const QString path = target.filePath(fileName);
        if (!QFileInfo::exists(path)) {
            m_lstFilesToWrite << path;
            continue;
        }
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
            QStringLiteral("%1 file already exists, do you want to overwrite?").arg(fileName),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The text contains a preset's name; as plain text, any tags in it are shown as typed.
        box.setTextFormat(Qt::PlainText);
        const int answer = box.exec();
        // No skips this file and goes on with the next. Cancel ends the loop but keeps the paths
        // gathered so far.
        if (answer == QMessageBox::Yes)
            m_lstFilesToWrite << path;
        else if (answer != QMessageBox::No)
            break;
    }
    // What a preset file of this view holds is not settled: nothing is written.
}

void ZRMyTonesContentWidget::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first because it updates the selection, and through
    // onItemSelectionChanged also m_lstSelectedPresets. The press that selects a button can
    // therefore start a drag of it at once.
    QListWidget::mousePressEvent(event);
    QListWidgetItem* entry = itemAt(event->pos());
    auto* button = entry ? qobject_cast<ZRPresetButton*>(itemWidget(entry)) : nullptr;
    if (button && !m_lstSelectedPresets.isEmpty()) {
        m_pDragCandidate = button;
        m_iPressX = event->pos().x();
        m_iPressY = event->pos().y();
    } else {
        m_pDragCandidate = nullptr;
    }
}

void ZRMyTonesContentWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_pDragCandidate = nullptr;
    QListWidget::mouseReleaseEvent(event);
}

void ZRMyTonesContentWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        m_pDragCandidate = nullptr;
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both offsets: from (100,50) to (104,53) is 4 + 3 = 7, which
    // starts nothing when the limit is 10. The event is not given to the base class, so the list
    // does not begin a selection or drag of its own meanwhile.
    if (qAbs(event->pos().x() - m_iPressX) + qAbs(event->pos().y() - m_iPressY) < QApplication::startDragDistance()) {
        event->ignore();
        return;
    }
    // The press did not land on a button, so the list handles the movement itself, for example to
    // draw its selection rectangle.
    if (!m_pDragCandidate || m_lstSelectedPresets.isEmpty()) {
        m_pDragCandidate = nullptr;
        QListWidget::mouseMoveEvent(event);
        return;
    }
    const int n = m_lstSelectedPresets.size();
    const QSize size = m_pDragCandidate->size();
    // The buttons are drawn one below another at x = 0. Three of 119 by 35 make a pixmap of 357 by
    // 105 with the pictures at y = 0, 35 and 70; the area to their right stays transparent.
    QPixmap image(size.width() * n, size.height() * n);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&image);
        int y = 0;
        for (ZRPresetButton* button : qAsConst(m_lstSelectedPresets)) {
            QPixmap one(size);
            one.fill(Qt::transparent);
            // Renders just the part of the viewport the button covers. The button is a child of
            // the viewport, so its frame geometry is already in the right coordinates.
            viewport()->render(&one, QPoint(), QRegion(button->frameGeometry()));
            painter.drawPixmap(0, y, one);
            y += size.height();
        }
    }
    // The ids of the dragged presets under this program's own format; nothing else.
    QList<int> ids;
    for (ZRPresetButton* button : qAsConst(m_lstSelectedPresets))
        ids << button->primaryKey();
    auto* data = new CMimeData(this);
    data->setData(QLatin1String(kRowDragFormat), ZRTableView::encodeRows(ids, -1));
    m_pDrag = new QDrag(this);
    m_pDrag->setMimeData(data);
    // The mouse position is relative to the viewport, the button's parent. For a button at
    // (131,47) and the mouse at (150,60) the hot spot is (19,13).
    m_pDrag->setHotSpot(m_pDragCandidate->mapFromParent(event->pos()));
    m_pDrag->setPixmap(image);
    // exec() returns only when the drag is over, and events keep running meanwhile.
    m_pDrag->exec(Qt::MoveAction);
    // Qt frees the drag object; a drag that found no drop leaves no file behind to remove.
    m_pDrag = nullptr;
    // The release that ends a drag does not reach mouseReleaseEvent, so the candidate is cleared
    // here too.
    m_pDragCandidate = nullptr;
}

void ZRMyTonesContentWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Each drag is let in, because Qt sends move events only after an accepted enter;
    // dragMoveEvent then decides.
    event->accept();
}

void ZRMyTonesContentWidget::dragMoveEvent(QDragMoveEvent* event)
{
    // Refused unless a case below accepts it.
    event->ignore();
    auto* sourceView = qobject_cast<ZRMyTonesContentWidget*>(event->source());
    bool noFolders = true;
    // One folder among the URLs rules out the whole drag. A drag without URLs, such as one of
    // preset ids, passes this test.
    for (const QUrl& url : event->mimeData()->urls())
        noFolders = noFolders && !QFileInfo(url.toLocalFile()).isDir();
    // The drag comes from another program or another kind of widget. Only a library view with a
    // selection takes it.
    if (!sourceView) {
        if (m_ePresetType == E_PRESET_LIBRARY && !m_lstSelectedPresets.isEmpty() && noFolders)
            event->accept();
        return;
    }
    // Presets are not dropped back on the view they come from, and a factory view takes none.
    if (sourceView == this || m_ePresetType == E_PRESET_FACTORY)
        return;
    if (noFolders)
        event->accept();
}

void ZRMyTonesContentWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    QToolTip::hideText();
    QListWidget::dragLeaveEvent(event);
}

void ZRMyTonesContentWidget::dropEvent(QDropEvent* event)
{
    event->accept();
    QListWidget::dropEvent(event);
}

// ---- ZRMyTonesContent ----

ZRMyTonesContent::ZRMyTonesContent(ZRTableView::E_CONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent)
    : QWidget(parent)
    , m_pModel(model)
    , m_eContentType(type)
{
    initializeUiComponents();
}

void ZRMyTonesContent::initializeUiComponents()
{
    auto* layout = new QHBoxLayout(this);
    // Made without a parent, like the details form; adding them to the layout below makes this
    // widget their owner. Both work on the same model.
    m_pContentWidget = new ZRMyTonesContentWidget(m_eContentType, m_pModel, nullptr);
    m_pContentWidget->setSpacing(12);
    m_pContentWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_pContentWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pContentWidget->setPresetType(ZRMyTonesContentWidget::E_PRESET_DEVICE);
    m_pDetails = new ZRMyTonesContentDetails(m_eContentType, m_pModel, nullptr);
    m_pDetails->setMaximumWidth(250);
    m_pDetails->hide();
    layout->addWidget(m_pContentWidget);
    layout->addWidget(m_pDetails);
}

// Connects the grid, the details form and, if it exists, the panel, then loads the buttons. The
// connections are unique, so a second call does not double them but does load the grid again.
void ZRMyTonesContent::connectSignalAndSlots()
{
    if (ZRMyTonesWidget* panel = ZRMyTonesWidget::m_pInstance)
        connect(m_pContentWidget, &ZRMyTonesContentWidget::currentPresetChanged, panel,
            &ZRMyTonesWidget::onCurrentPresetChanged, Qt::UniqueConnection);
    connect(m_pContentWidget, &ZRMyTonesContentWidget::currentPresetChanged, m_pDetails,
        &ZRMyTonesContentDetails::onCurrentPresetChanged, Qt::UniqueConnection);
    connect(m_pDetails, &ZRMyTonesContentDetails::presetNameChanged, m_pContentWidget,
        &ZRMyTonesContentWidget::onPresetNameChanged, Qt::UniqueConnection);
    m_pContentWidget->loadPreset();
}

void ZRMyTonesContent::updatePresetUI(QVariant id, int presetNumber)
{
    m_pContentWidget->onUpdateUI(id, presetNumber);
}

void ZRMyTonesContent::clearUI()
{
    m_pContentWidget->clearAllPresets();
}

void ZRMyTonesContent::selectRow(int row)
{
    // A row past the model's end is ignored. Making a row current also selects it in this
    // selection mode, so onItemSelectionChanged runs as it does after a click.
    if (m_pModel && m_pModel->rowCount() > row)
        m_pContentWidget->setCurrentRow(row);
}

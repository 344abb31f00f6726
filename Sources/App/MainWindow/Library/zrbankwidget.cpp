/*
 * Shows one bank of preset rows and turns a click on a row into a load. With the port closed, the
 * row's own data is parsed directly; with it open, a signal asks for the move, unless the device
 * model has unsaved edits, which brings up a question first. The panel's m_pCurrentPresetWidget,
 * reached through the owner, records the current row. Rows are looked up by preset index, and a
 * call for an index this bank does not hold does nothing.
 */
#include "zrbankwidget.h"
#include "zrviewshost.h"

#include "zrlibraryconstants.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrwidgetforallpresets.h"
#include "zrcommunicationmanager.h"
#include "zrkeypresseater.h"
#include "zrconstants.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace ZRLibrary;

ZRBankWidget::ZRBankWidget(QList<stPresetData> presets, int bankNumber, ZRWidgetForAllPresets* owner, QWidget* parent)
    : QWidget(parent)
    , m_pAllPresetsWidget(owner)
    , m_iBankNumber(bankNumber)
{
    m_pBankLabel = new QLabel(QString::number(bankNumber), this);
    m_pBankLabel->setTextFormat(Qt::PlainText);
    m_pBankLabel->setMinimumWidth(kBankLabelMinimumWidth);
    m_pBankLabel->setObjectName(QLatin1String(kBankLabelName));
    m_pBankLabel->setAlignment(Qt::AlignCenter);

    m_pPresetList = new ZRListWidget(this);
    m_pPresetList->setFocusPolicy(Qt::NoFocus);
    m_pPresetList->installEventFilter(ZRKeyPressEater::getInstance(nullptr));
    m_pPresetList->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pPresetList->setObjectName(QLatin1String(kPresetListName));
    m_pPresetList->setDragEnabled(false);
    // Three rows fill the bank: the list shows no scroll bars and never scrolls
    // (ZRListWidget hands the wheel on to the list of banks).
    m_pPresetList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPresetList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPresetList->setFrameShape(QFrame::NoFrame);
    m_pPresetList->setAutoScroll(false); // a selected third row keeps the first in view
    // Qt runs slots in the order they were connected, so the owner hears of the bank click before
    // the preset click is handled.
    connect(m_pPresetList, &QListWidget::itemClicked, this, &ZRBankWidget::onBankClicked, Qt::UniqueConnection);
    connect(m_pPresetList, &QListWidget::itemClicked, this, &ZRBankWidget::onPresetClicked, Qt::UniqueConnection);

    for (stPresetData& record : presets) {
        // Created without a parent because setItemWidget() below hands the row over to the list,
        // which then owns it.
        auto* row = new ZRPresetWidget(record, nullptr);
        auto* item = new QListWidgetItem(m_pPresetList);
        item->setSizeHint(QSize(kRowItemWidth, kRowItemHeight));
        m_pPresetList->setItemWidget(item, row);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pBankLabel);
    layout->addWidget(m_pPresetList);
}

ZRPresetWidget* ZRBankWidget::rowAt(QListWidgetItem* item) const
{
    // Gives null for a null item or one whose widget is not a preset row, so the result of
    // itemOf() can be passed in unchecked.
    return item ? qobject_cast<ZRPresetWidget*>(m_pPresetList->itemWidget(item)) : nullptr;
}

QListWidgetItem* ZRBankWidget::itemOf(int index) const
{
    // The index is the preset's own number, not its place in the list: with rows numbered 6, 7 and
    // 8, a search for 7 returns the item at position 1.
    for (int i = 0; i < m_pPresetList->count(); ++i) {
        ZRPresetWidget* row = rowAt(m_pPresetList->item(i));
        if (row && row->presetIndex() == index)
            return m_pPresetList->item(i);
    }
    return nullptr;
}

ZRPresetWidget* ZRBankWidget::rowOf(int index) const
{
    return rowAt(itemOf(index));
}

QList<ZRPresetWidget*> ZRBankWidget::rows() const
{
    QList<ZRPresetWidget*> all;
    for (int i = 0; i < m_pPresetList->count(); ++i)
        if (ZRPresetWidget* row = rowAt(m_pPresetList->item(i)))
            all << row;
    return all;
}

void ZRBankWidget::deselectAll()
{
    m_pPresetList->clearSelection();
}

// Makes the row current without loading it: selecting an item from code does not emit itemClicked,
// so onPresetClicked() stays out of it. The text and the flag are not used.
void ZRBankWidget::selectPresetWithIndex(int index, QString, bool)
{
    QListWidgetItem* item = itemOf(index);
    if (!item)
        return;
    // Not null here, since itemOf() returns only items that hold a preset row.
    ZRPresetWidget* row = rowAt(item);
    row->setFocus(Qt::OtherFocusReason);
    item->setSelected(true);
    if (ZRMyTonesWidget* panel = m_pAllPresetsWidget->m_pMyTonesWidget)
        panel->m_pCurrentPresetWidget = row;
}

void ZRBankWidget::updateUIOrDeviceOnTabChanged(int index)
{
    ZRPresetWidget* row = rowOf(index);
    if (!row)
        return;
    const bool user = row->m_stPresetData.type == ZR::kRowTypeUser;
    if (!ZRCommunicationManager::isPortOpen()) {
        ZRCommunicationManager::getInstance()->parseDataFromDb(row->m_stPresetData.data, index, user);
        return;
    }
    ZRMyTonesWidget* panel = m_pAllPresetsWidget->m_pMyTonesWidget;
    const ZRDeviceData* model = ZRCommunicationManager::getInstance()->m_pDeviceData;
    // Edits are asked about only if the target is not the current row; with no current row, each
    // target counts as another. Unlike a click, this path leaves m_pCurrentPresetWidget as it is.
    if (panel && model && model->isDirty && panel->m_pCurrentPresetWidget != row) {
        panel->showPresetEditedDialog(row, nullptr);
        return;
    }
    requestMove(row);
}

// A user preset is asked for by index alone; a row of another type also sends its stored data.
void ZRBankWidget::requestMove(ZRPresetWidget* row)
{
    if (row->m_stPresetData.type == ZR::kRowTypeUser)
        emit moveToPresetOnDevice(row->presetIndex(), true, QString());
    else
        emit moveToPresetOnDevice(row->presetIndex(), false, row->m_stPresetData.data);
}

void ZRBankWidget::updatePresetName(int index)
{
    if (ZRPresetWidget* row = rowOf(index))
        row->revertToStoredName();
}

void ZRBankWidget::setPresetName(QString name, int index)
{
    if (ZRPresetWidget* row = rowOf(index))
        row->setPresetName(name);
}

void ZRBankWidget::updateStoredPresetName(int index, QString name)
{
    if (ZRPresetWidget* row = rowOf(index))
        row->updateStoredPresetName(name);
}

void ZRBankWidget::onBankClicked(QListWidgetItem*)
{
    m_pAllPresetsWidget->onBankClicked(this);
}

void ZRBankWidget::onPresetClicked(QListWidgetItem* item)
{
    ZRPresetWidget* row = rowAt(item);
    ZRMyTonesWidget* panel = m_pAllPresetsWidget->m_pMyTonesWidget;
    // A click on the row that is already current neither reloads it nor asks about its edits.
    if (!row || !panel || panel->m_pCurrentPresetWidget == row)
        return;
    panel->finishOpenRename();
    const bool user = row->m_stPresetData.type == ZR::kRowTypeUser;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    if (!ZRCommunicationManager::isPortOpen()) {
        // The order matters: the views are emptied before the new data is parsed, and the current
        // row changes last, so code that runs directly from these calls still finds the old row
        // there.
        clearAllUI();
        emit updatePresetIndex(row->presetIndex(), user);
        manager->parseDataFromDb(row->m_stPresetData.data, row->presetIndex(), user);
        panel->m_pCurrentPresetWidget = row;
        return;
    }
    if (manager->m_pDeviceData && manager->m_pDeviceData->isDirty) {
        // The question names the preset whose edits it asks about, the user preset the
        // model shows: the current row may be one an earlier answer is still moving to
        // once its store is answered.
        ZRPresetWidget* old = panel->m_pCurrentPresetWidget;
        // toInt() returns 0 for text that is not a number, so without this flag such an index
        // would be taken for preset 0. Example: if row 5 is current while the model still shows
        // user preset 3, the question names the row of 3.
        bool shown = false;
        const int edited = manager->m_pDeviceData->presetIndex.toInt(&shown);
        if (manager->m_pDeviceData->isUserPreset && shown && panel->m_pUserPresetsWidget)
            if (ZRPresetWidget* editedRow = panel->m_pUserPresetsWidget->rowOf(edited))
                old = editedRow;
        panel->showPresetEditedDialog(row, old);
        // The clicked row becomes current here although this method has neither cleared the views
        // nor requested the move.
        panel->m_pCurrentPresetWidget = row;
        return;
    }
    clearAllUI();
    requestMove(row);
    panel->m_pCurrentPresetWidget = row;
}

void ZRBankWidget::clearAllUI()
{
    // The board, the amplifier panel, the title bar and the stomp-box panel, in that
    // order: the shell, which holds them, clears them.
    emit ZRViewsHost::instance()->editorClearRequested();
}

/*
 * Fills one tab with the presets of one content type, grouped into banks, and finds banks and rows
 * by preset index. A load clears the old banks, reads the records through the model and builds the
 * widgets at once, or keeps the records pending while the tab is hidden. Pending records become
 * widgets through ensureBanks, which runs when the tab is shown and whenever bankOf looks up an
 * index. Selection, renames and saves then go through bankOf to the bank concerned. Each reload
 * deletes the widgets, so bank or row pointers must not be kept across one.
 */
#include "zrwidgetforallpresets.h"

#include "zrbankwidget.h"
#include "zrlibraryconstants.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrsqltablemodel.h"
#include "zrcommunicationmanager.h"
#include "zrkeypresseater.h"
#include "zrlog.h"
#include "zrstoreconstants.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QVBoxLayout>

using namespace ZRLibrary;

ZRWidgetForAllPresets::ZRWidgetForAllPresets(E_PRESETCONTENTTYPE type, ZRSqlTableModel* model, QWidget* parent)
    : QWidget(parent)
    , m_ePresetContentType(type)
    , m_pModel(model)
    , m_pMyTonesWidget(qobject_cast<ZRMyTonesWidget*>(parent))
{
    initializeUIComponents();
}

void ZRWidgetForAllPresets::initializeUIComponents()
{
    auto* bar = new QWidget(this);
    bar->setStyleSheet(QLatin1String(kBarStyle));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);

    m_pCopyButton = new QPushButton(bar);
    m_pCopyButton->setObjectName(QLatin1String(kCopyButton));
    m_pCopyButton->setEnabled(false);
    // The panel hears of the copy from onCopyClicked, once the copy is taken.
    connect(m_pCopyButton, &QPushButton::clicked, this, &ZRWidgetForAllPresets::onCopyClicked, Qt::UniqueConnection);
    barLayout->addWidget(m_pCopyButton);

    if (m_ePresetContentType == E_USER_PRESETS) {
        m_pPasteButton = new QPushButton(bar);
        m_pPasteButton->setObjectName(QLatin1String(kPasteButton));
        m_pPasteButton->setEnabled(false);
        connect(
            m_pPasteButton, &QPushButton::clicked, this, &ZRWidgetForAllPresets::onPasteClicked, Qt::UniqueConnection);
        barLayout->addWidget(m_pPasteButton);
    }

    m_pBankList = new QListWidget(this);
    // The shared eater lives as long as the program: a tab that goes must not take it along.
    m_pBankList->installEventFilter(ZRKeyPressEater::getInstance(nullptr));
    m_pBankList->setFocusPolicy(Qt::NoFocus);
    m_pBankList->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pBankList->setObjectName(QLatin1String(kBankListName));
    m_pBankList->setDragEnabled(false);
    QPalette palette = m_pBankList->palette();
    palette.setBrush(
        QPalette::All, QPalette::AlternateBase, QBrush(QColor(kAlternateGrey, kAlternateGrey, kAlternateGrey)));
    m_pBankList->setPalette(palette);
    m_pBankList->setAlternatingRowColors(true);
    m_pBankList->setSelectionMode(QAbstractItemView::NoSelection);
    m_pBankList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_pBankList);
}

void ZRWidgetForAllPresets::clearBanks()
{
    // The panel's row pointers are guarded: they become null with their rows.
    m_lstPendingRecords.clear();
    // takeItem hands the item to the caller, who must delete it. Going from the end keeps the
    // remaining positions valid.
    for (int i = m_pBankList->count() - 1; i >= 0; --i)
        delete m_pBankList->takeItem(i);
    qDeleteAll(m_lstBankWidgets);
    m_lstBankWidgets.clear();
}

void ZRWidgetForAllPresets::loadPresets()
{
    rebuild(false);
}

void ZRWidgetForAllPresets::loadUserPresetNamesOnSync()
{
    // Rows built this way carry index, name and type only; the remaining fields keep the defaults
    // of stPresetData.
    rebuild(true);
}

void ZRWidgetForAllPresets::rebuild(bool namesOnly)
{
    clearBanks();
    if (!m_pModel)
        return;
    // The enum's number goes into the filter and, below, into each record's type, which
    // ZRPresetWidget compares with ZR::kRowTypeUser. The three sets of numbers have to agree.
    m_pModel->setFilter(QString::fromLatin1(kTypeFilter).arg(int(m_ePresetContentType)));
    // The old banks are gone by now, so a failed query leaves the tab empty.
    if (!m_pModel->select()) {
        ZR_WARN("\\nSql error: %s", qUtf8Printable(m_pModel->lastError().text()));
        return;
    }
    // The model reads rows in batches: the banks need all of them.
    while (m_pModel->canFetchMore())
        m_pModel->fetchMore();
    const int rows = m_pModel->rowCount();
    ZR_PLAIN("%d", rows);
    QList<stPresetData> records;
    records.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QSqlRecord row = m_pModel->record(r);
        stPresetData record;
        record.presetIndex = row.value(QLatin1String(kColumnIndex)).toInt();
        record.name = row.value(QLatin1String(kColumnName)).toString();
        record.type = m_ePresetContentType;
        if (!namesOnly) {
            const QVariant factModify = row.value(QLatin1String(kColumnFactModify));
            const QVariant volume = row.value(QLatin1String(kColumnVolume));
            // toInt() would turn a null field into 0, a value the store may really hold; -1 keeps
            // the two apart.
            record.factModify = factModify.isNull() ? -1 : factModify.toInt();
            record.presetVolume = volume.isNull() ? -1 : volume.toInt();
            record.data = row.value(QLatin1String(kColumnData)).toString();
        }
        records << record;
    }
    // The rows are read now, as the store holds them now. A tab out of sight
    // (the Factory tab until the user opens it) builds their widgets, a few
    // hundred styled labels, only when it is shown or a row is looked up.
    if (isVisible())
        buildBanks(records);
    else
        m_lstPendingRecords = records;
}

void ZRWidgetForAllPresets::ensureBanks()
{
    if (m_lstPendingRecords.isEmpty())
        return;
    // Copied and cleared before building, so a nested call finds nothing pending and cannot build
    // the banks twice.
    const QList<stPresetData> records = m_lstPendingRecords;
    m_lstPendingRecords.clear();
    buildBanks(records);
}

void ZRWidgetForAllPresets::showEvent(QShowEvent* event)
{
    // The banks exist before the base class handles the event, so the tab does not first appear
    // empty.
    ensureBanks();
    QWidget::showEvent(event);
}

// Banks are cut by position in the records, while bankOf divides the preset index. Both name the
// same bank only when the records run by index from 0 without gaps.
void ZRWidgetForAllPresets::buildBanks(const QList<stPresetData>& records)
{
    const int rows = records.size();
    for (int i = 0; i < rows; i += ZR::kPresetsPerBank) {
        // mid() stops at the end of the list, so the last bank may hold fewer presets.
        const QList<stPresetData> group = records.mid(i, ZR::kPresetsPerBank);
        int number = 0;
        if (m_ePresetContentType == E_USER_PRESETS)
            number = i / ZR::kPresetsPerBank + kFirstUserBank;
        else if (m_ePresetContentType == E_FACTORY_PRESETS)
            number = i / ZR::kPresetsPerBank + kFirstFactoryBank;
        auto* bank = new ZRBankWidget(group, number, this, nullptr);
        if (m_pMyTonesWidget) {
            connect(bank, &ZRBankWidget::moveToPresetOnDevice, m_pMyTonesWidget,
                &ZRMyTonesWidget::onMoveToPresetOnDevice, Qt::UniqueConnection);
            connect(bank, &ZRBankWidget::updatePresetIndex, m_pMyTonesWidget, &ZRMyTonesWidget::onUpdatePresetIndex,
                Qt::UniqueConnection);
        }
        auto* item = new QListWidgetItem(m_pBankList);
        // A list item does not take its size from the widget set on it, so the size is given here.
        item->setSizeHint(QSize(kBankItemWidth, kBankItemHeight));
        m_pBankList->setItemWidget(item, bank);
        m_pBankList->update();
        m_lstBankWidgets << bank;
    }
}

ZRBankWidget* ZRWidgetForAllPresets::bankOf(int index)
{
    ensureBanks();
    const int position = index / ZR::kPresetsPerBank;
    // A negative index needs its own test: integer division rounds toward zero, so -1 could pass
    // as a position in bank 0.
    if (index < 0 || position >= m_lstBankWidgets.size())
        return nullptr;
    return m_lstBankWidgets.at(position);
}

ZRPresetWidget* ZRWidgetForAllPresets::rowOf(int index)
{
    ZRBankWidget* bank = bankOf(index);
    return bank ? bank->rowOf(index) : nullptr;
}

// Works on built banks only; pending records have no rows that could be selected.
void ZRWidgetForAllPresets::deselectAll()
{
    for (ZRBankWidget* bank : qAsConst(m_lstBankWidgets))
        bank->deselectAll();
}

// Each bank keeps its own selection, so the others are cleared here to leave a single one in the
// tab.
void ZRWidgetForAllPresets::onBankClicked(ZRBankWidget* bank)
{
    for (ZRBankWidget* other : qAsConst(m_lstBankWidgets))
        if (other != bank)
            other->deselectAll();
}

void ZRWidgetForAllPresets::selectRow(int index, QString text, bool flag)
{
    // Needed before count() below, which is 0 while records are pending, so the list would not
    // scroll.
    ensureBanks();
    deselectAll();
    const int position = index / ZR::kPresetsPerBank;
    if (index >= 0 && position < m_pBankList->count())
        m_pBankList->scrollToItem(m_pBankList->item(position));
    // For an index outside the tab, such as -1, bankOf gives null: the call then just clears the
    // selection.
    if (ZRBankWidget* bank = bankOf(index))
        bank->selectPresetWithIndex(index, text, flag);
}

void ZRWidgetForAllPresets::updateUIOrDeviceOnTabChanged(int index)
{
    ensureBanks();
    const int position = index / ZR::kPresetsPerBank;
    if (index >= 0 && position < m_pBankList->count())
        m_pBankList->scrollToItem(m_pBankList->item(position));
    if (ZRBankWidget* bank = bankOf(index))
        bank->updateUIOrDeviceOnTabChanged(index);
}

void ZRWidgetForAllPresets::updateStoredPresetName(int index, QString name)
{
    if (ZRBankWidget* bank = bankOf(index))
        bank->updateStoredPresetName(index, name);
}

// Factory rows ignore the revert. An index that no row has, such as -1, reverts every user row.
void ZRWidgetForAllPresets::showStoredNamesExcept(int index)
{
    for (ZRBankWidget* bank : qAsConst(m_lstBankWidgets))
        for (ZRPresetWidget* row : bank->rows())
            if (row->presetIndex() != index)
                row->revertToStoredName();
}

void ZRWidgetForAllPresets::updatePresetNameInPresetTree(int index, QString name)
{
    if (ZRBankWidget* bank = bankOf(index))
        bank->setPresetName(name, index);
}

void ZRWidgetForAllPresets::updateUIAfterSaveNew(stPresetData* record, bool pasted)
{
    if (!record)
        return;
    deselectAll();
    ZRBankWidget* bank = bankOf(record->presetIndex);
    ZRPresetWidget* row = bank ? bank->rowOf(record->presetIndex) : nullptr;
    if (!row)
        return;
    // Both calls are needed: this one changes what is shown, the next the stored names. On a
    // factory row the second does nothing.
    row->updateUIAfterSaveNew(record);
    row->updateStoredPresetName(record->name);
    // The slot is loaded only while the device still holds the preset it stored.
    if ((pasted || !m_bEditedPromptShown) && record->stillCurrent) {
        emit bank->moveToPresetOnDevice(record->presetIndex, true, QString());
        bank->itemOf(record->presetIndex)->setSelected(true);
        if (m_pMyTonesWidget)
            m_pMyTonesWidget->m_pCurrentPresetWidget = row;
    }
    // Cleared after use, so that one prompt does not hold back the load after a later save.
    m_bEditedPromptShown = false;
}

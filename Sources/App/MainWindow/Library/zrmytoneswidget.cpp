#include "zrmytoneswidget.h"
#include "zrviewshost.h"

#include "zrlibraryconstants.h"
#include "zrlineeditwidget.h"
#include "zrpresetwidget.h"
#include "zrsqltablemodel.h"
#include "zrwidgetforallpresets.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

using namespace ZRLibrary;

ZRMyTonesWidget* ZRMyTonesWidget::m_pInstance = nullptr;

ZRMyTonesWidget* ZRMyTonesWidget::getInstance(QString, QWidget* parent)
{
    if (!m_pInstance)
        m_pInstance = new ZRMyTonesWidget(parent, true);
    return m_pInstance;
}

ZRMyTonesWidget::ZRMyTonesWidget(QWidget* parent, bool bankTabs)
    : QWidget(parent)
{
    const QSqlDatabase db = ZRDatabaseManager::GetInstance(nullptr)->database();
    m_pUserModel = new ZRSqlTableModel(this, db, nullptr);
    m_pUserModel->setTable(QLatin1String(kTable));
    m_pUserModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_pFactoryModel = new ZRSqlTableModel(this, db, nullptr);
    m_pFactoryModel->setTable(QLatin1String(kTable));
    m_pFactoryModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (bankTabs)
        initializeBankTabs();
}

ZRMyTonesWidget::~ZRMyTonesWidget()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void ZRMyTonesWidget::initializeBankTabs()
{
    setMinimumWidth(kPanelMinimumWidth);
    m_pUserPresetsWidget = new ZRWidgetForAllPresets(ZRWidgetForAllPresets::E_USER_PRESETS, m_pUserModel, this);
    m_pUserPresetsWidget->loadPresets();
    m_pFactoryPresetsWidget
        = new ZRWidgetForAllPresets(ZRWidgetForAllPresets::E_FACTORY_PRESETS, m_pFactoryModel, this);
    m_pFactoryPresetsWidget->loadPresets();
    connect(ZRDatabaseManager::GetInstance(nullptr), &ZRDatabaseManager::updateUI, this,
        &ZRMyTonesWidget::onUpdatePresetUI, Qt::UniqueConnection);
    // Quick Store (false) and an accepted Store New (true) settle the rows' names.
    connect(ZRViewsHost::instance(), &ZRViewsHost::revertBackToOldPresetName, this,
        &ZRMyTonesWidget::revertBackToOldPresetName, Qt::UniqueConnection);
    connect(ZRViewsHost::instance(), &ZRViewsHost::quickStoreFinished, this, &ZRMyTonesWidget::onQuickStoreFinished,
        Qt::UniqueConnection);

    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->addTab(m_pUserPresetsWidget, QLatin1String(kUserTab));
    m_pTabWidget->addTab(m_pFactoryPresetsWidget, QLatin1String(kFactoryTab));
    m_pTabWidget->setStyleSheet(QLatin1String(kTabBarStyle));
    // Connected only now: building the tabs runs no tab-change handling.
    connect(
        m_pTabWidget, &QTabWidget::currentChanged, this, &ZRMyTonesWidget::onCurrentTabChanged, Qt::UniqueConnection);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTabWidget);
}

ZRWidgetForAllPresets* ZRMyTonesWidget::tabOfType(int type) const
{
    if (type == ZR::kRowTypeUser)
        return m_pUserPresetsWidget;
    if (type == ZR::kRowTypeFactory)
        return m_pFactoryPresetsWidget;
    return nullptr;
}

void ZRMyTonesWidget::refreshViews(const int& type)
{
    ZRSqlTableModel* model = type == ZR::kRowTypeUser ? m_pUserModel.data()
        : type == ZR::kRowTypeFactory                 ? m_pFactoryModel.data()
                                                      : nullptr;
    if (model)
        model->select();
}

void ZRMyTonesWidget::releaseModels()
{
    // Each model holds the connection; the views and mappers showing one let go
    // of it when it is destroyed.
    delete m_pUserModel.data();
    delete m_pFactoryModel.data();
    delete m_pLibraryModel.data();
}

void ZRMyTonesWidget::clearUI(bool user)
{
    if (!m_pUserPresetsWidget || !m_pFactoryPresetsWidget)
        return;
    (user ? m_pUserPresetsWidget : m_pFactoryPresetsWidget)->clearBanks();
}

void ZRMyTonesWidget::onWindowCleared()
{
    clearUI(true);
    m_pCurrentPresetWidget = nullptr;
    onUpdatePresetUI(QVariant(), 0, 0);
    // The title is blank while the model may still hold the preset before: a Copy
    // would take a preset the user no longer sees, a Paste write a slot not on show.
    endPresetOnShow();
}

void ZRMyTonesWidget::endPresetOnShow()
{
    m_bPresetOnShow = false;
    for (ZRWidgetForAllPresets* content : { m_pUserPresetsWidget, m_pFactoryPresetsWidget }) {
        if (!content)
            continue;
        content->m_pCopyButton->setEnabled(false);
        if (content->m_pPasteButton)
            content->m_pPasteButton->setEnabled(false);
    }
}

void ZRMyTonesWidget::onUpdatePresetUI(QVariant, int, int)
{
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->loadPresets();
    if (m_pFactoryPresetsWidget)
        m_pFactoryPresetsWidget->loadPresets();
    // The banks are built anew and their selection with them: the row of the preset
    // the device has confirmed is selected again (a failed backup reads nothing that would).
    const ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    bool ok = false;
    const int index = manager ? manager->m_strPresetIndex.toInt(&ok) : -1;
    if (!ok || index < 0 || index >= ZR::kPresetSlotCount || !ZRCommunicationManager::isPortOpen())
        return;
    if (ZRWidgetForAllPresets* content = manager->m_bIsUserPreset ? m_pUserPresetsWidget : m_pFactoryPresetsWidget)
        content->selectRow(index, QString(), false);
}

void ZRMyTonesWidget::onLoadUserPresetNamesOnSync()
{
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->loadUserPresetNamesOnSync();
}

void ZRMyTonesWidget::onUpdatePresetIndex(int index, bool user)
{
    (user ? m_iLastUserIndex : m_iLastFactoryIndex) = index;
}

void ZRMyTonesWidget::finishOpenRename()
{
    if (!m_pUserPresetsWidget)
        return;
    for (ZRLineEditWidget* name : m_pUserPresetsWidget->findChildren<ZRLineEditWidget*>())
        name->commitEdit();
}

void ZRMyTonesWidget::onCurrentTabChanged(int index)
{
    finishOpenRename();
    int type = 0;
    int last = -1;
    if (index == kUserTabIndex) {
        type = ZR::kRowTypeUser;
        last = m_iLastUserIndex;
    } else if (index == kFactoryTabIndex) {
        type = ZR::kRowTypeFactory;
        last = m_iLastFactoryIndex;
    } else {
        return;
    }
    emit tabSelectionChanged(type);
    ZRWidgetForAllPresets* content = tabOfType(type);
    if (!content)
        return;
    if (last == -1) {
        content->m_pCopyButton->setEnabled(false);
        return;
    }
    // Copy needs a preset on show, read from the device in this connection.
    if (ZRCommunicationManager::isPortOpen() && m_bPresetOnShow)
        content->m_pCopyButton->setEnabled(true);
    m_bTabChangePending = !m_bRowChangeInProgress;
    content->updateUIOrDeviceOnTabChanged(last);
}

void ZRMyTonesWidget::onCurrentRowChanged(int type, int index, QString name, bool flag)
{
    ZRWidgetForAllPresets* content = tabOfType(type);
    if (!content || !m_pTabWidget)
        return;
    m_bRowChangeInProgress = true;
    const bool portOpen = ZRCommunicationManager::isPortOpen();
    if (portOpen) {
        m_bPresetOnShow = true;
        content->m_pCopyButton->setEnabled(true);
    }
    const int tabIndex = type == ZR::kRowTypeUser ? kUserTabIndex : kFactoryTabIndex;
    (type == ZR::kRowTypeUser ? m_iLastUserIndex : m_iLastFactoryIndex) = index;
    if (m_pTabWidget->currentIndex() != tabIndex)
        m_pTabWidget->setCurrentIndex(tabIndex);
    m_bTabChangePending = false;
    content->selectRow(index, name, flag);
    // The edit buffer holds this preset now: a rename of another row that was
    // never stored is gone from the device. An import (`flag`) replaced the whole
    // buffer, the name typed on this row too. Read from the device, a rename not
    // stored is gone when the device loads the slot afresh, and one the buffer kept
    // stays; any other name in the buffer (an import's, kept over a new connection)
    // is not the slot's, and the row shows the name the slot holds.
    const bool readFromDevice = type == ZR::kRowTypeUser && !flag;
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->showStoredNamesExcept(readFromDevice ? index : -1);
    if (ZRPresetWidget* row = readFromDevice && m_pUserPresetsWidget ? m_pUserPresetsWidget->rowOf(index) : nullptr)
        row->showNameAfterRead(name);
    m_bRowChangeInProgress = false;
    updatePasteButton();
}

void ZRMyTonesWidget::onDeviceDetected()
{
    // Copy waits for the first preset the device reports; Paste for a Copy.
    m_bHasCopy = false;
    endPresetOnShow();
}

void ZRMyTonesWidget::onDeviceRemoved()
{
    m_bHasCopy = false;
    endPresetOnShow();
    for (ZRWidgetForAllPresets* content : { m_pUserPresetsWidget, m_pFactoryPresetsWidget })
        if (content)
            content->dismissPasteBox();
    dropPresetEditedBox();
    dropCloseBox();
    m_pOldPresetWidget = nullptr;
    m_pNewPresetWidget = nullptr;
    // Nothing moves any more for a store that can no longer be answered.
    m_pendingMove = PendingMove();
    m_eStoreNewStep = StoreNewIdle;
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->m_bEditedPromptShown = false;
}

bool ZRMyTonesWidget::deviceHoldsUserPreset() const
{
    const ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    if (!manager || !ZRCommunicationManager::isPortOpen() || !manager->m_pDeviceData)
        return false;
    bool ok = false;
    const int slot = manager->m_pDeviceData->presetIndex.toInt(&ok);
    return ok && slot >= 0 && slot < ZR::kPresetSlotCount && manager->m_bIsUserPreset
        && manager->m_pDeviceData->isUserPreset;
}

void ZRMyTonesWidget::updatePasteButton()
{
    if (m_pUserPresetsWidget && m_pUserPresetsWidget->m_pPasteButton)
        m_pUserPresetsWidget->m_pPasteButton->setEnabled(m_bHasCopy && m_bPresetOnShow && deviceHoldsUserPreset());
}

// The My Tones panel's names, copy and paste: the user rows written at each
// connection, names stored on the device, and Store New or paste acknowledged.
#include "zrlibraryconstants.h"
#include "zrlineeditwidget.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrwidgetforallpresets.h"
#include "zrcommunicationmanager.h"
#include "zrdatabasemanager.h"
#include "zrconstants.h"
#include "zrlog.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>

using namespace ZRLibrary;

void ZRMyTonesWidget::onUpdatePresetName(QString name, int index)
{
    onUpdateDbWithNewName(name, index);
    if (!m_pUserPresetsWidget)
        return;
    m_pUserPresetsWidget->updatePresetNameInPresetTree(index, name);
    // The device has stored the name: it is the row's accepted name from now on,
    // whenever the store's answer arrives relative to the prompts.
    m_pUserPresetsWidget->updateStoredPresetName(index, name);
}

void ZRMyTonesWidget::onEditBufferNameRead(QString name, int index)
{
    if (ZRPresetWidget* row = m_pUserPresetsWidget ? m_pUserPresetsWidget->rowOf(index) : nullptr)
        row->showBufferName(name);
}

void ZRMyTonesWidget::onUpdateDbWithNewName(QString name, int index)
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->updatePresetName(ZR::kRowTypeUser, index, name))
        ZR_WARN("Sql Error: %s", qUtf8Printable(store->lastError().text()));
}

void ZRMyTonesWidget::insertUserPresetNameInDB(QString name, int index)
{
    ZRDatabaseManager* store = ZRDatabaseManager::GetInstance(nullptr);
    if (!store->database().isOpen())
        return;
    // Every names sync reads from the first slot on. One asked again while another
    // ran starts afresh: the rows the one before had written go, or each of their
    // slots would have two rows.
    if (index == 0 && !store->deletePresets(ZR::kRowTypeUser))
        ZR_WARN("Sql Error: %s", qUtf8Printable(store->lastError().text()));
    store->insertPresetName(ZR::kRowTypeUser, index, name);
}

void ZRMyTonesWidget::onUpdateUIAfterSaveNew(stPresetData* record, bool pasted)
{
    const std::unique_ptr<stPresetData> owned(record);
    if (!record || record->type != ZR::kRowTypeUser)
        return;
    onUpdateDbWithNewName(record->name, record->presetIndex);
    if (!pasted && record->stillCurrent)
        closeQuestionOnStoredEdits(*record);
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->updateUIAfterSaveNew(record, pasted);
    if (pasted || m_eStoreNewStep != StoreNewAccepted)
        return;
    // A Store New chosen in the preset-switch prompt is answered: now the device
    // moves to the preset the user had clicked.
    if (!m_pendingMove.active || m_pendingMove.quickStore) {
        m_eStoreNewStep = StoreNewStored; // its dialog has not returned yet
        return;
    }
    const PendingMove move = m_pendingMove;
    m_pendingMove = PendingMove();
    m_eStoreNewStep = StoreNewIdle;
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->m_bEditedPromptShown = false;
    moveTo(move.index, move.user, move.data);
}

void ZRMyTonesWidget::onCopyClicked()
{
    m_bHasCopy = true;
    updatePasteButton();
}

// ---- The tabs' Copy and Paste ----

void ZRWidgetForAllPresets::onCopyClicked()
{
    if (ZRCommunicationManager::getInstance()->copyShownPreset() && m_pMyTonesWidget)
        m_pMyTonesWidget->onCopyClicked();
}

void ZRWidgetForAllPresets::onPasteClicked()
{
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    // Only a user preset of the device may be overwritten, and the box says which:
    // its slot and the edit buffer it was asked in are fixed now, and the paste
    // goes to that slot or nowhere.
    const ZRDeviceData* model = manager->m_pDeviceData;
    bool ok = false;
    const int slot = model ? model->presetIndex.toInt(&ok) : -1;
    if (!ok || !m_pMyTonesWidget || !m_pMyTonesWidget->deviceHoldsUserPresetNow()) {
        if (m_pPasteButton)
            m_pPasteButton->setEnabled(false);
        return;
    }
    const quint64 generation = manager->askedGeneration();
    const ZRPresetWidget* row = rowOf(slot);
    const QString name = row ? row->m_stPresetData.name : model->presetName;

    auto* box = new QMessageBox(this);
    box->setWindowTitle(QLatin1String(kPasteTitle));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromLatin1(kPasteText).arg(slot + 1).arg(name));
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QLatin1String(kPasteButtonText));
    box->button(QMessageBox::No)->setText(QLatin1String(kCancel));
    box->setDefaultButton(QMessageBox::Yes);
    box->setStyleSheet(QLatin1String(kBoxStyle));
    box->setIcon(QMessageBox::Warning);
    box->setMinimumSize(kBoxWidth, kBoxHeight);
    box->setMaximumSize(kBoxWidth, kBoxHeight);
    m_pPasteBox = box;
    const int answer = box->exec();
    if (!m_pPasteBox)
        return; // taken away by the device's move or removal: nothing is pasted, the copy stays
    m_pPasteBox = nullptr;
    delete box;
    if (answer != QMessageBox::Yes)
        return;
    manager->pastePreset(slot, generation);
    m_pMyTonesWidget->m_bHasCopy = false;
    if (m_pPasteButton)
        m_pPasteButton->setEnabled(false);
}

void ZRWidgetForAllPresets::dismissPasteBox()
{
    if (!m_pPasteBox)
        return;
    QMessageBox* box = m_pPasteBox;
    m_pPasteBox = nullptr;
    box->reject();
    box->deleteLater();
}

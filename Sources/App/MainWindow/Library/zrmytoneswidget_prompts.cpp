// The prompts about unsaved edits and the move gate of the My Tones panel.
#include "zrbankwidget.h"
#include "zrviewshost.h"
#include "zrlibraryconstants.h"
#include "zrmytoneswidget.h"
#include "zrpresetwidget.h"
#include "zrwidgetforallpresets.h"
#include "zrcommunicationmanager.h"
#include "zrconstants.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

using namespace ZRLibrary;

namespace {
// A warning box of the library: black text, fixed size, names shown as plain text.
QMessageBox* libraryBox(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(parent);
    box->setStyleSheet(QLatin1String(kBoxStyle));
    box->setIcon(QMessageBox::Warning);
    box->setMinimumSize(kBoxWidth, kBoxHeight);
    box->setMaximumSize(kBoxWidth, kBoxHeight);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

const char kEditsStoredMeanwhile[] = "The changes were stored in user preset %1 (%2) while the question about them was open.";
} // namespace

void ZRMyTonesWidget::showPresetEditedDialog(ZRPresetWidget* newRow, ZRPresetWidget* oldRow)
{
    if (!m_pUserPresetsWidget)
        return;
    dropPresetEditedBox();
    // A new question supersedes a move still waiting for an earlier answer's store.
    m_pendingMove = PendingMove();
    m_pNewPresetWidget = newRow;
    m_pOldPresetWidget = oldRow;
    const ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    m_iQuestionModel = manager ? manager->modelGeneration() : 0;
    const QString text = oldRow ? QString::fromLatin1(kSwitchTextNamed).arg(oldRow->m_stPresetData.name)
                                : QString::fromLatin1(kSwitchTextUnnamed);
    QMessageBox* box = libraryBox(this, text);
    QPushButton* quickStore = box->addButton(QLatin1String(kQuickStore), QMessageBox::AcceptRole);
    QPushButton* storeNew = box->addButton(QLatin1String(kStoreNew), QMessageBox::AcceptRole);
    QPushButton* no = box->addButton(QLatin1String(kNo), QMessageBox::NoRole);
    QPushButton* cancel = box->addButton(QLatin1String(kCancel), QMessageBox::NoRole);
    box->setEscapeButton(cancel);
    // The panel's slot asks for the store itself, so the move waits for the store's answer.
    connect(quickStore, &QPushButton::clicked, this, &ZRMyTonesWidget::onStorePresetClicked, Qt::UniqueConnection);
    // The panel's slot runs the title bar's Store New dialog itself, so it learns
    // whether the dialog was accepted before it moves anywhere.
    connect(storeNew, &QPushButton::clicked, this, &ZRMyTonesWidget::onStoreNewClicked, Qt::UniqueConnection);
    connect(no, &QPushButton::clicked, this, &ZRMyTonesWidget::onNoClicked, Qt::UniqueConnection);
    connect(cancel, &QPushButton::clicked, this, &ZRMyTonesWidget::onCancelNewClicked, Qt::UniqueConnection);
    // Closed by its window (no button clicked) it is Cancel: the row clicked would
    // otherwise stay selected while the device holds the preset with the edits.
    connect(box, &QDialog::finished, this, [this, box] {
        if (!box->clickedButton() && m_pPresetEditedBox == box)
            onCancelNewClicked();
    });
    m_pUserPresetsWidget->m_bEditedPromptShown = true;
    m_pPresetEditedBox = box;
    box->setModal(true);
    box->show();
}

void ZRMyTonesWidget::endSwitchPrompt()
{
    m_pOldPresetWidget = nullptr;
    m_pNewPresetWidget = nullptr;
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->m_bEditedPromptShown = false;
}

void ZRMyTonesWidget::moveToNew(ZRPresetWidget* row)
{
    if (!row)
        return;
    m_pCurrentPresetWidget = row;
    const bool user = row->m_stPresetData.type == ZR::kRowTypeUser;
    onMoveToPresetOnDevice(row->presetIndex(), user, user ? QString() : row->m_stPresetData.data);
}

void ZRMyTonesWidget::stayOnOldRow(int oldIndex, bool newIsFactory)
{
    // The row stayed on is the user preset on show now, which a Store New answered
    // while the question was open has moved to its new slot.
    const ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    if (manager && manager->m_bIsUserPreset && ZRCommunicationManager::isPortOpen()) {
        bool ok = false;
        const int shown = manager->m_strPresetIndex.toInt(&ok);
        if (ok && shown >= 0 && shown < ZR::kPresetSlotCount)
            oldIndex = shown;
    } else if (manager && manager->m_pDeviceData && ZRCommunicationManager::isPortOpen()) {
        // A factory preset the user selected before answering (the Factory tab's
        // own selection) was taken meanwhile: its row is the one on show.
        bool ok = false;
        const int shown = manager->m_strPresetIndex.toInt(&ok);
        if (ok && shown >= 0 && shown < ZR::kPresetSlotCount) {
            onCurrentRowChanged(ZR::kRowTypeFactory, shown, manager->m_pDeviceData->presetName, false);
            if (m_pUserPresetsWidget)
                m_pUserPresetsWidget->deselectAll();
            return;
        }
    }
    if (m_pUserPresetsWidget && oldIndex >= 0)
        m_pUserPresetsWidget->selectRow(oldIndex, QString(), false);
    if (!newIsFactory || !m_pTabWidget)
        return;
    if (m_pTabWidget->currentIndex() != kUserTabIndex) {
        // Back on the User tab without a move request; the rest of the window still hears of it.
        const bool blocked = m_pTabWidget->blockSignals(true);
        m_pTabWidget->setCurrentIndex(kUserTabIndex);
        m_pTabWidget->blockSignals(blocked);
        emit tabSelectionChanged(ZR::kRowTypeUser);
    }
    if (m_pFactoryPresetsWidget)
        m_pFactoryPresetsWidget->deselectAll();
}

void ZRMyTonesWidget::onStorePresetClicked()
{
    // A selection asked before the question was answered may have replaced the model
    // it named: its edits went with the preset the device left, and a store now
    // would find nothing unsaved and report them stored.
    ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance;
    if (manager && m_iQuestionModel != 0 && manager->modelGeneration() != m_iQuestionModel) {
        const int oldIndex = m_pOldPresetWidget ? m_pOldPresetWidget->presetIndex() : -1;
        const bool newIsFactory = m_pNewPresetWidget && m_pNewPresetWidget->m_stPresetData.type == ZR::kRowTypeFactory;
        manager->editsNamedAreGone();
        stayOnOldRow(oldIndex, newIsFactory);
        endSwitchPrompt();
        return;
    }
    PendingMove move;
    // The row's stored name changes only on the device's answer (updatePresetName):
    // a refused store leaves the renamed row to revert.
    move.oldIndex = m_pOldPresetWidget ? m_pOldPresetWidget->presetIndex() : -1;
    if (ZRPresetWidget* next = m_pNewPresetWidget) {
        move.active = true;
        move.index = next->presetIndex();
        move.user = next->m_stPresetData.type == ZR::kRowTypeUser;
        move.data = next->m_stPresetData.data;
    }
    if (!move.active) {
        endSwitchPrompt();
        emit ZRViewsHost::instance()->quickStoreRequested();
        return;
    }
    m_pOldPresetWidget = nullptr;
    m_pNewPresetWidget = nullptr;
    // The device moves only once it has confirmed the store; the answer may come
    // while the store is asked (no device), so the move is set first.
    move.quickStore = ZRCommunicationManager::getInstance()->lastQuickStore() + 1;
    m_pendingMove = move;
    emit ZRViewsHost::instance()->quickStoreRequested();
}

void ZRMyTonesWidget::onQuickStoreFinished(quint64 id, bool stored)
{
    if (!m_pendingMove.active || m_pendingMove.quickStore != id)
        return;
    const PendingMove move = m_pendingMove;
    m_pendingMove = PendingMove();
    if (stored) {
        endSwitchPrompt();
        moveTo(move.index, move.user, move.data);
        return;
    }
    // Refused: the user stays on the preset with its edits (the manager said why).
    stayOnOldRow(move.oldIndex, !move.user);
    endSwitchPrompt();
}

void ZRMyTonesWidget::onStoreNewClicked()
{
    // Rows are held by slot number across the dialog: a names sync while it is open
    // builds the banks again and deletes every row.
    const bool hasNext = m_pNewPresetWidget;
    PendingMove move;
    move.oldIndex = m_pOldPresetWidget ? m_pOldPresetWidget->presetIndex() : -1;
    if (const ZRPresetWidget* next = m_pNewPresetWidget) {
        move.index = next->presetIndex();
        move.user = next->m_stPresetData.type == ZR::kRowTypeUser;
        move.data = next->m_stPresetData.data;
    }
    m_pendingMove = PendingMove();
    m_eStoreNewStep = StoreNewAsking;
    emit ZRViewsHost::instance()->storeNewRequested();
    const StoreNewStep step = m_eStoreNewStep;
    m_eStoreNewStep = step == StoreNewAccepted ? StoreNewAccepted : StoreNewIdle;

    if (step != StoreNewAccepted && step != StoreNewStored) {
        // Cancelled, or the store could not start: the edits stay, nothing moves.
        stayOnOldRow(move.oldIndex, hasNext && !move.user);
        endSwitchPrompt();
        return;
    }
    if (move.oldIndex >= 0 && m_pUserPresetsWidget)
        if (ZRBankWidget* bank = m_pUserPresetsWidget->bankOf(move.oldIndex))
            bank->updatePresetName(move.oldIndex);
    m_pOldPresetWidget = nullptr;
    m_pNewPresetWidget = nullptr;
    if (!hasNext) {
        m_eStoreNewStep = StoreNewIdle;
        return;
    }
    if (step == StoreNewStored) {
        endSwitchPrompt();
        moveTo(move.index, move.user, move.data);
        return;
    }
    // The device moves only once the store has been answered, never between its steps.
    move.active = true;
    m_pendingMove = move;
}

void ZRMyTonesWidget::onStoreNewFailed()
{
    if (m_eStoreNewStep == StoreNewAsking) {
        m_eStoreNewStep = StoreNewFailed;
        return;
    }
    if (m_eStoreNewStep != StoreNewAccepted || !m_pendingMove.active || m_pendingMove.quickStore)
        return;
    const PendingMove move = m_pendingMove;
    m_pendingMove = PendingMove();
    m_eStoreNewStep = StoreNewIdle;
    stayOnOldRow(move.oldIndex, !move.user);
    endSwitchPrompt();
}

void ZRMyTonesWidget::moveTo(int index, bool user, const QString& data)
{
    if (ZRWidgetForAllPresets* content = tabOfType(user ? ZR::kRowTypeUser : ZR::kRowTypeFactory))
        if (ZRPresetWidget* row = content->rowOf(index))
            m_pCurrentPresetWidget = row;
    onMoveToPresetOnDevice(index, user, data);
}

void ZRMyTonesWidget::onNoClicked()
{
    if (ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance)
        manager->resetDirtyFlag();
    if (m_pOldPresetWidget && m_pUserPresetsWidget)
        if (ZRBankWidget* bank = m_pUserPresetsWidget->bankOf(m_pOldPresetWidget->presetIndex()))
            bank->updatePresetName(m_pOldPresetWidget->presetIndex());
    ZRPresetWidget* next = m_pNewPresetWidget;
    endSwitchPrompt();
    moveToNew(next);
}

void ZRMyTonesWidget::onCancelNewClicked()
{
    const int oldIndex = m_pOldPresetWidget ? m_pOldPresetWidget->presetIndex() : -1;
    const bool newIsFactory = m_pNewPresetWidget && m_pNewPresetWidget->m_stPresetData.type == ZR::kRowTypeFactory;
    stayOnOldRow(oldIndex, newIsFactory);
    endSwitchPrompt();
}

int ZRMyTonesWidget::showPresetEditedDialog()
{
    if (m_pCloseBox) {
        m_pCloseBox->hide();
        m_pCloseBox->deleteLater();
    }
    QMessageBox* box = libraryBox(this, QString::fromLatin1(kCloseText));
    QPushButton* quickStore = box->addButton(QLatin1String(kQuickStore), QMessageBox::AcceptRole);
    QPushButton* no = box->addButton(QLatin1String(kNo), QMessageBox::NoRole);
    QPushButton* cancel = box->addButton(QLatin1String(kCancel), QMessageBox::RejectRole);
    box->setEscapeButton(cancel);
    connect(quickStore, &QPushButton::clicked, ZRViewsHost::instance(), &ZRViewsHost::quickStoreRequested,
        Qt::UniqueConnection);
    m_pCloseBox = box;
    box->exec();
    if (!m_pCloseBox)
        return 2; // taken away by the device's removal or by a dismissal
    QAbstractButton* clicked = box->clickedButton();
    const int answer = clicked == quickStore ? 0 : clicked == no ? 1 : 2;
    m_pCloseBox = nullptr;
    delete box;
    return answer;
}

void ZRMyTonesWidget::onDismissPresetEditedDialog()
{
    // The device moved by itself: no answer given before acts any more, and an open
    // paste box names a preset that is no longer in the edit buffer.
    m_pendingMove = PendingMove();
    if (m_eStoreNewStep != StoreNewAsking)
        m_eStoreNewStep = StoreNewIdle;
    if (m_pUserPresetsWidget)
        m_pUserPresetsWidget->dismissPasteBox();
    if (m_pOldPresetWidget && m_pUserPresetsWidget)
        if (ZRBankWidget* bank = m_pUserPresetsWidget->bankOf(m_pOldPresetWidget->presetIndex()))
            bank->updatePresetName(m_pOldPresetWidget->presetIndex());
    dropPresetEditedBox();
    dropCloseBox();
    endSwitchPrompt();
}

void ZRMyTonesWidget::dropPresetEditedBox()
{
    if (!m_pPresetEditedBox)
        return;
    m_pPresetEditedBox->hide();
    m_pPresetEditedBox->deleteLater();
    m_pPresetEditedBox = nullptr;
}

void ZRMyTonesWidget::dropCloseBox()
{
    if (!m_pCloseBox)
        return;
    QMessageBox* box = m_pCloseBox;
    m_pCloseBox = nullptr; // the close-time question then answers Cancel
    box->reject();
    box->deleteLater();
}

bool ZRMyTonesWidget::closeUnansweredQuestion()
{
    if (m_pPresetEditedBox && m_pPresetEditedBox->isVisible()) {
        dropPresetEditedBox();
        onCancelNewClicked();
        return true;
    }
    // The question asked at the window's close: as Cancel, the window stays open
    // and the user sees what became of the edits before closing again.
    if (m_pCloseBox && m_pCloseBox->isVisible()) {
        dropCloseBox();
        return true;
    }
    return false;
}

void ZRMyTonesWidget::onEditsGone()
{
    // An answer would act on edits that are gone: the question closes unanswered and
    // the row on show stays selected. Edits replaced by a read are told here (nothing
    // was stored); a refused rename was told already. A question already answered
    // has its store or move under way, which end by themselves.
    if (!closeUnansweredQuestion())
        return;
    if (ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance)
        manager->nothingUnsavedToStore();
}

void ZRMyTonesWidget::closeQuestionOnStoredEdits(const stPresetData& stored)
{
    // The title bar's Store New took the edits an unanswered question names: the
    // question closes, says why, and the store is followed as with no question open.
    if (!closeUnansweredQuestion())
        return;
    if (ZRCommunicationManager* manager = ZRCommunicationManager::m_pInstance)
        emit manager->showMessageBox(
            QString::fromLatin1(kEditsStoredMeanwhile).arg(stored.presetIndex + 1).arg(stored.name));
}

void ZRMyTonesWidget::revertBackToOldPresetName(bool revert)
{
    if (revert && m_eStoreNewStep == StoreNewAsking)
        m_eStoreNewStep = StoreNewAccepted; // the Store New dialog of a prompt was accepted
    if (!m_pUserPresetsWidget || !m_pCurrentPresetWidget || !m_pCurrentPresetWidget->isUserRow())
        return;
    // A Quick Store (no revert) changes the stored name only once the device has taken it.
    if (revert)
        m_pCurrentPresetWidget->revertToStoredName();
}

void ZRMyTonesWidget::onMoveToPresetOnDevice(int index, bool user, QString data)
{
    (user ? m_iLastUserIndex : m_iLastFactoryIndex) = index;
    if (m_bTabChangePending) {
        m_bTabChangePending = false;
        if (m_iLastUserIndex == -1 || m_iLastFactoryIndex == -1)
            return;
    } else if (m_bRowChangeInProgress) {
        return;
    }
    // A move queued without a device would reach whatever preset the device holds next time.
    if (!ZRCommunicationManager::isPortOpen())
        return;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    // A factory preset is shown from the library's copy once the device has taken
    // the selection; a user preset is read from the device.
    manager->moveToPreset(index, user, user ? QString() : data);
    if (user)
        manager->getCurrentPreset();
    updatePasteButton();
}

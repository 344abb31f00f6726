// The board's edits: device values reaching the faces, and the chooser's model
// picks and deletes going to the manager.
#include "pedallayout.h"

#include "stamppedaldata.h"
#include "footswitchlayout.h"
#include "pedallistwidgetitem.h"
#include "pedalslistwidget.h"
#include "pedalwidget.h"
#include "zrlistwidgetitem.h"
#include "zrstompboxandexpressionwidget.h"
#include "zrcommunicationmanager.h"
#include "zrdevicedata.h"

#include <QLabel>

void PedalLayout::getDeviceAddressForPedalType(int category, QString& prefix)
{
    zrDevicePrefixForCategory(category, prefix);
}

PedalListWidgetItem* PedalLayout::itemOfFace(const PedalWidget* face) const
{
    for (int row = 0; face && row < m_pPedalsList->count(); ++row)
        if (m_pPedalsList->faceOf(m_pPedalsList->item(row)) == face)
            return m_pPedalsList->pedalItem(row);
    return nullptr;
}

int PedalLayout::firstEnableValue(const stAmpPedalData& record)
{
    for (const stParamData& param : record.params)
        if (param.key == QLatin1String("ENABLE"))
            return param.value;
    return -1;
}

void PedalLayout::applyModel(stAmpPedalData& record, const stAmpPedalData& model)
{
    record.modelKey = model.modelKey;
    record.id = model.id;
    record.name = model.name;
    record.switchX = model.switchX;
    record.switchY = model.switchY;
    record.switchWidth = model.switchWidth;
    record.switchHeight = model.switchHeight;
    record.switchType = model.switchType;
    record.switchONImg = model.switchONImg;
    record.switchOFFImg = model.switchOFFImg;
    record.displayName = model.displayName;
    record.knobType = model.knobType;
    record.typeIsVertical = model.typeIsVertical;
    record.thumb = model.thumb;
    record.params = model.params;
}

void PedalLayout::readdress(stAmpPedalData& record, const QString& testedId, int enable)
{
    const bool flat = testedId == QLatin1String("eq.EQ") || testedId == QLatin1String("vol.VOLUME");
    for (stParamData& param : record.params) {
        if (param.key == QLatin1String("ENABLE") || flat) {
            param.fullAddress = record.devicePath + QLatin1Char('/') + param.key;
            if (param.key == QLatin1String("ENABLE") && enable != -1)
                param.value = enable;
        } else {
            param.fullAddress = record.devicePath + QLatin1String("/fx/") + param.key;
        }
    }
}

void PedalLayout::onPedalKnobValueChanged(int value, QString componentPath, QString address)
{
    for (int row = 0; row < m_pPedalsList->count(); ++row) {
        PedalListWidgetItem* item = m_pPedalsList->pedalItem(row);
        if (!item->m_pPedalData || item->m_pPedalData->devicePath != componentPath)
            continue;
        if (PedalWidget* face = m_pPedalsList->faceOf(item))
            face->onPedalKnobValueChanged(value, address);
    }
}

void PedalLayout::updatePedalModelFromPopUp(PedalWidget* face, ZRListWidgetItem* chosenItem)
{
    PedalListWidgetItem* item = itemOfFace(face);
    if (!item || !item->m_pPedalData || !chosenItem || !chosenItem->m_pPedalData)
        return;
    // A copy: the chooser's entry shares the catalogue's own record, which a pick never changes.
    const stAmpPedalData chosen = *chosenItem->m_pPedalData;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    stAmpPedalData& old = *item->m_pPedalData;
    if (old.retired) {
        // The block the chooser was opened on left the chain (or the preset changed)
        // meanwhile: the pick acts on nothing, and the board shows the device's chain.
        onRefreshUI(manager->m_pDeviceData, 0);
        return;
    }
    const bool wasEmpty = old.category == ZR_CATEGORY_EMPTY_SLOT;
    // The volume pedal and the EQ cannot be replaced; a pick that changes nothing
    // leaves the preset as it was.
    if (!wasEmpty && (old.modelKey == QLatin1String("VOLUME") || old.modelKey == QLatin1String("EQ")))
        return;
    manager->setDirtyFlag();
    // Offline the pick is shown only: a queued request would land on whatever
    // preset the device holds when it is plugged in again.
    const bool online = ZRCommunicationManager::isPortOpen();
    const int enable = !wasEmpty ? firstEnableValue(old) : -1;
    const quint64 generation = face->chooserGeneration();
    bool countsAsEmpty = wasEmpty;
    // A block of another kind takes the old one's place: the new block goes before
    // the block that followed it (an empty slot's block goes at the end).
    QSharedPointer<stAmpPedalData> next;
    if (wasEmpty) {
        // The empty slot stands at the end of the chain as it is now.
        old.position = manager->m_pDeviceData ? manager->m_pDeviceData->components.size() : 0;
    } else if (manager->getEffectIndex(chosen.category) == -1) {
        next = manager->getAmpPedalDataAtIndex(old.position + 1);
        if (online)
            manager->onPedalDelete(item->m_pPedalData, generation);
        countsAsEmpty = true;
    }
    applyModel(old, chosen);
    old.category = chosen.category;
    QString prefix;
    getDeviceAddressForPedalType(chosen.category, prefix);
    old.componentId = prefix + QLatin1Char('.') + chosen.modelKey;
    readdress(old, old.componentId, enable);
    face->m_pPedalData = item->m_pPedalData;
    face->setStyleSheet(PedalWidget::frameStyle());
    face->drawKnobs();
    if (countsAsEmpty) {
        if (online)
            manager->onAddPedalClicked(item->m_pPedalData, next, generation);
    } else {
        if (online)
            manager->updateEffectModelOnDevice(item->m_pPedalData, old.componentId, generation);
        ZRStompBoxAndExpressionWidget::getInstance()->setNoLinkToExpressionAndLfo(old.category);
    }
    FootSwitchLayout::getInstance(FootSwitchWidget::FS_TYPE_EDITOR, nullptr)
        ->updateFootSwitchAssignments(item->m_pPedalData);
    addPlaceHolderWidgetIfNeeded();
}

void PedalLayout::onDeletePedalClickedFromPopUp(PedalWidget* face)
{
    PedalListWidgetItem* item = nullptr;
    for (int row = 0; face && row < m_pPedalsList->count(); ++row) {
        PedalListWidgetItem* candidate = m_pPedalsList->pedalItem(row);
        if (m_pPedalsList->faceOf(candidate) == face && face->m_pPedalData
            && candidate->m_pPedalData && candidate->m_pPedalData->category != ZR_CATEGORY_EMPTY_SLOT) {
            item = candidate;
            break;
        }
    }
    if (!item)
        return;
    if (item->m_pPedalData->retired) {
        // Its block is gone already: nothing to delete, and the board shows the device's chain.
        onRefreshUI(ZRCommunicationManager::getInstance()->m_pDeviceData, 0);
        return;
    }
    m_pPedalsList->takeItem(m_pPedalsList->row(item));
    const QSharedPointer<stAmpPedalData> record = item->m_pPedalData;
    if (ZRCommunicationManager::isPortOpen())
        ZRCommunicationManager::getInstance()->onPedalDelete(record, face->chooserGeneration());
    if (record->isLinked) {
        for (stAmpPedalData::E_ASSIGN_TYPE bit :
             { stAmpPedalData::ASSIGN_CTRL_A, stAmpPedalData::ASSIGN_CTRL_B, stAmpPedalData::ASSIGN_CTRL_C })
            if (record->footSwitchMask & bit)
                FootSwitchLayout::getInstance(FootSwitchWidget::FS_TYPE_EDITOR, nullptr)->clearFootSwitchAssignment(bit);
    }
    delete item;
    addPlaceHolderWidgetIfNeeded();
}

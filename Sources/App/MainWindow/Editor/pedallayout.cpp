#include "Editor/pedallayout.h"

#include "Catalogue/stamppedaldata.h"
#include "Editor/pedalwidget.h"
#include "Editor/zrlistwidgetforthumbs.h"
#include "Manager/zrcommunicationmanager.h"

PedalLayout* PedalLayout::m_pInstance = nullptr;

PedalLayout* PedalLayout::getInstance(QWidget* parent)
{
    if (!m_pInstance)
        m_pInstance = new PedalLayout(parent);
    return m_pInstance;
}

PedalLayout::PedalLayout(QWidget* parent)
    : QWidget(parent)
{ }

PedalLayout::~PedalLayout()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void PedalLayout::updatePedalModelFromPopUp(PedalWidget* face, ZRListWidgetItem* chosen)
{
    if (!face || !face->m_pPedalData || !chosen || !chosen->m_pPedalData)
        return;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    manager->setDirtyFlag();
    const QSharedPointer<stAmpPedalData> slot = face->m_pPedalData;
    const stAmpPedalData& model = *chosen->m_pPedalData;
    bool empty = slot->category == ZR_CATEGORY_EMPTY_SLOT;
    if (!empty && (slot->modelKey == QLatin1String("VOLUME") || slot->modelKey == QLatin1String("EQ")))
        return;
    if (manager->getEffectIndex(model.category) == -1) {
        manager->onPedalDelete(slot->devicePath, slot->position);
        empty = true;
    }
    const QString path = slot->devicePath;
    const int position = slot->position;
    *slot = model;
    slot->devicePath = path;
    slot->position = position;
    QString prefix;
    zrDevicePrefixForCategory(model.category, prefix);
    slot->componentId = zrComponentId(prefix, model.modelKey);
    if (empty)
        manager->onAddPedalClicked(position, slot);
    else
        manager->updateEffectModelOnDevice(path, slot->componentId);
}

void PedalLayout::onDeletePedalClickedFromPopUp(PedalWidget* face)
{
    if (!face || !face->m_pPedalData || face->m_pPedalData->category == ZR_CATEGORY_EMPTY_SLOT)
        return;
    ZRCommunicationManager::getInstance()->onPedalDelete(face->m_pPedalData->devicePath, face->m_pPedalData->position);
}

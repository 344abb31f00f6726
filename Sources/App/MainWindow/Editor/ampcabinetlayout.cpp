#include "Editor/ampcabinetlayout.h"

#include "Catalogue/stamppedaldata.h"
#include "Manager/zrcommunicationmanager.h"

AmpCabinetLayout* AmpCabinetLayout::m_pInstance = nullptr;

AmpCabinetLayout* AmpCabinetLayout::getInstance(QString name, QWidget* parent, Qt::WindowFlags flags)
{
    if (!m_pInstance)
        m_pInstance = new AmpCabinetLayout(name, parent, flags);
    return m_pInstance;
}

AmpCabinetLayout::AmpCabinetLayout(const QString& name, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(name, parent, flags)
{ }

AmpCabinetLayout::~AmpCabinetLayout()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void AmpCabinetLayout::onAmpModelChanged(stAmpPedalData* record, bool fromDevice)
{
    if (!record || fromDevice)
        return;
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance();
    manager->setDirtyFlag();
    const QString componentId = QStringLiteral("amp.") + record->modelKey;
    if (g_pAmpData) {
        manager->updateEffectModelOnDevice(g_pAmpData->devicePath, componentId);
        return;
    }
    QSharedPointer<stAmpPedalData> amplifier(new stAmpPedalData(*record));
    amplifier->componentId = componentId;
    const int position = manager->m_pDeviceData ? manager->m_pDeviceData->components.size() : 0;
    manager->onAddPedalClicked(position, amplifier);
}

void AmpCabinetLayout::updateCabinetFromPopUp(stAmpPedalData* /*pCabinetData*/, bool /*bFromDevice*/)
{ }

void AmpCabinetLayout::onAmpDeletedFromPopUp()
{
    if (g_pAmpData)
        ZRCommunicationManager::getInstance()->onPedalDelete(g_pAmpData->devicePath, g_pAmpData->position);
}

#include "pedallayout.h"

#include "Catalogue/stamppedaldata.h"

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

void PedalLayout::onAmpDeleted()
{
    m_pAmpData.reset();
}

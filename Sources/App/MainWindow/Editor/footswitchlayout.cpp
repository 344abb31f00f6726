/*
 * Keeps one footswitch panel for the program, built on the first request. The parent counts only
 * in that call; later calls return the same widget whatever they pass.
 */
#include "Editor/footswitchlayout.h"

FootSwitchLayout* FootSwitchLayout::m_pInstance = nullptr;

FootSwitchLayout* FootSwitchLayout::getInstance(FSType type, QWidget* parent)
{
    if (!m_pInstance)
        m_pInstance = new FootSwitchLayout(type, parent);
    return m_pInstance;
}

FootSwitchLayout::FootSwitchLayout(FSType, QWidget* parent) : QWidget(parent) {}

void FootSwitchLayout::updateFootSwitchButtonState(QSharedPointer<stAmpPedalData>) {}
void FootSwitchLayout::updateFootSwitchAssignments(QSharedPointer<stAmpPedalData>) {}
void FootSwitchLayout::clearFootSwitchAssignment(stAmpPedalData::E_ASSIGN_TYPE) {}

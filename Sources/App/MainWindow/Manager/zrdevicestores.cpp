/*
 * Counts the stores waiting for a slot and marks the answer lost once something intervenes. A
 * placed slot is handed out once, by hidden or takeNameDue, whichever comes first.
 */
#include "zrdevicestores.h"

#include <utility>

int ZRDeviceStores::told(bool oursUnanswered)
{
    // Called before the increment, so this store spoils the answer only if another was already
    // waiting.
    const int unnamed = hidden();
    ++m_unplaced;
    if (oursUnanswered)
        m_slotLost = true;
    return unnamed;
}

int ZRDeviceStores::hidden()
{
    if (m_unplaced > 0)
        m_slotLost = true;
    return std::exchange(m_nameDue, false) ? m_placedSlot : -1;
}

ZRDeviceStores::Answer ZRDeviceStores::answered(int slot, bool user)
{
    if (m_unplaced == 0)
        return Answer::None;
    if (!user || m_slotLost)
        return Answer::Lost;
    --m_unplaced;
    m_nameDue = true;
    m_placedSlot = slot;
    return Answer::Placed;
}

bool ZRDeviceStores::lose(bool unsaid)
{
    if (m_unplaced == 0)
        return false;
    // This clears m_neverPlaced too, so the flag must be set afterwards.
    forget();
    m_neverPlaced = unsaid;
    return true;
}

int ZRDeviceStores::takeNameDue()
{
    return std::exchange(m_nameDue, false) ? m_placedSlot : -1;
}

bool ZRDeviceStores::takeNeverPlaced()
{
    return std::exchange(m_neverPlaced, false);
}

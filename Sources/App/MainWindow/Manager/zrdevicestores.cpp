#include "zrdevicestores.h"

#include <utility>

void ZRDeviceStores::told()
{
    hidden();
    ++m_unplaced;
}

void ZRDeviceStores::hidden()
{
    if (m_unplaced > 0)
        m_slotLost = true;
}

ZRDeviceStores::Answer ZRDeviceStores::answered(bool user)
{
    if (m_unplaced == 0)
        return Answer::None;
    if (!user || m_slotLost)
        return Answer::Lost;
    --m_unplaced;
    m_nameDue = true;
    return Answer::Placed;
}

bool ZRDeviceStores::lose(bool unsaid)
{
    if (m_unplaced == 0)
        return false;
    forget();
    m_neverPlaced = unsaid;
    return true;
}

bool ZRDeviceStores::takeNameDue()
{
    return std::exchange(m_nameDue, false);
}

bool ZRDeviceStores::takeNeverPlaced()
{
    return std::exchange(m_neverPlaced, false);
}

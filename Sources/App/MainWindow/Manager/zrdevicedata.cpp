#include "Manager/zrdevicedata.h"

ZRComponent::ZRComponent() = default;

ZRComponent::ZRComponent(const ZRComponent& other)
    : data(other.data)
    , index(other.index)
    , name(other.name)
{
}

ZRComponent::~ZRComponent() = default;

ZRDeviceData::ZRDeviceData() = default;

ZRDeviceData::~ZRDeviceData()
{
    qDeleteAll(components);
    qDeleteAll(spareComponents);
}

void ZRDeviceData::reset()
{
}

ZRDeviceData& ZRDeviceData::operator=(const ZRDeviceData&)
{
    return *this;
}

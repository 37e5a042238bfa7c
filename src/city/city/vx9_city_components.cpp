#include "city/city/vx9_city_components.h"

#include <array>

namespace {

constexpr VX9CityComponentInfo kComponents[] = {
#define VX9_CITY_ROW(short_, accessor, public_, type, clsid, iid, init, shutdown, saved) \
    {#short_, clsid, iid, init, shutdown, saved},
    VX9_CITY_COMPONENTS(VX9_CITY_ROW)
#undef VX9_CITY_ROW
};
static_assert(sizeof(kComponents) / sizeof(kComponents[0]) == kVX9CityComponentCount);

struct Order {
    std::array<uint32, kVX9CityComponentCount> items{};
    uint32 count = 0;
};

Order MakeOrder(uint8 VX9CityComponentInfo::*column) {
    Order order;
    for (uint32 position = 1; position <= kVX9CityComponentCount; ++position)
        for (uint32 i = 0; i < kVX9CityComponentCount; ++i)
            if (kComponents[i].*column == position)
                order.items[order.count++] = i;
    return order;
}

} // namespace

const VX9CityComponentInfo& VX9GetCityComponentInfo(uint32 component) { return kComponents[component]; }

const uint32* VX9GetCityComponentOrder(eVX9CityOrder which, uint32& count) {
    static const Order init = MakeOrder(&VX9CityComponentInfo::initOrder);
    static const Order shutdown = MakeOrder(&VX9CityComponentInfo::shutdownOrder);
    static const Order saved = MakeOrder(&VX9CityComponentInfo::savedOrder);
    const Order& order = which == eVX9CityOrder::Init ? init : which == eVX9CityOrder::Shutdown ? shutdown : saved;
    count = order.count;
    return order.items.data();
}

uint16 VX9GetCityComponentFirstVersion(uint32 component) {
    switch (component) {
    case kVX9CityCityDetailManager:
        return 9;
    case kVX9CityCitySituationManager:
        return 11;
    case kVX9CityNetworkManager:
        return 12;
    default:
        return 8;
    }
}

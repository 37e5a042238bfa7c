#include "city/city/city_component_hooks.h"

#include <map>

namespace {

std::map<uint32, tVX9CityComponentHooks>& Hooks() {
    static std::map<uint32, tVX9CityComponentHooks> hooks;
    return hooks;
}

} // namespace

void VX9SetCityComponentHooks(uint32 clsid, const tVX9CityComponentHooks* hooks) {
    if (hooks)
        Hooks()[clsid] = *hooks;
    else
        Hooks().erase(clsid);
}

const tVX9CityComponentHooks* VX9GetCityComponentHooks(uint32 clsid) {
    auto it = Hooks().find(clsid);
    return it == Hooks().end() ? nullptr : &it->second;
}

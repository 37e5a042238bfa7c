#include "occupants/buildings/building_type_source.h"

namespace {

struct Installed {
    tVX9BuildingTypeSource source;
    bool present = false;
};

Installed& Current() {
    static Installed installed;
    return installed;
}

} // namespace

void VX9SetBuildingTypeSource(const tVX9BuildingTypeSource* source) {
    Current().present = source != nullptr;
    Current().source = source ? *source : tVX9BuildingTypeSource{};
}

const tVX9BuildingTypeSource* VX9GetBuildingTypeSource() {
    return Current().present ? &Current().source : nullptr;
}

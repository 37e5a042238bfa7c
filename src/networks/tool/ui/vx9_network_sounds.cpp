#include "networks/tool/ui/vx9_network_sounds.h"

#include "networks/interfaces/vx9_network_manager_interface.h"

namespace {

cIVX9NetworkSoundEvents* gNetworkSoundEvents = nullptr;

} // namespace

void VX9SetNetworkSoundEvents(cIVX9NetworkSoundEvents* sound) { gNetworkSoundEvents = sound; }

cIVX9NetworkSoundEvents* VX9GetNetworkSoundEvents() { return gNetworkSoundEvents; }

void VX9PostNetworkSound(uint32 id) {
    if (gNetworkSoundEvents != nullptr && id != 0)
        gNetworkSoundEvents->PostEvent(1, id, 0, 0, 0);
}

uint32 VX9NetworkPlopSound(uint32 networkType) {
    using Type = cIVX9NetworkManager;
    switch (networkType) {
    case Type::Road:
    case Type::Highway:
    case Type::Street:
    case Type::Avenue:
    case Type::OneWayRoad:
    case Type::DirtRoad:
    case Type::GroundHighway:
        return 0x6A5EC1D8;
    case Type::Rail:
    case Type::LightRail:
    case Type::Monorail:
        return 0x6A5EC1AE;
    case Type::Pipe:
        return 0x8A5EC185;
    case Type::PowerLine:
        return 0x0A5EC4F2;
    case Type::Subway:
        return 0x0A5EC22A;
    default:
        return 0;
    }
}

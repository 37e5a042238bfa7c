#include "networks/bridges/vx9_network_structure_tables.h"

#include <algorithm>
#include <string>

#include "networks/tool/data/vx9_network_resources.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "util/io/jn_ini_file.h"

namespace {

constexpr uint32 kStructureTypes = kVX9NetworkTypeTotal;
constexpr uint32 kSupportTypesMask = 0x0F0B; // Road, Rail, Street, LightRail, Monorail, OneWayRoad, DirtRoad
constexpr uint32 kSpecializationBase = 0x1000;

std::vector<cVX9NetworkBridgeTypeInfo> gBridgeTypes[kStructureTypes];
tVX9SupportStructMap gSupports[kStructureTypes];

} // namespace

namespace nVX9NetworkStructures {

std::vector<cVX9NetworkBridgeTypeInfo>& BridgeTypes(uint32 type) { return gBridgeTypes[type < kStructureTypes ? type : 0]; }

const cVX9NetworkBridgeTypeInfo* FindBridgeType(uint32 type, uint32 bridgeId) {
    const auto& list = BridgeTypes(type);
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& b) { return b.bridgeId == bridgeId; });
    return it == list.end() ? nullptr : &*it;
}

tVX9SupportStructMap& Supports(uint32 type) { return gSupports[type < kStructureTypes ? type : 0]; }

const cVX9NetworkSupportStructInfo* FindSupport(uint32 type, uint32 id) {
    if (type >= kStructureTypes)
        return nullptr;
    auto it = gSupports[type].find(id);
    return it == gSupports[type].end() ? nullptr : &it->second;
}

bool UsesSupports(uint32 type) { return type < kStructureTypes && ((kSupportTypesMask >> type) & 1); }

void Clear() {
    for (uint32 t = 0; t < kStructureTypes; ++t) {
        gBridgeTypes[t].clear();
        gSupports[t].clear();
    }
}

void Reload() {
    Clear();
    std::string text;
    std::unique_ptr<cJNIniFile> ini;
    if (VX9ReadNetworkTextResource(0, kVX9NetworkIniGroup, kVX9NetworkIniInstance, text))
        ini = VX9MakeIniFromText(text);
    tVX9SupportStructMap supports;
    VX9ReadSupportStructureInfos(kVX9SupportExemplarGroup, supports);
    for (uint32 t = 0; t < kStructureTypes; ++t) {
        if (t == 5)
            continue; // power lines bridge nothing
        if (ini) {
            const std::string section = std::string(nVX9NetworkTypes::kNetworkTypeNames[t]) + "BridgeExemplars";
            VX9ReadBridgeTypeInfos(*ini, section.c_str(), gBridgeTypes[t]);
        }
        VX9ReadBridgeTypeSpecializations(kSpecializationBase + t, gBridgeTypes[t],
                                         uint32(std::max(1, nVX9NetworkTypes::TypeInfo(t).straightPenWidth)));
        if (UsesSupports(t))
            gSupports[t] = supports;
    }
}

} // namespace nVX9NetworkStructures

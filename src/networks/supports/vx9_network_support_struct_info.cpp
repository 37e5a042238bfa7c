#include "networks/supports/vx9_network_support_struct_info.h"

#include <cstdio>

#include "framework/core/qp_pointers.h"
#include "networks/bridges/vx9_network_bridge_type_info.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "os/alerts.h"
#include "persist/resources/kw_persist_resource_key_list.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"

bool VX9ReadSupportStructure(const cIVXPropertyHolder* e, uint32& id, cVX9NetworkSupportStructInfo& out,
                             std::string& error) {
    if (!e || !cVXPropertyHelp::GetPropertyValue(e, kVX9SupportIdProperty, id)) {
        error = "it has no support id (0xE974EAA1)";
        return false;
    }
    cVX9NetworkSupportStructInfo s;
    cVXPropertyHelp::GetPropertyValue(e, kVX9SupportSegmentsProperty, s.segments);
    if (s.segments.size() % 2 != 0) {
        error = "its segment list (0xE974EAA2) has an odd length";
        return false;
    }
    for (uint32 point : s.segments)
        if (point > 4) {
            error = "a segment names the point " + std::to_string(point) + ", outside 0 to 4";
            return false;
        }
    std::vector<float> footprint;
    cVXPropertyHelp::GetPropertyValue(e, kVX9SupportFootprintProperty, footprint);
    if (footprint.size() < 8) {
        error = "its footprint (0xE974EAA3) holds fewer than eight values";
        return false;
    }
    s.footprint = VX9TurnedFootprint(footprint.data());
    out = std::move(s);
    return true;
}

uint32 VX9ReadSupportStructureInfos(uint32 group, tVX9SupportStructMap& map) {
    cIKWPersistResourceManager* rm = QP::spRM;
    if (!rm)
        return 0;
    cJNAutoRefCount<cIKWPersistResourceKeyList> list;
    rm->GetAvailableResourceListForType(list.AsPPTypeParam(), kVX9ExemplarType);
    if (!list)
        return 0;
    std::vector<cKWPersistResourceKey> keys;
    for (uint32 i = 0; i < list->Size(); ++i)
        if (list->GetKey(i).mGroup == group)
            keys.push_back(list->GetKey(i));
    uint32 refused = 0;
    for (const cKWPersistResourceKey& key : keys) {
        cJNAutoRefCount<cIVXResExemplar> exemplar;
        if (!rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
            continue;
        uint32 id = 0;
        cVX9NetworkSupportStructInfo info;
        std::string error;
        if (!VX9ReadSupportStructure(exemplar->AsIVXPropertyHolder(), id, info, error)) {
            MacDebug::MessageToConsole("Refused support exemplar 0x%08X,0x%08X,0x%08X: %s", key.mType, key.mGroup,
                                       key.mInstance, error.c_str());
            ++refused;
            continue;
        }
        map[id] = std::move(info);
    }
    return refused;
}

// Arbitrary bytes as the property lines of an exemplar read both as a bridge type and as a support
// structure. Nothing may crash or allocate beyond the model cap; an accepted bridge has its lists
// sized by its counts and footprints of 0 or 32 values; an accepted support has an even list of
// points 0 to 4 and a footprint of 32 values; a refusal says why and leaves the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/bridges/vx9_network_bridge_type_info.h"
#include "networks/supports/vx9_network_support_struct_info.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/exemplar_resource.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_factory.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

struct StructureWorld {
    cKWPersistResourceManager* rm = new cKWPersistResourceManager;
    cVXResExemplarFactory* exemplars = new cVXResExemplarFactory;
    cRamSegment* segment = new cRamSegment;
    StructureWorld() {
        rm->AddRef();
        exemplars->AddRef();
        segment->AddRef();
        QP::spRM = rm;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        segment->SetSegmentID(1);
        rm->RegisterDBSegment(*segment);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StructureWorld world;
    std::string lines(reinterpret_cast<const char*>(data), size);
    uint32 count = 0;
    for (char c : lines)
        count += c == '\n';
    char head[128];
    std::snprintf(head, sizeof head,
                  "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\nPropCount=0x%08X\r\n", count);
    const std::string text = head + lines;
    const cKWPersistResourceKey key(kExemplarTypeID, kVX9SupportExemplarGroup, 1);
    world.segment->mRecords[key] = std::vector<uint8>(text.begin(), text.end());
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    world.rm->GetPrivateResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr);
    if (!exemplar)
        return 0;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();

    cVX9NetworkBridgeTypeInfo bridge;
    bridge.pieceCount = 12345;
    std::string error;
    if (VX9ReadBridgeTypeFromExemplar(holder, bridge, error)) {
        if (bridge.deckModels.size() != size_t(bridge.pieceCount) * bridge.modelsPerPiece ||
            bridge.deckModels.size() > kVX9BridgeMaxModels || bridge.pieceRiseToEnd.size() != bridge.pieceCount + 1u ||
            bridge.pylonModels.size() > kVX9BridgeMaxModels || (bridge.footprintA.size() | 32) != 32 ||
            (bridge.footprintB.size() | 32) != 32)
            __builtin_trap();
    } else if (error.empty() || bridge.pieceCount != 12345) {
        __builtin_trap();
    }

    uint32 id = 0;
    cVX9NetworkSupportStructInfo support;
    support.segments = {9};
    error.clear();
    if (VX9ReadSupportStructure(holder, id, support, error)) {
        if (support.segments.size() % 2 != 0 || support.footprint.size() != 32)
            __builtin_trap();
        for (uint32 p : support.segments)
            if (p > 4)
                __builtin_trap();
    } else if (error.empty() || support.segments != std::vector<uint32>{9}) {
        __builtin_trap();
    }
    return 0;
}

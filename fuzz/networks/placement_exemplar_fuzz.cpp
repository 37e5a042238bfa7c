// Arbitrary bytes as the property lines of a network placement exemplar in the exemplar text form.
// Whatever parses is read as placement parameters: nothing may crash; an accepted exemplar has
// every angle in 0 to 90 degrees, a finite, non-negative earth cost and the lists read beside list S
// at least as long as it; a refused one leaves the parameters as they were and says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/tool/data/vx9_network_resources.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/exemplar_resource.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "props/vx_res_exemplar_factory.h"

namespace {

struct PlacementWorld {
    cKWPersistResourceManager* rm = new cKWPersistResourceManager;
    cVXResExemplarFactory* exemplars = new cVXResExemplarFactory;
    cRamSegment* segment = new cRamSegment;
    PlacementWorld() {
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
    static PlacementWorld world;
    std::string lines(reinterpret_cast<const char*>(data), size);
    uint32 count = 0;
    for (char c : lines)
        count += c == '\n';
    char head[128];
    std::snprintf(head, sizeof head,
                  "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\nPropCount=0x%08X\r\n", count);
    const std::string text = head + lines;
    const cKWPersistResourceKey key(kExemplarTypeID, kVX9PlacementExemplarGroup, 0x0781214F);
    world.segment->mRecords[key] = std::vector<uint8>(text.begin(), text.end());
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    world.rm->GetPrivateResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr);
    if (!exemplar)
        return 0;
    tVX9PlacementParams p;
    p.valueK = 12345;
    std::string error;
    if (!VX9ReadPlacementParams(exemplar->AsIVXPropertyHolder(), p, error)) {
        if (error.empty() || p.valueK != 12345)
            __builtin_trap();
        return 0;
    }
    const float limit = 90.0f * 3.14159265f / 180.0f;
    for (float a : {p.angleA, p.angleB, p.angleC, p.tunnelRiseAngle, p.tunnelEndSlopeAngle})
        if (!(a >= 0.0f && a < limit + 1e-6f))
            __builtin_trap();
    if (!(p.valueAD >= 0.0f) || !std::isfinite(p.valueAD) || p.listT.size() < p.listS.size() ||
        p.listU.size() < p.listS.size())
        __builtin_trap();
    cVX9NetworkTypeInfo row;
    row.params = p;
    row.ComputeDerivedValues();
    return 0;
}

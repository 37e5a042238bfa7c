#include "occupants/construction/construction_tuning.h"

#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"

namespace {

VX9ConstructionTuning sTuning;
bool sLoaded = false;

} // namespace

bool VX9ConstructionTuning::Load(cIKWPersistResourceManager* resources) {
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(kExemplarTypeID, kVX9ConstructionTuningGroup, kVX9ConstructionTuningInstance);
    if (!resources || !resources->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) ||
        !exemplar)
        return false;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    const auto value = [holder](uint32 id, float& field) { cVXPropertyHelp::GetPropertyValue(holder, id, field); };
    const auto reciprocal = [holder](uint32 id, float& field) {
        float v = 0.0f;
        if (cVXPropertyHelp::GetPropertyValue(holder, id, v) && v > 0.0f)
            field = 1.0f / v;
    };
    value(0x8989EC22, segmentHeight);
    value(0x8989EC23, postWidth);
    value(0x8989EC24, scaffoldGap);
    value(0x8989EC25, plankWidth);
    reciprocal(0x8989EC26, plankTextureScale);
    reciprocal(0x8989EC27, scaffoldTextureScale);
    reciprocal(0x8989EC28, girderTextureScale);
    reciprocal(0x8989EC29, scaffoldGrowthRate);
    reciprocal(0x8989EC2A, scaffoldRemovalRate);
    value(0x8989EC2B, cranePostWidth);
    value(0x8989EC2C, cranePostToBuildingGap);
    value(0x8989EC2D, craneHeightAboveScaffold);
    value(0x8989EC2E, craneTimeOfFullRotation);
    // A segment of no height would make a scaffold of endless segments.
    if (!(segmentHeight > 0.0f))
        segmentHeight = VX9ConstructionTuning().segmentHeight;
    return true;
}

const VX9ConstructionTuning& VX9GetConstructionTuning() {
    return sTuning;
}

void VX9LoadConstructionTuning(cIKWPersistResourceManager* resources) {
    if (sLoaded)
        return;
    sLoaded = true;
    sTuning = VX9ConstructionTuning();
    sTuning.Load(resources);
}

void VX9ResetConstructionTuning() {
    sTuning = VX9ConstructionTuning();
    sLoaded = false;
}

bool VX9IsConstructionTuningLoaded() {
    return sLoaded;
}

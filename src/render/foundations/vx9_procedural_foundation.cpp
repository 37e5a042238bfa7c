// The procedural foundation of a foundation occupant.
#include "render/foundations/vx9_procedural_foundation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ground/auto_ref_count.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "props/vx_property_help.h"
#include "render/foundations/vx9_foundation_model.h"

namespace {

// Five ids (zoom 0 to 4) from the property; false when it is absent.
bool FoundationTextureIds(cIVXPropertyHolder* properties, uint32 id, uint32 out[cVX9FoundationModel::kZoomCount]) {
    std::vector<uint32> words;
    if (!cVXPropertyHelp::GetPropertyValue(properties, id, words))
        return false;
    std::fill(out, out + cVX9FoundationModel::kZoomCount, 0u);
    std::copy_n(words.begin(), std::min<size_t>(words.size(), cVX9FoundationModel::kZoomCount), out);
    return true;
}

float FoundationTextureSize(cIVXPropertyHolder* properties, uint32 id) {
    float size = 16.0f;
    cVXPropertyHelp::GetPropertyValue(properties, id, size);
    return std::isfinite(size) && size > 0.0f ? size : 16.0f;
}

} // namespace

bool VX9LoadProceduralFoundation(cIVX9Occupant* occupant) {
    if (occupant == nullptr)
        return false;
    float mn[3], mx[3];
    occupant->GetBoundingBox(mn, mx);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(mn[i]) || !std::isfinite(mx[i]) || mn[i] > mx[i])
            return false;
    cIVXPropertyHolder* properties = occupant->AsPropertyHolder();
    cJNAutoRefCount<cVX9FoundationModel> model(new cVX9FoundationModel);
    uint32 wall[cVX9FoundationModel::kZoomCount], slab[cVX9FoundationModel::kZoomCount];
    const bool hasWall = FoundationTextureIds(properties, kVX9PropertyFoundationWallTextures, wall);
    const bool hasSlab = FoundationTextureIds(properties, kVX9PropertyFoundationSlabTextures, slab);
    model->SetTextureIDs(hasWall ? wall : nullptr, hasSlab ? slab : nullptr);
    model->SetTextureWorldSize(FoundationTextureSize(properties, kVX9PropertyFoundationWallTextureSize),
                               FoundationTextureSize(properties, kVX9PropertyFoundationSlabTextureSize));
    model->SetWorldBounds(cY3DBoundingBox(mn[0], mn[1], mn[2], mx[0], mx[1] + kVX9FoundationTopRaise, mx[2]));
    // Forced, it fails only for a box too tall to be counted in steps.
    if (!model->AdjustHeightToTerrain(true))
        return false;
    model->SetOwner(occupant);
    cIVX93DPlaceableObject* placeable = occupant->GetOrCreatePlaceableObject();
    if (placeable == nullptr || !placeable->AddModel(static_cast<cIY3DModelInstance*>(model.get()))) {
        model->SetOwner(nullptr);
        return false;
    }
    return true;
}

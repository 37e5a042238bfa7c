// The prebuilt piece's shadow: a decal on the ground (or the water) below the piece, following its
// visibility, flags, light and the shadow setting.
#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "networks/pieces/vx9_edge_connection_store.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "networks/remap/vx9_network_remap_tables.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "props/rules/vx9_render_properties.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"

namespace {

constexpr uint32 kShadowTextureType = 0x7AB50E44;
constexpr uint32 kShadowTextureGroup = 0x2BC2759A;
// The render properties' integer "ShadowQuality".
constexpr uint32 kShadowQualityProperty = 12;
constexpr int32 kNoDecal = -1, kNoDecalMade = -2;
// The overlay managers of the ground and of the water over it.
constexpr int32 kLandOverlays = 0, kWaterOverlays = 1;

int32 ShadowSetting() {
    const cIVX9RenderProperties* properties = QP::spRenderProperties;
    return properties != nullptr ? properties->IntValue(kShadowQualityProperty) : 0;
}

// What the network manager's shadow remapping makes of a shadow texture and its turn.
uint32 MapPieceShadowTexture(uint32 instance, uint8& turn, uint32 flags, uint32 edges) {
    const cVX9NetworkRemapTables* remaps = VX9CurrentNetworkRemapTables();
    return remaps ? remaps->MapShadowTexture(instance, turn, flags, edges) : instance;
}

} // namespace

void cVX9NetworkOccupantWithPreBuiltModel::UpdateShadow(bool force) {
    const bool want = IsFlagSet(kVX9OccupantFlagInManager) && IsFlagSet(kVX9OccupantFlagVisible) && ShadowSetting() > 2;
    const bool has = mLandDecal != kNoDecal || mWaterDecal != kNoDecal;
    const bool create = want && (!has || force);
    const bool remove = has && (create || force || !want);
    if (!create && !remove)
        return;
    cILNDTerrain* terrain = QP::spTerrain;
    cILNDTerrainView* view = QP::TerrainView();
    cILNDOverlayManager* land =
        view ? view->GetOverlayManager(static_cast<cILNDTerrainView::tOverlayManagerType>(kLandOverlays)) : nullptr;
    cILNDOverlayManager* water =
        view ? view->GetOverlayManager(static_cast<cILNDTerrainView::tOverlayManagerType>(kWaterOverlays)) : nullptr;
    if (terrain == nullptr || land == nullptr || water == nullptr)
        return;
    if (remove) {
        if (mLandDecal >= 0)
            land->RemoveOverlay(uint32(mLandDecal));
        if (mWaterDecal >= 0)
            water->RemoveOverlay(uint32(mWaterDecal));
        mLandDecal = mWaterDecal = kNoDecal;
    }
    if (!create)
        return;
    const cIVX9LightingManager* lighting = QP::spLightingManager;
    if (lighting == nullptr || lighting->IsNight())
        return;
    uint32 id = mPieceId;
    uint8 turn = GetRotationAndFlip();
    if (mShadowTexture != 0) {
        id = mShadowTexture;
        turn = mShadowRotationFlip;
    }
    const uint32 zoom = mShadowZoom == 0xFF ? 0u : mShadowZoom;
    const uint32 instance = MapPieceShadowTexture(id + zoom, turn, mFlags32 & 0x1FFF, mEdges.GetRaisedEdgeTypeConfig());
    mLandDecal = mWaterDecal = kNoDecalMade;
    if (instance == 0)
        return;
    uint32 x = 0, z = 0;
    GetOccupiedCell(x, z);
    if (HasNetworkFlag(kVX9NetworkPieceBridge) && (mFlags32 & kVX9RaisedNetworkTypes) == 0) {
        // Too low over the ground to cast a shadow.
        float lowest = 0, highest = 0;
        for (int k = 0; k < 4; ++k) {
            const int32 vx = int32(x) + (k >= 2 ? 1 : 0), vz = int32(z) + (k == 1 || k == 2 ? 1 : 0);
            const float gap = mCorners[k].y - terrain->GetAltitudeAtVertex(vx, vz);
            lowest = k == 0 ? gap : std::min(lowest, gap);
            highest = k == 0 ? gap : std::max(highest, gap);
        }
        if (lowest <= 8.0f && highest - lowest <= 5.8f)
            return;
    }
    const bool mirrored = (turn & 0x80) != 0;
    const uint32 q = mirrored ? ((turn & 3u) + 2) & 3u : (4u - (turn & 3u)) & 3u;
    const cY3DVector2 centre(float(x) * kCellSize + 8.0f, float(z) * kCellSize + 8.0f);
    const cKWPersistResourceKey key(kShadowTextureType, kShadowTextureGroup, instance);
    if (terrain->CellHasWater(x, z)) {
        const uint32 made = water->AddShadowDecal(key, centre, kCellSize, float(q) * 0.25f, mirrored);
        mWaterDecal = made == kLNDNoOverlay ? kNoDecalMade : int32(made);
    } else {
        const uint32 made = land->AddShadowDecal(key, centre, kCellSize, float(q) * 0.25f, mirrored);
        mLandDecal = made == kLNDNoOverlay ? kNoDecalMade : int32(made);
    }
}

void cVX9NetworkOccupantWithPreBuiltModel::SetFlag(uint32 bits) {
    cVX9NetworkOccupant::SetFlag(bits);
    UpdateShadow(false);
}

void cVX9NetworkOccupantWithPreBuiltModel::ClearFlag(uint32 bits) {
    cVX9NetworkOccupant::ClearFlag(bits);
    UpdateShadow(false);
}

void cVX9NetworkOccupantWithPreBuiltModel::SetAllFlags(uint32 flags) {
    cVX9NetworkOccupant::SetAllFlags(flags);
    UpdateShadow(false);
}

void cVX9NetworkOccupantWithPreBuiltModel::SetVisibility(bool visible, bool notify) {
    cVX9NetworkOccupant::SetVisibility(visible, notify);
    UpdateShadow(false);
}

void cVX9NetworkOccupantWithPreBuiltModel::UpdateLighting(cIVX9LightingManager* lighting) {
    cVX9NetworkOccupant::UpdateLighting(lighting);
    UpdateShadow(true);
}

void cVX9NetworkOccupantWithPreBuiltModel::SetLit(bool lit) {
    cVX9NetworkOccupant::SetLit(lit);
    UpdateShadow(true);
}

bool cVX9NetworkOccupantWithPreBuiltModel::Draw(VX9DrawContext* context, bool highlight) {
    const int32 setting = ShadowSetting();
    if (uint8(setting) != mShadowSetting) {
        mShadowSetting = uint8(setting);
        UpdateShadow(true);
    }
    return cVX9NetworkOccupant::Draw(context, highlight);
}

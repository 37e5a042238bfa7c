// Lot condition and night-light textures on an occupant's models.
#include "render/maker/vx9_lot_state_effect.h"

#include <cmath>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "props/vx_property_help.h"
#include "render/shadows/vx9_condition_textures.h"
#include "render/shadows/vx9_second_pass_textures.h"

namespace {

constexpr uint32 kLotStateTypeBuilding = 0x278128A0;
constexpr uint32 kLotStateTypeNetwork = 0xC772BF98;
constexpr uint32 kLotStateTypeProp = 0xA823821E;
constexpr uint32 kPropertyNoLotState = 0x09F00E59;
constexpr uint32 kPropertyLitWithLotBuilding = 0x4A9F188B;
// Texture environment mode of the second stage, and whether it is laid over the model (clamped).
constexpr uint32 kLotStateEnvironmentMode = 2;

bool IsBuildingLit(cIKWUnknown* object) {
    cJNAutoRefCount<cIVX9BuildingOccupant> building;
    return object != nullptr && object->QueryInterface(kIVX9BuildingOccupantIID, building.AsPPVoidParam()) &&
           building && building->IsLit();
}

} // namespace

int32 VX9ConditionTextureForLotCondition(uint32 condition) {
    static constexpr int32 kTexture[5] = {0, 1, 4, 2, 3};
    return condition >= 2 && condition <= 6 ? kTexture[condition - 2] : -1;
}

bool VX9IsOccupantLitForLotState(cIVX9Occupant* occupant, uint32 type) {
    if (type == kLotStateTypeBuilding)
        return IsBuildingLit(occupant);
    if (type == kLotStateTypeNetwork) {
        cJNAutoRefCount<cIVX9NetworkOccupant> piece;
        return occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam()) && piece && piece->IsLit();
    }
    if (type != kLotStateTypeProp || QP::spLotManager == nullptr)
        return false;
    bool withBuilding = false;
    cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kPropertyLitWithLotBuilding, withBuilding);
    if (!withBuilding)
        return false;
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    const int32 x = static_cast<int32>((int64(cells.left) + cells.right) / 2);
    const int32 z = static_cast<int32>((int64(cells.top) + cells.bottom) / 2);
    const cIVX9Lot* lot = QP::spLotManager->GetLot(x, z, false);
    return lot != nullptr && IsBuildingLit(lot->GetBuilding());
}

bool VX9ApplyLotStateEffect(cVX9ConditionTextures& textures, cIVX9Occupant* occupant, uint32 type,
                            uint32 condition) {
    cIVX93DPlaceableObject* placeable = occupant != nullptr ? occupant->GetPlaceableObject() : nullptr;
    if (placeable == nullptr)
        return false;
    bool showsNothing = false;
    cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(), kPropertyNoLotState, showsNothing);
    if (showsNothing)
        return false;
    if (condition == 0 && VX9IsOccupantLitForLotState(occupant, type) &&
        ApplySecondPassTextureSetToModels(placeable, kVX9NightLightTextureOffset, kLotStateEnvironmentMode,
                                          true))
        return true;
    if (const int32 which = VX9ConditionTextureForLotCondition(condition); which >= 0) {
        // A texture that cannot be made leaves the stage empty rather than showing a stale one.
        ApplySecondPassTextureToModels(placeable, textures.Get(which), kLotStateEnvironmentMode, false);
        return true;
    }
    return ClearSecondPassTextures(placeable);
}

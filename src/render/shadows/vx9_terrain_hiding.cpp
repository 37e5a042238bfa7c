#include "render/shadows/vx9_terrain_hiding.h"

#include <algorithm>
#include <new>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/manager/occupant_walk.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kLowBits = kVX9TerrainHideFirst | kVX9TerrainHideSecond | kVX9TerrainHideLotTexture;
constexpr uint32 kBothHidden = kVX9TerrainHideFirst | kVX9TerrainHideSecond;
// A foundation of this usage hides the ground under a levelled lot that has a wall or is raised.
constexpr int32 kFoundationUsageLot = 2;

bool Clip(VX9Rect<int32>& r, const VX9Rect<int32>& to) {
    r.left = std::max(r.left, to.left);
    r.top = std::max(r.top, to.top);
    r.right = std::min(r.right, to.right);
    r.bottom = std::min(r.bottom, to.bottom);
    return r.left <= r.right && r.top <= r.bottom;
}

// The new flags of a rectangle of cells, row by row.
struct HideBits {
    VX9Rect<int32> rect;
    std::vector<uint32> flags;
    uint32& At(int32 x, int32 z) {
        return flags[size_t(z - rect.top) * size_t(rect.right - rect.left + 1) + size_t(x - rect.left)];
    }
};

// What one occupant does to each of its cells: clear, then add.
void ApplyOccupant(HideBits& bits, cIVX9Occupant* occupant) {
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    if (!Clip(cells, bits.rect))
        return;
    const uint32 type = occupant->GetType();

    cJNAutoRefCount<cIVX9NetworkOccupant> network;
    occupant->QueryInterface(kIVX9NetworkOccupantIID, network.AsPPVoidParam());
    if (network) {
        const uint32 pieceFlags = network->GetNetworkPieceFlags();
        uint32 add = 0, clear = ~0u;
        if ((pieceFlags & kVX9NetworkPieceKeepsCellMark) == 0) {
            clear = ~kVX9TerrainHideNetwork;
            if (pieceFlags & kVX9NetworkPieceMarksCell)
                add |= kVX9TerrainHideNetwork;
            if ((pieceFlags & kVX9NetworkPieceHidesNothing) == 0) {
                if ((pieceFlags & kVX9NetworkPieceShowsFirst) == 0)
                    add |= kVX9TerrainHideFirst;
                if ((pieceFlags & kVX9NetworkPieceShowsSecond) == 0)
                    add |= kVX9TerrainHideSecond;
            }
        }
        cJNAutoRefCount<cIVX9UndergroundNetworkOccupant> underground;
        occupant->QueryInterface(kIVX9UndergroundNetworkOccupantIID, underground.AsPPVoidParam());
        for (int32 z = cells.top; z <= cells.bottom; ++z)
            for (int32 x = cells.left; x <= cells.right; ++x) {
                uint32 cellAdd = add;
                if (underground) {
                    bool first = false, second = false;
                    underground->GetHiddenTriangles(x, z, first, second);
                    cellAdd |= (first ? kVX9TerrainHideFirst : 0) | (second ? kVX9TerrainHideSecond : 0);
                }
                if (cellAdd != 0 || clear != ~0u)
                    bits.At(x, z) = (bits.At(x, z) & clear) | cellAdd;
            }
        return;
    }

    uint32 add = 0;
    if (type == kVX9OccupantTypeFoundation) {
        cJNAutoRefCount<cIVX9FoundationOccupant> foundation;
        occupant->QueryInterface(kIVX9FoundationOccupantIID, foundation.AsPPVoidParam());
        if (foundation && foundation->GetUsage() == kFoundationUsageLot && QP::spLotManager) {
            VX9Rect<int32> own;
            occupant->GetBoundingCityCells(own);
            const cIVX9Lot* lot = QP::spLotManager->GetLot(own.left, own.top, false);
            const uint32 lotFlags = lot ? lot->GetFlags() : 0;
            if ((lotFlags & 0x1) && (lotFlags & 0x6))
                add = kBothHidden;
        }
    } else if (type == kVX9OccupantTypeLotBaseTexture) {
        cJNAutoRefCount<cIVX9LotBaseTextureOccupant> texture;
        occupant->QueryInterface(kIVX9LotBaseTextureOccupantIID, texture.AsPPVoidParam());
        if (!texture)
            return;
        for (int32 z = cells.top; z <= cells.bottom; ++z)
            for (int32 x = cells.left; x <= cells.right; ++x) {
                bool covered = false;
                if (texture->IsCellCovered(x, z, &covered) && covered)
                    bits.At(x, z) |= kVX9TerrainHideLotTexture;
            }
        return;
    } else if (type == kVX9OccupantTypePipeConnection || type == kVX9OccupantTypeSubwayConnection) {
        add = kBothHidden;
    }
    if (add == 0)
        return;
    for (int32 z = cells.top; z <= cells.bottom; ++z)
        for (int32 x = cells.left; x <= cells.right; ++x)
            bits.At(x, z) |= add;
}

} // namespace

bool VX9DoTerrainHidingForCells(const VX9Rect<int32>& requested, bool force, cIVX9OccupantFilter* viewFilter) {
    cILNDTerrain* terrain = QP::spTerrain;
    if (!terrain)
        return false;
    HideBits bits{requested, {}};
    if (!Clip(bits.rect, VX9Rect<int32>(0, 0, terrain->CellCountX() - 1, terrain->CellCountZ() - 1)))
        return false;
    const VX9Rect<int32>& r = bits.rect;
    // Without memory for the rectangle's bits nothing is changed: the cells keep the flags they had,
    // and the caller (an occupant being shown, say) goes on without their redraw.
    try {
        bits.flags.resize(size_t(r.right - r.left + 1) * size_t(r.bottom - r.top + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }

    for (int32 z = r.top; z <= r.bottom; ++z)
        for (int32 x = r.left; x <= r.right; ++x)
            bits.At(x, z) = terrain->GetTerrainCellFlags(uint32(x), uint32(z)) & ~kLowBits;

    // A walk that failed (no memory for its own lists) met only some of the occupants, perhaps none:
    // the cells keep the flags they had rather than show the ground under what it missed. A manager
    // not started walks nothing either, and there nothing stands on the cells.
    if (cIVX9OccupantManager* occupants = QP::spOccupantManager) {
        const int32 lo[2] = {r.left, r.top}, hi[2] = {r.right, r.bottom};
        const bool walked = VX9ForEachOccupantByStandardCityCells(
            *occupants, lo, hi, viewFilter, [&](cIVX9Occupant* occupant) { ApplyOccupant(bits, occupant); });
        if (!walked && occupants->IsInitialized())
            return false;
    }

    // A cell the force changed counts as changed even when its recomputed bits are the forced ones,
    // so that the caller redraws it. (The force sets only the hide bits, which the bits above leave
    // out.)
    bool changed = false;
    if (force)
        for (int32 z = r.top; z <= r.bottom; ++z)
            for (int32 x = r.left; x <= r.right; ++x) {
                const uint32 flags = terrain->GetTerrainCellFlags(uint32(x), uint32(z));
                if ((flags & kLowBits) != kBothHidden) {
                    terrain->SetTerrainCellFlags(uint32(x), uint32(z), (flags & ~kLowBits) | kBothHidden);
                    changed = true;
                }
            }
    for (int32 z = r.top; z <= r.bottom; ++z)
        for (int32 x = r.left; x <= r.right; ++x) {
            const uint32 now = terrain->GetTerrainCellFlags(uint32(x), uint32(z));
            if (now != bits.At(x, z)) {
                terrain->SetTerrainCellFlags(uint32(x), uint32(z), bits.At(x, z));
                changed = true;
            }
        }
    return changed;
}

bool VX9DoTerrainHidingForOccupantCells(cIVX9Occupant* occupant, uint32 type, bool shown,
                                        cIVX9OccupantFilter* viewFilter) {
    cILNDTerrain* terrain = QP::spTerrain;
    if (!occupant || !terrain)
        return false;
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    if (!Clip(cells, VX9Rect<int32>(0, 0, terrain->CellCountX() - 1, terrain->CellCountZ() - 1)))
        return false;
    bool force = false;
    if (shown && type == kVX9OccupantTypeFoundation) {
        cJNAutoRefCount<cIVX9FoundationOccupant> foundation;
        occupant->QueryInterface(kIVX9FoundationOccupantIID, foundation.AsPPVoidParam());
        force = foundation && foundation->GetUsage() == kFoundationUsageLot;
    }
    if (!VX9DoTerrainHidingForCells(cells, force, viewFilter))
        return false;
    terrain->RedisplayTerrain(false, false, LNDRect(cells.left, cells.top, cells.right + 1, cells.bottom + 1), 0);
    return true;
}

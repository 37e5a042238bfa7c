#include "networks/placement/vx9_network_routines.h"

#include <algorithm>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/placement/vx9_network_filters.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"

namespace {

// Zone types 10 to 15.
constexpr uint32 kZonesNotClearedForNetworks = 0xFC00;
constexpr int32 kHighlightPlacement = 5;

} // namespace

namespace cVX9NetworkRoutines {

uint8 Get0To3Direction(uint32 x1, uint32 z1, uint32 x2, uint32 z2) {
    if ((x1 == x2 && z1 == z2) || z1 == z2)
        return 0;
    if (x1 == x2)
        return 2;
    return ((x2 > x1 && z2 > z1) || (x2 <= x1 && z2 <= z1)) ? 1 : 3;
}

bool ComputeDemolitionRegionForPlacementCells(const std::vector<VX9Point<int32>>& cells,
                                              std::unique_ptr<VX9CellRegion<int32>>& region, int64& cost,
                                              tVX9OccupantRefSet& occupants, cIVX9OccupantFilter* keep) {
    // Bounds with exclusive upper corners.
    int32 minX = 0x7FFFFFFF, minZ = 0x7FFFFFFF, maxX = 0, maxZ = 0;
    std::vector<VX9Rect<int32>> lots;
    auto widen = [&](int32 x1, int32 z1, int32 x2, int32 z2) {
        minX = std::min(minX, x1);
        minZ = std::min(minZ, z1);
        maxX = std::max(maxX, x2);
        maxZ = std::max(maxZ, z2);
    };
    for (const VX9Point<int32>& cell : cells) {
        if (cell.x < 0 || cell.y < 0 || cell.x >= 0x7FFFFFFF || cell.y >= 0x7FFFFFFF)
            continue; // no city has such a cell
        widen(cell.x, cell.y, cell.x + 1, cell.y + 1);
        cIVX9Lot* lot = QP::spLotManager ? QP::spLotManager->GetLot(cell.x, cell.y, false) : nullptr;
        VX9Rect<int32> rect;
        if (lot && lot->GetBoundingRect(rect) && rect.left <= rect.right && rect.top <= rect.bottom &&
            rect.left >= 0 && rect.top >= 0 && rect.right < 0x7FFFFFFF && rect.bottom < 0x7FFFFFFF) {
            widen(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            if (std::find_if(lots.begin(), lots.end(), [&](const VX9Rect<int32>& r) {
                    return r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom;
                }) == lots.end())
                lots.push_back(rect);
        }
    }
    if (maxX <= minX || maxZ <= minZ)
        return true;

    auto made = std::make_unique<VX9CellRegion<int32>>(VX9Rect<int32>(minX, minZ, maxX - 1, maxZ - 1), false);
    uint32 zones = 0;
    for (const VX9Rect<int32>& rect : lots) {
        for (int32 z = rect.top; z <= rect.bottom; ++z) {
            for (int32 x = rect.left; x <= rect.right; ++x) {
                const uint32 zone = QP::spZoneManager ? QP::spZoneManager->GetZoneType(x, z) : 0;
                if (zone == 0)
                    continue;
                cIVX9Occupant* kept = nullptr;
                if (QP::spOccupantManager && QP::spOccupantManager->GetFirstOccupantByStandardCityCell(kept, x, z, keep)) {
                    if (kept)
                        kept->Release();
                    continue;
                }
                made->cells.SetValue(static_cast<uint32>(x - minX), static_cast<uint32>(z - minZ), true);
                zones |= zone < 32 ? 1u << zone : 0u;
            }
        }
    }
    region = std::move(made);
    if (zones & kZonesNotClearedForNetworks)
        return false;

    cost = 0;
    cJNAutoRefCount<cVX9DemolishByNetworksOccupantFilter> spare(new cVX9DemolishByNetworksOccupantFilter);
    tVX9DemolishRegionRequest request;
    request.region = region.get();
    request.keep = spare.get();
    return VX9NetworkDemolishRegion(request, cost, occupants);
}

void UpdateHighlights(const tVX9OccupantRefSet& before, const tVX9OccupantRefSet& after) {
    auto a = before.begin();
    auto b = after.begin();
    while (a != before.end() || b != after.end()) {
        if (b == after.end() || (a != before.end() && *a < *b)) {
            if (*a)
                (*a)->SetHighlight(0, false);
            ++a;
        } else if (a == before.end() || *b < *a) {
            if (*b)
                (*b)->SetHighlight(kHighlightPlacement, false);
            ++b;
        } else {
            ++a;
            ++b;
        }
    }
}

} // namespace cVX9NetworkRoutines

// The zone developer's lot geometry as other components see it (QP::spZoneDeveloper; absent until
// the zoning and development subsystem exists, and then no lot has neighbours or edges).
//
// Edge masks of a lot's cell rectangle: 1 the row before z0, 2 the column after x1, 4 the row after
// z1, 8 the column before x0.
#pragma once

#include <list>

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/data/jn_cell_map.h"
#include "util/data/jn_geometry.h"

class cIVX9Lot;

// 0xE818ED2B, as the city's component table gives it.
inline constexpr uint32 kIVX9ZoneDeveloperIID = VX9CityComponentIID(kVX9CityZoneDeveloper);

class cIVX9ZoneDeveloper : public cIKWUnknown {
public:
    // Appends the lots touching the lot's edges chosen by the mask (15: all four), each with one
    // reference for the caller.
    virtual void GetLotsSurroundingLot(const cIVX9Lot* lot, std::list<cIVX9Lot*>& out, int32 edgeMask) const = 0;
    // The cells just outside one edge; false (out = 0, 0, -1, -1) when they lie outside the city.
    virtual bool GetNeighborCellsAtEdgeOfLot(const VX9Rect<int32>& lotCells, int32 edgeMask,
                                             VX9Rect<int32>& out) const = 0;
    // The terrain vertices along one edge (inclusive vertex rectangle).
    virtual void GetVerticesAtEdgeOfLot(const VX9Rect<int32>& lotCells, int32 edgeMask,
                                        VX9Rect<int32>& out) const = 0;
    // Lays out lots (and the streets between them) on the member cells of a region just zoned to
    // `zoneType`; dezoned cells lose their lots. Nothing without a zone developer that parcels.
    virtual void DoParcellization(const VX9CellRegion<int32>& region, int32 zoneType, bool byPlayer) {}

protected:
    ~cIVX9ZoneDeveloper() = default;
};

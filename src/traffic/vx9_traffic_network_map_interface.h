// The traffic network map and the path information of network pieces, as the city view reads them:
// the cells whose tiles the view shows, the network pieces on a cell, and the paths automata follow
// over a piece. Absent (QP::spTrafficNetworkMap null, no piece answering path information) until the
// traffic simulation exists; the views that read them then draw nothing.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "city/city/vx9_city_components.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9NetworkOccupant;

// 0xCA0F81B9, as the city's component table gives it.
inline constexpr uint32 kIVX9TrafficNetworkMapIID = VX9CityComponentIID(kVX9CityTrafficNetwork);

// The paths over one network piece, by key: bits 24-31 the type byte (24-27 the path type, 28-31
// non-zero for a stop point), 16-23 a distinguishing number, 8-15 the entry edge, 0-7 the exit edge
// (0xFF: no edge).
class cIVX9PathInfo : public cIKWUnknown {
public:
    struct tPath {
        std::vector<std::array<float, 3>> points; // world x, y, z
        uint8 flags = 0;                          // value 2: a path the debug view pulses
    };
    using tPathMap = std::map<uint32, tPath>;

    // Whether the points carry their own height (otherwise they lie on the piece).
    virtual bool UseElevation() const = 0;
    virtual const tPathMap& GetPathMap() const = 0;

protected:
    ~cIVX9PathInfo() = default;
};

// One network piece on a cell, linked to the next piece of the same cell.
struct cVX9TrafficTileInfo {
    cIVX9NetworkOccupant* occupant = nullptr;
    const cVX9TrafficTileInfo* next = nullptr;
};

class cIVX9TrafficNetworkMap : public cIKWUnknown {
public:
    // The cells the view shows (left, top, right, bottom; both bounds inclusive); null when unknown.
    virtual const int32* GetVisibleCellRect() const = 0;
    // The first piece on the cell, or null.
    virtual const cVX9TrafficTileInfo* GetTileInfoAtCell(int32 x, int32 z) const = 0;
    // The network piece under a map point (world x, y, z) that carries any of the network types of
    // the mask (bit n for type n); no reference added. Null where there is none or the map cannot
    // tell. The renderer passes true for the flag.
    virtual cIVX9NetworkOccupant* FindNetworkOccupant(const float position[3], uint32 typeMask,
                                                      bool flag) const {
        return nullptr;
    }

protected:
    ~cIVX9TrafficNetworkMap() = default;
};

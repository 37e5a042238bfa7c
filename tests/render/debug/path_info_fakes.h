// What the path-info view reads from the networks, made small: a piece's paths, a network piece
// that holds them (its surface at a given height, when it has one), a traffic map of the visible
// cells and the tiles on them, and the key a path is filed under.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "traffic/vx9_traffic_network_map_interface.h"

namespace pathinfotest {

class Paths final : public cIVX9PathInfo {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool UseElevation() const override { return elevation; }
    const tPathMap& GetPathMap() const override { return map; }
    tPathMap map;
    bool elevation = true;
};

class Piece final : public cIVX9NetworkOccupant {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    uint32 GetNetworkFlag() const override { return 1; }
    bool GetAltitude(float, float, float& out) const override {
        if (!surface)
            return false;
        out = *surface;
        return true;
    }
    cIVX9PathInfo* GetPathInfo() const override { return const_cast<Paths*>(&paths); }
    Paths paths;
    std::optional<float> surface; // none: the piece gives no altitude
};

class Map final : public cIVX9TrafficNetworkMap {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    const int32* GetVisibleCellRect() const override { return visible; }
    const cVX9TrafficTileInfo* GetTileInfoAtCell(int32 x, int32 z) const override {
        auto it = tiles.find({x, z});
        return it == tiles.end() ? nullptr : &it->second;
    }
    int32 visible[4] = {0, 0, 3, 3};
    std::map<std::pair<int32, int32>, cVX9TrafficTileInfo> tiles;
};

// A path's key: its type, number, entry and exit, a byte each from the top.
inline uint32 Key(uint32 type, uint32 number, uint32 entry, uint32 exit) {
    return (type << 24) | (number << 16) | (entry << 8) | exit;
}

} // namespace pathinfotest

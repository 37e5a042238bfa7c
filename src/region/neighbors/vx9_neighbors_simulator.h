// cVX9NeighborsSimulator (class 0xC990C0A4): the open city's connections to the cities beside it in
// the region, a component of the city saved with it. A connection is made only at a cell just
// outside one side of the city (not a corner) with a city of the region beyond it; each made or
// deleted is told on message server 2 (0x8A0D15DA, 0xEA0D163E: data 1 the type, 2 and 3 the cell).
// As the city starts, the connections its neighbours' records hold toward it are made on its side
// too (0x6AC284F3 once that is done).
//
// No deals are made (see docs/regions.md): the deal queries answer empty and the deal sums 0.
//
// Stored: u16 version (1), u32 count (at most 4096), then for each connection u32 type (1 to 12),
// i32 x, i32 z, u8 active (0 or 1). A record that breaks a rule is refused whole.
#pragma once

#include <vector>

#include "city/city/vx9_city_component.h"
#include "ground/auto_ref_count.h"
#include "region/neighbors/vx9_neighbor_connection.h"
#include "sim/services/vx9_neighbors_simulator_interface.h"
#include "util/io/kw_stream.h"

class cIVX9RegionalCity;

inline constexpr uint32 kIVX9NeighborsSimulatorIID = 0x0773FEF0;
inline constexpr uint32 kVX9MsgNeighborConnectionCreated = 0x8A0D15DA;
inline constexpr uint32 kVX9MsgNeighborConnectionDeleted = 0xEA0D163E;
inline constexpr uint32 kVX9MsgNeighborConnectionsMade = 0x6AC284F3;
inline constexpr uint16 kVX9NeighborsRecordVersion = 1;

using tVX9ConnectionList = std::vector<cJNAutoRefCount<cVX9NeighborConnection>>;
using tVX9CityList = std::vector<cJNAutoRefCount<cIVX9RegionalCity>>;

// The connection types that carry traffic (every type but power, water pipe and water).
bool VX9IsTransportConnection(uint32 type);

class cVX9NeighborsSimulator final : public cIVX9NeighborsSimulator,
                                     public cIVX9CityComponent,
                                     public cIKWSerializable {
public:
    cVX9NeighborsSimulator() = default;
    cVX9NeighborsSimulator(const cVX9NeighborsSimulator&) = delete;
    cVX9NeighborsSimulator& operator=(const cVX9NeighborsSimulator&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    bool CreateConnection(int32 type, int32 x, int32 z, bool flag) override;
    bool DeleteConnection(int32 type, int32 x, int32 z, bool flag) override;
    bool HasConnection(int32 type, int32 x, int32 z, bool flag) const override;
    cVX9NeighborConnection* FindConnection(int32 type, int32 x, int32 z) const;
    // The regional city beyond an outside cell (no reference added); null when none.
    cIVX9RegionalCity* FindCityOnOtherSideOfConnection(int32 x, int32 z) const;
    // The neighbour's connection that meets this one, as its record holds it; null when none.
    cJNAutoRefCount<cVX9NeighborConnection>
    FindConnectionOnOtherSide(const cVX9NeighborConnection* connection) const;
    // False when a connection of that type is at the cell already (or the cell takes none);
    // otherwise asks the player, naming the city beyond, and makes it when the player says yes.
    bool RequestCreateConnection(int32 type, int32 x, int32 z, bool flag);
    // Whether the cell can hold a connection: just outside one side of the open city, not a corner,
    // with a city of the region beyond (`beyond`, or the one found there when null).
    static bool IsValidConnectionCell(int32 x, int32 z, cIVX9RegionalCity* beyond);

    void GetAllConnections(tVX9ConnectionList& out) const;
    void GetConnectionsOfType(uint32 type, tVX9ConnectionList& out) const;
    void GetConnectionsOfTypeToCity(uint32 type, const cIVX9RegionalCity* city,
                                    tVX9ConnectionList& out) const;
    cVX9NeighborConnection* FindUnvisitedConnection(uint32 type, const cIVX9RegionalCity* city) const;
    // Every city of the region beside the open one (`includeAll` false: the same; none is left out).
    void GetAdjacentCities(tVX9CityList& out, bool includeAll) const;
    // The distinct established cities beyond the transport connections.
    void GetConnectedCities(tVX9CityList& out, bool includeAll) const;
    // Every established city reached through transport connections, directly or through other
    // cities (their records' connections), the open city left out.
    void GetAllConnectedCities(tVX9CityList& out, bool includeAll) const;
    void MarkDealsDirty() {}
    int64 GetTotalMonthlyNeighborDealIncome() const { return 0; }
    int64 GetTotalMonthlyNeighborDealExpense() const { return 0; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    ~cVX9NeighborsSimulator() = default;
    void Tell(uint32 type, uint32 data1, uint32 data2, uint32 data3) const;
    // Makes the connections the neighbours' records hold toward this city.
    void TakeNeighborsConnections();

    uint32 mRefCount = 0;
    tVX9ConnectionList mConnections;
    bool mStarted = false;
};

// The open city's place in region cells: its tile times 64 cells, and its cell counts; false
// without a region or an open city of a tile.
bool VX9OpenCityCells(int32& originX, int32& originZ, int32& cellsX, int32& cellsZ,
                      cIVX9RegionalCity** open = nullptr);
// The regional city whose tile holds the region cell (no reference added); null when none.
cIVX9RegionalCity* VX9RegionalCityAtCell(int64 cellX, int64 cellZ);

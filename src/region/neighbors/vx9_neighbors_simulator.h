// cVX9NeighborsSimulator (class 0xC990C0A4): the open city's connections to the cities beside it in
// the region and its utility deals with them, a component of the city saved with it. A connection
// is made only at a cell just outside one side of the city (not a corner) with a city of the
// region beyond it; each made or deleted is told on message server 2 (0x8A0D15DA, 0xEA0D163E: data
// 1 the type, 2 and 3 the cell).
//
// As the city starts, what it keeps toward cities that are gone goes: a connection or deal whose
// tile no longer holds a city, or holds another city than the one it was made with (told as a
// deletion, or as the deal's status 0xEA418D8F); a tile whose city cannot be shown (blocked) keeps
// them, as its files are only unreadable. Then the connections its neighbours' records hold toward
// it are made on its side too (0x6AC284F3 once that is done). While the city runs, a network piece
// or power pole that is removed takes its connections with it (DeleteOccupantConnection, and
// message 0xAA7A014D, the piece as the message's object).
//
// No deal is proposed or struck (see docs/regions.md): the deals are those of the record, the
// money is that of the deals in force (sells and garbage taken in are income; buys and garbage sent
// out expense).
//
// Stored: u16 version (2; 1 is read), u32 count (at most 4096), then for each connection u32 type
// (1 to 12), i32 x, i32 z, u8 active (0 or 1), u32 serial of the city beyond (version 2); then
// (version 2) u32 count of deals (at most 256), each as vx9_neighbor_deal.h stores it. A record
// that breaks a rule is refused whole.
#pragma once

#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "region/neighbors/vx9_neighbor_connection.h"
#include "region/neighbors/vx9_neighbor_deal.h"
#include "sim/services/vx9_neighbors_simulator_interface.h"
#include "util/io/kw_stream.h"

class cIVX9RegionalCity;

inline constexpr uint32 kVX9MsgNeighborConnectionCreated = 0x8A0D15DA;
inline constexpr uint32 kVX9MsgNeighborConnectionDeleted = 0xEA0D163E;
inline constexpr uint32 kVX9MsgNeighborConnectionsMade = 0x6AC284F3;
// A network piece or power pole is about to be removed (the piece as the message's object).
inline constexpr uint32 kVX9MsgNetworkPieceRemoved = 0xAA7A014D;
inline constexpr uint16 kVX9NeighborsRecordVersion = 2;
inline constexpr uint32 kVX9MaxNeighborDeals = 256;

// The connection types that carry traffic (every type but power, water pipe and water).
bool VX9IsTransportConnection(uint32 type);
// The connection type a network type (0 road ... 12 ground highway) leaves the city as; 0 for a
// type that never does (street, one-way road) or no network type.
uint32 VX9ConnectionTypeOfNetwork(uint32 networkType);
// Whether a stored cell can be a connection's of a city of some size: on no border of any city
// (both coordinates outside, or farther off) it is no connection's.
bool VX9IsStoredConnectionCell(int32 x, int32 z);

class cVX9NeighborsSimulator final : public cIVX9NeighborsSimulator,
                                     public cIVX9CityComponent,
                                     public cIKWSerializable,
                                     public cIKWMessageTarget2 {
public:
    cVX9NeighborsSimulator() = default;
    cVX9NeighborsSimulator(const cVX9NeighborsSimulator&) = delete;
    cVX9NeighborsSimulator& operator=(const cVX9NeighborsSimulator&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage2* message) override;

    bool CreateConnection(int32 type, int32 x, int32 z, bool flag) override;
    bool DeleteConnection(int32 type, int32 x, int32 z, bool flag) override;
    bool HasConnection(int32 type, int32 x, int32 z, bool flag) const override;
    bool RequestCreateConnection(int32 type, int32 x, int32 z, bool flag) override;
    cVX9NeighborConnection* FindConnection(int32 type, int32 x, int32 z) const override;
    cIVX9RegionalCity* FindCityOnOtherSideOfConnection(int32 x, int32 z) const override;
    cJNAutoRefCount<cIVX9NeighborConnection>
    FindConnectionOnOtherSide(const cIVX9NeighborConnection* connection) const override;
    cIVX9NeighborConnection* FindUnvisitedConnection(uint32 type, const cIVX9RegionalCity* city) const override;
    bool DeleteOccupantConnection(cIVX9Occupant* occupant) override;
    // Whether the cell can hold a connection: just outside one side of the open city, not a corner,
    // with a city of the region beyond (`beyond`, or the one found there when null).
    static bool IsValidConnectionCell(int32 x, int32 z, cIVX9RegionalCity* beyond);

    void GetAllConnections(tVX9ConnectionList& out) const override;
    void GetConnectionsOfType(uint32 type, tVX9ConnectionList& out) const override;
    void GetConnectionsOfTypeToCity(uint32 type, const cIVX9RegionalCity* city,
                                    tVX9ConnectionList& out) const override;
    // Every city of the region beside the open one (`includeAll` false: the same; none is left out).
    void GetAdjacentCities(tVX9CityList& out, bool includeAll) const override;
    void GetConnectedCities(tVX9CityList& out, bool includeAll) const override;
    void GetAllConnectedCities(tVX9CityList& out, bool includeAll) const override;

    void FindDeals(uint32 type, tVX9DealList& out) const override;
    void FindDeals(uint32 type, const cIVX9RegionalCity* city, tVX9DealList& out) const override;
    // None is proposed (docs/regions.md): the list comes back empty.
    void ProposeDeals(tVX9DealList& out, bool includeAll) const override { out.clear(); }
    // Drops the cancelled deals and those whose city is gone (each told as the deal's status).
    void MarkDealsDirty() override;
    int64 GetTotalMonthlyNeighborDealIncome() const override;
    int64 GetTotalMonthlyNeighborDealExpense() const override;
    // Takes a deal into the city's deals (as a record holds it); false for terms no record could
    // hold, or past the most deals a city keeps.
    bool AddDeal(const sVX9NeighborDealTerms& terms);

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    ~cVX9NeighborsSimulator() = default;
    void Tell(uint32 type, uint32 data1, uint32 data2, uint32 data3) const;
    void Subscribe(bool on);
    // Drops the connections and deals toward cities that are gone; adopts the city's serial number
    // where the record knew none.
    void DropStale();
    // Makes the connections the neighbours' records hold toward this city.
    void TakeNeighborsConnections();
    void RemoveConnection(const cVX9NeighborConnection* connection);
    int64 DealMoney(bool income) const;

    uint32 mRefCount = 0;
    std::vector<cJNAutoRefCount<cVX9NeighborConnection>> mConnections;
    std::vector<cJNAutoRefCount<cVX9NeighborDeal>> mDeals;
    bool mStarted = false;
    bool mSubscribed = false;
};

// The open city's place in region cells: its tile times 64 cells, and its cell counts; false
// without a region or an open city of a tile.
bool VX9OpenCityCells(int32& originX, int32& originZ, int32& cellsX, int32& cellsZ,
                      cIVX9RegionalCity** open = nullptr);
// The regional city whose tile holds the region cell (no reference added); null when none.
cIVX9RegionalCity* VX9RegionalCityAtCell(int64 cellX, int64 cellZ);
// Sends a message of the neighbours on message server 2 at once, with `object` (may be null) as
// its object; nothing without a message server.
void VX9TellNeighbourMessage(uint32 type, uint32 data1, uint32 data2, uint32 data3, cIKWUnknown* object);
// Whether the tile holding the region cell is blocked (its city cannot be shown).
bool VX9RegionTileBlockedAtCell(int64 cellX, int64 cellZ);

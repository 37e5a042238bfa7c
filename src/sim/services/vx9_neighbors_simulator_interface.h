// The neighbours simulator (QP::spNeighborsSim; null while the city has none): the open city's
// connections to the cities beside it in the region, at cells just outside the city, and its
// utility deals with them. The surface water keeps its water connections (type 9) here, the
// network tools their road, rail and utility connections, the utility simulators draw on the
// deals, the budget books their money and the advisors count them.
//
// Every call answers "nothing" (no connection, no city, no deal, 0) on a face that keeps none, so
// that a stand-in made for a test need only give what it is asked.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "region/interfaces/vx9_regional_city_interface.h"
#include "sim/services/vx9_neighbor_connection_interface.h"
#include "sim/services/vx9_neighbor_deal_interface.h"

class cIVX9Occupant;

inline constexpr uint32 kIVX9NeighborsSimulatorIID = 0x0773FEF0;
inline constexpr int32 kVX9NeighborConnectionWater = 9;

using tVX9ConnectionList = std::vector<cJNAutoRefCount<cIVX9NeighborConnection>>;
using tVX9DealList = std::vector<cJNAutoRefCount<cIVX9NeighborDeal>>;
using tVX9CityList = std::vector<cJNAutoRefCount<cIVX9RegionalCity>>;

class cIVX9NeighborsSimulator : public cIKWUnknown {
public:
    // Connections by type and outside cell. Create refuses a type outside 1-12, a cell that takes
    // none and one that has that type already; each made or deleted is told on message server 2.
    virtual bool CreateConnection(int32 type, int32 x, int32 z, bool flag) { return false; }
    virtual bool DeleteConnection(int32 type, int32 x, int32 z, bool flag) { return false; }
    virtual bool HasConnection(int32 type, int32 x, int32 z, bool flag) const { return false; }
    // False when a connection of that type is at the cell already (or the cell takes none);
    // otherwise asks the player, naming the city beyond, and makes it when the player says yes.
    virtual bool RequestCreateConnection(int32 type, int32 x, int32 z, bool flag) { return false; }
    // The connection of the type at the outside cell (no reference added); null when none.
    virtual cIVX9NeighborConnection* FindConnection(int32 type, int32 x, int32 z) const { return nullptr; }
    // The regional city beyond an outside cell (no reference added); null when none.
    virtual cIVX9RegionalCity* FindCityOnOtherSideOfConnection(int32 x, int32 z) const { return nullptr; }
    // The neighbour's connection that meets this one, as its record holds it; empty when none.
    virtual cJNAutoRefCount<cIVX9NeighborConnection>
    FindConnectionOnOtherSide(const cIVX9NeighborConnection* connection) const {
        return {};
    }
    // The first connection of the type toward the city not yet visited this cycle (no reference
    // added); null when none.
    virtual cIVX9NeighborConnection* FindUnvisitedConnection(uint32 type, const cIVX9RegionalCity* city) const {
        return nullptr;
    }
    // Forgets the connections a network piece or power pole that is being removed carried out of
    // the city: those of its types that leave beside one of its cells. True when one went.
    virtual bool DeleteOccupantConnection(cIVX9Occupant* occupant) { return false; }

    // Append to the list, one reference each.
    virtual void GetAllConnections(tVX9ConnectionList& out) const {}
    virtual void GetConnectionsOfType(uint32 type, tVX9ConnectionList& out) const {}
    virtual void GetConnectionsOfTypeToCity(uint32 type, const cIVX9RegionalCity* city,
                                            tVX9ConnectionList& out) const {}

    // Empty the list, then fill it: the cities beside the open one; the distinct established
    // cities beyond its transport connections; and every established city reached through
    // transport connections, directly or through other cities, the open city left out.
    virtual void GetAdjacentCities(tVX9CityList& out, bool includeAll) const { out.clear(); }
    virtual void GetConnectedCities(tVX9CityList& out, bool includeAll) const { out.clear(); }
    virtual void GetAllConnectedCities(tVX9CityList& out, bool includeAll) const { out.clear(); }

    // Append the deals in force of a type (with one city, or with any), one reference each.
    virtual void FindDeals(uint32 type, tVX9DealList& out) const {}
    virtual void FindDeals(uint32 type, const cIVX9RegionalCity* city, tVX9DealList& out) const {}
    // Empties the list, then gives the deals that could be proposed now.
    virtual void ProposeDeals(tVX9DealList& out, bool includeAll) const { out.clear(); }
    // The deals are to be weighed again (a service's figures changed).
    virtual void MarkDealsDirty() {}
    // This month's money of the deals in force, in Quillons.
    virtual int64 GetTotalMonthlyNeighborDealIncome() const { return 0; }
    virtual int64 GetTotalMonthlyNeighborDealExpense() const { return 0; }

protected:
    ~cIVX9NeighborsSimulator() = default;
};

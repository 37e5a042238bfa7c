#include "region/neighbors/vx9_neighbors_simulator.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_class_ids.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "networks/occupants/vx9_power_pole_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "region/model/vx9_regional_city.h"
#include "region/vx9_region_host.h"
#include "region/interfaces/vx9_region_seam.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

namespace {

// The connections of a regional city's record, as the region read them from its file.
const std::vector<sVX9RegionalConnection>* RecordedConnections(cIVX9RegionalCity* city) {
    const cVX9RegionalCity* regional = VX9AsRegionalCity(city);
    return regional != nullptr ? &regional->Connections() : nullptr;
}

bool HoldsCity(const tVX9CityList& list, const cIVX9RegionalCity* city) {
    return std::any_of(list.begin(), list.end(),
                       [&](const cJNAutoRefCount<cIVX9RegionalCity>& c) { return c.get() == city; });
}

// The region cell of a record's connection (its outside cell), from the record's own tile.
bool RecordCell(cIVX9RegionalCity* city, const sVX9RegionalConnection& c, int64& gx, int64& gz) {
    int32 tx = 0, tz = 0;
    if (city == nullptr || !city->GetPosition(tx, tz))
        return false;
    gx = int64(tx) * kVX9CellsPerTile + c.x;
    gz = int64(tz) * kVX9CellsPerTile + c.z;
    return true;
}

} // namespace

bool VX9IsTransportConnection(uint32 type) {
    return VX9IsConnectionType(type) && type != 4 && type != 5 && type != 9;
}

uint32 VX9ConnectionTypeOfNetwork(uint32 networkType) {
    // Road, rail, highway, street, pipe, power line, avenue, subway, light rail, monorail, one-way
    // road, dirt road, ground highway.
    static constexpr uint32 kTypes[13] = {2, 1, 3, 0, 5, 4, 8, 6, 7, 11, 0, 10, 12};
    return networkType < 13 ? kTypes[networkType] : 0;
}

bool VX9IsStoredConnectionCell(int32 x, int32 z) {
    const auto outside = [](int32 v) { return v == -1 || v == 64 || v == 128 || v == 256; };
    return x >= -1 && z >= -1 && x <= 256 && z <= 256 && (outside(x) || outside(z)) && !(x == -1 && z == -1);
}

bool VX9RegionTileBlockedAtCell(int64 cellX, int64 cellZ) {
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    if (region == nullptr || cellX < 0 || cellZ < 0 || cellX >= int64(INT32_MAX) || cellZ >= int64(INT32_MAX))
        return false;
    return region->IsTileBlocked(int32(cellX / kVX9CellsPerTile), int32(cellZ / kVX9CellsPerTile));
}

bool VX9OpenCityCells(int32& originX, int32& originZ, int32& cellsX, int32& cellsZ,
                      cIVX9RegionalCity** open) {
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    cIVX9RegionalCity* city = region != nullptr ? region->GetOpenCity() : nullptr;
    int32 tx = 0, tz = 0, w = 0, h = 0;
    if (city == nullptr || !city->GetPosition(tx, tz) || !city->GetCitySize(w, h) || w <= 0 || h <= 0)
        return false;
    originX = tx * kVX9CellsPerTile;
    originZ = tz * kVX9CellsPerTile;
    cellsX = w * kVX9CellsPerTile;
    cellsZ = h * kVX9CellsPerTile;
    if (open != nullptr)
        *open = city;
    return true;
}

cIVX9RegionalCity* VX9RegionalCityAtCell(int64 cellX, int64 cellZ) {
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    if (region == nullptr || cellX < 0 || cellZ < 0 || cellX >= int64(INT32_MAX) || cellZ >= int64(INT32_MAX))
        return nullptr;
    tVX9RegionalCitySlot* slot =
        region->GetCity(int32(cellX / kVX9CellsPerTile), int32(cellZ / kVX9CellsPerTile));
    return slot != nullptr ? slot->get() : nullptr;
}

bool cVX9NeighborsSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9NeighborsSimulatorIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9NeighborsSimulator*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9NeighborsSimulator::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9NeighborsSimulator::GetKWCLSID() const {
    return kVX9NeighborsSimulatorCLSID;
}

bool cVX9NeighborsSimulator::Init() {
    if (mStarted)
        return true;
    mStarted = true;
    DropStale();
    TakeNeighborsConnections();
    Subscribe(true);
    Tell(kVX9MsgNeighborConnectionsMade, 0, 0, 0);
    return true;
}

bool cVX9NeighborsSimulator::Shutdown() {
    Subscribe(false);
    mStarted = false;
    return true;
}

void cVX9NeighborsSimulator::Subscribe(bool on) {
    if (on == mSubscribed || QP::spMS2 == nullptr)
        return;
    mSubscribed = on;
    auto* self = static_cast<cIKWMessageTarget2*>(this);
    for (uint32 type : {kVX9MsgNetworkPieceRemoved, kVX9MsgNeighborDealStatus}) {
        if (on)
            QP::spMS2->AddNotification(self, type);
        else
            QP::spMS2->RemoveNotification(self, type);
    }
}

bool cVX9NeighborsSimulator::DoMessage(cIKWMessage2* message) {
    if (message == nullptr)
        return false;
    if (message->GetType() == kVX9MsgNetworkPieceRemoved) {
        // The piece comes as the message's object; a bare data pointer is not taken on trust.
        cJNAutoRefCount<cIKWMessage2Standard> standard;
        message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam());
        cIKWUnknown* object = standard ? standard->GetIKWUnknown() : nullptr;
        if (object != nullptr) {
            cJNAutoRefCount<cIVX9Occupant> occupant;
            if (object->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam()))
                DeleteOccupantConnection(occupant);
        }
        return true;
    }
    if (message->GetType() == kVX9MsgNeighborDealStatus) {
        // A service's figures changed, or a deal was cancelled: weigh the deals again. What this
        // tells of its own comes from a deal it drops, which is no longer among them.
        MarkDealsDirty();
        return true;
    }
    return false;
}

void cVX9NeighborsSimulator::DropStale() {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionalCity* open = nullptr;
    if (!VX9OpenCityCells(ox, oz, cx, cz, &open))
        return; // without a region nothing can be judged, and nothing is lost
    // Whether what was made toward the outside cell (x, z) with the city of serial `serial` (0 not
    // known) is toward a city that is gone; the city's serial is given back when it is there.
    const auto gone = [&](int32 x, int32 z, uint32 serial, uint32& now) {
        int32 ix = 0, iz = 0;
        if (!VX9NeighborInnerCell(x, z, cx, cz, ix, iz))
            return true; // it does not leave this city across one side (a record of another size)
        const int64 gx = int64(ox) + x, gz = int64(oz) + z;
        cIVX9RegionalCity* beyond = VX9RegionalCityAtCell(gx, gz);
        if (beyond == nullptr || beyond == open)
            return !VX9RegionTileBlockedAtCell(gx, gz);
        now = beyond->GetCitySerialNumber();
        return serial != 0 && now != 0 && serial != now;
    };
    std::vector<cJNAutoRefCount<cVX9NeighborConnection>> stale;
    for (const auto& c : mConnections) {
        int32 x = 0, z = 0;
        c->GetConnectionCell(x, z);
        uint32 now = 0;
        if (gone(x, z, c->GetCitySerial(), now))
            stale.push_back(c);
        else if (c->GetCitySerial() == 0)
            c->SetCitySerial(now);
    }
    for (const auto& c : stale) {
        int32 x = 0, z = 0;
        c->GetConnectionCell(x, z);
        RemoveConnection(c.get());
        Tell(kVX9MsgNeighborConnectionDeleted, c->GetType(), uint32(x), uint32(z));
    }
    std::vector<cJNAutoRefCount<cVX9NeighborDeal>> staleDeals;
    for (const auto& d : mDeals) {
        uint32 now = 0;
        if (gone(d->Terms().x, d->Terms().z, d->Terms().citySerial, now))
            staleDeals.push_back(d);
    }
    for (const auto& d : staleDeals) {
        mDeals.erase(std::find(mDeals.begin(), mDeals.end(), d));
        VX9TellNeighborDealStatus(d.get(), kVX9DealStatusChanged);
    }
}

void cVX9NeighborsSimulator::Tell(uint32 type, uint32 data1, uint32 data2, uint32 data3) const {
    VX9TellNeighbourMessage(type, data1, data2, data3, nullptr);
}

void VX9TellNeighbourMessage(uint32 type, uint32 data1, uint32 data2, uint32 data3, cIKWUnknown* object) {
    nJNSysServ::tMessageServer2 ms2;
    if (!ms2)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(type);
    message->SetData1(data1);
    message->SetData2(data2);
    message->SetData3(data3);
    if (object != nullptr)
        message->SetIKWUnknown(object);
    ms2->MessageSend(message);
}

void cVX9NeighborsSimulator::TakeNeighborsConnections() {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    cIVX9RegionalCity* open = nullptr;
    if (region == nullptr || !VX9OpenCityCells(ox, oz, cx, cz, &open))
        return;
    tVX9RegionalCityList neighbours;
    region->GetAdjacentCities(neighbours);
    for (const auto& neighbour : neighbours) {
        const std::vector<sVX9RegionalConnection>* recorded = RecordedConnections(neighbour.get());
        if (recorded == nullptr)
            continue;
        int32 nw = 0, nh = 0;
        neighbour->GetCitySize(nw, nh);
        for (const sVX9RegionalConnection& c : *recorded) {
            int64 gx = 0, gz = 0;
            // One made toward an earlier city of this tile is not this city's.
            if (!RecordCell(neighbour.get(), c, gx, gz) ||
                (c.citySerial != 0 && open->GetCitySerialNumber() != 0 && c.citySerial != open->GetCitySerialNumber()))
                continue;
            // The neighbour's connection leaves into this city: here it arrives at the neighbour's
            // cell inside it, which is just outside this city.
            const int64 lx = gx - ox, lz = gz - oz;
            if (lx < 0 || lz < 0 || lx >= cx || lz >= cz)
                continue;
            int32 ix = 0, iz = 0;
            if (!VX9NeighborInnerCell(c.x, c.z, nw * kVX9CellsPerTile, nh * kVX9CellsPerTile, ix, iz))
                continue;
            int32 tx = 0, tz = 0;
            neighbour->GetPosition(tx, tz);
            const int64 mx = int64(tx) * kVX9CellsPerTile + ix - ox,
                        mz = int64(tz) * kVX9CellsPerTile + iz - oz;
            if (mx < INT32_MIN || mx > INT32_MAX || mz < INT32_MIN || mz > INT32_MAX)
                continue;
            if (FindConnection(int32(c.type), int32(mx), int32(mz)) == nullptr)
                CreateConnection(int32(c.type), int32(mx), int32(mz), false);
        }
    }
}

bool cVX9NeighborsSimulator::IsValidConnectionCell(int32 x, int32 z, cIVX9RegionalCity* beyond) {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionalCity* open = nullptr;
    if (!VX9OpenCityCells(ox, oz, cx, cz, &open))
        return false;
    const bool outX = x == -1 || x == cx, outZ = z == -1 || z == cz;
    const bool inX = x >= 0 && x < cx, inZ = z >= 0 && z < cz;
    if (!((outX && inZ) || (outZ && inX)))
        return false;
    if (beyond == nullptr)
        beyond = VX9RegionalCityAtCell(int64(ox) + x, int64(oz) + z);
    return beyond != nullptr && beyond != open;
}

cVX9NeighborConnection* cVX9NeighborsSimulator::FindConnection(int32 type, int32 x, int32 z) const {
    for (const auto& c : mConnections) {
        int32 cx = 0, cz = 0;
        c->GetConnectionCell(cx, cz);
        if (int32(c->GetType()) == type && cx == x && cz == z)
            return c.get();
    }
    return nullptr;
}

bool cVX9NeighborsSimulator::HasConnection(int32 type, int32 x, int32 z, bool) const {
    return FindConnection(type, x, z) != nullptr;
}

bool cVX9NeighborsSimulator::CreateConnection(int32 type, int32 x, int32 z, bool) {
    if (!VX9IsConnectionType(uint32(type)) || FindConnection(type, x, z) != nullptr ||
        mConnections.size() >= kVX9MaxRegionalConnections || !IsValidConnectionCell(x, z, nullptr))
        return false;
    cIVX9RegionalCity* beyond = FindCityOnOtherSideOfConnection(x, z);
    mConnections.emplace_back(
        new cVX9NeighborConnection(uint32(type), x, z, beyond != nullptr ? beyond->GetCitySerialNumber() : 0));
    Tell(kVX9MsgNeighborConnectionCreated, uint32(type), uint32(x), uint32(z));
    return true;
}

bool cVX9NeighborsSimulator::DeleteConnection(int32 type, int32 x, int32 z, bool) {
    cVX9NeighborConnection* found = FindConnection(type, x, z);
    if (found == nullptr)
        return false;
    RemoveConnection(found);
    Tell(kVX9MsgNeighborConnectionDeleted, uint32(type), uint32(x), uint32(z));
    return true;
}

void cVX9NeighborsSimulator::RemoveConnection(const cVX9NeighborConnection* connection) {
    mConnections.erase(std::remove_if(mConnections.begin(), mConnections.end(),
                                      [&](const cJNAutoRefCount<cVX9NeighborConnection>& c) {
                                          return c.get() == connection;
                                      }),
                       mConnections.end());
}

bool cVX9NeighborsSimulator::DeleteOccupantConnection(cIVX9Occupant* occupant) {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (occupant == nullptr || !VX9OpenCityCells(ox, oz, cx, cz))
        return false;
    // The connection types the piece carries, and the cells it stands in.
    std::vector<uint32> types;
    VX9Rect<int32> cells{};
    cJNAutoRefCount<cIVX9NetworkOccupant> piece;
    cJNAutoRefCount<cIVX9PowerPoleOccupant> pole;
    if (occupant->QueryInterface(kIVX9NetworkOccupantIID, piece.AsPPVoidParam())) {
        const uint32 flags = piece->GetNetworkFlag();
        for (uint32 n = 0; n < 13; ++n)
            if ((flags & (1u << n)) != 0 && VX9ConnectionTypeOfNetwork(n) != 0)
                types.push_back(VX9ConnectionTypeOfNetwork(n));
        occupant->GetBoundingCityCells(cells);
    } else if (occupant->QueryInterface(kIVX9PowerPoleOccupantIID, pole.AsPPVoidParam())) {
        types.push_back(4);
        pole->GetCell(cells.left, cells.top);
        cells.right = cells.left;
        cells.bottom = cells.top;
    }
    if (types.empty())
        return false;
    std::vector<cJNAutoRefCount<cVX9NeighborConnection>> going;
    for (const auto& c : mConnections) {
        int32 ix = 0, iz = 0;
        if (std::find(types.begin(), types.end(), c->GetType()) != types.end() &&
            c->GetConnectionInnerCell(ix, iz, cx, cz) && ix >= cells.left && ix <= cells.right &&
            iz >= cells.top && iz <= cells.bottom)
            going.push_back(c);
    }
    for (const auto& c : going) {
        int32 x = 0, z = 0;
        c->GetConnectionCell(x, z);
        RemoveConnection(c.get());
        Tell(kVX9MsgNeighborConnectionDeleted, c->GetType(), uint32(x), uint32(z));
    }
    return !going.empty();
}

cIVX9RegionalCity* cVX9NeighborsSimulator::FindCityOnOtherSideOfConnection(int32 x, int32 z) const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionalCity* open = nullptr;
    if (!VX9OpenCityCells(ox, oz, cx, cz, &open))
        return nullptr;
    cIVX9RegionalCity* beyond = VX9RegionalCityAtCell(int64(ox) + x, int64(oz) + z);
    return beyond != open ? beyond : nullptr;
}

cJNAutoRefCount<cIVX9NeighborConnection>
cVX9NeighborsSimulator::FindConnectionOnOtherSide(const cIVX9NeighborConnection* connection) const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (connection == nullptr || !VX9OpenCityCells(ox, oz, cx, cz))
        return {};
    int32 x = 0, z = 0, ix = 0, iz = 0;
    connection->GetConnectionCell(x, z);
    if (!VX9NeighborInnerCell(x, z, cx, cz, ix, iz))
        return {};
    cIVX9RegionalCity* beyond = FindCityOnOtherSideOfConnection(x, z);
    const std::vector<sVX9RegionalConnection>* recorded = RecordedConnections(beyond);
    if (recorded == nullptr)
        return {};
    for (const sVX9RegionalConnection& c : *recorded) {
        int64 gx = 0, gz = 0;
        // The neighbour's connection leaves into this city's inner cell beside this one.
        if (c.type == connection->GetType() && RecordCell(beyond, c, gx, gz) && gx == int64(ox) + ix &&
            gz == int64(oz) + iz)
            return cJNAutoRefCount<cIVX9NeighborConnection>(new cVX9NeighborConnection(c.type, c.x, c.z));
    }
    return {};
}

bool cVX9NeighborsSimulator::RequestCreateConnection(int32 type, int32 x, int32 z, bool flag) {
    if (FindConnection(type, x, z) != nullptr || !VX9IsConnectionType(uint32(type)))
        return false;
    cIVX9RegionalCity* beyond = FindCityOnOtherSideOfConnection(x, z);
    cIVX9RegionHost* host = VX9GetRegionHost();
    if (beyond == nullptr || host == nullptr)
        return false;
    cJNString name;
    beyond->GetCityName(name);
    if (name.Strlen() == 0)
        name = "the neighbouring city";
    cJNString text("Connect to ");
    text += name;
    text += "?";
    if (!host->AskYesNo(cJNString("Neighbour connection"), text))
        return false;
    return CreateConnection(type, x, z, flag);
}

void cVX9NeighborsSimulator::GetAllConnections(tVX9ConnectionList& out) const {
    for (const auto& c : mConnections)
        out.emplace_back(c.get());
}

void cVX9NeighborsSimulator::GetConnectionsOfType(uint32 type, tVX9ConnectionList& out) const {
    for (const auto& c : mConnections)
        if (c->GetType() == type)
            out.emplace_back(c.get());
}

void cVX9NeighborsSimulator::GetConnectionsOfTypeToCity(uint32 type, const cIVX9RegionalCity* city,
                                                        tVX9ConnectionList& out) const {
    for (const auto& c : mConnections)
        if (c->GetType() == type && c->GetCityOnOtherSideOfConnection() == city)
            out.emplace_back(c.get());
}

cIVX9NeighborConnection* cVX9NeighborsSimulator::FindUnvisitedConnection(uint32 type,
                                                                         const cIVX9RegionalCity* city) const {
    for (const auto& c : mConnections)
        if (c->GetType() == type && !c->GetVisitedThisCycle() && c->GetCityOnOtherSideOfConnection() == city)
            return c.get();
    return nullptr;
}

void cVX9NeighborsSimulator::GetAdjacentCities(tVX9CityList& out, bool) const {
    out.clear();
    if (cIVX9RegionSeam* region = VX9GetRegionSeam())
        region->GetAdjacentCities(out);
}

void cVX9NeighborsSimulator::GetConnectedCities(tVX9CityList& out, bool) const {
    out.clear();
    for (const auto& c : mConnections) {
        if (!VX9IsTransportConnection(c->GetType()))
            continue;
        cIVX9RegionalCity* beyond = c->GetCityOnOtherSideOfConnection();
        if (beyond != nullptr && beyond->GetEstablished() && !HoldsCity(out, beyond))
            out.emplace_back(beyond);
    }
}

void cVX9NeighborsSimulator::GetAllConnectedCities(tVX9CityList& out, bool includeAll) const {
    GetConnectedCities(out, includeAll);
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionalCity* open = nullptr;
    VX9OpenCityCells(ox, oz, cx, cz, &open);
    // Outward through the records of the cities reached, each visited once.
    for (size_t next = 0; next < out.size(); ++next) {
        cIVX9RegionalCity* city = out[next].get();
        const std::vector<sVX9RegionalConnection>* recorded = RecordedConnections(city);
        if (recorded == nullptr)
            continue;
        for (const sVX9RegionalConnection& c : *recorded) {
            int64 gx = 0, gz = 0;
            if (!VX9IsTransportConnection(c.type) || !RecordCell(city, c, gx, gz))
                continue;
            cIVX9RegionalCity* beyond = VX9RegionalCityAtCell(gx, gz);
            if (beyond != nullptr && beyond != open && beyond->GetEstablished() && !HoldsCity(out, beyond) &&
                (c.citySerial == 0 || c.citySerial == beyond->GetCitySerialNumber()))
                out.emplace_back(beyond);
        }
    }
}

void cVX9NeighborsSimulator::FindDeals(uint32 type, tVX9DealList& out) const {
    for (const auto& d : mDeals)
        if (d->GetType() == type && !d->IsCancelled())
            out.emplace_back(d.get());
}

void cVX9NeighborsSimulator::FindDeals(uint32 type, const cIVX9RegionalCity* city, tVX9DealList& out) const {
    for (const auto& d : mDeals)
        if (d->GetType() == type && !d->IsCancelled() && city != nullptr &&
            d->GetCityOnOtherSideOfConnection() == city)
            out.emplace_back(d.get());
}

void cVX9NeighborsSimulator::MarkDealsDirty() {
    std::vector<cJNAutoRefCount<cVX9NeighborDeal>> dropped;
    for (const auto& d : mDeals)
        if (d->IsCancelled() || d->GetCityOnOtherSideOfConnection() == nullptr)
            dropped.push_back(d);
    if (dropped.empty())
        return;
    mDeals.erase(std::remove_if(mDeals.begin(), mDeals.end(),
                                [&](const cJNAutoRefCount<cVX9NeighborDeal>& d) {
                                    return std::find(dropped.begin(), dropped.end(), d) != dropped.end();
                                }),
                 mDeals.end());
    // A cancelled deal told its status as it was cancelled; one whose city went is told here.
    for (const auto& d : dropped)
        if (!d->IsCancelled())
            VX9TellNeighborDealStatus(d.get(), kVX9DealStatusChanged);
}

int64 cVX9NeighborsSimulator::DealMoney(bool income) const {
    int64 sum = 0;
    for (const auto& d : mDeals) {
        if (d->IsCancelled() || !d->CheckFlagsAnd(kVX9DealFlagActive) || VX9IsIncomeDeal(d->GetType()) != income)
            continue;
        // Costs are 0 or more: the sum stops at the largest amount.
        sum = d->GetCost() > INT64_MAX - sum ? INT64_MAX : sum + d->GetCost();
    }
    return sum;
}

int64 cVX9NeighborsSimulator::GetTotalMonthlyNeighborDealIncome() const {
    return DealMoney(true);
}

int64 cVX9NeighborsSimulator::GetTotalMonthlyNeighborDealExpense() const {
    return DealMoney(false);
}

bool cVX9NeighborsSimulator::AddDeal(const sVX9NeighborDealTerms& terms) {
    // Checked as a record's deal is: written and read back.
    cJNMemOStream out;
    sVX9NeighborDealTerms checked;
    if (mDeals.size() >= kVX9MaxNeighborDeals || !VX9WriteNeighborDeal(out, terms))
        return false;
    cJNMemIStream in(out.GetData(), out.GetSize());
    if (!VX9ReadNeighborDeal(in, checked))
        return false;
    mDeals.emplace_back(new cVX9NeighborDeal(checked));
    return true;
}

bool cVX9NeighborsSimulator::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVX9NeighborsRecordVersion);
    stream.SetUint32(uint32(mConnections.size()));
    for (const auto& c : mConnections) {
        int32 x = 0, z = 0;
        c->GetConnectionCell(x, z);
        stream.SetUint32(c->GetType());
        stream.SetSint32(x);
        stream.SetSint32(z);
        stream.SetUint8(c->GetIsActive() ? 1 : 0);
        stream.SetUint32(c->GetCitySerial());
    }
    uint32 kept = 0;
    for (const auto& d : mDeals)
        kept += d->IsCancelled() ? 0 : 1;
    stream.SetUint32(kept);
    for (const auto& d : mDeals)
        if (!d->IsCancelled())
            VX9WriteNeighborDeal(stream, d->Terms());
    return !stream.GetError();
}

bool cVX9NeighborsSimulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint32 count = 0;
    if (!stream.GetUint16(version) || version < 1 || version > kVX9NeighborsRecordVersion ||
        !stream.GetUint32(count) || count > kVX9MaxRegionalConnections)
        return false;
    std::vector<cJNAutoRefCount<cVX9NeighborConnection>> read;
    for (uint32 i = 0; i < count; ++i) {
        uint32 type = 0, serial = 0;
        int32 x = 0, z = 0;
        uint8 active = 0;
        if (!stream.GetUint32(type) || !stream.GetSint32(x) || !stream.GetSint32(z) ||
            !stream.GetUint8(active) || (version >= 2 && !stream.GetUint32(serial)) ||
            !VX9IsConnectionType(type) || active > 1)
            return false;
        // The city's own size is checked as it starts.
        if (!VX9IsStoredConnectionCell(x, z))
            return false;
        read.emplace_back(new cVX9NeighborConnection(type, x, z, serial));
        read.back()->SetIsActive(active != 0);
    }
    std::vector<cJNAutoRefCount<cVX9NeighborDeal>> deals;
    if (version >= 2) {
        if (!stream.GetUint32(count) || count > kVX9MaxNeighborDeals)
            return false;
        for (uint32 i = 0; i < count; ++i) {
            sVX9NeighborDealTerms terms;
            if (!VX9ReadNeighborDeal(stream, terms))
                return false;
            deals.emplace_back(new cVX9NeighborDeal(terms));
        }
    }
    if (stream.GetError())
        return false;
    mConnections = std::move(read);
    mDeals = std::move(deals);
    return true;
}

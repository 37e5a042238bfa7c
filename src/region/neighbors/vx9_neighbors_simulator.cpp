#include "region/neighbors/vx9_neighbors_simulator.h"

#include <algorithm>

#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_class_ids.h"
#include "region/model/vx9_regional_city.h"
#include "region/vx9_region_host.h"
#include "region/interfaces/vx9_region_seam.h"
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

// The cell inside a city of `cellsX` x `cellsZ` cells beside its outside cell (x, z).
void InnerOf(int32 x, int32 z, int32 cellsX, int32 cellsZ, int32& ix, int32& iz) {
    ix = x == -1 ? 0 : x == cellsX ? cellsX - 1 : x;
    iz = z == -1 ? 0 : z == cellsZ ? cellsZ - 1 : z;
}

} // namespace

bool VX9IsTransportConnection(uint32 type) {
    return VX9IsConnectionType(type) && type != 4 && type != 5 && type != 9;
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
    // A stored connection that does not leave this city across one side (one read for a city of
    // another size) goes.
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (VX9OpenCityCells(ox, oz, cx, cz)) {
        mConnections.erase(std::remove_if(mConnections.begin(), mConnections.end(),
                                          [&](const cJNAutoRefCount<cVX9NeighborConnection>& c) {
                                              int32 ix = 0, iz = 0;
                                              return !c->GetConnectionInnerCell(ix, iz, cx, cz);
                                          }),
                           mConnections.end());
    }
    TakeNeighborsConnections();
    Tell(kVX9MsgNeighborConnectionsMade, 0, 0, 0);
    return true;
}

bool cVX9NeighborsSimulator::Shutdown() {
    mStarted = false;
    return true;
}

void cVX9NeighborsSimulator::Tell(uint32 type, uint32 data1, uint32 data2, uint32 data3) const {
    nJNSysServ::tMessageServer2 ms2;
    if (!ms2)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard());
    message->SetType(type);
    message->SetData1(data1);
    message->SetData2(data2);
    message->SetData3(data3);
    ms2->MessageSend(message);
}

void cVX9NeighborsSimulator::TakeNeighborsConnections() {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    if (region == nullptr || !VX9OpenCityCells(ox, oz, cx, cz))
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
            if (!RecordCell(neighbour.get(), c, gx, gz))
                continue;
            // The neighbour's connection leaves into this city: here it arrives at the neighbour's
            // cell inside it, which is just outside this city.
            const int64 lx = gx - ox, lz = gz - oz;
            if (lx < 0 || lz < 0 || lx >= cx || lz >= cz)
                continue;
            int32 ix = 0, iz = 0;
            InnerOf(c.x, c.z, nw * kVX9CellsPerTile, nh * kVX9CellsPerTile, ix, iz);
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
    mConnections.emplace_back(new cVX9NeighborConnection(uint32(type), x, z));
    Tell(kVX9MsgNeighborConnectionCreated, uint32(type), uint32(x), uint32(z));
    return true;
}

bool cVX9NeighborsSimulator::DeleteConnection(int32 type, int32 x, int32 z, bool) {
    cVX9NeighborConnection* found = FindConnection(type, x, z);
    if (found == nullptr)
        return false;
    mConnections.erase(
        std::remove_if(mConnections.begin(), mConnections.end(),
                       [&](const cJNAutoRefCount<cVX9NeighborConnection>& c) { return c.get() == found; }),
        mConnections.end());
    Tell(kVX9MsgNeighborConnectionDeleted, uint32(type), uint32(x), uint32(z));
    return true;
}

cIVX9RegionalCity* cVX9NeighborsSimulator::FindCityOnOtherSideOfConnection(int32 x, int32 z) const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    cIVX9RegionalCity* open = nullptr;
    if (!VX9OpenCityCells(ox, oz, cx, cz, &open))
        return nullptr;
    cIVX9RegionalCity* beyond = VX9RegionalCityAtCell(int64(ox) + x, int64(oz) + z);
    return beyond != open ? beyond : nullptr;
}

cJNAutoRefCount<cVX9NeighborConnection>
cVX9NeighborsSimulator::FindConnectionOnOtherSide(const cVX9NeighborConnection* connection) const {
    int32 ox = 0, oz = 0, cx = 0, cz = 0;
    if (connection == nullptr || !VX9OpenCityCells(ox, oz, cx, cz))
        return {};
    int32 x = 0, z = 0, ix = 0, iz = 0;
    connection->GetConnectionCell(x, z);
    InnerOf(x, z, cx, cz, ix, iz);
    cIVX9RegionalCity* beyond = FindCityOnOtherSideOfConnection(x, z);
    const std::vector<sVX9RegionalConnection>* recorded = RecordedConnections(beyond);
    if (recorded == nullptr)
        return {};
    for (const sVX9RegionalConnection& c : *recorded) {
        int64 gx = 0, gz = 0;
        // The neighbour's connection leaves into this city's inner cell beside this one.
        if (c.type == connection->GetType() && RecordCell(beyond, c, gx, gz) && gx == int64(ox) + ix &&
            gz == int64(oz) + iz)
            return cJNAutoRefCount<cVX9NeighborConnection>(new cVX9NeighborConnection(c.type, c.x, c.z));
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
    out.insert(out.end(), mConnections.begin(), mConnections.end());
}

void cVX9NeighborsSimulator::GetConnectionsOfType(uint32 type, tVX9ConnectionList& out) const {
    for (const auto& c : mConnections)
        if (c->GetType() == type)
            out.push_back(c);
}

void cVX9NeighborsSimulator::GetConnectionsOfTypeToCity(uint32 type, const cIVX9RegionalCity* city,
                                                        tVX9ConnectionList& out) const {
    for (const auto& c : mConnections)
        if (c->GetType() == type && c->GetCityOnOtherSideOfConnection() == city)
            out.push_back(c);
}

cVX9NeighborConnection* cVX9NeighborsSimulator::FindUnvisitedConnection(uint32 type,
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
            if (beyond != nullptr && beyond != open && beyond->GetEstablished() && !HoldsCity(out, beyond))
                out.emplace_back(beyond);
        }
    }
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
    }
    return !stream.GetError();
}

bool cVX9NeighborsSimulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint32 count = 0;
    if (!stream.GetUint16(version) || version != kVX9NeighborsRecordVersion || !stream.GetUint32(count) ||
        count > kVX9MaxRegionalConnections)
        return false;
    tVX9ConnectionList read;
    for (uint32 i = 0; i < count; ++i) {
        uint32 type = 0;
        int32 x = 0, z = 0;
        uint8 active = 0;
        if (!stream.GetUint32(type) || !stream.GetSint32(x) || !stream.GetSint32(z) ||
            !stream.GetUint8(active) || !VX9IsConnectionType(type) || active > 1)
            return false;
        // A cell on no border of any city (both coordinates outside, or two cells off) is no
        // connection's; the city's own size is checked as it starts.
        const bool outX = x == -1 || x == 256 || x == 128 || x == 64,
                   outZ = z == -1 || z == 256 || z == 128 || z == 64;
        if (x < -1 || z < -1 || x > 256 || z > 256 || !(outX || outZ) || (x == -1 && z == -1))
            return false;
        read.emplace_back(new cVX9NeighborConnection(type, x, z));
        read.back()->SetIsActive(active != 0);
    }
    if (stream.GetError())
        return false;
    mConnections = std::move(read);
    return true;
}

#include "region/model/vx9_regional_city.h"

#include <cmath>

#include "city/city/vx9_city_interface.h"
#include "framework/object/game_class_ids.h"
#include "persist/savegame/vx9_regional_city_record.h"
#include "region/model/vx9_region_settings.h"
#include "region/model/vx9_region_tiles.h"
#include "region/neighbors/vx9_neighbors_simulator.h"
#include "util/text/jn_string.h"

namespace {

// One description of the body that both directions walk: the writer stores each field, the reader
// loads it and checks it against its rule. Fields read into a copy, kept only when all were read.
class cBodyWriter {
public:
    explicit cBodyWriter(cIKWOStream& stream) : mStream(stream) {}
    static constexpr bool kReading = false;
    bool U8(bool& v) { return mStream.SetUint8(v ? 1 : 0); }
    bool U16(uint16& v) { return mStream.SetUint16(v); }
    bool U32(uint32& v) { return mStream.SetUint32(v); }
    bool I32(int32& v) { return mStream.SetSint32(v); }
    bool F32(float& v) { return mStream.SetFloat32(v); }
    bool F64(double& v) { return mStream.SetFloat64(v); }
    bool Text(std::string& v) {
        const std::string kept = VX9CutName(v);
        return mStream.SetUint32(uint32(kept.size())) &&
               (kept.empty() || mStream.SetVoid(kept.data(), uint32(kept.size())));
    }
    bool Count(uint32& count, uint32) { return mStream.SetUint32(count); }
    bool Ok() const { return !mStream.GetError(); }

private:
    cIKWOStream& mStream;
};

class cBodyReader {
public:
    explicit cBodyReader(cIKWIStream& stream) : mStream(stream) {}
    static constexpr bool kReading = true;
    bool U8(bool& v) {
        uint8 byte = 0;
        if (!mStream.GetUint8(byte) || byte > 1)
            return false;
        v = byte != 0;
        return true;
    }
    bool U16(uint16& v) { return mStream.GetUint16(v); }
    bool U32(uint32& v) { return mStream.GetUint32(v); }
    bool I32(int32& v) { return mStream.GetSint32(v); }
    bool F32(float& v) { return mStream.GetFloat32(v) && std::isfinite(v); }
    bool F64(double& v) { return mStream.GetFloat64(v) && std::isfinite(v); }
    bool Text(std::string& v) {
        uint32 length = 0;
        if (!mStream.GetUint32(length) || length > kVX9MaxStoredNameBytes)
            return false;
        std::string bytes(length, '\0');
        if (length != 0 && !mStream.GetVoid(bytes.data(), length))
            return false;
        v = VX9CutName(bytes);
        return true;
    }
    bool Count(uint32& count, uint32 limit) { return mStream.GetUint32(count) && count <= limit; }
    bool Ok() const { return !mStream.GetError(); }

private:
    cIKWIStream& mStream;
};

template <typename tArchive> bool Transfer(tArchive& a, sVX9RegionalCityBody& b) {
    uint16 version = kVX9RegionalCityBodyVersion;
    if (!a.U16(version) || version < 1 || version > kVX9RegionalCityBodyVersion)
        return false;
    if (!(a.U32(b.serial) && a.I32(b.tileX) && a.I32(b.tileZ) && a.I32(b.sizeX) && a.I32(b.sizeZ)))
        return false;
    const auto sizeOk = [](int32 s) { return s == 1 || s == 2 || s == 4; };
    if (!sizeOk(b.sizeX) || !sizeOk(b.sizeZ) || b.tileX < 0 || b.tileZ < 0 ||
        b.tileX >= int32(kVX9MaxRegionSide) || b.tileZ >= int32(kVX9MaxRegionSide))
        return false;
    if (!(a.Text(b.name) && a.Text(b.mayor) && a.Text(b.utilityAdvisor) && a.U8(b.established) &&
          a.U32(b.tutorial) && a.F32(b.workforce)))
        return false;

    uint32 count = uint32(b.populations.size());
    if (!a.Count(count, kVX9MaxRegionalPopulations))
        return false;
    if constexpr (tArchive::kReading)
        b.populations.assign(count, {});
    for (sVX9RegionalPopulation& p : b.populations)
        if (!(a.U32(p.id) && a.U32(p.population) && a.U8(p.hasExtrapolated) && a.I32(p.extrapolated)))
            return false;

    count = uint32(b.taxes.size());
    if (!a.Count(count, kVX9MaxRegionalTaxRates))
        return false;
    if constexpr (tArchive::kReading)
        b.taxes.assign(count, {});
    for (auto& [type, rate] : b.taxes)
        if (!(a.U32(type) && a.F32(rate)))
            return false;

    for (int kind = 0; kind < 3; ++kind)
        if (!(a.F64(b.imported[kind]) && a.F64(b.exported[kind])))
            return false;

    count = uint32(b.connections.size());
    if (!a.Count(count, kVX9MaxRegionalConnections))
        return false;
    if constexpr (tArchive::kReading)
        b.connections.assign(count, {});
    const int32 cellsX = b.sizeX * kVX9CellsPerTile, cellsZ = b.sizeZ * kVX9CellsPerTile;
    for (sVX9RegionalConnection& c : b.connections) {
        if (!(a.U32(c.type) && a.I32(c.x) && a.I32(c.z) && (version < 2 || a.U32(c.citySerial))))
            return false;
        // A connection leaves across one side: one coordinate just outside, the other inside.
        const bool outsideX = c.x == -1 || c.x == cellsX, outsideZ = c.z == -1 || c.z == cellsZ;
        const bool insideX = c.x >= 0 && c.x < cellsX, insideZ = c.z >= 0 && c.z < cellsZ;
        if (!VX9IsConnectionType(c.type) || !((outsideX && insideZ) || (outsideZ && insideX)))
            return false;
    }
    return a.Ok();
}

} // namespace

bool VX9WriteRegionalCityBody(cIKWOStream& stream, const sVX9RegionalCityBody& body) {
    cBodyWriter writer(stream);
    sVX9RegionalCityBody copy = body;
    return Transfer(writer, copy);
}

bool VX9ReadRegionalCityBody(cIKWIStream& stream, sVX9RegionalCityBody& body) {
    cBodyReader reader(stream);
    sVX9RegionalCityBody read;
    if (!Transfer(reader, read))
        return false;
    body = std::move(read);
    return true;
}

bool cVX9RegionalCity::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9RegionalCityIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9RegionalCity*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9RegionalCity::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9RegionalCity::GetKWCLSID() const {
    return kVX9RegionalCityCLSID;
}

bool cVX9RegionalCity::GetCitySaveFilePath(cIKWString& path) const {
    path.FromChar(mSavePath.c_str(), uint32(mSavePath.size()));
    return true;
}

bool cVX9RegionalCity::SetCitySaveFilePath(const cIKWString& path) {
    mSavePath.assign(path.Data(), path.Strlen());
    return true;
}

bool cVX9RegionalCity::GetPosition(int32& x, int32& z) const {
    x = mBody.tileX;
    z = mBody.tileZ;
    return true;
}

bool cVX9RegionalCity::GetCitySize(int32& width, int32& depth) const {
    width = mBody.sizeX;
    depth = mBody.sizeZ;
    return true;
}

bool cVX9RegionalCity::GetCityName(cIKWString& name) const {
    name.FromChar(mBody.name.c_str(), uint32(mBody.name.size()));
    return true;
}

bool cVX9RegionalCity::GetMayorName(cIKWString& name) const {
    name.FromChar(mBody.mayor.c_str(), uint32(mBody.mayor.size()));
    return true;
}

uint32 cVX9RegionalCity::GetPopulation(uint32 demandId) const {
    for (const sVX9RegionalPopulation& p : mBody.populations)
        if (p.id == demandId)
            return p.population;
    return 0;
}

float cVX9RegionalCity::GetExtrapolatedPopulation(uint32 demandId) const {
    for (const sVX9RegionalPopulation& p : mBody.populations)
        if (p.id == demandId)
            return p.hasExtrapolated ? float(p.extrapolated) : float(p.population);
    return 0.0f;
}

void cVX9RegionalCity::ExtrapolateGrowth(uint32 demandId, float amount) {
    if (!std::isfinite(amount))
        return;
    sVX9RegionalPopulation* entry = nullptr;
    for (sVX9RegionalPopulation& p : mBody.populations)
        if (p.id == demandId)
            entry = &p;
    if (entry == nullptr) {
        if (mBody.populations.size() >= kVX9MaxRegionalPopulations)
            return;
        mBody.populations.push_back({demandId, 0, false, 0});
        entry = &mBody.populations.back();
    }
    const double base = entry->hasExtrapolated ? entry->extrapolated : double(entry->population);
    const double next = std::trunc(base + amount);
    entry->extrapolated = int32(std::fmax(-2147483648.0, std::fmin(2147483647.0, next)));
    entry->hasExtrapolated = true;
}

float cVX9RegionalCity::GetTaxRate(uint32 developerType) const {
    for (const auto& [type, rate] : mBody.taxes)
        if (type == developerType)
            return rate;
    return kVX9DefaultTaxRate;
}

double cVX9RegionalCity::GetImported(uint32 kind) const {
    return kind >= 1 && kind <= 3 ? mBody.imported[kind - 1] : 0.0;
}

double cVX9RegionalCity::GetExported(uint32 kind) const {
    return kind >= 1 && kind <= 3 ? mBody.exported[kind - 1] : 0.0;
}

void cVX9RegionalCity::SetUtilityAdvisorName(const std::string& name) {
    mBody.utilityAdvisor = VX9CutName(name);
}

void cVX9RegionalCity::SetTile(int32 x, int32 z, int32 size) {
    mBody.tileX = x;
    mBody.tileZ = z;
    mBody.sizeX = mBody.sizeZ = size;
}

void cVX9RegionalCity::SetCityName(const std::string& name) {
    mBody.name = VX9CutName(name);
}

void cVX9RegionalCity::SetMayorName(const std::string& name) {
    mBody.mayor = VX9CutName(name);
}

void cVX9RegionalCity::SetConnections(std::vector<sVX9RegionalConnection> connections) {
    if (connections.size() > kVX9MaxRegionalConnections)
        connections.resize(kVX9MaxRegionalConnections);
    mBody.connections = std::move(connections);
}

bool cVX9RegionalCity::SetupCity(cIVX9City* city) {
    if (city == nullptr)
        return false;
    if (mBody.serial == 0)
        mBody.serial = VX9CreateCitySerialNumber();
    city->SetCitySerialNumber(mBody.serial);
    // The ground itself is made flat at the region's base height as the terrain starts.
    return city->SetSize(float(mBody.sizeX * kVX9CellsPerTile) * kVX9CellWorldSize,
                         float(mBody.sizeZ * kVX9CellsPerTile) * kVX9CellWorldSize);
}

bool cVX9RegionalCity::UpdateCityCache(cIVX9City* city) {
    if (city == nullptr)
        return false;
    cJNString text;
    city->GetCityName(text);
    SetCityName(text.str());
    city->GetMayorName(text);
    SetMayorName(text.str());
    mBody.established = city->GetEstablished();
    if (const uint32 serial = city->GetCitySerialNumber(); serial != 0)
        mBody.serial = serial;
    // The connections that leave the city, so that its neighbours find them as they open.
    if (cIVX9NeighborsSimulator* neighbours = city->GetNeighborsSimulator()) {
        tVX9ConnectionList connections;
        neighbours->GetAllConnections(connections);
        std::vector<sVX9RegionalConnection> kept;
        const int32 cellsX = mBody.sizeX * kVX9CellsPerTile, cellsZ = mBody.sizeZ * kVX9CellsPerTile;
        for (const auto& c : connections) {
            int32 x = 0, z = 0, ix = 0, iz = 0;
            c->GetConnectionCell(x, z);
            const auto* own = dynamic_cast<const cVX9NeighborConnection*>(c.get());
            if (VX9NeighborInnerCell(x, z, cellsX, cellsZ, ix, iz))
                kept.push_back({c->GetType(), x, z, own != nullptr ? own->GetCitySerial() : 0});
        }
        SetConnections(std::move(kept));
    }
    return true;
}

cVX9RegionalCity* VX9AsRegionalCity(cIVX9RegionalCity* city) {
    return dynamic_cast<cVX9RegionalCity*>(city);
}

const cVX9RegionalCity* VX9AsRegionalCity(const cIVX9RegionalCity* city) {
    return dynamic_cast<const cVX9RegionalCity*>(city);
}

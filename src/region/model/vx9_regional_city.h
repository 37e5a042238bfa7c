// cVX9RegionalCity (class 0x6A037C24): one city of a region as the region knows it without loading
// it. Its body is stored in the city's own file (the regional-city record) and, for a neighbour,
// rewritten into the neighbour's file when a city beside it is saved, so that each city's file says
// what the region screen shows of it and which connections reach it from its neighbours.
//
// The body, after the record's own version word (all little-endian):
//   u16 body version (2; 1 is read)
//   u32 serial number; i32 tile x, tile z; i32 size x, size z (tiles, 1, 2 or 4)
//   name, mayor name, utility advisor's name: u32 length, the bytes (at most 4096 read, 511 kept)
//   u8 established; u32 tutorial id (0xFFFFFFFF none); f32 workforce percentage
//   u32 count (at most 256) of populations: u32 demand id, u32 population, u8 has extrapolated,
//       i32 extrapolated value
//   u32 count (at most 16) of tax rates: u32 developer type, f32 rate
//   f64 imported, f64 exported of power, water and garbage (kinds 1 to 3, in that order)
//   u32 count (at most 4096) of connections: u32 type (1 to 12), i32 x, i32 z (the cell just
//       outside this city where the connection leaves it, in its own cells), u32 serial number of
//       the city it leads to, 0 when not known (version 2)
// Every count, length, size and type is checked before anything is kept: a body that breaks one is
// refused whole, and the object keeps what it held.
#pragma once

#include <string>
#include <vector>

#include "region/interfaces/vx9_regional_city_interface.h"
#include "util/io/kw_stream.h"

inline constexpr uint16 kVX9RegionalCityBodyVersion = 2;
inline constexpr uint32 kVX9MaxRegionalPopulations = 256;
inline constexpr uint32 kVX9MaxRegionalTaxRates = 16;
inline constexpr uint32 kVX9MaxRegionalConnections = 4096;
inline constexpr uint32 kVX9MaxStoredNameBytes = 4096;
// The cells of one region tile a side.
inline constexpr int32 kVX9CellsPerTile = 64;
// The world units of one cell.
inline constexpr float kVX9CellWorldSize = 16.0f;
// The tax rate of a developer type a city does not keep.
inline constexpr float kVX9DefaultTaxRate = 7.0f;

// The connection types a neighbour connection may have.
inline bool VX9IsConnectionType(uint32 type) {
    return type >= 1 && type <= 12;
}

struct sVX9RegionalConnection {
    uint32 type = 0;
    int32 x = 0;
    int32 z = 0;
    // The city the connection leads to, 0 when not known: a city founded on that tile later takes
    // none of it.
    uint32 citySerial = 0;
    bool operator==(const sVX9RegionalConnection&) const = default;
};

struct sVX9RegionalPopulation {
    uint32 id = 0;
    uint32 population = 0;
    bool hasExtrapolated = false;
    int32 extrapolated = 0;
    bool operator==(const sVX9RegionalPopulation&) const = default;
};

struct sVX9RegionalCityBody {
    uint32 serial = 0;
    int32 tileX = 0;
    int32 tileZ = 0;
    int32 sizeX = 1;
    int32 sizeZ = 1;
    std::string name;
    std::string mayor;
    std::string utilityAdvisor;
    bool established = false;
    uint32 tutorial = kVX9NoTutorial;
    float workforce = 0.0f;
    std::vector<sVX9RegionalPopulation> populations;
    std::vector<std::pair<uint32, float>> taxes;
    double imported[3] = {0, 0, 0};
    double exported[3] = {0, 0, 0};
    std::vector<sVX9RegionalConnection> connections;
    bool operator==(const sVX9RegionalCityBody&) const = default;
};

bool VX9WriteRegionalCityBody(cIKWOStream& stream, const sVX9RegionalCityBody& body);
// False, with `body` unchanged, when the stream ends early or a field breaks its rule.
bool VX9ReadRegionalCityBody(cIKWIStream& stream, sVX9RegionalCityBody& body);

class cVX9RegionalCity final : public cIVX9RegionalCity, public cIKWSerializable {
public:
    cVX9RegionalCity() = default;
    cVX9RegionalCity(const cVX9RegionalCity&) = delete;
    cVX9RegionalCity& operator=(const cVX9RegionalCity&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    uint32 GetCitySerialNumber() const override { return mBody.serial; }
    bool GetCitySaveFilePath(cIKWString& path) const override;
    bool GetPosition(int32& x, int32& z) const override;
    bool GetCitySize(int32& width, int32& depth) const override;
    bool SetupCity(cIVX9City* city) override;
    bool UpdateCityCache(cIVX9City* city) override;
    bool GetCityName(cIKWString& name) const override;
    bool GetMayorName(cIKWString& name) const override;
    bool GetEstablished() const override { return mBody.established; }
    uint32 GetTutorialGUID() const override { return mBody.tutorial; }
    uint32 GetPopulation(uint32 demandId) const override;

    bool Write(cIKWOStream& stream) const override { return VX9WriteRegionalCityBody(stream, mBody); }
    bool Read(cIKWIStream& stream) override { return VX9ReadRegionalCityBody(stream, mBody); }
    uint32 GetKWCLSID() const override;

    // The extrapolated value of a demand id, or its population when it has none.
    float GetExtrapolatedPopulation(uint32 demandId) const;
    // Adds to the extrapolated value (kept truncated to a whole number).
    void ExtrapolateGrowth(uint32 demandId, float amount);
    float GetTaxRate(uint32 developerType) const;
    // How much more growth of a developer type the city may take: none is allowed beyond what it
    // has (docs/regions.md), so 0.
    float GetAllowableExtrapolation(uint32 developerType) const { return 0.0f; }
    float GetWorkforcePercentage() const { return mBody.workforce; }
    // Kinds 1 power, 2 water, 3 garbage; 0 for any other.
    double GetImported(uint32 kind) const;
    double GetExported(uint32 kind) const;
    void SetUtilityAdvisorName(const std::string& name);
    void SetTutorialGUID(uint32 id) { mBody.tutorial = id; }

    void SetTile(int32 x, int32 z, int32 size);
    void SetCitySerialNumber(uint32 serial) { mBody.serial = serial; }
    void SetCitySaveFilePath(const std::string& path) { mSavePath = path; }
    bool SetCitySaveFilePath(const cIKWString& path) override;
    const std::string& SavePath() const { return mSavePath; }
    // Names are kept in 511 bytes, cut on a character boundary.
    void SetCityName(const std::string& name);
    void SetMayorName(const std::string& name);
    void SetEstablished(bool established) { mBody.established = established; }

    // The connections that leave this city, in its own cells.
    const std::vector<sVX9RegionalConnection>& Connections() const { return mBody.connections; }
    void SetConnections(std::vector<sVX9RegionalConnection> connections);
    const sVX9RegionalCityBody& Body() const { return mBody; }
    sVX9RegionalCityBody& Body() { return mBody; }

private:
    ~cVX9RegionalCity() = default;

    uint32 mRefCount = 0;
    sVX9RegionalCityBody mBody;
    std::string mSavePath;
};

// The regional city behind the interface, when it is one of this class; null otherwise.
cVX9RegionalCity* VX9AsRegionalCity(cIVX9RegionalCity* city);
const cVX9RegionalCity* VX9AsRegionalCity(const cIVX9RegionalCity* city);

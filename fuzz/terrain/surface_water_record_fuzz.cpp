// Arbitrary bytes as the surface water's record in a saved city, beside a sound ground. The first two
// bytes give the city's cells a side (1 to 16 each); the rest is the water record as it stands in the
// file (u16 version, u32 vertex count, eight f32 a vertex). The file is loaded into a started city's
// terrain and water as the city loads it. Nothing may crash, hang, read outside the record or
// allocate from an unchecked count; the water afterwards covers exactly the grid, every value a
// number and every depth within twice the ground's range; and water that was taken saves and loads
// again to the same values.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds laid out as the terrain
// writes the record (a 4 x 4 city with a lake and a spring, and a 16 x 8 one) into that folder, for
// the committed corpus.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "framework/core/kw_framework.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"
#include "terrain/city_terrain.h"
#include "util/text/jn_string.h"

namespace {

using Key = cKWPersistResourceKey;

void Framework() {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        return fw;
    }();
    (void)framework;
}

void U16(std::vector<uint8>& b, uint16 v) {
    b.push_back(uint8(v));
    b.push_back(uint8(v >> 8));
}
void U32(std::vector<uint8>& b, uint32 v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8(v >> (8 * i)));
}
void F32(std::vector<uint8>& b, float f) {
    uint32 bits = 0;
    std::memcpy(&bits, &f, 4);
    U32(b, bits);
}

// A sound ground of the given size (misc, altitudes, flags) and the water record's bytes.
bool WriteCity(const cJNString& path, uint32 cellsX, uint32 cellsZ, const uint8* water, size_t waterSize) {
    const uint32 vx = cellsX + 1, vz = cellsZ + 1;
    std::vector<uint8> misc, altitudes, flags;
    U16(misc, 2);
    U32(misc, vx);
    U32(misc, vz);
    U32(misc, 0);
    F32(misc, 20);
    F32(misc, 90);
    F32(misc, 150);
    U16(altitudes, 2);
    U16(flags, 1);
    for (uint32 z = 0; z < vz; ++z)
        for (uint32 x = 0; x < vx; ++x) {
            F32(altitudes, 20.0f + float((x * 7 + z * 3) % 70));
            U16(flags, 0);
        }
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    segment->WriteRecord(Key(kLNDMiscRecordType, kLNDTerrainRecordGroup, 3), misc.data(), uint32(misc.size()));
    segment->WriteRecord(Key(kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 1), altitudes.data(),
                         uint32(altitudes.size()));
    segment->WriteRecord(Key(kLNDVertexFlagsRecordType, kLNDTerrainRecordGroup, 2), flags.data(),
                         uint32(flags.size()));
    segment->WriteRecord(Key(kLNDMiscRecordType, kLNDTerrainRecordGroup, kLNDSurfaceWaterRecordInstance), water,
                         uint32(waterSize));
    return VX9CommitSaveGame(segment, temporary, path);
}

// The city of that size with the file's terrain and water, started as the city starts them.
struct LoadedCity : terraintest::CityTerrain {
    LoadedCity(const cJNString& path, uint32 cellsX, uint32 cellsZ) {
        MakeCityTerrain(int32(cellsX), int32(cellsZ));
        if (cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true)) {
            terrain->Load(segment);
            VX9CloseSaveGame(segment);
        }
        started = terrain->Init() && water->Init();
    }
    ~LoadedCity() { StopCityTerrain(); }
    bool started = false;
};

void Check(const LoadedCity& city) {
    if (!city.started || city.water->Records().size() != size_t(city.terrain->VertexTotal()))
        __builtin_trap();
    for (const cLNDSurfaceWater::tWaterInfo& w : city.water->Records()) {
        const float values[] = {w.depth, w.springFlow, w.flow[0], w.flow[1], w.velocity.x, w.velocity.y, w.velocity.z,
                                w.sediment};
        for (float v : values)
            if (!std::isfinite(v))
                __builtin_trap();
        if (std::fabs(w.depth) > 2.0f * kLNDMaxAltitude)
            __builtin_trap();
    }
}

bool Same(const cLNDSurfaceWater::tWaterInfo& a, const cLNDSurfaceWater::tWaterInfo& b) {
    return a.depth == b.depth && a.springFlow == b.springFlow && a.flow[0] == b.flow[0] && a.flow[1] == b.flow[1] &&
           a.velocity == b.velocity && a.sediment == b.sediment;
}

// One seed: a water record of the given city with a lake in its middle and a spring.
void WriteSeed(const std::string& path, uint32 cellsX, uint32 cellsZ) {
    const uint32 vx = cellsX + 1, vz = cellsZ + 1;
    std::vector<uint8> input = {uint8(cellsX), uint8(cellsZ)};
    U16(input, 1);
    U32(input, vx * vz);
    for (uint32 z = 0; z < vz; ++z)
        for (uint32 x = 0; x < vx; ++x) {
            const bool lake = x > 0 && z > 0 && x < vx - 1 && z < vz - 1;
            F32(input, lake ? 8.0f : -12.0f);
            F32(input, x == 1 && z == 1 ? 2.0f : 0.0f);
            F32(input, lake ? 0.5f : 0.0f);
            F32(input, 0.0f);
            for (int i = 0; i < 3; ++i)
                F32(input, 0.0f);
            F32(input, lake ? 0.25f : 0.0f);
        }
    fuzzfile::WriteWhole(path, input.data(), input.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Framework();
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS")) {
        WriteSeed(std::string(folder) + "/lake_4x4", 4, 4);
        WriteSeed(std::string(folder) + "/lake_16x8", 16, 8);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    Framework();
    const uint32 cellsX = data[0] % 16 + 1, cellsZ = data[1] % 16 + 1;
    static const cJNString path(fuzzfile::ScratchPath("surface_water_record_fuzz").c_str());
    static const cJNString again(fuzzfile::ScratchPath("surface_water_record_fuzz_again").c_str());
    if (!WriteCity(path, cellsX, cellsZ, data + 2, size - 2))
        return 0;
    std::vector<cLNDSurfaceWater::tWaterInfo> first;
    {
        LoadedCity city(path, cellsX, cellsZ);
        Check(city);
        first = city.water->Records();
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(again, temporary);
        if (!segment)
            return 0;
        const bool saved = city.terrain->Save(segment);
        if (!VX9CommitSaveGame(segment, temporary, again) || !saved)
            return 0;
    }
    LoadedCity city(again, cellsX, cellsZ);
    Check(city);
    for (size_t i = 0; i < first.size(); ++i)
        if (!Same(first[i], city.water->Records()[i]))
            __builtin_trap();
    return 0;
}

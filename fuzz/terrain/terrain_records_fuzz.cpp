// Arbitrary bytes as the terrain's records in a saved city: the grid description, the altitudes, the
// vertex flags, the four edge lists that neighbouring cities read and the sea level. The input is a
// list of records, each a byte naming the record (taken modulo 8), a little-endian u16 length and
// that many bytes (fewer where the input ends); they are written into a real saved-city file and
// read back through the terrain's loader and its edge reader. Nothing may crash, hang, read outside
// a record or allocate from an unchecked count, and an edge list that reads must hold exactly the
// count asked for, every value a number.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds laid out as the terrain
// writes its records (a whole 4 x 4 city and a 16 x 8 one) into that folder, for the committed corpus.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "framework/core/kw_framework.h"
#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"
#include "terrain/lnd_terrain.h"
#include "util/text/jn_string.h"

namespace {

using Key = cKWPersistResourceKey;

Key RecordKey(uint8 kind) {
    switch (kind % 8) {
    case 7:
        return {kLNDMiscRecordType, kLNDTerrainRecordGroup, 4};
    case 0:
        return {kLNDMiscRecordType, kLNDTerrainRecordGroup, 3};
    case 1:
        return {kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 1};
    case 2:
        return {kLNDVertexFlagsRecordType, kLNDTerrainRecordGroup, 2};
    default:
        return {kLNDAltitudeRecordType, kLNDTerrainRecordGroup,
                kLNDEdgeRecordFirstInstance + (kind % 8) - 3u};
    }
}

void Framework() {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        return fw;
    }();
    (void)framework;
}

// Writes the input's records into a saved-city file; false when nothing could be written.
bool WriteRecords(const cJNString& path, const uint8_t* data, size_t size) {
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8 kind = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | (size_t(data[at + 2]) << 8), size - at - 3);
        segment->WriteRecord(RecordKey(kind), data + at + 3, static_cast<uint32>(length));
        at += 3 + length;
    }
    return VX9CommitSaveGame(segment, temporary, path);
}

void ReadRecords(const cJNString& path) {
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return;
    {
        cJNAutoRefCount<cLNDTerrain> terrain(new cLNDTerrain);
        terrain->Load(segment);
        terrain->LoadObliterated(segment);
    }
    for (int32 edge = 0; edge < 4; ++edge)
        for (uint32 expected : {2u, 5u, 65u}) {
            std::vector<float> values;
            if (!cLNDTerrain::LoadEdgeAltitudes(edge, segment, values, expected))
                continue;
            if (values.size() != expected)
                __builtin_trap();
            for (float v : values)
                if (!std::isfinite(v))
                    __builtin_trap();
        }
    VX9CloseSaveGame(segment);
}

// One seed: the records a terrain of the given size writes, in the input's form.
void WriteSeed(const std::string& path, int32 cellsX, int32 cellsZ) {
    std::vector<uint8> input;
    auto record = [&](uint8 kind, const std::vector<uint8>& bytes) {
        input.push_back(kind);
        input.push_back(uint8(bytes.size()));
        input.push_back(uint8(bytes.size() >> 8));
        input.insert(input.end(), bytes.begin(), bytes.end());
    };
    auto u16 = [](std::vector<uint8>& b, uint16 v) {
        b.push_back(uint8(v));
        b.push_back(uint8(v >> 8));
    };
    auto u32 = [](std::vector<uint8>& b, uint32 v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8(v >> (8 * i)));
    };
    auto f32 = [&](std::vector<uint8>& b, float f) {
        uint32 bits = 0;
        std::memcpy(&bits, &f, 4);
        u32(b, bits);
    };
    const uint32 vx = uint32(cellsX + 1), vz = uint32(cellsZ + 1);
    std::vector<uint8> misc;
    u16(misc, 2);
    u32(misc, vx);
    u32(misc, vz);
    u32(misc, 0);
    f32(misc, 20);
    f32(misc, 90);
    f32(misc, 150);
    record(0, misc);
    std::vector<uint8> altitudes, flags;
    u16(altitudes, 2);
    u16(flags, 1);
    for (uint32 z = 0; z < vz; ++z)
        for (uint32 x = 0; x < vx; ++x) {
            f32(altitudes, 20.0f + float((x * 7 + z * 3) % 70));
            u16(flags, uint16((x + z) % 5 == 0 ? 0x0018 : 0));
        }
    record(1, altitudes);
    record(2, flags);
    for (uint8 e = 0; e < 4; ++e) {
        const uint32 n = e % 2 == 0 ? vz : vx;
        std::vector<uint8> edge;
        u16(edge, 1);
        u32(edge, n);
        for (uint32 i = 0; i < n; ++i)
            f32(edge, 30.0f + float(i));
        record(uint8(3 + e), edge);
    }
    std::vector<uint8> sea;
    u16(sea, 1);
    f32(sea, 30);
    record(7, sea);
    fuzzfile::WriteWhole(path, input.data(), input.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Framework();
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS")) {
        WriteSeed(std::string(folder) + "/city_4x4", 4, 4);
        WriteSeed(std::string(folder) + "/city_16x8", 16, 8);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Framework();
    static const cJNString path(fuzzfile::ScratchPath("terrain_records_fuzz").c_str());
    if (WriteRecords(path, data, size))
        ReadRecords(path);
    return 0;
}

// The terrain's records in real saved-city files: their layout, a round trip bit for bit (also of a
// 256 x 256 terrain made from a picture and eroded, and of the surface water's lakes and springs),
// the obliterated form, and damaged records, which are refused without reading or writing past
// anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include "persist/persist_test_folder.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_save_game.h"
#include "terrain/fake_image.h"
#include "terrain/terrain_world.h"
#include "util/io/jn_mem_stream.h"

using namespace terraintest;

namespace {

using Key = cKWPersistResourceKey;
const Key kMisc(kLNDMiscRecordType, kLNDTerrainRecordGroup, 3);
const Key kAltitudes(kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 1);
const Key kFlags(kLNDVertexFlagsRecordType, kLNDTerrainRecordGroup, 2);
const Key kWater(kLNDMiscRecordType, kLNDTerrainRecordGroup, 5);
Key EdgeKey(uint32 e) { return {kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 100 + e}; }

void PutU16(std::vector<uint8>& b, uint16 v) {
    b.push_back(uint8(v));
    b.push_back(uint8(v >> 8));
}
void PutU32(std::vector<uint8>& b, uint32 v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8(v >> (8 * i)));
}
void PutF32(std::vector<uint8>& b, float f) {
    uint32 bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(b, bits);
}

class TerrainRecords : public TerrainWorld {
protected:
    cJNString Path(const char* name) const { return cJNString((folder.Path() + name).c_str()); }
    // Saves the terrain's records (and any extra records) into a new saved-city file.
    bool SaveFile(const char* name, const std::vector<std::pair<Key, std::vector<uint8>>>& extra = {},
                  bool terrainRecords = true) {
        cJNString temporary;
        cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path(name), temporary);
        if (!segment)
            return false;
        bool ok = !terrainRecords || terrain->Save(segment);
        for (const auto& [key, bytes] : extra)
            ok = segment->WriteRecord(key, bytes.data(), uint32(bytes.size())) && ok;
        return VX9CommitSaveGame(segment, temporary, Path(name)) && ok;
    }
    // A misc record of the given version and counts.
    static std::vector<uint8> Misc(uint16 version, uint32 vx, uint32 vz, int32 type = 0) {
        std::vector<uint8> b;
        PutU16(b, version);
        PutU32(b, vx);
        PutU32(b, vz);
        PutU32(b, uint32(type));
        PutF32(b, 1);
        PutF32(b, 2);
        PutF32(b, 3);
        return b;
    }
    static std::vector<uint8> Floats(uint16 version, uint32 count, float value, bool withCount = false) {
        std::vector<uint8> b;
        PutU16(b, version);
        if (withCount)
            PutU32(b, count);
        for (uint32 i = 0; i < count; ++i)
            PutF32(b, value);
        return b;
    }
    static std::vector<uint8> Flags(uint32 count) {
        std::vector<uint8> b;
        PutU16(b, 1);
        for (uint32 i = 0; i < count; ++i)
            PutU16(b, 0x0018);
        return b;
    }
    // Loads the file's records into a new terrain of this city and starts it.
    bool LoadInto(const char* name, bool& loaded) {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(name), false, true);
        if (!segment)
            return false;
        cJNAutoRefCount<cLNDTerrain> fresh(new cLNDTerrain);
        const bool read = fresh->Load(segment);
        VX9CloseSaveGame(segment);
        terrain->Shutdown();
        terrain->Release();
        water->Shutdown();
        water->Release();
        terrain = fresh.get();
        terrain->AddRef();
        water = new cLNDSurfaceWater;
        water->AddRef();
        terrain->AttachSurfaceWater(water);
        QP::spTerrain = terrain;
        EXPECT_TRUE(terrain->Init());
        // The city starts its surface water after its terrain.
        EXPECT_TRUE(water->Init());
        loaded = terrain->CameFromSave() && read;
        return true;
    }
    uint32 RecordSize(const char* name, const Key& key) {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path(name), false, true);
        std::vector<uint8> bytes;
        const bool ok = segment && VX9ReadBinaryRecord(segment, key, bytes, 1u << 24);
        if (segment)
            VX9CloseSaveGame(segment);
        return ok ? uint32(bytes.size()) : 0;
    }

    PersistTestFolder folder;
};

} // namespace

TEST_F(TerrainRecords, LayoutOfA64CellCity) {
    Start(64, 64);
    ASSERT_TRUE(SaveFile("layout.vx9"));
    EXPECT_EQ(RecordSize("layout.vx9", kMisc), 2u + 24u);
    EXPECT_EQ(RecordSize("layout.vx9", kAltitudes), 2u + 16900u);
    EXPECT_EQ(RecordSize("layout.vx9", kFlags), 2u + 8450u);
    for (uint32 e = 0; e < 4; ++e)
        EXPECT_EQ(RecordSize("layout.vx9", EdgeKey(e)), 2u + 4u + 65u * 4u) << e;
    // The edge lists, in their vertex order.
    Alt(0, 7) = 11;
    Alt(9, 0) = 12;
    Alt(64, 7) = 13;
    Alt(9, 64) = 14;
    ASSERT_TRUE(SaveFile("edges.vx9"));
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(Path("edges.vx9"), false, true);
    ASSERT_TRUE(segment);
    const std::pair<uint32, float> at[4] = {{7, 11}, {9, 12}, {7, 13}, {9, 14}};
    for (uint32 e = 0; e < 4; ++e) {
        std::vector<float> edge;
        ASSERT_TRUE(cLNDTerrain::LoadEdgeAltitudes(int32(e), segment, edge, 65));
        EXPECT_EQ(edge[at[e].first], at[e].second) << e;
        EXPECT_FALSE(cLNDTerrain::LoadEdgeAltitudes(int32(e), segment, edge, 129)) << "a list of another length";
    }
    VX9CloseSaveGame(segment);
}

TEST_F(TerrainRecords, APictureErodedAHundredStepsComesBackBitForBit) {
    RegisterFakeImageFactory();
    Pictures() = {"/maps/hills.png", 300, 200,
                  [](uint32 x, uint32 y) { return uint8((x * 7 + y * 13 + (x * y) % 41) % 160 + 20); }};
    Start(256, 256);
    ASSERT_TRUE(terrain->CreateFromGrayScaleImage(cJNString("/maps/hills.png")));
    EXPECT_EQ(Pictures().colorTypeAsked, 2) << "grey levels";
    EXPECT_TRUE(terrain->WasCreatedFromImage());
    // Vertex (x, z) samples pixel (x * 300 / 257, z * 200 / 257), scaled by 1.5.
    EXPECT_EQ(Alt(100, 50), float(Pictures().grey(116, 38)) * 1.5f);
    EXPECT_EQ(Alt(256, 256), float(Pictures().grey(298, 199)) * 1.5f);
    terrain->FindMinAndMaxHeights();
    terrain->EnsureMinAllowedHeight();
    water->ResetWaterToSeaLevel(terrain->CityRect());
    const std::vector<float> before = Altitudes();
    terrain->DoWaterErosion(terrain->CityRect(), 100);
    const std::vector<float> eroded = Altitudes();
    ASSERT_NE(eroded, before) << "the rain carried earth downhill";
    for (int32 x : {3, 50, 200})
        FlagsAt(x, x) = uint16(0x8081 | x);
    const std::vector<uint16> flags = [&] {
        std::vector<uint16> f;
        for (const tLNDVertexInfo& v : terrain->Vertices())
            f.push_back(v.flags);
        return f;
    }();
    ASSERT_TRUE(SaveFile("hills.vx9"));

    bool loaded = false;
    ASSERT_TRUE(LoadInto("hills.vx9", loaded));
    EXPECT_TRUE(loaded);
    ASSERT_EQ(Altitudes().size(), eroded.size());
    EXPECT_EQ(std::memcmp(Altitudes().data(), eroded.data(), eroded.size() * 4), 0) << "bit for bit";
    for (size_t i = 0; i < flags.size(); ++i)
        ASSERT_EQ(terrain->Vertex(int32(i)).flags, flags[i]) << i;

    // The same picture and the same erosion make the same terrain again.
    ASSERT_TRUE(terrain->CreateFromGrayScaleImage(cJNString("/maps/hills.png")));
    terrain->FindMinAndMaxHeights();
    terrain->EnsureMinAllowedHeight();
    water->ResetWaterToSeaLevel(terrain->CityRect());
    terrain->DoWaterErosion(terrain->CityRect(), 100);
    EXPECT_EQ(std::memcmp(Altitudes().data(), eroded.data(), eroded.size() * 4), 0);
    EXPECT_FALSE(terrain->CreateFromGrayScaleImage(cJNString("/maps/missing.png")));
}

// A plug-in's tuning may scale a picture's grey levels, but not past ground that its own saved file
// can hold: a white picture made with a factor that is taken saves and loads bit for bit; a factor
// that would raise white past 65535 either way (or to infinity) is refused and 1.5 stays.
struct ScaleCase {
    const char* factor;
    float taken;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "factor " << c.factor; }
class TerrainImportScale : public TerrainRecords, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TerrainImportScale, APictureScaledByAPlugInsFactorSavesAsALoadableCity) {
    const ScaleCase row = GetParam();
    RegisterFakeImageFactory();
    Pictures() = {"/maps/white.png", 8, 8, [](uint32, uint32) { return uint8(255); }};
    StoreExemplar({0x6534284A, 0x88CD66E9, 1},
                  std::string("0x48CD7B28:{\"Image Import Scale Factor\"}=Float32:0:{") + row.factor + "}\n", 1);
    Start(4, 4);
    EXPECT_EQ(LNDTuning().imageImportScaleFactor, row.taken);
    ASSERT_TRUE(terrain->CreateFromGrayScaleImage(cJNString("/maps/white.png")));
    terrain->FindMinAndMaxHeights();
    terrain->EnsureMinAllowedHeight();
    const std::vector<float> made = Altitudes();
    EXPECT_EQ(Alt(2, 2), std::max(255.0f * row.taken, 5.0f));
    ASSERT_TRUE(SaveFile("white.vx9"));
    bool loaded = false;
    ASSERT_TRUE(LoadInto("white.vx9", loaded));
    EXPECT_TRUE(loaded) << "the city's own save is read back";
    EXPECT_EQ(Altitudes(), made);
}

INSTANTIATE_TEST_SUITE_P(Factors, TerrainImportScale,
                         ::testing::Values(ScaleCase{"0.75", 0.75f}, ScaleCase{"257", 257.0f},
                                           ScaleCase{"-257", -257.0f}, ScaleCase{"258", 1.5f},
                                           ScaleCase{"-1000", 1.5f}, ScaleCase{"1e37", 1.5f},
                                           ScaleCase{"3e38", 1.5f}));

// The ground's height limits from a plug-in's tuning are what the brushes raise and lower the ground
// to, and its default height what a new city is made at, so they are held to what a saved city's
// ground is read within (65535 either way): values at those ends are taken and ground made at or
// pushed to them saves and loads; values past them are refused.
struct LimitsCase {
    const char *highest, *lowest, *initial;
    float highestTaken, lowestTaken, initialTaken;
};
void PrintTo(const LimitsCase& c, std::ostream* os) { *os << "limits " << c.lowest << " .. " << c.highest; }
class TerrainHeightLimits : public TerrainRecords, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(TerrainHeightLimits, GroundRaisedAndLoweredToThePlugInsLimitsSavesAsALoadableCity) {
    const LimitsCase c = GetParam();
    StoreExemplar({0x6534284A, 0x88CD66E9, 1},
                  std::string("0x48CD7B26:{\"Max Terrain Height\"}=Float32:0:{") + c.highest +
                      "}\n0x48CD7B27:{\"Min Terrain Height\"}=Float32:0:{" + c.lowest +
                      "}\n0x48CD7B2A:{\"Default Terrain Height\"}=Float32:0:{" + c.initial + "}\n",
                  3);
    Start(4, 4);
    EXPECT_EQ(LNDTuning().maxTerrainHeight, c.highestTaken);
    EXPECT_EQ(LNDTuning().minTerrainHeight, c.lowestTaken);
    EXPECT_EQ(Alt(2, 2), c.initialTaken) << "a new city's ground";
    for (const bool raise : {true, false}) {
        terrain->ChangeTerrainLevel(raise, 1e9f);
        EXPECT_EQ(Alt(2, 2), raise ? c.highestTaken : c.lowestTaken);
        const std::vector<float> made = Altitudes();
        ASSERT_TRUE(SaveFile("limits.vx9"));
        bool loaded = false;
        ASSERT_TRUE(LoadInto("limits.vx9", loaded));
        EXPECT_TRUE(loaded) << (raise ? "raised" : "lowered");
        EXPECT_EQ(Altitudes(), made);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, TerrainHeightLimits,
                         ::testing::Values(LimitsCase{"65535", "-65535", "-65535", 65535.0f, -65535.0f, -65535.0f},
                                           LimitsCase{"1e6", "-1e6", "1e6", 200.0f, 5.0f, 50.0f},
                                           LimitsCase{"3e38", "-65536", "-3e38", 200.0f, 5.0f, 50.0f}));

// A plug-in's shore cliff heights far past the ground's range: the cliffs rise (or sink) no further
// than ground a saved city is read with, so the city saves and loads with its cliffs, not as a city
// whose ground is refused.
struct CliffCase {
    const char *lowest, *highest;
    float shore;
};
void PrintTo(const CliffCase& c, std::ostream* os) { *os << "cliffs " << c.lowest << " .. " << c.highest; }
class TerrainCliffHeights : public TerrainRecords, public ::testing::WithParamInterface<CliffCase> {};

TEST_P(TerrainCliffHeights, ShoreCliffsOfAPlugInsHeightsStayGroundASavedCityKeeps) {
    const CliffCase c = GetParam();
    StoreExemplar({0x6534284A, 0x88CD66E9, 1},
                  std::string("0x48CD7B62:{\"Min Shore Cliff Height\"}=Float32:0:{") + c.lowest +
                      "}\n0x48CD7B63:{\"Max Shore Cliff Height\"}=Float32:0:{" + c.highest + "}\n",
                  2);
    // Sea west of column 2, land rising eastwards from it: a coast long and high enough for a cliff.
    Start(8, 4);
    terrain->SetSeaLevel(20.0f);
    for (int32 z = 0; z <= 4; ++z)
        for (int32 x = 0; x <= 8; ++x)
            Alt(x, z) = x < 2 ? 10.0f : 21.0f + 6.0f * float(x - 2);
    water->ResetWaterToSeaLevel(terrain->CityRect());
    ASSERT_TRUE(terrain->CreateShoreCliffs(false));
    EXPECT_EQ(Alt(2, 0), c.shore) << "the shore, at the end of the ground's range";
    const std::vector<float> made = Altitudes();
    ASSERT_TRUE(SaveFile("cliffs.vx9"));
    bool loaded = false;
    ASSERT_TRUE(LoadInto("cliffs.vx9", loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Altitudes(), made);
}

INSTANTIATE_TEST_SUITE_P(Cliffs, TerrainCliffHeights,
                         ::testing::Values(CliffCase{"1e6", "1.1e6", kLNDMaxAltitude},
                                           CliffCase{"-1.1e6", "-1e6", -kLNDMaxAltitude}));

TEST_F(TerrainRecords, OldMiscRecordsDropTheTerrainTypeAndObliterationKeepsCliffsAndShores) {
    Start(4, 4);
    const uint32 n = 25;
    ASSERT_TRUE(SaveFile("v1.vx9", {{kMisc, Misc(1, 5, 5, 1)}, {kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}},
                         false));
    bool loaded = false;
    ASSERT_TRUE(LoadInto("v1.vx9", loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(terrain->TerrainType(), 0);
    EXPECT_EQ(Alt(2, 2), 30.0f);
    ASSERT_TRUE(SaveFile("v2.vx9", {{kMisc, Misc(2, 5, 5, 1)}, {kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}},
                         false));
    ASSERT_TRUE(LoadInto("v2.vx9", loaded));
    EXPECT_EQ(terrain->TerrainType(), 1);

    for (int32 i = 0; i < terrain->VertexTotal(); ++i)
        terrain->Vertex(i).flags = 0xFFFF;
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path("gone.vx9"), temporary);
    ASSERT_TRUE(segment);
    ASSERT_TRUE(terrain->SaveObliterated(segment));
    ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, Path("gone.vx9")));
    EXPECT_EQ(FlagsAt(1, 1), kVertexFlagCliff | kVertexFlagShore) << "marks, hiding, flips, lock and ash go";
    loaded = false;
    ASSERT_TRUE(LoadInto("gone.vx9", loaded));
    EXPECT_EQ(FlagsAt(3, 2), kVertexFlagCliff | kVertexFlagShore);
}

TEST_F(TerrainRecords, DamagedRecordsAreRefusedAndTheCityGetsANewTerrain) {
    Start(4, 4);
    const uint32 n = 25;
    const struct {
        const char* what;
        std::vector<std::pair<Key, std::vector<uint8>>> records;
        bool loads;
    } table[] = {
        {"complete", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}}, true},
        {"no misc record", {{kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}}, false},
        {"altitudes short", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n - 1, 30)}, {kFlags, Flags(n)}}, false},
        {"altitudes long", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n + 1, 30)}, {kFlags, Flags(n)}}, false},
        {"altitudes of version 1", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(1, n, 30)}, {kFlags, Flags(n)}}, false},
        {"an altitude that is no number", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, NAN)}, {kFlags, Flags(n)}}, false},
        {"an altitude that is infinite", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, INFINITY)}, {kFlags, Flags(n)}}, false},
        {"an altitude that is minus infinity", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, -INFINITY)}, {kFlags, Flags(n)}}, false},
        {"no flags", {{kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, 30)}}, false},
        {"huge counts", {{kMisc, Misc(2, 0xFFFF, 0xFFFF)}, {kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}}, false},
        {"counts whose product wraps", {{kMisc, Misc(2, 0x10000, 0x10000)}, {kAltitudes, Floats(2, 0, 30)}}, false},
        // A whole, consistent terrain of another city's size: read, but not taken at Init.
        {"another city's size", {{kMisc, Misc(2, 6, 4)}, {kAltitudes, Floats(2, 24, 30)}, {kFlags, Flags(24)}}, false},
    };
    for (const auto& row : table) {
        ASSERT_TRUE(SaveFile("damaged.vx9", row.records, false)) << row.what;
        bool loaded = true;
        ASSERT_TRUE(LoadInto("damaged.vx9", loaded)) << row.what;
        EXPECT_EQ(loaded, row.loads) << row.what;
        EXPECT_EQ(terrain->VertexTotal(), 25) << row.what;
        EXPECT_EQ(Alt(4, 4), row.loads ? 30.0f : 50.0f) << row.what << ": a new, flat terrain otherwise";
    }
}

TEST_F(TerrainRecords, ABodyOfANewerVersionIsRefused) {
    Start(4, 4);
    cJNMemOStream out;
    out.SetUint16(3);
    out.SetUint32(0);
    cJNMemIStream in(out.GetData(), out.GetSize());
    EXPECT_FALSE(terrain->Read(in));
    EXPECT_EQ(terrain->GetView(), nullptr);
}

// The sea level the player raised or lowered comes back with the city; a file without it (saved by
// an earlier build) or with a damaged one gets the tuned sea level, with its ground.
TEST_F(TerrainRecords, TheSeaLevelComesBackWithTheCity) {
    Start(4, 4);
    const float tuned = terrain->GetSeaLevel();
    ASSERT_TRUE(terrain->ChangeSeaLevel(true));
    const float raised = terrain->GetSeaLevel();
    ASSERT_NE(raised, tuned);
    ASSERT_TRUE(SaveFile("raised.vx9"));
    bool loaded = false;
    ASSERT_TRUE(LoadInto("raised.vx9", loaded));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(terrain->GetSeaLevel(), raised);

    const Key kSea(kLNDMiscRecordType, kLNDTerrainRecordGroup, 4);
    const uint32 n = 25;
    const auto sea = [](uint16 version, float level, bool extra = false) {
        std::vector<uint8> b;
        PutU16(b, version);
        PutF32(b, level);
        if (extra)
            PutF32(b, 0);
        return b;
    };
    const struct {
        const char* what;
        std::vector<std::pair<Key, std::vector<uint8>>> sea;
        float expected;
    } table[] = {
        {"none", {}, tuned},
        {"kept", {{kSea, sea(1, 40)}}, 40},
        {"of a newer version", {{kSea, sea(2, 40)}}, tuned},
        {"no number", {{kSea, sea(1, NAN)}}, tuned},
        {"above the highest sea", {{kSea, sea(1, 1e6f)}}, tuned},
        {"below the lowest sea", {{kSea, sea(1, -1e6f)}}, tuned},
        {"too long", {{kSea, sea(1, 40, true)}}, tuned},
        {"cut short", {{kSea, std::vector<uint8>{1, 0, 0}}}, tuned},
    };
    for (const auto& row : table) {
        std::vector<std::pair<Key, std::vector<uint8>>> records = {
            {kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}};
        records.insert(records.end(), row.sea.begin(), row.sea.end());
        ASSERT_TRUE(SaveFile("sea.vx9", records, false)) << row.what;
        ASSERT_TRUE(LoadInto("sea.vx9", loaded)) << row.what;
        EXPECT_TRUE(loaded) << row.what << ": the ground loads whatever the sea record";
        EXPECT_EQ(Alt(2, 2), 30.0f) << row.what;
        EXPECT_EQ(terrain->GetSeaLevel(), row.expected) << row.what;
    }
}

// The water the player made (a lake raised by the rain brush, springs, what the erosion left in its
// working values) comes back with the city, record for record; the obliterated form keeps no water.
TEST_F(TerrainRecords, LakesAndSpringsComeBackWithTheCity) {
    Start(8, 8);
    Flat(60);
    for (int32 z = 2; z <= 5; ++z)
        for (int32 x = 2; x <= 5; ++x)
            Alt(x, z) = 40.0f + float(x + z);
    terrain->FindMinAndMaxHeights();
    water->ResetWaterToSeaLevel(terrain->CityRect());
    for (int32 z = 2; z <= 5; ++z)
        for (int32 x = 2; x <= 5; ++x)
            water->SetWaterHeight(terrain->GetVertIndex(x, z), 58.5f);
    const int32 spring = terrain->GetVertIndex(6, 1);
    water->CreateSpring(spring);
    water->CreateSpring(spring);
    auto& lake = water->Records()[size_t(terrain->GetVertIndex(3, 4))];
    lake.flow[0] = 0.25f;
    lake.flow[1] = -1.5f;
    lake.sediment = 0.125f;
    const std::vector<cLNDSurfaceWater::tWaterInfo> saved = water->Records();
    ASSERT_GT(saved[size_t(terrain->GetVertIndex(3, 4))].depth, 0.0f) << "a lake above the sea";
    ASSERT_TRUE(SaveFile("lake.vx9"));
    EXPECT_EQ(RecordSize("lake.vx9", kWater), 2u + 4u + 81u * 32u);

    bool loaded = false;
    ASSERT_TRUE(LoadInto("lake.vx9", loaded));
    EXPECT_TRUE(loaded);
    const std::vector<cLNDSurfaceWater::tWaterInfo>& back = water->Records();
    ASSERT_EQ(back.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(back[i].depth, saved[i].depth);
        ASSERT_EQ(back[i].springFlow, saved[i].springFlow);
        ASSERT_EQ(back[i].flow[0], saved[i].flow[0]);
        ASSERT_EQ(back[i].flow[1], saved[i].flow[1]);
        ASSERT_EQ(back[i].velocity, saved[i].velocity);
        ASSERT_EQ(back[i].sediment, saved[i].sediment);
    }
    EXPECT_EQ(back[size_t(spring)].springFlow, 2.0f);
    EXPECT_EQ(water->GetWaterType(3, 4), kLNDWaterAboveSea);

    // A second start of the water (a terrain started again) resets it: the loaded water is taken once.
    water->Shutdown();
    ASSERT_TRUE(water->Init());
    EXPECT_LT(DepthAt(3, 4), saved[size_t(terrain->GetVertIndex(3, 4))].depth);

    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(Path("obliterated.vx9"), temporary);
    ASSERT_TRUE(segment);
    ASSERT_TRUE(terrain->SaveObliterated(segment));
    ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, Path("obliterated.vx9")));
    EXPECT_EQ(RecordSize("obliterated.vx9", kWater), 0u);
    EXPECT_GT(RecordSize("obliterated.vx9", kAltitudes), 0u);
}

// A city saved before the water was kept, or with a water record that is damaged, loads its ground
// with the water at the sea level; nothing is read past the record and no count is trusted.
TEST_F(TerrainRecords, MissingOrDamagedWaterLeavesTheSeaLevel) {
    Start(4, 4);
    const float sea = terrain->GetSeaLevel();
    const uint32 n = 25;
    const auto waterRecord = [](uint16 version, uint32 count, uint32 values, float depth) {
        std::vector<uint8> b;
        PutU16(b, version);
        PutU32(b, count);
        for (uint32 i = 0; i < values; ++i)
            PutF32(b, i % 8 == 0 ? depth : 0.0f);
        return b;
    };
    const struct {
        const char* what;
        std::vector<std::pair<Key, std::vector<uint8>>> water;
        float depthAt22; // with the ground at 30
    } table[] = {
        {"none (an earlier build's file)", {}, sea - 30.0f},
        {"kept", {{kWater, waterRecord(1, n, n * 8, 12.0f)}}, 12.0f},
        {"a depth past the ground's range, held", {{kWater, waterRecord(1, n, n * 8, 1e30f)}}, 2.0f * kLNDMaxAltitude},
        {"of a newer version", {{kWater, waterRecord(2, n, n * 8, 12.0f)}}, sea - 30.0f},
        {"a count of another grid", {{kWater, waterRecord(1, n + 1, n * 8, 12.0f)}}, sea - 30.0f},
        {"a huge count", {{kWater, waterRecord(1, 0xFFFFFFFFu, n * 8, 12.0f)}}, sea - 30.0f},
        {"cut short", {{kWater, waterRecord(1, n, n * 8 - 1, 12.0f)}}, sea - 30.0f},
        {"too long", {{kWater, waterRecord(1, n, n * 8 + 1, 12.0f)}}, sea - 30.0f},
        {"no number", {{kWater, waterRecord(1, n, n * 8, NAN)}}, sea - 30.0f},
        {"infinite", {{kWater, waterRecord(1, n, n * 8, INFINITY)}}, sea - 30.0f},
        {"no count", {{kWater, std::vector<uint8>{1, 0, 25}}}, sea - 30.0f},
    };
    for (const auto& row : table) {
        std::vector<std::pair<Key, std::vector<uint8>>> records = {
            {kMisc, Misc(2, 5, 5)}, {kAltitudes, Floats(2, n, 30)}, {kFlags, Flags(n)}};
        records.insert(records.end(), row.water.begin(), row.water.end());
        ASSERT_TRUE(SaveFile("water.vx9", records, false)) << row.what;
        bool loaded = false;
        ASSERT_TRUE(LoadInto("water.vx9", loaded)) << row.what;
        EXPECT_TRUE(loaded) << row.what << ": the ground loads whatever the water record";
        EXPECT_EQ(Alt(2, 2), 30.0f) << row.what;
        EXPECT_EQ(DepthAt(2, 2), row.depthAt22) << row.what;
        EXPECT_EQ(water->Records()[0].springFlow, 0.0f) << row.what;
    }
}

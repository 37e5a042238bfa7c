// A city that an earlier build of the game saved loads in this build with everything it held, is
// saved again as the very same records, runs on, and its next save loads again.
//
// tests/data/app/city_saved_by_earlier_build.vx9 was written by the game as it stood some 600
// merges before this test, over its own data folder: a city of 64 cells named "Compat", mayor
// "Ann", established; six props, one carrying the property 0x5E5E0001 = 77; the ground raised at
// four vertices by the ground tools' call and over two rectangles by "SetCellAltitude"; then 30
// days run at the fastest speed. The file is kept as those bytes: it must read as it did then.
// Its records are written back as they were, but for those whose stored form has a newer version
// since and those it did not have, which the test names.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "at_scope_end.h"
#include "city/city_clock_classes.h"
#include "develop/develop_classes.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "networks/pieces/network_piece_classes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/prop_occupant_classes.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_com_serializer.h"
#include "props/vx_property_holder.h"
#include "region/region_classes.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "sim/land_value/vx9_land_value_simulator.h"
#include "sim/sim_classes.h"
#include "sim/weather/vx9_weather_simulator.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "view/vx9_view_state_record.h"

using namespace citylife;

namespace {

constexpr uint32 kMarkProperty = 0x5E5E0001;
constexpr uint32 kSavedDate = 2451575;

// What the earlier build's city holds beyond its date and name.
struct Held {
    std::string mayor;
    bool established = false;
    std::vector<float> ground; // at (v, v + 1) for v = 3, 10, 20, 40, 60
    size_t props = 0;
    size_t marked = 0; // props carrying the property with the value 77
    friend bool operator==(const Held&, const Held&) = default;
};

void PrintTo(const Held& h, std::ostream* os) {
    *os << "{mayor \"" << h.mayor << "\"" << (h.established ? " established" : "") << " ground";
    for (float v : h.ground)
        *os << " " << v;
    *os << ", " << h.props << " props, " << h.marked << " marked}";
}

Held HeldBy(cIVX9City* city) {
    Held held;
    if (city == nullptr)
        return held;
    cJNString mayor;
    city->GetMayorName(mayor);
    held.mayor = mayor.str();
    held.established = city->GetEstablished();
    if (cILNDTerrain* terrain = city->GetTerrain())
        for (int32 v : {3, 10, 20, 40, 60})
            held.ground.push_back(terrain->GetAltitudeAtVertex(v, v + 1));
    tVX9OccupantList list;
    const float lo[3] = {-1.0e6f, -1.0e6f, -1.0e6f}, hi[3] = {1.0e6f, 1.0e6f, 1.0e6f};
    if (QP::spOccupantManager != nullptr &&
        QP::spOccupantManager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeProp, 1000)) {
        for (cIVX9Occupant* occupant : list) {
            uint32 value = 0;
            cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
            if (holder != nullptr && holder->GetProperty(kMarkProperty, value) && value == 77)
                ++held.marked;
            ++held.props;
            occupant->Release();
        }
    }
    return held;
}

// Over the game's own data folder, as the earlier build wrote the city over its own.
class CityEarlierBuild : public CityAppTest {
protected:
    void SetUp() override {
        started.emplace(folder, CommandLine(), VELDRANE_DATA_FOLDER "/");
        fw = started->fw;
        app = started->app;
        ASSERT_TRUE(started->started);
        app->SetPopupDialogsEnabled(false);
        cJNString regions;
        app->GetRegionsDirectory(regions);
        regionsFolder = regions.str();
    }
};

} // namespace

TEST_F(CityEarlierBuild, ItsCityLoadsSavesAsTheSameRecordsAndRunsOn) {
    const std::string fixture = VELDRANE_TEST_DATA "/app/city_saved_by_earlier_build.vx9";
    const std::string path = CityPath("Compat");
    // The city's parts that came after that build: a city saved with one holds an object more, and
    // every object id after it moves. Without them the records must come back as they were. Each
    // part that lands as a city component joins this list.
    const struct {
        uint32 clsid;
        bool (*registerAgain)();
    } laterParts[] = {
        {kVX9NeighborsSimulatorCLSID, &VX9RegisterRegionClasses},
        {kVX9PropManagerCLSID, &VX9RegisterPropManagerClass},
        {kVX9NetworkManagerCLSID, &VX9RegisterNetworkPieceClasses},
        {kVX9BudgetSimulatorCLSID, &VX9RegisterSimClasses},
        {kVX9DemandSimulatorCLSID, &VX9RegisterSimClasses},
        {kVX9OrdinanceSimulatorCLSID, &VX9RegisterSimClasses},
        {kVX9ZoneManagerCLSID, &VX9RegisterDevelopClasses},
        {kVX9ZoneDeveloperCLSID, &VX9RegisterDevelopClasses},
        {kVX9LotConfigurationManagerCLSID, &VX9RegisterDevelopClasses},
        {kVX9LotDeveloperCLSID, &VX9RegisterDevelopClasses},
        {kVX9BuildingDevelopmentSimulatorCLSID, &VX9RegisterDevelopClasses},
        {kVX9TractDeveloperCLSID, &VX9RegisterDevelopClasses},
        {KWCOM_cVX9WeatherSimulatorCLSID(), &VX9RegisterSimClasses},
        {KWCOM_cVX9LandValueSimulatorCLSID(), &VX9RegisterSimClasses},
        {KWCOM_cVX9FloraSimulatorCLSID(), &VX9RegisterSimClasses},
    };
    for (const auto& part : laterParts)
        VX9GetCOMDirector()->ReplaceCls(part.clsid, +[]() -> cIKWUnknown* { return nullptr; });
    const AtScopeEnd registerAgain([&laterParts] {
        for (const auto& part : laterParts)
            part.registerAgain();
    });
    std::filesystem::create_directories(regionsFolder);
    std::filesystem::copy_file(fixture, path);

    ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
    cIVX9City* city = app->GetCity();
    ASSERT_NE(city, nullptr);
    const CityState state = StateOf(city);
    EXPECT_EQ(state.date, kSavedDate);
    EXPECT_EQ(state.name, "Compat");
    const Held expected{"Ann", true, {122.5f, 175.0f, 330.0f, 400.0f, 50.0f}, 6, 1};
    EXPECT_EQ(HeldBy(city), expected);

    // Saved again without playing: the records the earlier build wrote, byte for byte (their
    // stored blocks may be compressed otherwise; what they decompress to may not differ), and the
    // sea level, which that build did not save: the tuned one the city was loaded with.
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavePathOfCity(), path) << "the city keeps its file";
    SavedRecords again = SavedRecordsOf(path);
    const SavedRecordKey sea{kLNDMiscRecordType, kLNDTerrainRecordGroup, 4};
    ASSERT_EQ(again.count(sea), 1u);
    const float tuned = city->GetTerrain()->GetSeaLevel();
    uint32 bits = 0;
    std::memcpy(&bits, &tuned, 4);
    const std::vector<uint8> level = {
        1, 0, uint8(bits), uint8(bits >> 8), uint8(bits >> 16), uint8(bits >> 24)};
    EXPECT_EQ(again[sea], level) << "version 1, then the level, little-endian";
    again.erase(sea);
    // Nor did it save the surface water: the city loaded with its water at the sea level, and that
    // is what is saved (version 1, the vertex count, eight values a vertex, the depth first).
    const SavedRecordKey waterKey{kLNDMiscRecordType, kLNDTerrainRecordGroup, kLNDSurfaceWaterRecordInstance};
    ASSERT_EQ(again.count(waterKey), 1u);
    const std::vector<uint8>& water = again[waterKey];
    const uint32 vertices = 65 * 65;
    ASSERT_EQ(water.size(), 2u + 4u + vertices * 32u);
    EXPECT_EQ(load_le16(water.data()), 1u);
    EXPECT_EQ(load_le32(water.data() + 2), vertices);
    for (uint32 i = 0; i < vertices; i += 97) {
        int32 x = 0, z = 0;
        city->GetTerrain()->GetVertex(int32(i), x, z);
        const uint32 depthBits = load_le32(water.data() + 6 + size_t(i) * 32);
        float depth = 0;
        std::memcpy(&depth, &depthBits, 4);
        EXPECT_EQ(depth, tuned - city->GetTerrain()->GetAltitudeAtVertex(x, z)) << i;
    }
    again.erase(waterKey);
    // The region view's thumbnails, which that build had no writer for: both sizes, each a picture
    // and its alpha.
    for (uint32 instance = 0; instance < 4; ++instance) {
        const SavedRecordKey thumbnail{instance % 2 != 0 ? 0x2026960Bu : 0x8A2482B9u, 0x4A2482BBu, instance};
        EXPECT_EQ(again.count(thumbnail), 1u) << instance;
        again.erase(thumbnail);
    }
    // The city view's saved state came later too: the earlier build kept no view, and the city is
    // saved again with the one it was seen with (no object of the city is renumbered by it).
    const SavedRecordKey viewKey{kVX9ViewStateType, kVX9ViewStateGroup, kVX9ViewStateInstance};
    ASSERT_EQ(again.count(viewKey), 1u);
    again.erase(viewKey);
    // The 24-hour clock's record, of version 2 then, is written as version 3: the same fields, then
    // the real time its clock gathered towards its next step since the city was loaded.
    SavedRecords before = SavedRecordsOf(fixture);
    const SavedRecordKey clockKey{KWCOM_cVX924HourClockCLSID(), cVX9COMSerializer::kClassRecordGroup, 0};
    ASSERT_EQ(before.count(clockKey), 1u);
    ASSERT_EQ(again.count(clockKey), 1u);
    const std::vector<uint8>& oldClock = before[clockKey];
    const std::vector<uint8>& newClock = again[clockKey];
    ASSERT_EQ(oldClock.size(), 12u + 26u) << "one entry: size, CRC, object id, then the clock";
    ASSERT_EQ(newClock.size(), oldClock.size() + 8);
    EXPECT_EQ(load_le32(newClock.data()), newClock.size());
    EXPECT_EQ(load_le32(newClock.data() + 4),
              cVX9COMSerializer::EntryCRC(newClock.data() + 8, uint32(newClock.size())));
    EXPECT_EQ(load_le16(oldClock.data() + 12), 2u);
    EXPECT_EQ(load_le16(newClock.data() + 12), 3u);
    EXPECT_TRUE(std::equal(oldClock.begin() + 8, oldClock.begin() + 12, newClock.begin() + 8)) << "object id";
    EXPECT_TRUE(std::equal(oldClock.begin() + 14, oldClock.end(), newClock.begin() + 14)) << "the fields";
    before.erase(clockKey);
    again.erase(clockKey);
    ExpectSameRecords(before, again);

    // It runs on; the next save loads again as the city it was then.
    Run(1);
    app->GetCity()->GetSimulator()->SetSimSpeed(2);
    RunDays(5);
    const CityState later = StateOf(app->GetCity());
    EXPECT_GE(later.date, kSavedDate + 5);
    ASSERT_TRUE(app->SaveCity(false));
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
    EXPECT_EQ(StateOf(app->GetCity()), later);
    EXPECT_EQ(HeldBy(app->GetCity()), expected);
}

// A played city through the whole save and load path: props placed, moved and removed, ground
// raised, days run and the game paused; saved, loaded and saved again. The loaded city is the city
// that was saved, and saving it again without playing writes the same records.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "app/city_life/city_app_fixture.h"
#include "app/city_life/saved_city_records.h"
#include "framework/core/qp_pointers.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/resources/kw_persist_resource_key_list_impl.h"
#include "persist/savegame/vx9_record_bytes.h"
#include "persist/savegame/vx9_save_game.h"
#include "props/vx_property_holder.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/lnd_terrain.h"

using namespace citylife;

namespace {

constexpr uint32 kTestProperty = 0x5E5E0001;

// The props filed in the city: their boxes, sorted.
std::vector<std::vector<float>> PropBoxes() {
    std::vector<std::vector<float>> boxes;
    tVX9OccupantList list;
    const float lo[3] = {-1.0e6f, -1.0e6f, -1.0e6f}, hi[3] = {1.0e6f, 1.0e6f, 1.0e6f};
    if (QP::spOccupantManager == nullptr ||
        !QP::spOccupantManager->GetOccupantsByBBox(list, lo, hi, kVX9OccupantTypeProp, 1000))
        return boxes;
    for (cIVX9Occupant* occupant : list) {
        float min[3], max[3];
        occupant->GetBoundingBox(min, max);
        // With the value of the test's own property, when the prop carries it.
        uint32 value = 0;
        cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
        const bool has = holder != nullptr && holder->GetProperty(kTestProperty, value);
        boxes.push_back({min[0], min[1], min[2], max[0], max[1], max[2], has ? float(value) : -1.0f});
        occupant->Release();
    }
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

class CityRoundTrip : public CityAppTest {
protected:
    // A prop of the house type with its foot at (x, z), filed in the city as the prop manager files one.
    cIVX9Occupant* PlaceProp(float x, float z) {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(0x5100);
        const float lo[3] = {x, 0, z}, hi[3] = {x + 32, 16, z + 32};
        prop->SetBoundingBox(lo, hi);
        EXPECT_TRUE(prop->Init());
        EXPECT_TRUE(QP::spOccupantManager->InsertOccupant(prop, 0));
        prop->Release();
        return prop;
    }

    // Altitudes of a few vertices of the ground.
    std::vector<float> Altitudes() const {
        std::vector<float> out;
        cILNDTerrain* terrain = app->GetCity() ? app->GetCity()->GetTerrain() : nullptr;
        if (terrain == nullptr)
            return out;
        for (int32 v : {3, 10, 20, 40})
            out.push_back(terrain->GetAltitudeAtVertex(v, v + 1));
        return out;
    }
};

TEST_F(CityRoundTrip, APlayedCityLoadsAsSavedAndSavesAgainToTheSameRecords) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    ASSERT_NE(QP::spOccupantManager, nullptr);
    ASSERT_NE(city->GetTerrain(), nullptr);

    cIVX9Occupant* moved = PlaceProp(100, 100);
    EXPECT_TRUE(moved->AsPropertyHolder()->AddProperty(kTestProperty, 77u, false));
    PlaceProp(300, 200);
    cIVX9Occupant* removed = PlaceProp(500, 500);
    RunDays(2);
    moved->AddRef();
    const float to[3] = {164, 0, 420};
    moved->SetPosition(to);
    EXPECT_TRUE(QP::spOccupantManager->MoveOccupant(moved, true));
    moved->Release();
    EXPECT_TRUE(QP::spOccupantManager->RemoveOccupant(removed, true, 0));
    // A hill raised as the ground tools raise one: the heights change and the ground is redrawn.
    for (int32 v : {3, 10, 20, 40})
        city->GetTerrain()->SetAltitude(LNDRect{v, v + 1, v, v + 1}, 100.0f + float(v), true, 0);
    RunDays(5);
    city->GetSimulator()->Pause();
    Run(3);

    const CityState state = StateOf(city);
    const std::vector<std::vector<float>> props = PropBoxes();
    const std::vector<float> ground = Altitudes();
    ASSERT_EQ(props.size(), 2u);
    ASSERT_EQ(std::count_if(props.begin(), props.end(), [](const auto& p) { return p[6] == 77.0f; }), 1);
    ASSERT_EQ(ground.size(), 4u);
    EXPECT_EQ(ground[0], 103.0f);

    ASSERT_TRUE(app->SaveCity(false));
    const std::string path = CityPath();
    const auto first = SavedRecordsOf(path);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(StateOf(app->GetCity()), state) << "a save changes nothing in the city";
    EXPECT_EQ(PropBoxes(), props);

    // A save cut off by a full disk (the file-size limit stands for one) changes nothing in the city
    // and leaves the file as it was; the next save writes the same city again.
    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = std::filesystem::file_size(path) / 3;
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = app->SaveCity(false);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(SavedRecordsOf(path), first);
    EXPECT_EQ(StateOf(app->GetCity()), state);
    EXPECT_EQ(PropBoxes(), props);
    EXPECT_EQ(Altitudes(), ground);
    ASSERT_TRUE(app->SaveCity(false));
    EXPECT_EQ(SavedRecordsOf(path), first);

    // A load refused part way (the ground's altitudes damaged, read after the city's objects have
    // begun to load) leaves no city; the good file then loads as saved.
    const std::string damaged = regionsFolder + "damaged.vx9";
    std::filesystem::copy_file(path, damaged);
    {
        cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(damaged.c_str()), true, false);
        ASSERT_NE(segment, nullptr);
        const uint8 cut[] = {2, 0, 0, 0, 0x80, 0x3F};
        segment->WriteRecord(cKWPersistResourceKey(kLNDAltitudeRecordType, kLNDTerrainRecordGroup, 1), cut,
                             sizeof cut);
        ASSERT_TRUE(VX9CloseSaveGame(segment));
    }
    EXPECT_FALSE(app->LoadCity(cJNString(damaged.c_str()), nullptr));
    EXPECT_EQ(app->GetCity(), nullptr);
    EXPECT_EQ(PropBoxes(), std::vector<std::vector<float>>{});

    // Loaded twice in a row: each time the city that was saved.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
        ASSERT_NE(app->GetCity(), nullptr);
        EXPECT_EQ(StateOf(app->GetCity()), state);
        EXPECT_EQ(PropBoxes(), props);
        EXPECT_EQ(Altitudes(), ground);
        EXPECT_TRUE(app->GetCity()->GetSimulator()->IsPaused()) << "the player's pause is kept";
    }

    // Saved right after the load, while the file it came from was overwritten in place by someone
    // else: the city in memory is written whole, the same records byte for byte.
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(0);
        file << std::string(std::filesystem::file_size(path), '\0');
    }
    ASSERT_TRUE(app->SaveCity(false));
    ExpectSameRecords(first, SavedRecordsOf(path));
}

} // namespace

namespace {

// Saved again in the same session after more play: the second file holds the city as it is then,
// not as it was at the first save.
TEST_F(CityRoundTrip, WhatChangedSinceTheLastSaveReachesTheNextSave) {
    app->GetNewCitySpecification()->citySize = 1024.0f;
    cIVX9City* city = MakeCity();
    ASSERT_NE(city, nullptr);
    cIVX9Occupant* moved = PlaceProp(100, 100);
    cIVX9Occupant* removed = PlaceProp(300, 200);
    RunDays(2);
    ASSERT_TRUE(app->SaveCity(false));

    moved->AddRef();
    const float to[3] = {700, 0, 40};
    moved->SetPosition(to);
    EXPECT_TRUE(QP::spOccupantManager->MoveOccupant(moved, true));
    moved->Release();
    EXPECT_TRUE(QP::spOccupantManager->RemoveOccupant(removed, true, 0));
    PlaceProp(900, 900);
    city->GetTerrain()->SetAltitude(LNDRect{30, 30, 33, 34}, 90.0f, true, 0);
    RunDays(3);
    city->GetSimulator()->Pause();
    const CityState state = StateOf(city);
    const std::vector<std::vector<float>> props = PropBoxes();
    const std::vector<float> ground = {city->GetTerrain()->GetAltitudeAtVertex(30, 30),
                                       city->GetTerrain()->GetAltitudeAtVertex(33, 34)};
    ASSERT_EQ(props.size(), 2u);
    ASSERT_TRUE(app->SaveCity(false));

    ASSERT_TRUE(app->LoadCity(cJNString(CityPath().c_str()), nullptr));
    ASSERT_NE(app->GetCity(), nullptr);
    EXPECT_EQ(StateOf(app->GetCity()), state);
    EXPECT_EQ(PropBoxes(), props);
    cILNDTerrain* terrain = app->GetCity()->GetTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ((std::vector<float>{terrain->GetAltitudeAtVertex(30, 30), terrain->GetAltitudeAtVertex(33, 34)}), ground);
    EXPECT_EQ(ground[0], 90.0f);
}

// A city saved the moment it was founded, with ground or without (no size given), loads and saves
// again to the same records.
TEST_F(CityRoundTrip, ACitySavedAsSoonAsFoundedSavesAgainToTheSameRecords) {
    for (const float size : {0.0f, 1024.0f}) {
        SCOPED_TRACE(size);
        app->GetNewCitySpecification()->citySize = size;
        ASSERT_TRUE(app->NewCity());
        app->GetCity()->SetCityName(cJNString(size == 0 ? "Bare" : "Founded"));
        const CityState state = StateOf(app->GetCity());
        ASSERT_TRUE(app->SaveCity(false));
        const std::string path = SavePathOfCity();
        const auto first = SavedRecordsOf(path);
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(app->LoadCity(cJNString(path.c_str()), nullptr));
        EXPECT_EQ(StateOf(app->GetCity()), state);
        ASSERT_TRUE(app->SaveCity(false));
        EXPECT_EQ(SavedRecordsOf(path), first);
        ASSERT_TRUE(app->CloseCity());
    }
}

} // namespace

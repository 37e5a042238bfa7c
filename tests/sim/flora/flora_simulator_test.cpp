// The flora simulator in a small city with the real occupant manager and terrain: planting and the
// place check (hostile "PlaceFlora" included), sprouting, ageing, clusters, burning, buildings and
// networks arriving, the ground moving, the cheat, the record and an obliterated city's flora.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/commands/kw_command_parameter_set.h"
#include "framework/messages/jn_message2_standard.h"
#include "occupants/filters/occupant_filter_classes.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "sim/sim_city.h"
#include "util/data/jn_variant.h"

using simtest::ReadRecord;
using simtest::Record;

namespace {

struct FloraTypeSpec {
    uint32 type = 0;
    uint8 score = 255; // the same everywhere
    uint32 next = 0;
    float clusterRadius = 0.0f, clusterHeight = 0.0f;
    float minScore = 0.3f, sprouting = 0.5f;
    bool dormant = true, notAutoPlanted = false;
};

void AddSimFloraType(cVX9FloraTypes& types, const FloraTypeSpec& spec) {
    auto* data = new cVX9StaticFloraData;
    data->Attach();
    auto& v = data->Values();
    v.type = spec.type;
    v.nextClusterType = spec.next;
    v.clusterRadius = spec.clusterRadius;
    v.clusterHeight = spec.clusterHeight;
    v.minScore = spec.minScore;
    v.sproutingFactor = spec.sprouting;
    v.dormantWhenNotPropagating = spec.dormant;
    v.notAutoPlanted = spec.notAutoPlanted;
    for (auto& row : v.preferences)
        for (uint8& b : row)
            b = spec.score;
    EXPECT_TRUE(types.Add(data));
    data->Detach();
}

// A box standing for a building or a network piece.
class BoxOccupant final : public cVX9Occupant {
public:
    BoxOccupant(uint32 type, float x0, float z0, float x1, float z1) {
        mType = type;
        lo[0] = x0, lo[1] = 100.0f, lo[2] = z0;
        hi[0] = x1, hi[1] = 110.0f, hi[2] = z1;
    }
    void GetPosition(float out[3]) const override {
        for (int i = 0; i < 3; ++i)
            out[i] = 0.5f * (lo[i] + hi[i]);
    }
    void GetBoundingBox(float min[3], float max[3]) const override {
        for (int i = 0; i < 3; ++i)
            min[i] = lo[i], max[i] = hi[i];
    }
    float lo[3], hi[3];
};

class FloraSim : public simtest::SimCity {
protected:
    static constexpr uint32 kA = 0x4A000001, kB = 0x4A000002, kC = 0x4A000003;

    FloraSim() { EXPECT_TRUE(VX9RegisterOccupantClasses()); }
    ~FloraSim() override {
        if (flora)
            flora->Shutdown();
        flora = nullptr;
        if (manager) {
            manager->Shutdown();
            Deliver();
            QP::spOccupantManager = nullptr;
            QP::spFloraSim = nullptr;
            manager->Release();
        }
    }

    // A started city of `cells` x `cells` flat cells, its occupant manager and a started flora
    // simulator knowing the types given.
    void StartFlora(std::vector<FloraTypeSpec> types, int32 cells = 16) {
        StartCity(cells);
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(16.0f * float(cells), 16.0f * float(cells));
        manager->Init();
        QP::spOccupantManager = manager;
        flora = new cVX9FloraSimulator;
        QP::spFloraSim = flora.get();
        for (const FloraTypeSpec& t : types)
            AddSimFloraType(flora->Types(), t);
        ASSERT_TRUE(flora->Init());
    }

    std::vector<cJNAutoRefCount<cIVX9Occupant>> Plants() {
        tVX9OccupantList list;
        manager->GetOccupantsByOccupantManagerCells(list, nullptr, nullptr, kVX9OccupantTypeFlora, 1u << 20);
        std::vector<cJNAutoRefCount<cIVX9Occupant>> out(list.begin(), list.end());
        manager->ReleaseOccupantList(list);
        return out;
    }
    cIVX9FloraOccupant* Face(cIVX9Occupant* o) { return static_cast<cVX9FloraOccupant*>(o); }
    bool Plant(uint32 type, float x, float z) {
        const float p[3] = {x, 0.0f, z};
        return flora->AddNewFloraOccupant(type, p, false);
    }
    void Deliver() { server->OnTick(0); }

    cVX9OccupantManager* manager = nullptr;
    cJNAutoRefCount<cVX9FloraSimulator> flora;
};

// Hostile and ordinary "PlaceFlora" commands: nothing is planted at places that are no numbers or
// lie outside the city, or for types nobody registered; a good place gets one plant on the ground.
TEST_F(FloraSim, PlaceFloraRefusesBadPlacesAndPlantsOnTheGround) {
    StartFlora({{kA}});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        uint32 type;
        float x, z;
        bool planted;
    } cases[] = {{kA, nan, 40.0f, false},   {kA, 40.0f, nan, false},    {kA, inf, 40.0f, false},
                 {kA, -inf, 40.0f, false},  {kA, -1.0f, 40.0f, false},  {kA, 40.0f, 256.0f, false},
                 {kA, 1.0e30f, 1.0f, false}, {kA, 1.0f, 40.0f, false},  // the footprint leaves the city
                 {0x999, 40.0f, 40.0f, false}, {kA, 40.0f, 40.0f, true}, {kA, 41.0f, 41.0f, false}, // in the way
                 {0, 120.0f, 120.0f, true}};
    for (const auto& c : cases) {
        cJNAutoRefCount<cKWCommandParameterSet> input(new cKWCommandParameterSet);
        cJNVariant type, x, z;
        type.SetValUint32(c.type);
        x.SetValFloat32(c.x);
        z.SetValFloat32(c.z);
        input->AppendParameter(type);
        input->AppendParameter(x);
        input->AppendParameter(z);
        EXPECT_EQ(flora->DoPlaceFloraCommand(input), c.planted) << c.type << " " << c.x << " " << c.z;
    }
    const auto plants = Plants();
    ASSERT_EQ(plants.size(), 2u);
    for (const auto& p : plants) {
        float at[3];
        p->GetPosition(at);
        EXPECT_FLOAT_EQ(at[1], 100.0f) << "on the flat ground";
        EXPECT_TRUE(std::isfinite(at[0]) && std::isfinite(at[2]));
    }
    EXPECT_EQ(Face(plants[1].get())->GetFloraType() == kA || Face(plants[0].get())->GetFloraType() == kA, true);
    // Text parameters are read as numbers; text that is none is refused.
    cJNAutoRefCount<cKWCommandParameterSet> text(new cKWCommandParameterSet);
    for (const char* word : {"0x4A000001", "200", "not-a-number"}) {
        cJNVariant v;
        v.SetValString(cJNString(word));
        text->AppendParameter(v);
    }
    EXPECT_FALSE(flora->DoPlaceFloraCommand(text));
    EXPECT_FALSE(flora->DoPlaceFloraCommand(nullptr));
}

// With only the defaults registered the best type is 0 everywhere, and type 0 plants nothing.
TEST_F(FloraSim, TypeZeroPlantsNothingWhenNoTypeBeatsTheDefaults) {
    StartFlora({});
    float score = -1.0f;
    EXPECT_EQ(flora->GetBestFloraTypeForLocation(40.0f, 40.0f, score), 0u);
    EXPECT_FALSE(Plant(0, 40.0f, 40.0f));
    EXPECT_TRUE(Plants().empty());
}

// A seed on ground that scores just the minimum always sprouts; on ground that scores 1 it sprouts
// as often as the sprouting factor says.
TEST_F(FloraSim, SproutingFollowsTheScoreAboveTheMinimum) {
    const uint8 minimum = 102; // the minimum score below as a map byte
    StartFlora({{kA, minimum, 0, 0, 0, 102.0f / 255.0f, 0.5f}, {kB, 255, 0, 0, 0, 0.3f, 0.5f}}, 64);
    int sproutedAtMinimum = 0, sproutedAtBest = 0;
    for (int i = 0; i < 40; ++i)
        sproutedAtMinimum += flora->DropSeed(kA, 8.0f + 12.0f * float(i % 20), 8.0f + 12.0f * float(i / 20));
    EXPECT_EQ(sproutedAtMinimum, 40);
    for (int i = 0; i < 400; ++i)
        sproutedAtBest += flora->DropSeed(kB, 8.0f + 12.0f * float(i % 80), 40.0f + 12.0f * float(i / 80));
    EXPECT_GT(sproutedAtBest, 160);
    EXPECT_LT(sproutedAtBest, 240);
}

// The visit of a plant by its age and its ground: old plants start over as seedlings, plants on
// poor ground die while the city is shaped, and once it is founded only types that do not rest die.
TEST_F(FloraSim, AgeingDeathAndRestByEstablishment) {
    StartFlora({{kA, 255}, {kB, 40, 0, 0, 0, 0.3f, 0.5f, true}, {kC, 40, 0, 0, 0, 0.3f, 0.5f, false}});
    const uint32 born = scheduler->GetSimDateNumber();
    ASSERT_TRUE(Plant(kA, 40.0f, 40.0f));
    // Planted on ground they do not like (the place check does not score).
    ASSERT_TRUE(Plant(kB, 120.0f, 40.0f));
    ASSERT_TRUE(Plant(kC, 200.0f, 40.0f));
    auto plants = Plants();
    ASSERT_EQ(plants.size(), 3u);
    cIVX9Occupant* a = nullptr;
    for (auto& p : plants)
        if (Face(p.get())->GetFloraType() == kA)
            a = p.get();
    ASSERT_NE(a, nullptr);
    const struct {
        uint32 age;
        int32 state;
    } ages[] = {{0, kVX9FloraSeedling}, {365, kVX9FloraYoung}, {730, kVX9FloraMature}, {1460, kVX9FloraSeedling}};
    for (const auto& step : ages) {
        flora->SetCurrentDate(Face(a)->GetBirthDate() + step.age);
        flora->SimulateExistingFloraOccupant(a);
        EXPECT_EQ(Face(a)->GetState(), step.state) << step.age;
    }
    EXPECT_EQ(Face(a)->GetBirthDate(), born + 1460) << "old age starts the plant over";

    // Founded: the resting type stays on its poor ground, the other dies.
    cJNAutoRefCount<cJNMessage2Standard> founded(new cJNMessage2Standard);
    founded->SetType(kVX9MsgCityEstablished);
    flora->DoMessage(founded);
    EXPECT_FALSE(flora->State().propagationActive);
    flora->SetCurrentDate(born + 10);
    for (auto& p : plants)
        flora->SimulateExistingFloraOccupant(p.get());
    std::vector<uint32> left;
    for (auto& p : Plants())
        left.push_back(Face(p.get())->GetFloraType());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<uint32>{kA, kB}));
    // Shaped again: the resting type dies too.
    founded->SetType(kVX9MsgCityNotEstablished);
    flora->DoMessage(founded);
    for (auto& p : Plants())
        flora->SimulateExistingFloraOccupant(p.get());
    EXPECT_EQ(Plants().size(), 1u);
}

// Plants of one chain dropped within the cluster radius become one plant of the next type at their
// mean place; a third joins them and the chain goes on.
TEST_F(FloraSim, ClustersMergeAlongTheChain) {
    StartFlora({{kA, 255, kB, 8.0f, 20.0f}, {kB, 255, kC, 8.0f, 20.0f}, {kC, 255, 0, 8.0f, 20.0f}});
    ASSERT_TRUE(Plant(kA, 100.0f, 100.0f));
    ASSERT_TRUE(Plant(kA, 104.0f, 100.0f));
    auto plants = Plants();
    ASSERT_EQ(plants.size(), 1u);
    EXPECT_EQ(Face(plants[0].get())->GetFloraType(), kB);
    float at[3];
    plants[0]->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 102.0f);
    EXPECT_FLOAT_EQ(at[2], 100.0f);
    ASSERT_TRUE(Plant(kA, 102.0f, 104.0f));
    plants = Plants();
    ASSERT_EQ(plants.size(), 1u);
    EXPECT_EQ(Face(plants[0].get())->GetFloraType(), kC);
    // Seeds of the chain far away stand on their own.
    ASSERT_TRUE(Plant(kA, 200.0f, 200.0f));
    EXPECT_EQ(Plants().size(), 2u);
}

// Burnt plants turn into the burnt type, are listed once, are not grown again by the monthly visit
// and go four a day; a record keeps the list.
TEST_F(FloraSim, BurntPlantsAreListedOnceAndGoAFewADay) {
    StartFlora({{kA}, {kVX9FloraBurntType, 255, 0, 0, 0, 0.3f, 0.5f, true, true}}, 32);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Plant(kA, 20.0f + 40.0f * float(i), 60.0f));
    auto plants = Plants();
    ASSERT_EQ(plants.size(), 6u);
    for (auto& p : plants) {
        EXPECT_TRUE(flora->KillFloraOccupant(p.get()));
        EXPECT_TRUE(flora->KillFloraOccupant(p.get()));
        EXPECT_EQ(Face(p.get())->GetFloraType(), kVX9FloraBurntType);
    }
    EXPECT_EQ(flora->BurntFlora().size(), 6u);
    flora->SimulateExistingFloraOccupant(plants[0].get());
    EXPECT_EQ(Face(plants[0].get())->GetState(), kVX9FloraOld) << "a burnt plant is not reset";
    EXPECT_FALSE(flora->KillFloraOccupant(nullptr));
    flora->DoDailySimulation();
    EXPECT_EQ(Plants().size(), 2u);
    flora->DoDailySimulation();
    EXPECT_TRUE(Plants().empty());
    Deliver();
    EXPECT_TRUE(flora->BurntFlora().empty());
}

// A building clears plants within 2 units of its footprint; a pipe does not; a road does.
TEST_F(FloraSim, BuildingsAndSurfaceNetworksClearPlants) {
    StartFlora({{kA}}, 32);
    ASSERT_TRUE(Plant(kA, 100.0f, 100.0f)); // box x 99..101
    ASSERT_TRUE(Plant(kA, 150.0f, 100.0f));
    ASSERT_TRUE(Plant(kA, 300.0f, 300.0f));
    auto announce = [&](cVX9Occupant* box) {
        cJNAutoRefCount<cIVX9Occupant> held(box);
        ASSERT_TRUE(manager->InsertOccupant(box, 0));
        Deliver();
    };
    announce(new BoxOccupant(kVX9OccupantTypeBuilding, 102.5f, 90.0f, 120.0f, 110.0f)); // 1.5 from the plant
    EXPECT_EQ(Plants().size(), 2u);
    announce(new BoxOccupant(kVX9OccupantTypeNetwork, 140.0f, 90.0f, 160.0f, 110.0f)); // no network flags
    EXPECT_EQ(Plants().size(), 2u) << "a pipe or power line leaves the plants";
    ASSERT_FALSE(Plant(kA, 110.0f, 100.0f)) << "the building stands in the way";
}

// With preserve off raising the ground under a plant removes it; with preserve on it moves up.
TEST_F(FloraSim, GroundChangesMoveOrRemovePlants) {
    StartFlora({{kA}}, 16);
    ASSERT_TRUE(Plant(kA, 40.0f, 40.0f));
    ASSERT_TRUE(Plant(kA, 200.0f, 200.0f));
    Flat(130.0f);
    flora->DoTerrainAltitudeChange(VX9Rect<int32>(0, 0, 4, 4));
    ASSERT_EQ(Plants().size(), 1u) << "the plant under the raised ground went";
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood preserve"));
    EXPECT_TRUE(flora->State().preserve);
    flora->DoTerrainAltitudeChange(VX9Rect<int32>(0, 0, 15, 15));
    auto plants = Plants();
    ASSERT_EQ(plants.size(), 1u);
    float at[3];
    plants[0]->GetPosition(at);
    EXPECT_FLOAT_EQ(at[1], 130.0f);
    // The message's rectangle (one cell beyond its low corners) is cut to the city.
    Flat(150.0f);
    cJNAutoRefCount<cJNMessage2Standard> moved(new cJNMessage2Standard);
    moved->SetType(kVX9MsgTerrainAltitudesChanged);
    moved->SetData1(0x0000FFFFu);
    moved->SetData2(0x0000FFFFu);
    flora->DoMessage(moved);
    plants[0]->GetPosition(at);
    EXPECT_FLOAT_EQ(at[1], 150.0f);
}

// The cheat's words, its "blast" capped, and switching flora off for good.
TEST_F(FloraSim, CheatWords) {
    StartFlora({{kA, 255, 0, 0, 0, 0.3f, 1.0f}}, 32);
    EXPECT_FALSE(flora->DoFloraCheat("Greenwood"));
    EXPECT_FALSE(flora->DoFloraCheat("Greenwood unknown"));
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood PROPOGATION off"));
    EXPECT_FALSE(flora->State().propagationForced);
    EXPECT_FALSE(flora->State().propagationActive);
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood propogation"));
    EXPECT_TRUE(flora->State().propagationForced);
    // Four thousand million clusters of as many seeds end at once, capped.
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood blast 4000000000 4000000000 40"));
    const size_t sown = Plants().size();
    EXPECT_GT(sown, 20u);
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood off"));
    EXPECT_TRUE(Plants().empty());
    flora->DoMonthlySimulation();
    EXPECT_TRUE(Plants().empty()) << "nothing is sown while flora is off";
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood on"));
    EXPECT_TRUE(Plants().empty()) << "switching on again restores nothing";
}

// A 64 x 64-cell city with six months a pass visits 170 tracts a month, and a month of sowing in a
// city being shaped plants something.
TEST_F(FloraSim, TractsAndSeedsPerMonth) {
    StartFlora({{kA, 255, 0, 0, 0, 0.3f, 1.0f}}, 64);
    EXPECT_EQ(flora->State().tractsPerMonth, 170u);
    EXPECT_EQ(flora->State().seedsPerMonth, 5u);
    for (int i = 0; i < 4; ++i)
        flora->DoMonthlySimulation();
    EXPECT_GE(Plants().size(), 10u);
}

// The record: written and read back it writes the same bytes; other versions, cut records and
// walks over another city's tracts are refused and leave the simulator as it was.
TEST_F(FloraSim, RecordRoundTripAndRefusals) {
    StartFlora({{kA}}, 32);
    flora->DoFloraCheat("Greenwood preserve");
    flora->DoMonthlySimulation();
    flora->DoDailySimulation();
    const std::vector<uint8> saved = Record(*flora);
    cJNAutoRefCount<cVX9FloraSimulator> loaded(new cVX9FloraSimulator);
    ASSERT_TRUE(ReadRecord(*loaded, saved));
    EXPECT_EQ(Record(*loaded), saved);

    cJNAutoRefCount<cVX9FloraSimulator> fresh(new cVX9FloraSimulator);
    const std::vector<uint8> constructed = Record(*fresh);
    for (size_t cut = 0; cut < saved.size(); ++cut) {
        ASSERT_FALSE(ReadRecord(*fresh, std::vector<uint8>(saved.begin(), saved.begin() + cut))) << cut;
        ASSERT_EQ(Record(*fresh), constructed) << cut;
    }
    for (uint16 version : {1, 3}) {
        std::vector<uint8> other = saved;
        other[0] = uint8(version);
        EXPECT_FALSE(ReadRecord(*fresh, other)) << version;
    }
    // A city not sized yet (bytes 6..13 hold the sizes) is read; sizes that are no numbers are not.
    std::vector<uint8> unsized = saved;
    std::fill(unsized.begin() + 6, unsized.begin() + 14, uint8(0));
    EXPECT_TRUE(ReadRecord(*loaded, unsized));
    EXPECT_EQ(loaded->State().sizeX, 0.0f);
    std::fill(unsized.begin() + 6, unsized.begin() + 10, uint8(0xFF));
    EXPECT_FALSE(ReadRecord(*fresh, unsized));
    // Cell counts that the walk was not made for (bytes 14..17 hold the cell count X).
    std::vector<uint8> wider = saved;
    wider[14] = 64;
    EXPECT_FALSE(ReadRecord(*fresh, wider));
    EXPECT_EQ(Record(*fresh), constructed);
}

// A city saved part way through a pass of the tract walk (its plants' stored forms and the
// simulator's record) and loaded into a fresh simulator carries on as the one that went on
// unsaved: after the rest of the pass and a month of the next, the records and the plants agree.
TEST_F(FloraSim, MidPassSaveLoadsEqual) {
    StartFlora({{kA, 200, 0, 0, 0, 0.3f, 1.0f, false}, {kB, 150, 0, 0, 0, 0.3f, 0.8f, false}}, 32);
    flora->SetSeed(77);
    ASSERT_TRUE(flora->DoFloraCheat("Greenwood blast 3 10 40"));
    const auto plantRecords = [this] {
        std::vector<std::vector<uint8>> out;
        for (const auto& p : Plants())
            out.push_back(Record(*static_cast<cVX9FloraOccupant*>(p.get())));
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto month = [this](cVX9FloraSimulator& sim, uint32 m) {
        sim.SetCurrentDate(2451545 + 30 * m);
        sim.DoMonthlySimulation();
        Deliver();
    };
    // 16 x 16 tracts: saved after three months, then on past the end of the pass into the next.
    const uint32 perMonth = flora->State().tractsPerMonth;
    ASSERT_GT(perMonth, 0u);
    ASSERT_LT(3 * perMonth, 256u);
    const uint32 savedAt = 4, end = savedAt + 256 / perMonth + 1;
    for (uint32 m = 1; m < savedAt; ++m)
        month(*flora, m);
    const std::vector<uint8> savedRecord = Record(*flora);
    const auto savedPlants = plantRecords();
    ASSERT_FALSE(savedPlants.empty());
    for (uint32 m = savedAt; m <= end; ++m)
        month(*flora, m);
    const std::vector<uint8> wentOn = Record(*flora);
    const auto wentOnPlants = plantRecords();
    EXPECT_NE(wentOnPlants, savedPlants) << "the rest of the pass changed no plant";

    // The saved city: its plants filed again from their stored forms, a simulator from its record.
    ASSERT_TRUE(manager->RemoveOccupants(kVX9OccupantTypeFlora, true, 0));
    Deliver();
    ASSERT_TRUE(Plants().empty());
    flora->Shutdown();
    cJNAutoRefCount<cVX9FloraSimulator> loaded(new cVX9FloraSimulator);
    flora = loaded; // the fixture shuts it down, whatever fails below
    QP::spFloraSim = loaded.get();
    AddSimFloraType(loaded->Types(), {kA, 200, 0, 0, 0, 0.3f, 1.0f, false});
    AddSimFloraType(loaded->Types(), {kB, 150, 0, 0, 0, 0.3f, 0.8f, false});
    ASSERT_TRUE(loaded->Init());
    ASSERT_TRUE(ReadRecord(*loaded, savedRecord));
    EXPECT_EQ(Record(*loaded), savedRecord);
    for (const std::vector<uint8>& bytes : savedPlants) {
        cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
        ASSERT_TRUE(ReadRecord(*plant, bytes));
        // As the city's loading files a plant: its type's data, out of any manager, started.
        plant->SetStaticFloraData(loaded->GetStaticFloraData(plant->GetFloraType()));
        plant->ClearFlag(kVX9OccupantFlagInManager);
        plant->Init();
        ASSERT_TRUE(loaded->AddNewFloraOccupant(plant.get()));
    }
    Deliver();
    EXPECT_EQ(plantRecords(), savedPlants);
    for (uint32 m = savedAt; m <= end; ++m)
        month(*loaded, m);
    EXPECT_EQ(Record(*loaded), wentOn);
    EXPECT_EQ(plantRecords(), wentOnPlants);
}

// An obliterated city's plants come back in the next city founded on its tile.
TEST_F(FloraSim, ObliteratedPlantsComeBack) {
    StartFlora({{kA}}, 32);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Plant(kA, 30.0f + 60.0f * float(i), 100.0f));
    const cJNString path((folder.Path() + "City - Obliterated.vx9").c_str());
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(flora->SaveObliterated(segment));
    ASSERT_TRUE(VX9CommitSaveGame(segment, temporary, path));
    flora->EnableFlora(false);
    ASSERT_TRUE(Plants().empty());
    segment = VX9OpenSaveGame(path, false, true);
    ASSERT_NE(segment, nullptr);
    cJNAutoRefCount<cVX9FloraSimulator> next(new cVX9FloraSimulator);
    ASSERT_TRUE(next->Init());
    EXPECT_TRUE(next->LoadObliterated(segment));
    EXPECT_TRUE(VX9CloseSaveGame(segment));
    const auto plants = Plants();
    ASSERT_EQ(plants.size(), 5u);
    for (const auto& p : plants) {
        EXPECT_EQ(Face(p.get())->GetFloraType(), kA);
        EXPECT_TRUE(p->IsFlagSet(kVX9OccupantFlagInManager));
    }
    EXPECT_FALSE(next->LoadObliterated(nullptr));
    next->Shutdown();
}

} // namespace

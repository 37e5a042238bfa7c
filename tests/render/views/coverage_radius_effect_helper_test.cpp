// The coverage rings over small simulators, lots and effects: which buildings get rings, their
// placement and scale, re-scaling, rings removed when categories change or a building goes, the
// categories of one building, and what happens when a simulator, a lot or an effect is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/vx9_occupant.h"
#include "render/fixed_lifetime.h"
#include "render/views/vx9_coverage_radius_effect_helper.h"
#include "sim/services/vx9_fire_protection_simulator_interface.h"
#include "sim/services/vx9_police_simulator_interface.h"
#include "sim/services/vx9_residential_simulator_interface.h"

namespace {

template <class Face> class RingFixed : public rendertest::Fixed<Face> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
};

class RingBuilding final : public cVX9Occupant {};

// A service's buildings with their radii (a radius below 0: no coverage).
struct Listing {
    std::map<cIVX9Occupant*, float> radius;
    float askedShare = -1;

    bool List(std::list<cIVX9Occupant*>& out) {
        for (auto& [b, r] : radius) {
            b->AddRef();
            out.push_back(b);
        }
        return true;
    }
    bool Coverage(cIVX9Occupant* b, float share, float& strength, float& r) {
        askedShare = share;
        strength = 1;
        r = radius.at(b);
        return r >= 0;
    }
};

class RingPolice final : public RingFixed<cIVX9PoliceSimulator>, public Listing {
public:
    bool GetPoliceStations(std::list<cIVX9Occupant*>& out) override { return List(out); }
    bool GetOccupantCoverage(cIVX9Occupant* b, float s, float& a, float& r) override { return Coverage(b, s, a, r); }
    bool IsPoliceStation(cIVX9Occupant* b) override { return radius.count(b) != 0; }
};

class RingFire final : public RingFixed<cIVX9FireProtectionSimulator>, public Listing {
public:
    bool GetFireStations(std::list<cIVX9Occupant*>& out) override { return List(out); }
    bool GetOccupantCoverage(cIVX9Occupant* b, float s, float& a, float& r) override { return Coverage(b, s, a, r); }
    bool IsFireStation(cIVX9Occupant* b) override { return radius.count(b) != 0; }
};

class RingResidential final : public RingFixed<cIVX9ResidentialSimulator> {
public:
    bool GetHospitalBuildings(std::list<cIVX9Occupant*>& out, std::vector<uint32>*) override {
        return health.List(out);
    }
    bool GetSchoolBuildings(std::list<cIVX9Occupant*>& out, std::vector<uint32>*) override {
        return schools.List(out);
    }
    bool GetOccupantCoverage(cIVX9Occupant* b, float s, float& a, float& r) override {
        return (health.radius.count(b) ? health : schools).Coverage(b, s, a, r);
    }
    Listing health, schools;
};

// A lot of 2 x 3 cells at cell (x, 10), levelled to 40.
class RingLot final : public RingFixed<cIVX9Lot> {
public:
    explicit RingLot(int32 cellX) : x(cellX) {}
    void GetLocation(int32& ox, int32& oz) const override { ox = x, oz = 10; }
    void GetSize(int32& w, int32& d) const override { w = 2, d = 3; }
    uint32 GetState() const override { return 0; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 1; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    float GetAltitude() const override { return 40; }
    int32 x;
};

class RingLots final : public RingFixed<cIVX9LotManager> {
public:
    cIVX9Lot* GetLot(int32, int32, bool) const override { return nullptr; }
    cIVX9Lot* GetOccupantLot(cIVX9Occupant* b) const override {
        auto it = lots.find(b);
        return it != lots.end() ? it->second.get() : nullptr;
    }
    std::map<cIVX9Occupant*, std::unique_ptr<RingLot>> lots;
};

class RingEffect final : public cIVX9VisualEffect {
public:
    RingEffect(std::string n, std::vector<std::string>* journal) : name(std::move(n)), log(journal) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs > 0)
            return refs;
        log->push_back("gone " + name);
        delete this;
        return 0;
    }
    bool Start(int32 t) override {
        started = true;
        log->push_back("start " + name + " " + std::to_string(t));
        return true;
    }
    bool Stop(int32 t) override {
        started = false;
        log->push_back("stop " + name + " " + std::to_string(t));
        return true;
    }
    bool IsStarted() const override { return started; }
    void SetEffectTransform(const VX9EffectTransform&) override {}
    void SetSourceTransform(const cY3DTransform& t) override {
        log->push_back("place " + name + " " + std::to_string(int(t.GetTranslation().x)) + "," +
                       std::to_string(int(t.GetTranslation().y)) + "," + std::to_string(int(t.GetTranslation().z)) +
                       " x" + std::to_string(int(t.GetScale())));
    }
    std::string name;
    std::vector<std::string>* log;
    uint32 refs = 0;
    bool started = false;
};

class RingEffects final : public RingFixed<cIVX9EffectsManager> {
public:
    bool CreateVisualEffect(const char* name, cIVX9VisualEffect** out) override {
        if (refuse)
            return false;
        auto* e = new RingEffect(name, &log);
        e->AddRef();
        *out = e;
        return true;
    }
    bool CreateVisualEffect(uint32, uint32, cIVX9VisualEffect**) override { return false; }
    std::vector<std::string> log;
    bool refuse = false;
};

class CoverageRings : public ::testing::Test {
protected:
    CoverageRings() {
        QP::spPoliceSim = &police;
        QP::spFireProtectionSim = &fire;
        QP::spResidentialSim = &residential;
        QP::spLotManager = &lots;
        QP::spEffectsManager = &effects;
    }
    ~CoverageRings() override {
        helper.Shutdown();
        QP::spPoliceSim = nullptr;
        QP::spFireProtectionSim = nullptr;
        QP::spResidentialSim = nullptr;
        QP::spLotManager = nullptr;
        QP::spEffectsManager = nullptr;
    }
    // A building on a lot at cell x.
    cIVX9Occupant* Building(int32 x) {
        buildings.emplace_back(new RingBuilding);
        cIVX9Occupant* b = buildings.back().get();
        lots.lots[b] = std::make_unique<RingLot>(x);
        return b;
    }
    std::vector<std::string> Log() {
        std::vector<std::string> l;
        l.swap(effects.log);
        return l;
    }

    RingPolice police;
    RingFire fire;
    RingResidential residential;
    RingLots lots;
    RingEffects effects;
    std::vector<cJNAutoRefCount<RingBuilding>> buildings;
    cVX9CoverageRadiusEffectHelper helper;
};

} // namespace

TEST_F(CoverageRings, RingsFollowCategoriesAndBuildings) {
    cIVX9Occupant* p1 = Building(0);
    cIVX9Occupant* p2 = Building(4);
    cIVX9Occupant* f1 = Building(8);
    police.radius = {{p1, 100}, {p2, -1}};
    fire.radius = {{f1, 50}};
    EXPECT_TRUE(helper.Init()); // no categories: nothing
    EXPECT_TRUE(helper.Rings().empty());

    helper.SetCategories(0x3);
    helper.RecalcCoverage();
    EXPECT_EQ(helper.Rings().size(), 3u);
    EXPECT_EQ(police.askedShare, 0.5f);
    const std::vector<std::string> made = Log();
    // Lot centres: cells (x + 1, 11.5) x 16 at the lot's altitude; scale twice the radius, 32 where
    // the station gives none.
    for (const char* line : {"place PlopMode_Police_Existing 16,40,184 x200", "start PlopMode_Police_Existing 0",
                             "place PlopMode_Police_Existing 80,40,184 x64", "place PlopMode_Fire_Existing 144,40,184 x100"})
        EXPECT_NE(std::find(made.begin(), made.end(), line), made.end()) << line;

    // The same radius: nothing happens; a new radius re-scales the ring it has.
    helper.RecalcCoverage();
    EXPECT_TRUE(Log().empty());
    police.radius[p1] = 150;
    helper.RecalcCoverage();
    EXPECT_EQ(Log(), (std::vector<std::string>{"place PlopMode_Police_Existing 16,40,184 x300"}));

    // Police only: the fire ring is stopped and released.
    helper.SetCategories(0x1);
    EXPECT_TRUE(helper.Rings().empty()); // until the next recalculation
    Log();
    helper.RecalcCoverage();
    EXPECT_EQ(helper.Rings().size(), 2u);
    EXPECT_EQ(helper.Rings().count(f1), 0u);

    // A station no longer listed loses its ring; listed again, it gets a new one.
    police.radius.erase(p2);
    Log();
    helper.RecalcCoverage();
    EXPECT_EQ(Log(), (std::vector<std::string>{"stop PlopMode_Police_Existing 0", "gone PlopMode_Police_Existing"}));
    EXPECT_EQ(helper.Rings().count(p2), 0u);
    police.radius[p2] = 10;
    helper.RecalcCoverage();
    EXPECT_EQ(helper.Rings().count(p2), 1u);
    ASSERT_NE(helper.Rings().at(p2).effect, nullptr);

    helper.Shutdown();
    EXPECT_TRUE(helper.Rings().empty());
}

TEST_F(CoverageRings, HealthAndEducationAndWhatIsMissing) {
    cIVX9Occupant* clinic = Building(0);
    cIVX9Occupant* school = Building(2);
    cIVX9Occupant* homeless = Building(4);
    lots.lots.erase(homeless); // on no lot
    residential.health.radius = {{clinic, 60}};
    residential.schools.radius = {{school, 70}, {homeless, 70}};
    helper.SetCategories(0xC);
    helper.RecalcCoverage();
    EXPECT_EQ(helper.Rings().size(), 2u);
    EXPECT_EQ(residential.schools.askedShare, 0.7f);
    EXPECT_EQ(helper.Rings().count(homeless), 0u);
    helper.Shutdown();

    // No simulators, or no effect of that name: no rings, and nothing breaks.
    QP::spResidentialSim = nullptr;
    QP::spPoliceSim = nullptr;
    helper.SetCategories(0xF);
    effects.refuse = true;
    fire.radius = {{clinic, 5}};
    helper.RecalcCoverage();
    EXPECT_TRUE(helper.Rings().empty());
    effects.refuse = false;
    QP::spLotManager = nullptr;
    helper.RecalcCoverage();
    EXPECT_TRUE(helper.Rings().empty());
}

TEST_F(CoverageRings, CategoriesOfABuilding) {
    cIVX9Occupant* both = Building(0);
    police.radius = {{both, 1}};
    fire.radius = {{both, 1}};
    EXPECT_EQ(cVX9CoverageRadiusEffectHelper::GetCategoriesForOccupant(both), 0x3u);
    auto* clinic = static_cast<RingBuilding*>(Building(2));
    clinic->AddProperty(kVX9PropertyHealthBuilding, 1u, false);
    clinic->AddProperty(kVX9PropertyEducationBuilding, 1u, false);
    EXPECT_EQ(cVX9CoverageRadiusEffectHelper::GetCategoriesForOccupant(clinic), 0xCu);
    QP::spPoliceSim = nullptr;
    EXPECT_EQ(cVX9CoverageRadiusEffectHelper::GetCategoriesForOccupant(both), 0x2u);
    EXPECT_EQ(cVX9CoverageRadiusEffectHelper::GetCategoriesForOccupant(nullptr), 0u);
}

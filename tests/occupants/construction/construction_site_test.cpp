// The building site: its timetable (day counts, fractions, the animation clock), the scaffold's
// shape, the lot's division, a site's life from its lot to a finished building, and its stored
// record at every stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "at_scope_end.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "occupants/buildings/building_type_source.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_building_profile.h"
#include "occupants/construction/construction_lot_state.h"
#include "occupants/construction/construction_schedule.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/scaffold_drawing.h"
#include "occupants/construction/scaffold_model.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "occupants/props/prop_world.h"
#include "occupants/props/vx9_prop_manager.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "props/vx_property.h"
#include "props/vx_property_help.h"
#include "occupants/recording_renderer.h"
#include "occupants/construction/site_record_forms.h"
#include "occupants/soil_lot_developer.h"
#include "persist/savegame/reference_streams.h"
#include "util/io/jn_mem_stream.h"

namespace {

TEST(ConstructionSchedule, DayCountsOfSegmentsAndBuildingDays) {
    const VX9ConstructionTuning tuning; // the built-in defaults
    struct Row {
        float ground, base, top;
        uint32 segments, buildingDays;
        VX9ConstructionDays want;
    } rows[] = {
        // 10 segments of a 10-day building: the rest is short, so each segment fills in a day.
        {0.0f, 0.1f, 30.0f, 10, 10, {0, 1, 1, 1}},
        {0.0f, 0.1f, 30.0f, 10, 0, {0, 1, 1, 1}}, // 0 days count as 10
        {0.0f, 0.1f, 30.0f, 10, 40, {0, 1, 1, 2}},
        {0.0f, 0.1f, 30.0f, 10, 255, {0, 1, 1, 24}},
        {0.0f, 2.0f, 8.0f, 1, 5, {1, 1, 1, 2}}, // a base well above the ground takes its day
        {5.0f, 0.1f, 3.0f, 1, 1, {0, 1, 0, 1}}, // a building below the ground: no negative days
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.segments << " segments, " << r.buildingDays << " days");
        const VX9ConstructionDays d = VX9ConstructionDayCounts(tuning, r.ground, r.base, r.top, r.segments, r.buildingDays);
        EXPECT_EQ(d.firstPhase, r.want.firstPhase);
        EXPECT_EQ(d.segmentGrowth, r.want.segmentGrowth);
        EXPECT_EQ(d.removal, r.want.removal);
        EXPECT_EQ(d.segmentFill, r.want.segmentFill);
    }
}

TEST(ConstructionSchedule, FractionsOfZeroDaysAreCompleteAndTimeKeepsItsMicroseconds) {
    struct Row {
        float t;
        uint32 days;
        float want;
    } rows[] = {{0.0f, 0, 1.0f}, {0.3f, 0, 1.0f}, {0.0f, 1, 0.0f}, {0.5f, 2, 0.25f}, {5.0f, 2, 1.0f}};
    for (const Row& r : rows)
        EXPECT_EQ(VX9ConstructionFraction(r.t, r.days), r.want) << r.t << " of " << r.days;

    VX9ConstructionClock clock;
    clock.AddMicroseconds(999);
    EXPECT_EQ(clock.ms, 0u);
    for (int frame = 0; frame < 60; ++frame)
        clock.AddMicroseconds(16667);
    EXPECT_EQ(clock.ms, 1001u); // 60 frames of 16.667 ms, with the first 999 us
    EXPECT_EQ(clock.remainderUs, 19u);
    EXPECT_FLOAT_EQ(clock.Days(), 1001 * 0.002f);
}

TEST(ScaffoldModel, ShapeFromTheBuildingAndHeightInPlace) {
    const VX9ConstructionTuning tuning;
    cVX9ScaffoldModel scaffold;
    scaffold.Build(tuning, cY3DBoundingBox(0, 0, 0, 10, 30, 20), -0.5f);
    EXPECT_EQ(scaffold.SegmentCount(), 10u); // floor(29.9 / 3) + 1
    EXPECT_FLOAT_EQ(scaffold.BaseHeight(), 0.1f);
    EXPECT_FLOAT_EQ(scaffold.Extent(), 30.0f);
    EXPECT_EQ(scaffold.Ground(), -0.5f);
    const cY3DBoundingBox& s = scaffold.ScaffoldBounds();
    EXPECT_EQ(s.min.x, -1.0f);
    EXPECT_EQ(s.max.z, 21.0f);
    const cY3DBoundingBox& o = scaffold.OccupiedBounds();
    EXPECT_EQ(o.min.x, -2.0f);
    EXPECT_EQ(o.max.y, 30.0f);

    scaffold.SetHeight(tuning, 12.0f);
    EXPECT_EQ(scaffold.Height(), 12.0f);
    for (int f = 0; f < cVX9ScaffoldModel::kFaces; ++f) {
        EXPECT_EQ(scaffold.Face(f)[0].y, -0.5f); // vertices 0 and 3 stay on the ground
        EXPECT_EQ(scaffold.Face(f)[1].y, 12.0f);
        EXPECT_EQ(scaffold.Face(f)[2].y, 12.0f);
        EXPECT_EQ(scaffold.Face(f)[3].y, -0.5f);
    }
    EXPECT_EQ(scaffold.Planks()[7].y, 12.0f);
    EXPECT_EQ(scaffold.Roof()[3].y, 12.0f);
    EXPECT_EQ(scaffold.Posts()[17].y, 13.0f); // a post's top stands a post width higher

    // A flat building still has one segment.
    scaffold.Build(tuning, cY3DBoundingBox(0, 0, 0, 4, 0, 4), 0.0f);
    EXPECT_EQ(scaffold.SegmentCount(), 1u);
}

TEST(ScaffoldModel, LotDivisionAndRemovedRectangles) {
    cY3DBoundingBox rects[8];
    // A 64 x 64 lot with a 10 x 20 building at (20, 20), scaffold gap 1.
    VX9DivideLot(0, 0, 64, 64, cY3DBoundingBox(20, 0, 20, 30, 30, 40), 1.0f, rects);
    const float want[8][4] = {{19, 0, 31, 19}, {31, 19, 64, 41}, {19, 41, 31, 64}, {0, 19, 19, 41},
                              {0, 0, 19, 19},  {31, 0, 64, 19},  {31, 41, 64, 64}, {0, 41, 19, 64}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rects[i].min.x, want[i][0]);
        EXPECT_EQ(rects[i].min.z, want[i][1]);
        EXPECT_EQ(rects[i].max.x, want[i][2]);
        EXPECT_EQ(rects[i].max.z, want[i][3]);
    }

    struct Row {
        cY3DBoundingBox cut;
        float want[4];
    } rows[] = {
        {{0, 0, 8, 10, 1, 10}, {0, 0, 10, 8}},    // the part below the cut is the largest
        {{2, 0, -1, 10, 1, 11}, {0, 0, 2, 10}},   // only the part left of it is left
        {{4, 0, 4, 6, 1, 6}, {0, 0, 10, 4}},      // equal parts: the first (below) wins
        {{-1, 0, -1, 11, 1, 11}, {0, 0, 0, 0}},   // nothing left: the minimum corner
    };
    for (const Row& r : rows) {
        cY3DBoundingBox rect(0, 0, 0, 10, 1, 10);
        VX9RemoveRectangle(rect, r.cut);
        EXPECT_EQ(rect.min.x, r.want[0]);
        EXPECT_EQ(rect.min.z, r.want[1]);
        EXPECT_EQ(rect.max.x, r.want[2]);
        EXPECT_EQ(rect.max.z, r.want[3]);
    }
}

// A lot that keeps its building.
class SiteLot final : public cIVX9Lot, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9LotIID || iid == kIKWUnknownIID)
            *out = static_cast<cIVX9Lot*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    void GetLocation(int32& x, int32& z) const override { x = z = 0; }
    void GetSize(int32& w, int32& d) const override { w = d = 4; }
    uint32 GetState() const override { return state; }
    bool IsInLivableState() const override { return false; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    cIVX9Occupant* GetBuilding() const override { return building; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override {
        cells = VX9Rect<int32>(0, 0, 3, 3);
        return true;
    }
    bool Write(cIKWOStream&) const override { return true; }
    bool Read(cIKWIStream&) override { return true; }
    uint32 GetKWCLSID() const override { return 0x7E571070; }

    cIVX9Occupant* building = nullptr;
    uint32 state = 1;
    uint32 refs = 0;
};


class ConstructionSite : public proptest::PropWorld {
protected:
    ConstructionSite() {
        VX9ResetConstructionTuning();
        building->SetBuildingType(0x5000);
        const float lo[3] = {10, 0, 10}, hi[3] = {40, 30, 50};
        building->SetBoundingBox(lo, hi);
        lot.building = building->AsOccupant();
        profile.constructionDays = 10;
        source.profile = [](uint32 type) -> const cVX9BuildingProfile* { return type == 0x5000 ? &profile : nullptr; };
        VX9SetBuildingTypeSource(&source);
        VX9SetConstructionLotStateSetter(+[](cIVX9Lot* l, uint32 state) {
            static_cast<SiteLot*>(l)->state = state;
            return true;
        });
    }
    ~ConstructionSite() override {
        VX9SetConstructionLotStateSetter(nullptr);
        VX9SetBuildingTypeSource(nullptr);
        VX9ResetConstructionTuning();
    }

    // A site on the lot as the lot developer makes one: filed, with the manager's reference only.
    cVX9ConstructionOccupant* StartSite() {
        auto* site = new cVX9ConstructionOccupant;
        site->AddRef();
        site->SetLot(&lot);
        EXPECT_TRUE(manager->InsertOccupant(site, 0));
        site->Release();
        return site;
    }
    // Runs simulation days until the site has built the lot (and is gone, when only the occupant
    // manager held it), keeping the stage before each day.
    void DaysToFinish(cVX9ConstructionOccupant* site, std::vector<int32>* stages = nullptr) {
        for (uint32 day = 0; day < 400 && lot.state != kVX9LotStateBuilt; ++day) {
            if (stages)
                stages->push_back(site->Stage());
            ++simulator.day;
            site->DoDailySim();
        }
    }

    static inline cVX9BuildingProfile profile;
    tVX9BuildingTypeSource source;
    cJNAutoRefCount<cVX9BuildingOccupant> building{new cVX9BuildingOccupant};
    SiteLot lot;
};

TEST_F(ConstructionSite, TenDayBuildingRisesFillsAndComesDown) {
    simulator.day = 1000;
    cVX9ConstructionOccupant* site = StartSite();
    EXPECT_EQ(site->Stage(), 0);
    EXPECT_EQ(site->Scaffold().SegmentCount(), 10u);
    EXPECT_EQ(site->NextEventDay(), 1000u); // a first phase of 0 days acts on the next message
    EXPECT_FLOAT_EQ(site->ScaffoldHeight(), 0.001f);
    EXPECT_EQ(building->GetCompletionPercent(), 0.0f);

    // Animation between days: the growth of the first segment, then its filling.
    site->DoDailySim();
    ASSERT_EQ(site->Stage(), 1);
    site->DoAnimationTick(250000); // half a day
    EXPECT_FLOAT_EQ(site->ScaffoldHeight(), 0.1f + 1.5f);
    site->DoAnimationTick(5000000); // long past the day: the fraction stops at 1
    EXPECT_FLOAT_EQ(site->ScaffoldHeight(), 0.1f + 3.0f);
    ++simulator.day;
    site->DoDailySim();
    ASSERT_EQ(site->Stage(), 2);
    EXPECT_EQ(site->Clock().ms, 0u); // each acting step starts the clock again
    site->DoAnimationTick(250000);
    EXPECT_FLOAT_EQ(site->Completion(), 0.05f);

    // The rest: 0 + 10 x (1 + 1) + 1 days in all, and the site goes although only the occupant
    // manager held it and no message holds it either.
    std::vector<int32> stages;
    DaysToFinish(site, &stages);
    EXPECT_EQ(simulator.day - 1000, 21u);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), 3);
    EXPECT_EQ(building->GetCompletionPercent(), 1.0f);
    EXPECT_EQ(lot.state, kVX9LotStateBuilt);
    EXPECT_EQ(lot.refs, 0u);
    std::list<cIVX9Occupant*> left;
    const float lo[3] = {0.0f, -1000.0f, 0.0f}, hi[3] = {1000.0f, 1000.0f, 1000.0f};
    manager->GetOccupantsByBBox(left, lo, hi, kVX9OccupantTypeConstruction, 0xFFFFFFFF);
    EXPECT_TRUE(left.empty());
}

TEST_F(ConstructionSite, SiteAloneGoesSafelyWithoutAMessageServer) {
    // With no message server no posted message keeps the site alive while it removes itself.
    QP::spMS2 = nullptr;
    const uint32 start = simulator.day;
    cVX9ConstructionOccupant* site = StartSite();
    site->DoDailySim();
    DaysToFinish(site);
    EXPECT_EQ(simulator.day - start, 21u);
    EXPECT_EQ(lot.state, kVX9LotStateBuilt);
    QP::spMS2 = server;
}

TEST_F(ConstructionSite, LotWithoutABuildingLeavesTheSiteInert) {
    lot.building = nullptr;
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(&lot);
    EXPECT_EQ(site->Lot(), nullptr);
    EXPECT_EQ(lot.refs, 0u);
    simulator.day += 5;
    site->DoDailySim();
    EXPECT_EQ(site->Stage(), 0);
    EXPECT_TRUE(site->Shutdown());
    EXPECT_TRUE(site->Shutdown());
}

std::vector<uint8> SiteRecord(const cVX9ConstructionOccupant& site, const std::vector<const void*>& addresses) {
    cMemReferenceOStream out(addresses);
    EXPECT_TRUE(site.Write(out));
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

TEST_F(ConstructionSite, SavedAtEachStageLoadsTheSameStageAndHeights) {
    const std::vector<const void*> addresses = {
        static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(&lot)),
        static_cast<const cIKWUnknown*>(static_cast<cIVX9BuildingOccupant*>(building.get()))};
    const std::vector<cIKWSerializable*> objects = {static_cast<cIKWSerializable*>(&lot),
                                                    static_cast<cIKWSerializable*>(building.get())};
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(&lot);
    cJNAutoRefCount<cJNMessage2Standard> loaded(new cJNMessage2Standard);
    loaded->SetType(kVX9MsgCityInitComplete);
    for (int32 stage = 0; stage <= 3; ++stage) {
        SCOPED_TRACE(stage);
        while (site->Stage() != stage) {
            ++simulator.day;
            site->DoDailySim();
        }
        site->DoAnimationTick(100000);
        const float completion = site->Completion();
        const std::vector<uint8> bytes = SiteRecord(*site, addresses);
        cJNAutoRefCount<cVX9ConstructionOccupant> back(new cVX9ConstructionOccupant);
        cMemReferenceIStream in(bytes.data(), static_cast<uint32>(bytes.size()), objects);
        ASSERT_TRUE(back->Read(in));
        EXPECT_EQ(in.GetAvailable(), 0u);
        EXPECT_TRUE(back->IsLoaded());
        back->DoMessage(loaded);
        EXPECT_FALSE(back->IsLoaded());
        EXPECT_EQ(back->Stage(), stage);
        EXPECT_EQ(back->NextEventDay(), site->NextEventDay());
        EXPECT_EQ(back->SegmentCounter(), site->SegmentCounter());
        EXPECT_EQ(back->Clock().ms, site->Clock().ms);
        EXPECT_EQ(back->Lot(), &lot);
        EXPECT_EQ(back->Completion(), completion);
        if (stage != 2) { // filling shows its segment's scaffold at full height once loaded
            EXPECT_FLOAT_EQ(back->ScaffoldHeight(), site->ScaffoldHeight());
            EXPECT_EQ(SiteRecord(*back, addresses), bytes);
        } else {
            EXPECT_FLOAT_EQ(back->ScaffoldHeight(), 0.1f + 3.0f * site->SegmentCounter());
        }
        back->Shutdown();
    }
    site->Shutdown();
}

TEST_F(ConstructionSite, BadRecordsAreRefusedAndChangeNothing) {
    const std::vector<const void*> addresses = {
        static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(&lot)),
        static_cast<const cIKWUnknown*>(static_cast<cIVX9BuildingOccupant*>(building.get()))};
    const std::vector<cIKWSerializable*> objects = {static_cast<cIKWSerializable*>(&lot),
                                                    static_cast<cIKWSerializable*>(building.get())};
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(&lot);
    const std::vector<uint8> good = SiteRecord(*site, addresses);
    site->Shutdown();
    const uint32 lotRefs = lot.refs;
    // Offsets counted from the end: the fixed fields after the transform are 157 bytes.
    const size_t stageAt = good.size() - 157 + 48 + 1 + 12 + 12 + 4;
    const size_t crewAt = good.size() - 4;
    struct Row {
        const char* what;
        size_t at;
        std::vector<uint8> bytes;
    } rows[] = {
        {"version 6", 0, {6, 0}},
        {"version 3", 0, {3, 0}},
        {"stage 5", stageAt, {5}},
        {"a crew beyond the record", crewAt, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Row& r : rows) {
        std::vector<uint8> bad = good;
        std::copy(r.bytes.begin(), r.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(r.at));
        cJNAutoRefCount<cVX9ConstructionOccupant> back(new cVX9ConstructionOccupant);
        cMemReferenceIStream in(bad.data(), static_cast<uint32>(bad.size()), objects);
        EXPECT_FALSE(back->Read(in)) << r.what;
        EXPECT_EQ(back->Lot(), nullptr) << r.what;
        EXPECT_EQ(lot.refs, lotRefs) << r.what;
    }
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        cJNAutoRefCount<cVX9ConstructionOccupant> back(new cVX9ConstructionOccupant);
        cMemReferenceIStream in(good.data(), static_cast<uint32>(cut), objects);
        EXPECT_FALSE(back->Read(in)) << cut;
    }
    EXPECT_EQ(lot.refs, lotRefs);

    // A version 4 record holds the transform in the older form.
    const size_t transformAt = good.size() - 157 - 1;
    ASSERT_EQ(good[transformAt], 0); // the identity: no parts
    cJNMemOStream legacy;
    ASSERT_TRUE(VX9WriteSiteTransformLegacy(legacy, cY3DTransform()));
    std::vector<uint8> old(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(transformAt));
    old.insert(old.end(), legacy.GetData(), legacy.GetData() + legacy.GetSize());
    old.insert(old.end(), good.begin() + static_cast<std::ptrdiff_t>(transformAt) + 1, good.end());
    old[0] = 4;
    cJNAutoRefCount<cVX9ConstructionOccupant> back(new cVX9ConstructionOccupant);
    cMemReferenceIStream in(old.data(), static_cast<uint32>(old.size()), objects);
    EXPECT_TRUE(back->Read(in));
    EXPECT_EQ(in.GetAvailable(), 0u);
    // Written again in the current form: the transform read has its parts present, the rest is
    // the same.
    const std::vector<uint8> again = SiteRecord(*back, addresses);
    ASSERT_GE(again.size(), 157u);
    EXPECT_TRUE(std::equal(again.end() - 157, again.end(), good.end() - 157));
    EXPECT_EQ(again[0], 5);
}

} // namespace

namespace {

// A site in a city with a prop manager that knows the construction props.
class ConstructionSiteWithProps : public ConstructionSite {
protected:
    ConstructionSiteWithProps() {
        cVX9PropManager::StaticShutdown();
        const struct {
            uint32 type;
            std::vector<float> size;
        } kinds[] = {{0x02000000, {2, 1.5f, 2}}, {0x02010000, {2, 1, 3}}, {0x02050000, {4, 1, 2}},
                     {0x03040000, {1.5f, 2.5f, 1.5f}}, {0x03050000, {6, 3, 3}}};
        for (const auto& k : kinds) {
            auto e = NewExemplar(propstest::ExemplarKey(k.type));
            cVXPropertyHelp::SetPropertyValue(e->AsIVXPropertyHolder(), kVX9PropertyExemplarType, kVX9ExemplarTypeProp);
            cVXPropertyHelp::SetPropertyValue(e->AsIVXPropertyHolder(), kVX9PropertyPropSize, k.size);
            Store(propstest::ExemplarKey(k.type), Bytes(*e));
        }
        props = static_cast<cVX9PropManager*>(reinterpret_cast<cIVX9PropManager*>(KWCOM_CreatecVX9PropManager()));
        props->AddRef();
        QP::spPropManager = props;
        props->Init();
        cVX9ConstructionOccupant::SeedRandom(77);
    }
    ~ConstructionSiteWithProps() override {
        props->Shutdown();
        props->Release();
        QP::spPropManager = nullptr;
        cVX9PropManager::StaticShutdown();
    }
    size_t PropsInCity() {
        std::list<cIVX9Occupant*> found;
        const float lo[3] = {0.0f, -1000.0f, 0.0f}, hi[3] = {1000.0f, 1000.0f, 1000.0f};
        manager->GetOccupantsByBBox(found, lo, hi, kVX9OccupantTypeProp, 0xFFFFFFFF);
        const size_t count = found.size();
        manager->ReleaseOccupantList(found);
        return count;
    }
    cVX9PropManager* props = nullptr;
};

TEST_F(ConstructionSiteWithProps, RoofPropsDustAndSparksComeAndGoWithTheScaffold) {
    // A 30 x 40 building: a 32 x 42 roof (over 1024: two props), an extent of 42 (large dust, three
    // sparks).
    ASSERT_TRUE(props->IsPropTypeValid(0x02000000));
    cVX9ConstructionOccupant* site = StartSite();
    const size_t ground = site->GroundProps().size();
    EXPECT_GE(ground, 1u);
    EXPECT_LE(ground, 3u);
    EXPECT_EQ(PropsInCity(), ground + 2u + 1u + 3u);
    site->DoDailySim(); // stage 1
    // As the scaffold grows its roof props ride on its top, and say so for their models to follow.
    Delivered();
    site->DoAnimationTick(250000);
    for (cIKWUnknown* held : site->RoofProps()) {
        cIVX9Occupant* roofProp = static_cast<cIVX9PropOccupant*>(held)->AsOccupant();
        float at[3];
        roofProp->GetPosition(at);
        EXPECT_FLOAT_EQ(at[1], site->ScaffoldHeight());
        Deliver();
        const auto& seen = messages.seen;
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const occtest::Seen& m) {
            return m.type == kVX9MsgOccupantMoved && m.occupant == static_cast<void*>(roofProp);
        }));
    }
    ++simulator.day;
    site->DoDailySim(); // stage 2: the sparks jump onto the scaffold
    EXPECT_EQ(site->Stage(), 2);
    std::vector<int32> stages;
    for (int day = 0; day < 100 && site->Stage() != 3; ++day) {
        ++simulator.day;
        site->DoDailySim();
    }
    ASSERT_EQ(site->Stage(), 3);
    EXPECT_EQ(PropsInCity(), ground + 1u + 3u); // the roof props went with the scaffold's top
    DaysToFinish(site);
    EXPECT_EQ(lot.state, kVX9LotStateBuilt);
    EXPECT_EQ(PropsInCity(), 0u);
}

TEST_F(ConstructionSiteWithProps, SavedSiteKeepsItsProps) {
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(&lot);
    site->DoDailySim(); // stage 1, the roof props up
    ASSERT_EQ(site->RoofProps().size(), 2u);
    std::vector<const void*> addresses = {
        static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(&lot)),
        static_cast<const cIKWUnknown*>(static_cast<cIVX9BuildingOccupant*>(building.get()))};
    std::vector<cIKWSerializable*> objects = {static_cast<cIKWSerializable*>(&lot),
                                              static_cast<cIKWSerializable*>(building.get())};
    const auto add = [&](cIKWUnknown* held) {
        addresses.push_back(held);
        cIKWSerializable* serializable = nullptr;
        ASSERT_TRUE(held->QueryInterface(kIKWSerializableIID, reinterpret_cast<void**>(&serializable)));
        serializable->Release();
        objects.push_back(serializable);
    };
    for (cIKWUnknown* p : site->RoofProps())
        add(p);
    for (cIKWUnknown* p : site->Sparks())
        add(p);
    add(site->DustCloud());
    for (cIKWUnknown* p : site->GroundProps())
        add(p);
    const std::vector<uint8> bytes = SiteRecord(*site, addresses);
    cJNAutoRefCount<cVX9ConstructionOccupant> back(new cVX9ConstructionOccupant);
    cMemReferenceIStream in(bytes.data(), static_cast<uint32>(bytes.size()), objects);
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->RoofProps(), site->RoofProps());
    EXPECT_EQ(back->GroundProps(), site->GroundProps());
    EXPECT_EQ(back->Sparks(), site->Sparks());
    EXPECT_EQ(back->DustCloud(), site->DustCloud());
    EXPECT_EQ(back->Stage(), 1);
    back->Init();
    back->Shutdown(); // takes the props it read out of the city
    EXPECT_EQ(PropsInCity(), 0u);
    site->Shutdown();
}

TEST_F(ConstructionSiteWithProps, GroundPropsStandOnTheLotAroundTheScaffold) {
    // A 30 x 40 building on a 64 x 64 lot: strips of 9 to 23 units around its scaffold.
    for (uint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        cVX9ConstructionOccupant::SeedRandom(seed);
        cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
        site->SetLot(&lot);
        const cY3DBoundingBox& scaffold = site->Scaffold().OccupiedBounds();
        EXPECT_GE(site->GroundProps().size(), 1u);
        EXPECT_LE(site->GroundProps().size(), 3u);
        std::vector<std::array<float, 4>> footprints;
        for (cIKWUnknown* held : site->GroundProps()) {
            auto* prop = static_cast<cIVX9PropOccupant*>(held);
            float min[3], max[3];
            prop->AsOccupant()->GetBoundingBox(min, max);
            EXPECT_EQ(min[1], 0.0f) << "on the ground";
            EXPECT_GT(max[0] - min[0], 1.0f) << "the prop has its size";
            EXPECT_GE(min[0], 0.0f);
            EXPECT_GE(min[2], 0.0f);
            EXPECT_LE(max[0], 64.0f);
            EXPECT_LE(max[2], 64.0f);
            const bool clear = max[0] <= scaffold.min.x + 1.0f || min[0] >= scaffold.max.x - 1.0f ||
                               max[2] <= scaffold.min.z + 1.0f || min[2] >= scaffold.max.z - 1.0f;
            EXPECT_TRUE(clear) << "beside the scaffold: " << min[0] << ", " << min[2] << " - " << max[0] << ", " << max[2];
            for (const auto& f : footprints)
                EXPECT_TRUE(max[0] <= f[0] + 0.01f || min[0] >= f[2] - 0.01f || max[2] <= f[1] + 0.01f ||
                            min[2] >= f[3] - 0.01f)
                    << "props do not overlap";
            footprints.push_back({min[0], min[2], max[0], max[2]});
        }
        site->Shutdown();
        EXPECT_EQ(PropsInCity(), 0u) << "taken away with the site";
    }
}

// A site whose building asks for a crane (type 1: beside the building, unless told otherwise),
// drawn by the renderer above, with one crane model of arms 20 and 6 whose model cannot be had.
class DrawnSite : public ConstructionSite {
protected:
    DrawnSite() {
        VX9CraneMetrics metrics;
        metrics.length[0] = 26.0f, metrics.front[0] = 20.0f, metrics.back[0] = 6.0f;
        cVX9ConstructionOccupant::SetCraneMetricsForTest(&metrics);
        cVX9ConstructionOccupant::SeedRandom(1234);
        QP::spRenderer = &renderer;
        QP::spTextureBindingFactory = &renderer;
    }
    ~DrawnSite() override {
        cVX9ConstructionOccupant::SetCraneMetricsForTest(nullptr);
        QP::spRenderer = &direct;
        QP::spTextureBindingFactory = &direct;
    }
    void CraneType(uint8 type) {
        cJNAutoRefCount<cVXProperty> property(new cVXProperty(0xAA83558F));
        property->SetValUint8(type);
        building->AddProperty(static_cast<cIVXProperty*>(property.get()), false);
    }
    // A site on the lot, grown into its first segment.
    cJNAutoRefCount<cVX9ConstructionOccupant> GrownSite() {
        cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
        site->SetLot(&lot);
        site->DoDailySim();
        site->DoAnimationTick(500000);
        return site;
    }
    occtest::RecordingRenderer renderer;
};

TEST_F(DrawnSite, WallsInTheViewsOrderThenRoofPlanksPostsAndTower) {
    renderer.KnowScaffold();
    CraneType(1);
    cJNAutoRefCount<cVX9ConstructionOccupant> site = GrownSite();
    ASSERT_TRUE(site->HasCrane());
    const cY3DBoundingBox& box = site->Scaffold().ScaffoldBounds();
    // The face a wall's four vertices stand on: 0 low z, 1 high z, 2 high x, 3 low x.
    const auto faceOf = [&](const std::vector<VX9ColouredVertex>& v) {
        const auto all = [&](auto test) { return std::all_of(v.begin(), v.end(), test); };
        return all([&](auto& p) { return p.z == box.min.z; })   ? 0
               : all([&](auto& p) { return p.z == box.max.z; }) ? 1
               : all([&](auto& p) { return p.x == box.max.x; }) ? 2
               : all([&](auto& p) { return p.x == box.min.x; }) ? 3
                                                                : -1;
    };
    const int32 wantFaces[4][4] = {{0, 3, 1, 2}, {2, 0, 3, 1}, {1, 2, 0, 3}, {3, 1, 2, 0}};
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        renderer.rotation = rotation;
        renderer.calls.clear();
        EXPECT_TRUE(site->AsModelInstance()->Draw(nullptr, false));
        // The far walls' texture at drawing positions 0 and 1 (and 3), the near wall's at 2.
        EXPECT_EQ(renderer.Keys(), (std::vector<uint32>{0x696F3002, 0x696F2002, 0x696F1002, 0x696F2002, 0x696F5002,
                                                        0x696F4002, 0x696F4002, 0x696F5002}));
        ASSERT_EQ(renderer.calls.size(), 8u);
        for (int32 i = 0; i < 4; ++i)
            EXPECT_EQ(faceOf(renderer.calls[i].vertices), wantFaces[rotation][i]) << "position " << i;
        EXPECT_EQ(renderer.calls[4].vertices.size(), 4u);   // the roof
        EXPECT_EQ(renderer.calls[5].vertices.size(), 16u);  // the planks
        EXPECT_EQ(renderer.calls[6].vertices.size(), 80u);  // the posts
        EXPECT_EQ(renderer.calls[6].indices, 120u);
        EXPECT_EQ(renderer.calls[7].vertices.size(), 16u);  // the crane's tower
        EXPECT_FLOAT_EQ(renderer.calls[4].vertices[0].y, site->ScaffoldHeight());
        EXPECT_FLOAT_EQ(renderer.calls[7].vertices[1].y, site->ScaffoldHeight() + 1.0f); // the crane rides above
    }
    // Textures are asked for once per zoom; a new zoom binds its own and lets the old ones go.
    EXPECT_EQ(renderer.asked.size(), 6u);
    renderer.zoom = 4;
    renderer.calls.clear();
    site->AsModelInstance()->Draw(nullptr, false);
    EXPECT_EQ(renderer.asked.size(), 12u);
    EXPECT_EQ(renderer.calls[0].key, 0x696F3004u);
    EXPECT_EQ(renderer.Held(), 6u);
    // Nothing in the highlight pass.
    renderer.calls.clear();
    site->AsModelInstance()->Draw(nullptr, true);
    EXPECT_TRUE(renderer.calls.empty());
    uint32 sort = 0;
    site->AsModelInstance()->GetSortValue(sort);
    EXPECT_EQ(sort, 0x696F3004u);
    site->Shutdown();
    EXPECT_EQ(renderer.Held(), 0u) << "a site that goes lets its textures go";
}

TEST_F(DrawnSite, MissingTexturesLeaveTheirPartsOutAndTheTowerGoesWithTheRemoval) {
    renderer.Know(0x696F4002); // the planks only
    CraneType(1);
    cJNAutoRefCount<cVX9ConstructionOccupant> site = GrownSite();
    site->AsModelInstance()->Draw(nullptr, false);
    EXPECT_EQ(renderer.Keys(), (std::vector<uint32>{0x696F4002, 0x696F4002})) << "planks and posts";
    renderer.KnowScaffold();
    renderer.zoom = 3;
    for (uint32 day = 0; day < 400 && site->Stage() != cVX9ConstructionOccupant::kStageRemoving; ++day) {
        ++simulator.day;
        site->DoDailySim();
    }
    ASSERT_EQ(site->Stage(), cVX9ConstructionOccupant::kStageRemoving);
    renderer.calls.clear();
    site->AsModelInstance()->Draw(nullptr, false);
    EXPECT_EQ(renderer.calls.size(), 7u) << "no tower while the scaffold comes down";
    site->Shutdown();
}

TEST_F(DrawnSite, TheBuildingsCraneTypeDecidesTheCrane) {
    const struct {
        uint8 type;
        bool crane;
        bool beside; // in a strip of the lot, not over the building
    } rows[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, true, true}, {4, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.type));
        CraneType(r.type);
        cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
        site->SetLot(&lot);
        EXPECT_EQ(site->HasCrane(), r.crane);
        EXPECT_EQ(site->Drawing().HasTower(), r.crane);
        if (r.crane) {
            const cY3DVector3& at = site->CranePosition();
            const bool overBuilding = at.x > 10 && at.x < 40 && at.z > 10 && at.z < 50;
            EXPECT_EQ(overBuilding, !r.beside) << at.x << ", " << at.z;
            EXPECT_TRUE(at.x > 0 && at.x < 64 && at.z > 0 && at.z < 64) << "on the lot";
            EXPECT_LT(site->CraneYawMin(), site->CraneYawMax());
        }
        site->Shutdown();
    }
}

TEST_F(DrawnSite, TheCraneSwingsWithinItsRangeOnTheClockTheSameForTheSameSeed) {
    CraneType(1);
    const auto swing = [&](std::vector<float>& yaws) {
        cVX9ConstructionOccupant::SeedRandom(99);
        cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
        site->SetLot(&lot);
        const float lo = site->CraneYawMin(), hi = site->CraneYawMax();
        EXPECT_FLOAT_EQ(site->CraneYaw(), lo) << "a new crane waits at the range's minimum";
        // 16.667 ms frames for 20 s: the microseconds add up to whole milliseconds.
        for (int frame = 0; frame < 1200; ++frame) {
            site->DoAnimationTick(16667);
            yaws.push_back(site->CraneYaw());
            EXPECT_GE(site->CraneYaw(), lo - 1e-4f);
            EXPECT_LE(site->CraneYaw(), hi + 1e-4f);
        }
        site->Shutdown();
        return std::make_pair(lo, hi);
    };
    std::vector<float> first, second;
    const auto range = swing(first);
    swing(second);
    EXPECT_EQ(first, second);
    // It moved, and its first swing went to the upper half of the range.
    const float mid = (range.first + range.second) * 0.5f;
    const auto firstMove = std::find_if(first.begin(), first.end(), [&](float y) { return y != range.first; });
    ASSERT_NE(firstMove, first.end());
    EXPECT_GT(*std::max_element(first.begin(), first.begin() + 200), mid);
}

TEST_F(DrawnSite, ASavedCraneStandsWhereItStoodAfterALoad) {
    CraneType(1);
    const std::vector<const void*> addresses = {
        static_cast<const cIKWUnknown*>(static_cast<cIVX9Lot*>(&lot)),
        static_cast<const cIKWUnknown*>(static_cast<cIVX9BuildingOccupant*>(building.get()))};
    const std::vector<cIKWSerializable*> objects = {static_cast<cIKWSerializable*>(&lot),
                                                    static_cast<cIKWSerializable*>(building.get())};
    cJNAutoRefCount<cVX9ConstructionOccupant> site = GrownSite();
    ASSERT_TRUE(site->HasCrane());
    site->DoAnimationTick(1500000);
    const std::vector<uint8> bytes = SiteRecord(*site, addresses);
    cJNAutoRefCount<cVX9ConstructionOccupant> back(new cVX9ConstructionOccupant);
    cMemReferenceIStream in(bytes.data(), static_cast<uint32>(bytes.size()), objects);
    ASSERT_TRUE(back->Read(in));
    cJNAutoRefCount<cJNMessage2Standard> loaded(new cJNMessage2Standard);
    loaded->SetType(kVX9MsgCityInitComplete);
    back->DoMessage(loaded);
    EXPECT_TRUE(back->HasCrane());
    EXPECT_TRUE(back->Drawing().HasTower());
    EXPECT_EQ(back->CranePosition().x, site->CranePosition().x);
    EXPECT_EQ(back->CranePosition().z, site->CranePosition().z);
    EXPECT_FLOAT_EQ(back->CranePosition().y, site->CranePosition().y);
    EXPECT_EQ(back->CraneYawMin(), site->CraneYawMin());
    EXPECT_EQ(back->CraneYawMax(), site->CraneYawMax());
    EXPECT_EQ(back->CraneState(), site->CraneState());
    EXPECT_EQ(back->CraneType(), site->CraneType());
    back->Shutdown();
    site->Shutdown();
}

// Ground with water on one cell and an edge at x = 3.
class WetTerrain final : public proptest::FakeTerrainView {
public:
    int32 CellCountX() const override { return 3; }
    int32 CellCountZ() const override { return 64; }
    bool CellHasWater(uint32 x, uint32 z) const override { return x == 1 && z == 2; }
};

TEST_F(DrawnSite, TheLotGetsSoilOnEveryDryCellInsideTheCity) {
    occtest::SoilLotDeveloper developer;
    WetTerrain wet;
    QP::spLotDeveloper = &developer;
    QP::spTerrain = &wet;
    cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
    site->SetLot(&lot);
    ASSERT_NE(developer.ground, nullptr);
    // The lot's cells 0..3 x 0..3: column 3 lies beyond the city, (1, 2) under water.
    std::vector<VX9Point<int32>> cells;
    ASSERT_EQ(developer.ground->GetCellCoverage(cells, nullptr), 11);
    for (const VX9Point<int32>& c : cells) {
        EXPECT_LT(c.x, 3);
        EXPECT_FALSE(c.x == 1 && c.y == 2);
    }
    EXPECT_TRUE(developer.ground->AsOccupant()->IsFlagSet(kVX9OccupantFlagInManager)) << "filed in the city";
    // A second site on the lot hands the same occupant its soil again: it is moved, not filed twice.
    cJNAutoRefCount<cVX9ConstructionOccupant> again(new cVX9ConstructionOccupant);
    again->SetLot(&lot);
    EXPECT_EQ(developer.ground->GetCellCoverage(cells, nullptr), 11);
    again->Shutdown();
    site->Shutdown();
    manager->RemoveOccupant(developer.ground->AsOccupant(), false, 0);
    developer.ground->Release();
    QP::spTerrain = &terrain;
    QP::spLotDeveloper = nullptr;
}

} // namespace

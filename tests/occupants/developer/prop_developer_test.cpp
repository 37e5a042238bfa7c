#include <gtest/gtest.h>

#include <set>

#include "city/simulator/vx9_simulator_interface.h"
#include "occupants/developer/developer_messages.h"
#include "occupants/developer/developer_world.h"
#include "occupants/developer/prop_allocation.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/developer/vx9_wealth_requester.h"
#include "props/vx_res_exemplar.h"

using namespace devtest;

namespace {

// A requester with a fixed share that takes any prop of its satisfaction id.
class ShareRequester final : public cIVX9PropRequester {
public:
    ShareRequester(uint32 share, uint32 satisfaction) : share(share), satisfaction(satisfaction) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9PropRequesterIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9PropRequester*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (refs <= 1) {
            delete this;
            return 0;
        }
        return --refs;
    }
    uint32 GetRequestedShare(const VX9Rect<int32>& cells) const override {
        asked.push_back(cells);
        return share;
    }
    uint32 GetRequesterSatisfactionId() const override { return satisfaction; }
    bool UsesCustomPropSelector() const override { return false; }
    uint32 SelectProp(const std::vector<uint32>&, int32, int32) const override { return 0; }

    uint32 share, satisfaction;
    uint32 refs = 0;
    mutable std::vector<VX9Rect<int32>> asked;
};

class PropDeveloperTest : public DeveloperWorld {};

} // namespace

// ---- The arithmetic ----

TEST(PropAllocation, TargetFollowsTheAverageOccupancyOfTheCountedLots) {
    const struct {
        float occupancy;
        uint32 lots;
        int32 total;
        uint32 target;
    } cases[] = {
        {0.5f, 1, 10, 5},  // one lot half occupied, ten slots
        {0.99f, 1, 10, 9}, // floor
        {1.5f, 3, 10, 5},  // average of three lots
        {1.0f, 1, 0, 0},   // no slots
        {1.0f, 1, -3, 0},  // more orphans than slots: nothing, never a negative count
        {0.75f, 0, 10, 0}, // no counted lot
        {2.0f, 2, 9, 9},   // full
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX9PropTarget(c.occupancy, c.lots, c.total), c.target)
            << c.occupancy << " over " << c.lots << " lots, " << c.total << " slots";
}

TEST(PropAllocation, RemainderGoesRoundFromIndexOneSkippingEmptyShares) {
    const struct {
        uint32 target;
        std::vector<uint32> shares;
        std::vector<uint32> allocation;
    } cases[] = {
        {7, {3, 2}, {4, 3}},       // q0 = 1, r = 2: requester 1 then requester 0
        {7, {0, 5}, {0, 7}},       // requester 0 skipped, requester 1 takes both extra units
        {7, {0, 0}, {0, 0}},       // no shares: nothing for anybody
        {5, {10}, {5}},            // one requester: the rotation wraps to index 0
        {23, {10}, {23}},          // q0 = 2, r = 3
        {4, {1, 1, 1}, {1, 2, 1}}, // q0 = 1, r = 1: index 1 first
        {5, {1, 1, 1}, {1, 2, 2}}, // r = 2: indices 1 and 2
        {2, {1, 1, 1}, {0, 1, 1}}, // q0 = 0, r = 2
        {3, {2, 0, 1}, {2, 0, 1}}, // q0 = 1, r = 0
        {4, {2, 0, 1}, {2, 0, 2}}, // q0 = 1, r = 1: index 1 (no share) skipped, index 2 takes it
        {5, {2, 0, 1}, {3, 0, 2}}, // r = 2: index 2, then index 0
        {0, {3, 2}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX9AllocateProps(c.target, c.shares), c.allocation) << "target " << c.target;
}

TEST(PropDeveloperScan, StepsRowByRowAndEndsPastTheLastRowEvenAtTheEdgeOfTheRange) {
    const struct {
        const char* what;
        ScanningIterator scan;
        std::vector<std::pair<int32, int32>> visits; // the positions stepped to, until there is none
    } cases[] = {
        {"two by two from (0, 0)", {0, 0, 0, 1, 0, 0, 1, 1}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"one tract", {0, 0, 0, 1, 0, 0, 0, 0}, {{0, 0}}},
        {"a stored position at the end of the range",
         {1, INT32_MAX - 1, INT32_MAX - 1, 1, INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX},
         {{INT32_MAX, INT32_MAX - 1}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX}}},
        {"finished", {2, 0, 0, 1, 0, 0, 3, 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanningIterator scan = c.scan;
        std::vector<std::pair<int32, int32>> visits;
        while (scan.Next() && visits.size() < 10)
            visits.emplace_back(scan.x, scan.z);
        EXPECT_EQ(visits, c.visits);
        EXPECT_EQ(scan.state, 2);
    }
    // Resetting starts over at (0, 0), or finishes at once when (0, 0) lies outside.
    ScanningIterator inside{2, 5, 5, 1, 0, 0, 7, 7};
    inside.Reset();
    EXPECT_EQ(inside.state, 0);
    EXPECT_EQ(inside.x, 0);
    EXPECT_EQ(inside.z, 0);
    ScanningIterator outside{1, 5, 5, 1, 1, 0, 7, 7};
    outside.Reset();
    EXPECT_EQ(outside.state, 2);
    EXPECT_FALSE(outside.Next());
}

// ---- Developing tracts ----

TEST_F(PropDeveloperTest, AHalfOccupiedLotOfTenSlotsGetsFiveWealthMatchedProps) {
    TestLot& lot = AddLot(2, 3, 10, 0.5f, 2);
    developer->Init();
    ASSERT_EQ(developer->Requesters().size(), 1u);
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.Count(&lot), 5u);
    for (const auto& [x, z, tag, type, owner] : propManager.Layout()) {
        EXPECT_EQ(x, 2);
        EXPECT_EQ(z, 3);
        EXPECT_EQ(propManager.GetPropProfile(type).mWealth, 2) << type;
        EXPECT_EQ(owner, 0u);
    }
    // The props stay: the next development keeps all five and creates nothing.
    const uint32 created = propManager.created;
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.Count(&lot), 5u);
    EXPECT_EQ(propManager.created, created);
    EXPECT_EQ(propManager.removed, 0u);

    lot.occupancy = 0.99f;
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.Count(&lot), 9u);
}

TEST_F(PropDeveloperTest, TheRequesterIndexIsWrittenOnThePropNotOnTheExemplarItShares) {
    // A prop exemplar that itself holds the index (a plug-in's): every prop of the kind shares it.
    cJNAutoRefCount<cVXResExemplar> shared(new cVXResExemplar);
    cVXPropertyHelp::SetPropertyValue(shared->AsIVXPropertyHolder(), kVX9PropertyPropRequesterIndex,
                                      uint32(5));
    propManager.exemplar = shared.get();
    TestLot& lot = AddLot(2, 3, 4, 1.0f, 2);
    developer->Init();
    developer->DevelopTract(0, 0);
    propManager.exemplar = nullptr;
    ASSERT_EQ(propManager.Count(&lot), 4u);
    for (const auto& [x, z, tag, type, owner] : propManager.Layout())
        EXPECT_EQ(owner, 0u) << "made for the wealth requester";
    uint32 kept = 0;
    EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(shared->AsIVXPropertyHolder(),
                                                  kVX9PropertyPropRequesterIndex, kept));
    EXPECT_EQ(kept, 5u) << "the shared exemplar is left as it was";
}

TEST_F(PropDeveloperTest, ADropInOccupancyThinsOnePropPerRequesterPerDevelopment) {
    TestLot& lot = AddLot(0, 0, 8, 1.0f);
    developer->Init();
    developer->DevelopTract(0, 0);
    ASSERT_EQ(propManager.Count(&lot), 8u);
    lot.occupancy = 0.0f;
    for (uint32 left = 7;; --left) {
        developer->DevelopTract(0, 0);
        EXPECT_EQ(propManager.Count(&lot), left);
        if (left == 0)
            break;
    }
    EXPECT_EQ(propManager.removed, 8u);
}

TEST_F(PropDeveloperTest, OnlyRequesterWithShareZeroLosesAPropEachDevelopmentUntilNoneIsLeft) {
    TestLot& lot = AddLot(1, 1, 5, 1.0f);
    developer->Init();
    developer->DevelopTract(0, 0);
    ASSERT_EQ(propManager.Count(&lot), 5u);
    cIVX9PropRequester* wealth = developer->Requesters()[0];
    wealth->AddRef();
    developer->RemovePropRequester(wealth);
    auto* zero = new ShareRequester(0, kVX9WealthSatisfactionId);
    developer->AddPropRequester(zero); // index 0: owns the five props now, with share 0
    for (std::size_t left = 4;; --left) {
        developer->DevelopTract(0, 0);
        ASSERT_EQ(propManager.Count(&lot), left);
        if (left == 0)
            break;
    }
    developer->AddPropRequester(wealth);
    wealth->Release();
}

TEST_F(PropDeveloperTest, AnOrphanedPropLowersTheTractTotalByOne) {
    TestLot& lot = AddLot(0, 0, 10, 1.0f, 1, 0x7000);
    propManager.AddLotProp(&lot, MakePlacedProp(propManager, WealthType(1, 0), 0x6FFF, 0, 0));
    propManager.lotProps[&lot].back()->Release(); // the lot's record holds it now
    developer->Init();
    developer->DevelopTract(0, 0);
    // Nine slots developed beside the orphan.
    EXPECT_EQ(propManager.Count(&lot), 10u);
    EXPECT_EQ(propManager.created, 10u);
}

TEST_F(PropDeveloperTest, ATractWithoutALivableLotChangesNothingEvenWithStreets) {
    AddStreet(3, 3, 4);
    TestLot& lot = AddLot(5, 5, 4, 1.0f);
    lot.livable = false;
    developer->Init();
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.created, 0u);
    lot.livable = true;
    lot.building = 0;
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.created, 0u);
    lot.building = 7;
    developer->DevelopTract(0, 0);
    // Four lot slots and four street slots, fully occupied: all eight.
    EXPECT_EQ(propManager.created, 8u);
    EXPECT_EQ(propManager.streetProps[std::make_pair(3, 3)].size(), 4u);
}

TEST_F(PropDeveloperTest, AWealthPropGoesOnceItsLotsWealthChanges) {
    TestLot& lot = AddLot(0, 0, 4, 1.0f, 1);
    developer->Init();
    developer->DevelopTract(0, 0);
    ASSERT_EQ(propManager.Count(&lot), 4u);
    lot.wealth = 2;
    for (int pass = 0; pass < 3; ++pass)
        developer->DevelopTract(0, 0);
    // Every wealth-1 prop was refused by the requester and replaced by a wealth-2 one in its slot.
    ASSERT_EQ(propManager.Count(&lot), 4u);
    for (const auto& entry : propManager.Layout())
        EXPECT_EQ(propManager.GetPropProfile(std::get<3>(entry)).mWealth, 2);
    EXPECT_EQ(propManager.removed, 4u);
}

TEST_F(PropDeveloperTest, FailedCreationsConsumeTheSlotOnlyForThisDevelopment) {
    TestLot& lot = AddLot(0, 0, 3, 1.0f);
    developer->Init();
    lotDeveloper.refuse = true;
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.Count(&lot), 0u);
    lotDeveloper.refuse = false;
    developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.Count(&lot), 3u);
    // No candidate of the requester's id: nothing is made.
    TestLot& bare = AddLot(9, 9, 2, 1.0f);
    bare.configuration->objects[0].candidates = {};
    bare.configuration->objects[1].candidates = {0xDEAD};
    developer->DevelopTract(1, 1);
    EXPECT_EQ(propManager.Count(&bare), 0u);

    // Candidates may name prop types themselves; only those of the requester's satisfaction id count.
    static_assert(kVX9WealthSatisfactionId != 0);
    propManager.profiles[0x9001] = {}; // another requester's prop
    TestLot& direct = AddLot(20, 20, 2, 1.0f, 2);
    direct.configuration->objects[0].candidates = {WealthType(2, 1)};
    direct.configuration->objects[1].candidates = {0x9001};
    developer->DevelopTract(2, 2);
    ASSERT_EQ(propManager.Count(&direct), 1u);
    for (const auto& [x, z, tag, type, owner] : propManager.Layout())
        if (x == 20 && z == 20)
            EXPECT_EQ(type, WealthType(2, 1));
}

TEST_F(PropDeveloperTest, PropsOfAnUnknownRequesterIndexStayAndBelongToNobody) {
    TestLot& lot = AddLot(0, 0, 2, 0.0f, 1, 0x4000);
    TestProp* stranger = MakePlacedProp(propManager, WealthType(1, 0), 0x4000, 0, 0);
    cVXPropertyHelp::SetPropertyValue(stranger->AsPropertyHolder(), kVX9PropertyPropRequesterIndex,
                                      uint32(5));
    propManager.AddLotProp(&lot, stranger);
    stranger->Release();
    developer->Init();
    for (int i = 0; i < 3; ++i)
        developer->DevelopTract(0, 0);
    EXPECT_EQ(propManager.Count(&lot), 1u);
    EXPECT_EQ(propManager.removed, 0u);
}

// A prop that carries no requester index (placed by someone else) fills its slot for nobody; a second
// prop on a filled slot and a prop of an object that is not an optional slot are passed over: none of
// them is removed, counted against a requester or made an orphan, and only the open slot is filled.
TEST_F(PropDeveloperTest, PropsOfNoRequesterAndPropsOfNoOpenSlotArePassedOver) {
    TestLot& lot = AddLot(0, 0, 2, 1.0f, 1, 0x5000);
    lot.configuration->objects.push_back({kVX9LotObjectKindProp, 0, 0x5002, {kWealthFamily}}); // not optional
    const auto place = [&](uint32 tag, bool withIndex) {
        TestProp* prop = MakePlacedProp(propManager, WealthType(1, 0), tag, 0, 0);
        if (withIndex)
            cVXPropertyHelp::SetPropertyValue(prop->AsPropertyHolder(), kVX9PropertyPropRequesterIndex,
                                              uint32(0));
        propManager.AddLotProp(&lot, prop);
        prop->Release();
    };
    place(0x5000, false); // nobody's, in the first slot
    place(0x5000, true);  // the first slot again
    place(0x5002, true);  // a slot the lot developer fills
    developer->Init();
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        developer->DevelopTract(0, 0);
        EXPECT_EQ(propManager.Count(&lot), 4u);
        EXPECT_EQ(propManager.created, 4u) << "three placed by the test, one made in the open slot";
        EXPECT_EQ(propManager.removed, 0u);
    }
    std::vector<std::pair<uint32, uint32>> tags; // (tag, requester index)
    for (const auto& [x, z, tag, type, owner] : propManager.Layout())
        tags.emplace_back(tag, owner);
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::pair<uint32, uint32>>{
                        {0x5000, 0}, {0x5000, 0xFFFFFFFF}, {0x5001, 0}, {0x5002, 0}}));
}

TEST_F(PropDeveloperTest, IdleMessagesWalkTheTractsAndStartOverAfterTheLast) {
    auto* recorder = new ShareRequester(0, 0x1);
    developer->Init();
    developer->AddPropRequester(recorder);
    // 32 x 32 cells: 4 x 4 tracts.
    EXPECT_EQ(developer->ScanState(), 1);
    const auto idle = [&] { EXPECT_TRUE(developer->DoMessage(MakeMessage(kVX9MsgSimulatorIdle))); };
    idle();
    EXPECT_TRUE(recorder->asked.empty()); // the first message after Init develops nothing
    idle();
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0].left, 0);
    EXPECT_EQ(recorder->asked[0].top, 0);
    EXPECT_EQ(recorder->asked[0].right, 7);
    EXPECT_EQ(recorder->asked[0].bottom, 7);
    for (int i = 0; i < 15; ++i)
        idle();
    ASSERT_EQ(recorder->asked.size(), 16u);
    // x runs fastest: the second tract is (1, 0), the last (3, 3).
    EXPECT_EQ(recorder->asked[1].left, 8);
    EXPECT_EQ(recorder->asked[1].top, 0);
    EXPECT_EQ(recorder->asked[15].left, 24);
    EXPECT_EQ(recorder->asked[15].top, 24);
    idle();
    EXPECT_EQ(recorder->asked[16].left, 0);
    EXPECT_EQ(recorder->asked[16].top, 0);
    // Tracts whose cells lie beyond the int32 range (a damaged scan) hold nothing to develop.
    for (const auto& [tx, tz] : {std::pair{INT32_MAX / 8, 0}, std::pair{0, INT32_MAX}, std::pair{-1, 0}})
        developer->DevelopTract(tx, tz);
    EXPECT_EQ(recorder->asked.size(), 17u);
    developer->RemovePropRequester(recorder);
}

TEST_F(PropDeveloperTest, RequestersAreAddedWithoutCheckAndRemovedFirstEntryFirst) {
    auto* a = new ShareRequester(1, 1);
    auto* never = new ShareRequester(1, 1);
    never->AddRef();
    developer->Init();
    developer->AddPropRequester(a);
    developer->AddPropRequester(a);
    ASSERT_EQ(developer->Requesters().size(), 3u);
    EXPECT_EQ(a->refs, 2u);
    developer->RemovePropRequester(never);
    EXPECT_EQ(developer->Requesters().size(), 3u);
    EXPECT_EQ(never->refs, 1u);
    developer->RemovePropRequester(a);
    EXPECT_EQ(developer->Requesters().size(), 2u);
    EXPECT_EQ(developer->Requesters()[1], a);
    never->Release();
}

TEST_F(PropDeveloperTest, ALotThatBecomesUnlivableLosesItsOptionalPropsAtOnceAndGetsAQueuedUpdate) {
    TestLot& lot = AddLot(4, 4, 3, 1.0f);
    // A fixed prop of the same configuration (not optional) stays.
    lot.configuration->objects.push_back({kVX9LotObjectKindProp, 0, 0x999, {WealthType(1, 0)}});
    developer->Init();
    developer->DevelopTract(0, 0);
    TestProp* fixed = MakePlacedProp(propManager, WealthType(1, 0), 0x999, 4, 4);
    propManager.AddLotProp(&lot, fixed);
    fixed->Release();
    ASSERT_EQ(propManager.Count(&lot), 4u);

    TestLot copy = lot;
    copy.livable = false;
    // The lot's copy comes as the message's object (a pointer word alone is not read).
    auto bare = MakeMessage(kVX9MsgLotStateChanged, 0, 0, 0, 0, static_cast<cIVX9Lot*>(&copy));
    developer->DoMessage(bare);
    EXPECT_EQ(propManager.Count(&lot), 4u);
    auto message = MakeMessage(kVX9MsgLotStateChanged, 0, 0, 0, 0, nullptr, static_cast<cIVX9Lot*>(&copy));
    messages.seen.clear();
    developer->DoMessage(message);
    EXPECT_EQ(propManager.Count(&lot), 1u);
    Deliver();
    bool queued = false;
    for (const Seen& seen : messages.seen)
        queued |= seen.type == kVX9MsgPropDeveloperLotUpdate;
    EXPECT_TRUE(queued);

    // A copy of another size than the lot now at its place changes nothing.
    copy.width = 2;
    developer->DoMessage(message);
    EXPECT_EQ(propManager.Count(&lot), 1u);
}

// ---- The same result every run ----

namespace {

std::vector<std::tuple<int32, int32, uint32, uint32, uint32>> RunCity(uint32 seed) {
    struct World : DeveloperWorld {
    } world;
    world.developer->SetSeed(seed);
    cVX9WealthRequester::SeedSharedGenerator(seed ^ 0x55);
    std::vector<TestLot*> lots;
    for (int32 i = 0; i < 24; ++i) {
        const int32 x = (i * 7) % 32, z = (i * 13) % 32;
        lots.push_back(&world.AddLot(x, z, 3 + i % 6, float(i % 5) / 4.0f, 1 + i % 3));
        world.AddStreet((x + 1) % 32, z, 2 + i % 3, 1 + (i + 1) % 3);
    }
    world.developer->Init();
    for (int pass = 0; pass < 4; ++pass) {
        for (int32 i = 0; i < 24; ++i) {
            lots[i]->occupancy = float((i + pass * 3) % 5) / 4.0f;
            lots[i]->wealth = 1 + (i + pass) % 3;
        }
        world.developer->UpdateAllOptionalProps();
    }
    return world.propManager.Layout();
}

} // namespace

TEST(PropDeveloperRuns, ThinningAndFillingAcrossTractsGiveTheSameCityEveryRun) {
    const auto first = RunCity(2024);
    const auto second = RunCity(2024);
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(first, second);
    // The generator decides: another seed gives another layout.
    EXPECT_NE(RunCity(99), first);
}

TEST_F(PropDeveloperTest, ARequesterThatLeavesDuringADevelopmentIsLetGoOfWhenItEnds) {
    // A requester that takes itself out of the list the first time it is asked for its share.
    class Leaving final : public cIVX9PropRequester {
    public:
        explicit Leaving(cVX9PropDeveloper* developer) : developer(developer) {}
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return ++refs; }
        uint32 Release() override {
            if (refs <= 1) {
                *gone = true;
                delete this;
                return 0;
            }
            return --refs;
        }
        uint32 GetRequestedShare(const VX9Rect<int32>&) const override {
            developer->RemovePropRequester(const_cast<Leaving*>(this));
            return 5;
        }
        uint32 GetRequesterSatisfactionId() const override { return kVX9WealthSatisfactionId; }
        bool UsesCustomPropSelector() const override { return false; }
        uint32 SelectProp(const std::vector<uint32>&, int32, int32) const override { return 0; }
        cVX9PropDeveloper* developer;
        uint32 refs = 0;
        bool* gone = nullptr;
    };
    TestLot& lot = AddLot(0, 0, 4, 1.0f);
    developer->Init();
    bool gone = false;
    auto* leaving = new Leaving(developer);
    leaving->gone = &gone;
    developer->AddPropRequester(leaving);
    developer->DevelopTract(0, 0);
    // The development still gave it its share of the four slots, and it was let go of afterwards.
    EXPECT_TRUE(gone);
    EXPECT_EQ(developer->Requesters().size(), 1u);
    EXPECT_EQ(propManager.Count(&lot), 4u);
}

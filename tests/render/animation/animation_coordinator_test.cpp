// The animation coordinator in a 64-cell city (a 4 x 4 grid of squares) with the real tick manager,
// a view the test moves, a power simulator with powered cells, and lots whose buildings have a
// funding the test sets: which occupants are registered for ticks as the view, zoom, power, funding
// and preference change.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "app_interface/vx9_preferences.h"
#include "city/city/vx9_city.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "occupants/vx9_occupant.h"
#include "props/vx_property_help.h"
#include "render/animation/vx9_animation_coordinator.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "sim/services/vx9_budget_simulator_interface.h"
#include "sim/services/vx9_power_simulator_interface.h"

namespace coordtest {

constexpr uint32 kTestAnimatedMarker = 0x7E57A001;

// An occupant at a position that takes animation ticks.
class Animal final : public cVX9Occupant, public cIKWMessageTarget2 {
public:
    Animal(float x, float z) : mPosition{x, 0, z} {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWMessageTarget2IID) {
            *out = static_cast<cIKWMessageTarget2*>(this);
            AddRef();
            return true;
        }
        return cVX9Occupant::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cVX9Occupant::AddRef(); }
    uint32 Release() override { return cVX9Occupant::Release(); }
    void GetPosition(float out[3]) const override {
        for (int i = 0; i < 3; ++i)
            out[i] = mPosition[i];
    }
    bool DoMessage(cIKWMessage2*) override { return true; }
    void MoveTo(float x, float z) {
        mPosition[0] = x;
        mPosition[2] = z;
    }

private:
    float mPosition[3];
};

// The model maker's answer: an occupant marked by the test has an animated model class.
bool MarkedAsAnimated(cIVX9Occupant* occupant, const uint32* classes, uint32 count) {
    return count == 2 && classes[0] == kVX9ModelClassAnimated && occupant->AsPropertyHolder()->HasProperty(kTestAnimatedMarker);
}

class Power final : public cIVX9PowerSimulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsPowered(int32 x, int32 z) const override { return powered.count({x, z}) != 0; }
    std::set<std::pair<int32, int32>> powered;
};

class Budget final : public cIVX9BudgetSimulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetFundingForPurpose(const cIVXPropertyHolder*, uint32 purpose, float& fraction) const override {
        if (purpose != 0x77)
            return false;
        fraction = funding;
        return true;
    }
    int64 GetTotalFunds() const override { return 0; }
    void SetTotalFunds(int64) override {}
    bool WithdrawFunds(int64) override { return false; }
    float funding = 1.0f;
};

// Every building stands on one lot covering cells (0, 0) to (15, 15), whose building is `building`.
class OneLot final : public cIVX9Lot {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    void GetLocation(int32& x, int32& z) const override { x = z = 0; }
    void GetSize(int32& w, int32& d) const override { w = d = 16; }
    uint32 GetState() const override { return kVX9LotStateOccupied; }
    bool IsInLivableState() const override { return true; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 1.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override { return cells = {0, 0, 15, 15}, true; }
    cIVX9Occupant* GetBuilding() const override { return building; }
    cIVX9Occupant* building = nullptr;
};

class Lots final : public cIVX9LotManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    cIVX9Lot* GetLot(int32, int32, bool) const override { return nullptr; }
    cIVX9Lot* GetOccupantLot(cIVX9Occupant*) const override { return const_cast<OneLot*>(&lot); }
    OneLot lot;
};

class Coordinator : public ::testing::Test {
protected:
    Coordinator() {
        city->SetSize(1024.0f, 1024.0f);
        QP::spCity = city;
        QP::spPowerSim = &power;
        QP::spBudgetSim = &budget;
        QP::spLotManager = &lots;
        prefs.video.graphicDetail = 2;
        QP::spPreferences = &prefs;
        VX9SetModelClassTest(&MarkedAsAnimated);
        ticks->SetClock([] { return uint64(0); });
        ticks->Init();
        coordinator->SetViewSource([this](int32& z, float rect[4]) {
            z = zoom;
            std::copy(view, view + 4, rect);
            return true;
        });
        coordinator->Init(ticks);
    }
    ~Coordinator() override {
        coordinator->Shutdown();
        ticks->Shutdown();
        VX9SetModelClassTest(nullptr);
        QP::spPreferences = nullptr;
        QP::spLotManager = nullptr;
        QP::spBudgetSim = nullptr;
        QP::spPowerSim = nullptr;
        QP::spCity = nullptr;
    }

    cJNAutoRefCount<Animal> Add(float x, float z, bool animated = true) {
        cJNAutoRefCount<Animal> animal(new Animal(x, z));
        if (animated)
            cVXPropertyHelp::SetPropertyValue(animal.get(), kTestAnimatedMarker, true);
        coordinator->SetOccupantAnimation(animal, true);
        animals.push_back(animal);
        return animal;
    }
    bool Ticking(Animal* a) {
        return ticks->FindTickableObject(static_cast<cIKWMessageTarget2*>(a), kVX9AnimationTickPriority);
    }
    void Send(uint32 type, std::function<void(cJNMessage2Standard*)> fill = nullptr) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        if (fill)
            fill(message);
        coordinator->DoMessage(message);
    }
    void ZoomTo(int32 z, int32 rotation = 0, int32 oldRotation = 0) {
        int32 before[2] = {zoom, oldRotation}, after[2] = {z, rotation};
        zoom = z;
        Send(kVX9MsgViewZoomRotationChangedPairs, [&](cJNMessage2Standard* m) {
            m->SetVoid1(before);
            m->SetVoid2(after);
        });
    }

    cJNAutoRefCount<cVX9City> city{new cVX9City};
    Power power;
    Budget budget;
    Lots lots;
    VX9Preferences prefs;
    int32 zoom = 3;
    float view[4] = {0, 0, 500, 500}; // squares (0, 0) to (1, 1)
    cJNAutoRefCount<cVX9AnimationTickManager> ticks{new cVX9AnimationTickManager};
    cJNAutoRefCount<cVX9AnimationCoordinator> coordinator{new cVX9AnimationCoordinator};
    std::vector<cJNAutoRefCount<Animal>> animals;
};

TEST_F(Coordinator, ACityOf64CellsHasAFourByFourGridAndPositionsFallIntoSquares) {
    EXPECT_EQ(coordinator->GetGridSize(), 4);
    const struct {
        float x, z;
        int32 sx, sz;
    } cases[] = {{0, 0, 0, 0}, {255.9f, 256, 0, 1}, {1023, 512, 3, 2}, {-50, 5000, 0, 3}, {9999, -1, 3, 0}};
    for (const auto& c : cases) {
        cJNAutoRefCount<Animal> a(new Animal(c.x, c.z));
        int32 x = -1, z = -1;
        coordinator->GetOccupantSetCell(a, x, z);
        EXPECT_EQ(x, c.sx) << c.x;
        EXPECT_EQ(z, c.sz) << c.z;
    }
    const VX9Rect<int32>& visible = coordinator->GetVisibleSetRect();
    EXPECT_EQ(visible.right, 1);
    EXPECT_EQ(visible.bottom, 1);
}

TEST_F(Coordinator, OnlyVisibleAnimatableOccupantsAtZoomTwoOrNearerAreRegistered) {
    auto inView = Add(100, 100);
    auto outOfView = Add(900, 900);
    auto plain = Add(120, 120, false);
    EXPECT_TRUE(Ticking(inView));
    EXPECT_TRUE(inView->IsFlagSet(kVX9OccupantFlagAnimated));
    EXPECT_FALSE(Ticking(outOfView));
    EXPECT_FALSE(Ticking(plain));
    EXPECT_EQ(coordinator->GetOccupantCount(), 2u) << "the plain one is not held";

    ZoomTo(1);
    EXPECT_FALSE(Ticking(inView)) << "below the threshold nothing animates";
    EXPECT_FALSE(inView->IsFlagSet(kVX9OccupantFlagAnimated));
    ZoomTo(2);
    EXPECT_TRUE(Ticking(inView));

    // The view moves to the far corner: the squares leaving and entering are re-evaluated.
    view[0] = view[1] = 768;
    view[2] = view[3] = 1023;
    Send(kVX9MsgViewVisibleAreaChanged);
    EXPECT_FALSE(Ticking(inView));
    EXPECT_TRUE(Ticking(outOfView));
}

TEST_F(Coordinator, TurningReevaluatesOnlyAtOrAboveTheThreshold) {
    auto a = Add(100, 100);
    ZoomTo(1);
    view[0] = view[1] = 768; // moved without a visible-area message
    view[2] = view[3] = 1023;
    ZoomTo(1, 1, 0); // turning at zoom 1: nothing
    EXPECT_EQ(coordinator->GetVisibleSetRect().left, 0);
    ZoomTo(3, 1, 1);
    EXPECT_EQ(coordinator->GetVisibleSetRect().left, 3) << "crossing the threshold reads the view again";
    EXPECT_FALSE(Ticking(a));
    view[0] = view[1] = 0;
    view[2] = view[3] = 300;
    ZoomTo(3, 2, 1);
    EXPECT_TRUE(Ticking(a)) << "turning at zoom 3 re-evaluates every square";
}

TEST_F(Coordinator, PowerAndFundingRulesDecide) {
    coordinator->Shutdown();
    auto needsPower = cJNAutoRefCount<Animal>(new Animal(40, 40)); // cell (2, 2)
    cVXPropertyHelp::SetPropertyValue(needsPower.get(), kTestAnimatedMarker, true);
    cVXPropertyHelp::SetPropertyValue(needsPower.get(), kVX9PropertyAnimateOnlyWithPower, true);
    power.powered.insert({2, 2});
    coordinator->Init(ticks);
    coordinator->SetOccupantAnimation(needsPower, true);
    EXPECT_TRUE(Ticking(needsPower));
    power.powered.clear();
    Send(kVX9MsgPowerChanged, [](cJNMessage2Standard* m) {
        m->SetData1(0);
        m->SetData2(0);
        m->SetData3(5);
        m->SetData4(5);
    });
    EXPECT_FALSE(Ticking(needsPower)) << "lost power with the power message for its cells";

    auto funded = cJNAutoRefCount<Animal>(new Animal(60, 60));
    cVXPropertyHelp::SetPropertyValue(funded.get(), kTestAnimatedMarker, true);
    cVXPropertyHelp::SetPropertyValue(funded.get(), kVX9PropertyFundingToAnimate, std::vector<uint32>{0x77, 80});
    cJNAutoRefCount<Animal> building(new Animal(50, 50));
    lots.lot.building = building;
    budget.funding = 0.79f;
    coordinator->SetOccupantAnimation(funded, true);
    EXPECT_FALSE(Ticking(funded));
    budget.funding = 0.8f;
    Send(kVX9MsgOccupantFundingChanged, [&](cJNMessage2Standard* m) { m->SetIKWUnknown(static_cast<cIVX9Occupant*>(funded.get())); });
    EXPECT_TRUE(Ticking(funded)) << "80 percent of funding reaches the rule's 80";

    lots.lot.building = nullptr; // no building: funding 0
    Send(kVX9MsgOccupantFundingChanged, [&](cJNMessage2Standard* m) { m->SetIKWUnknown(static_cast<cIVX9Occupant*>(funded.get())); });
    EXPECT_FALSE(Ticking(funded));

    uint32 purpose = 0, minimum = 0;
    cJNAutoRefCount<Animal> shortRule(new Animal(0, 0));
    cVXPropertyHelp::SetPropertyValue(shortRule.get(), kVX9PropertyFundingToAnimate, std::vector<uint32>{0x77});
    EXPECT_FALSE(cVX9AnimationCoordinator::RequiresFundingToAnimate(shortRule.get(), purpose, minimum))
        << "a rule of one word is no rule";
    coordinator->SetOccupantAnimation(needsPower, false);
    coordinator->SetOccupantAnimation(funded, false);
}

TEST_F(Coordinator, RemovingARegisteredOccupantUnregistersIt) {
    auto a = Add(10, 10);
    ASSERT_TRUE(Ticking(a));
    coordinator->SetOccupantAnimation(a, false);
    EXPECT_FALSE(Ticking(a));
    EXPECT_FALSE(a->IsFlagSet(kVX9OccupantFlagAnimated));
    EXPECT_EQ(coordinator->GetOccupantCount(), 0u);
}

// A removal of an occupant never filed here is passed over cheaply, unless it still takes ticks
// (marked animated by an earlier registration): that one must stop, or a closed city's occupant
// keeps being ticked.
TEST_F(Coordinator, RemovingAnUnfiledOccupantStopsItOnlyIfItIsStillAnimated) {
    cJNAutoRefCount<Animal> stale(new Animal(10, 10)), plain(new Animal(20, 20));
    cVXPropertyHelp::SetPropertyValue(stale.get(), kTestAnimatedMarker, true);
    cVXPropertyHelp::SetPropertyValue(plain.get(), kTestAnimatedMarker, true);
    ticks->AddTickableObject(static_cast<cIKWMessageTarget2*>(stale.get()), kVX9AnimationTickPriority);
    stale->SetFlag(kVX9OccupantFlagAnimated);
    ASSERT_TRUE(Ticking(stale));

    coordinator->SetOccupantAnimation(stale, false);
    coordinator->SetOccupantAnimation(plain, false);
    EXPECT_FALSE(Ticking(stale));
    EXPECT_FALSE(stale->IsFlagSet(kVX9OccupantFlagAnimated));
    EXPECT_FALSE(Ticking(plain));
    EXPECT_FALSE(plain->IsFlagSet(kVX9OccupantFlagAnimated));
    EXPECT_EQ(coordinator->GetOccupantCount(), 0u);
}

// Flora and props move with their models; the grid must follow them, or a moved occupant stays
// filed (and held) in the square it left, and is registered again from there after its removal.
TEST_F(Coordinator, AMovedOccupantIsFiledWhereItStandsAndLeavesTheGridWhenRemoved) {
    auto a = Add(10, 10); // square (0, 0), in view
    ASSERT_TRUE(Ticking(a));
    a->MoveTo(900, 900); // square (3, 3), out of view
    coordinator->SetOccupantAnimation(a, true);
    EXPECT_EQ(coordinator->GetOccupantCount(), 1u) << "filed once, in its new square";
    EXPECT_FALSE(Ticking(a)) << "out of view where it stands now";

    auto b = Add(20, 20);
    b->MoveTo(300, 300); // square (1, 1): the maker removes its models after the move
    coordinator->SetOccupantAnimation(b, false);
    EXPECT_FALSE(Ticking(b));
    EXPECT_EQ(coordinator->GetOccupantCount(), 1u) << "only a is left";
    ZoomTo(1);
    ZoomTo(3); // every square is evaluated again
    EXPECT_FALSE(Ticking(b)) << "a removed occupant came back to life";
    EXPECT_FALSE(Ticking(a));
    view[2] = view[3] = 1023;
    Send(kVX9MsgViewVisibleAreaChanged);
    EXPECT_TRUE(Ticking(a)) << "in view in its new square";
    EXPECT_FALSE(Ticking(b));
}

TEST_F(Coordinator, TheGraphicDetailPreferenceSwitchesEveryAnimationOffAndOn) {
    auto a = Add(10, 10);
    prefs.video.graphicDetail = 1;
    Send(kVX9MsgPreferencesChanged);
    EXPECT_FALSE(coordinator->GetAnimationPreference());
    EXPECT_FALSE(Ticking(a));
    prefs.video.graphicDetail = 2;
    Send(kVX9MsgPreferencesChanged);
    EXPECT_TRUE(Ticking(a));
}

// A city opened with a low graphic detail starts with its animations off: the coordinator reads the
// preference when it starts, before any occupant is filed, and not only when the preference changes.
TEST_F(Coordinator, ACityOpenedWithALowGraphicDetailAnimatesNothing) {
    coordinator->Shutdown();
    cJNAutoRefCount<cVX9AnimationCoordinator> fresh(new cVX9AnimationCoordinator);
    fresh->SetViewSource([this](int32& z, float rect[4]) {
        z = zoom;
        std::copy(view, view + 4, rect);
        return true;
    });
    for (const uint8 detail : {0, 1}) {
        SCOPED_TRACE(int(detail));
        prefs.video.graphicDetail = detail;
        fresh->Init(ticks);
        EXPECT_FALSE(fresh->GetAnimationPreference());
        cJNAutoRefCount<Animal> a(new Animal(100, 100));
        cVXPropertyHelp::SetPropertyValue(a.get(), kTestAnimatedMarker, true);
        fresh->SetOccupantAnimation(a, true);
        EXPECT_FALSE(Ticking(a)) << "in view at zoom 3, but the detail is low";
        fresh->SetOccupantAnimation(a, false);
        fresh->Shutdown();
    }
    // With a high detail the same start animates it.
    prefs.video.graphicDetail = 2;
    fresh->Init(ticks);
    cJNAutoRefCount<Animal> b(new Animal(100, 100));
    cVXPropertyHelp::SetPropertyValue(b.get(), kTestAnimatedMarker, true);
    fresh->SetOccupantAnimation(b, true);
    EXPECT_TRUE(Ticking(b));
    fresh->SetOccupantAnimation(b, false);
    fresh->Shutdown();
}

TEST_F(Coordinator, SquareDifferencesListWhatOneRectangleHasThatTheOtherLacks) {
    std::vector<VX9Point<int32>> out;
    cVX9AnimationCoordinator::GetCellRectDifferences(out, {0, 0, 1, 1}, {1, 0, 2, 1});
    EXPECT_EQ(out, (std::vector<VX9Point<int32>>{{0, 0}, {0, 1}}));
}

TEST(CoordinatorWithoutModelMaker, NoOccupantIsAnimatableUntilTheModelMakerSaysWhichClassesItHas) {
    cJNAutoRefCount<Animal> a(new Animal(0, 0));
    cVX9AnimatableOccupantFilter filter;
    EXPECT_FALSE(filter.IsOccupantIncluded(a));
}

} // namespace coordtest

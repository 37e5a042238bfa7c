// Occupant notices posted while a run is open travel on a few carriers instead of a message each:
// every listener (one of every message, one of chosen types, one that keeps what it is given) hears
// what it heard without the run, in the same order and with the occupants alive.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/buildings/vx9_building_occupant_interface.h"
#include "occupants/manager/manager_fixture.h"
#include "occupants/occupant_messages.h"
#include "occupants/occupant_notice_run.h"

using mgrtest::Make;
using mgrtest::Refs;
using occtest::Seen;

namespace {

constexpr uint32 kOtherMessage = 0x0A0B0C0D;

// A listener of chosen types, as a plug-in registers one: it checks the occupant is alive and is
// what the message says, and may keep every message it is given.
class TypedListener : public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage2* message) override {
        auto* m = static_cast<cIKWMessage2Standard*>(message);
        auto* occupant = static_cast<cIVX9Occupant*>(m->GetVoid1());
        seen.push_back({m->GetType(), occupant, m->GetData2(), m->GetData3(), m->GetData4()});
        if (occupant == nullptr || occupant->GetType() != m->GetData3() ||
            m->GetIKWUnknown() != static_cast<cIKWUnknown*>(occupant))
            ++wrong;
        if (keep)
            kept.emplace_back(m);
        return true;
    }
    std::vector<Seen> seen;
    std::vector<cJNAutoRefCount<cIKWMessage2Standard>> kept;
    bool keep = false;
    int wrong = 0;
};

class OccupantNoticeRun : public mgrtest::ManagerWorld {
protected:
    void* Face(cIVX9Occupant* o) { return static_cast<void*>(o); }
    void PostOther() {
        cJNAutoRefCount<cJNMessage2Standard> other(new cJNMessage2Standard);
        other->SetType(kOtherMessage);
        server->MessagePost(other, false);
    }
};

TEST_F(OccupantNoticeRun, ListenersHearWhatTheyHeardWithoutARun) {
    auto a = Make(10, 10, 20, 20, kVX9OccupantTypeProp);
    auto b = Make(30, 30, 40, 40, kVX9OccupantTypeFlora);
    const uint32 refsA = Refs(a.get()), refsB = Refs(b.get());
    std::vector<Seen> heard[2];
    uint32 queued[2] = {};
    for (int inRun = 0; inRun < 2; ++inRun) {
        messages.seen.clear();
        {
            std::optional<cVX9OccupantNoticeRun> run;
            if (inRun)
                run.emplace();
            VX9DeliverOccupantMessage(a.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 7, false);
            VX9DeliverOccupantMessage(b.get(), kVX9MsgOccupantRemoved, false, kVX9OccupantTypeFlora, 0,
                                      false);
            PostOther();
            // Sent at once, ahead of everything queued, run or not.
            VX9DeliverOccupantMessage(a.get(), kVX9MsgOccupantMoved, true, kVX9OccupantTypeProp, 0, true);
            VX9DeliverOccupantMessage(b.get(), kVX9MsgOccupantDestroyed, false, kVX9OccupantTypeFlora, 3,
                                      false);
            VX9DeliverOccupantMessage(a.get(), kVX9MsgOccupantDestroyed, true, kVX9OccupantTypeProp, 0,
                                      false);
            queued[inRun] = server->GetMessageQueueSize();
            // The queued notices hold their occupants as their messages would.
            EXPECT_EQ(Refs(a.get()), refsA + 2);
            EXPECT_EQ(Refs(b.get()), refsB + 2);
        }
        Deliver();
        heard[inRun] = messages.seen;
        EXPECT_EQ(Refs(a.get()), refsA);
        EXPECT_EQ(Refs(b.get()), refsB);
    }
    const std::vector<Seen> expected = {
        {kVX9MsgOccupantMoved, Face(a.get()), 1, kVX9OccupantTypeProp, 0},
        {kVX9MsgOccupantRemoved, Face(a.get()), 1, kVX9OccupantTypeProp, 7},
        {kVX9MsgOccupantRemoved, Face(b.get()), 0, kVX9OccupantTypeFlora, 0},
        {kOtherMessage, nullptr, 0, 0, 0},
        {kVX9MsgOccupantDestroyed, Face(b.get()), 0, kVX9OccupantTypeFlora, 3},
        {kVX9MsgOccupantDestroyed, Face(a.get()), 1, kVX9OccupantTypeProp, 0},
    };
    EXPECT_EQ(heard[0], expected);
    EXPECT_EQ(heard[1], expected) << "the carriers themselves reach no listener of every message";
    EXPECT_EQ(queued[0], 5u);
    EXPECT_EQ(queued[1], 3u) << "two carriers, split by the message posted between the notices";
}

TEST_F(OccupantNoticeRun, ListenerThatKeepsTheMessagesKeepsEachNotice) {
    TypedListener keeper;
    keeper.keep = true;
    server->AddNotification(&keeper, kVX9MsgOccupantRemoved);
    std::vector<cJNAutoRefCount<mgrtest::BoxOccupant>> occupants;
    for (int i = 0; i < 4; ++i)
        occupants.push_back(Make(float(10 * i), 0, float(10 * i + 5), 5));
    {
        const cVX9OccupantNoticeRun run;
        for (auto& o : occupants)
            VX9DeliverOccupantMessage(o.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0, false);
        EXPECT_EQ(server->GetMessageQueueSize(), 1u);
    }
    Deliver();
    server->RemoveNotification(&keeper, kVX9MsgOccupantRemoved);
    ASSERT_EQ(keeper.kept.size(), occupants.size());
    for (size_t i = 0; i < occupants.size(); ++i) {
        EXPECT_EQ(keeper.kept[i]->GetVoid1(), Face(occupants[i].get())) << i;
        EXPECT_EQ(keeper.kept[i]->GetType(), kVX9MsgOccupantRemoved) << i;
        EXPECT_EQ(keeper.kept[i]->GetIKWUnknown(),
                  static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(occupants[i].get())))
            << i;
    }
    EXPECT_EQ(keeper.wrong, 0);
    EXPECT_EQ(messages.seen.size(), occupants.size());
}

TEST_F(OccupantNoticeRun, ANoticeAfterItsCarrierWentOutStartsANewOne) {
    auto a = Make(10, 10, 20, 20), b = Make(30, 30, 40, 40);
    const cVX9OccupantNoticeRun run;
    VX9DeliverOccupantMessage(a.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0, false);
    Deliver();
    VX9DeliverOccupantMessage(b.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0, false);
    EXPECT_EQ(server->GetMessageQueueSize(), 1u);
    Deliver();
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0].occupant, Face(a.get()));
    EXPECT_EQ(messages.seen[1].occupant, Face(b.get())) << "heard once, after a";
}

// A listener that pumps the queue from inside a notice (a dialog's own loop, say) hears what is
// queued after it in the order it was posted: the rest of the notice's carrier first, then what
// was posted after them, as it would one message each.
TEST_F(OccupantNoticeRun, AListenerThatPumpsFromInsideANoticeHearsTheQueueInOrder) {
    class Pumping final : public TypedListener {
    public:
        bool DoMessage(cIKWMessage2* message) override {
            TypedListener::DoMessage(message);
            if (pumps-- > 0)
                owner->OnTick(0);
            return true;
        }
        cIKWMessageServer2* owner = nullptr;
        int pumps = 0;
    } pumping;
    pumping.owner = server;
    server->AddNotification(&pumping, kVX9MsgOccupantRemoved);
    server->AddNotification(&pumping, kOtherMessage);
    auto a = Make(10, 10, 20, 20), b = Make(30, 30, 40, 40), c = Make(50, 50, 60, 60);
    std::vector<Seen> heard[2], heardByAll[2];
    for (int inRun = 0; inRun < 2; ++inRun) {
        pumping.seen.clear();
        messages.seen.clear();
        {
            std::optional<cVX9OccupantNoticeRun> run;
            if (inRun)
                run.emplace();
            VX9DeliverOccupantMessage(a.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0, false);
            VX9DeliverOccupantMessage(b.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0, false);
            PostOther();
            VX9DeliverOccupantMessage(c.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0, false);
        }
        pumping.pumps = 1; // at a's notice
        Deliver();
        heard[inRun] = pumping.seen;
        heardByAll[inRun] = messages.seen;
    }
    server->RemoveNotification(&pumping, kVX9MsgOccupantRemoved);
    server->RemoveNotification(&pumping, kOtherMessage);
    const std::vector<Seen> expected = {
        {kVX9MsgOccupantRemoved, Face(a.get()), 1, kVX9OccupantTypeProp, 0},
        {kVX9MsgOccupantRemoved, Face(b.get()), 1, kVX9OccupantTypeProp, 0},
        {kOtherMessage, nullptr, 0, 0, 0},
        {kVX9MsgOccupantRemoved, Face(c.get()), 1, kVX9OccupantTypeProp, 0},
    };
    EXPECT_EQ(heard[0], expected);
    EXPECT_EQ(heard[1], expected);
    // The listener of every message hears a's notice after what the pump delivered, with a's own
    // content: the pump's notices went on messages of their own.
    EXPECT_EQ(heardByAll[1], heardByAll[0]);
    EXPECT_EQ(pumping.wrong, 2) << "only the other message (once a pass) names no occupant";
    EXPECT_EQ(Refs(a.get()), Refs(c.get())) << "each notice let go of its occupant once";
}

// Pumps nested inside one another: a listener that pumps at every notice (each pump inside the one
// before), one after it that keeps every message it is given, and one that stops listening at the
// second notice, inside the first pump. Each hears what it hears with a message each (those after
// the pumping one hear the innermost notice first, as then), each notice once and with its own
// content, and every occupant is let go of once.
TEST_F(OccupantNoticeRun, PumpsInsidePumpsHearWhatAMessageEachGives) {
    class Pumping final : public TypedListener {
    public:
        bool DoMessage(cIKWMessage2* message) override {
            TypedListener::DoMessage(message);
            if (leaveAt-- == 0)
                owner->RemoveNotification(leaving, kVX9MsgOccupantRemoved);
            if (pumps-- > 0)
                owner->OnTick(0);
            return true;
        }
        cIKWMessageServer2* owner = nullptr;
        cIKWMessageTarget2* leaving = nullptr;
        int pumps = 0;
        int leaveAt = -1;
    } pumping;
    pumping.owner = server;
    std::vector<cJNAutoRefCount<mgrtest::BoxOccupant>> occupants;
    for (int i = 0; i < 5; ++i)
        occupants.push_back(Make(10 + 20 * i, 10, 20 + 20 * i, 20));
    const uint32 before = Refs(occupants[0].get());
    std::vector<Seen> heard[2][3];
    for (int inRun = 0; inRun < 2; ++inRun) {
        TypedListener keeping, leaving;
        keeping.keep = true;
        pumping.seen.clear();
        pumping.leaving = &leaving;
        server->AddNotification(&pumping, kVX9MsgOccupantRemoved);
        server->AddNotification(&keeping, kVX9MsgOccupantRemoved);
        server->AddNotification(&leaving, kVX9MsgOccupantRemoved);
        {
            std::optional<cVX9OccupantNoticeRun> run;
            if (inRun)
                run.emplace();
            for (auto& o : occupants)
                VX9DeliverOccupantMessage(o.get(), kVX9MsgOccupantRemoved, true, kVX9OccupantTypeProp, 0,
                                          false);
        }
        pumping.pumps = 5;
        pumping.leaveAt = 1;
        Deliver();
        server->RemoveNotification(&pumping, kVX9MsgOccupantRemoved);
        server->RemoveNotification(&keeping, kVX9MsgOccupantRemoved);
        server->RemoveNotification(&leaving, kVX9MsgOccupantRemoved);
        heard[inRun][0] = pumping.seen;
        heard[inRun][1] = keeping.seen;
        heard[inRun][2] = leaving.seen;
        EXPECT_EQ(pumping.wrong + keeping.wrong + leaving.wrong, 0) << inRun;
        ASSERT_EQ(keeping.kept.size(), keeping.seen.size());
        for (size_t i = 0; i < keeping.kept.size(); ++i)
            EXPECT_EQ(keeping.kept[i]->GetVoid1(), keeping.seen[i].occupant)
                << "a kept message changed: " << i;
        keeping.kept.clear();
        for (auto& o : occupants)
            EXPECT_EQ(Refs(o.get()), before) << "let go of once; " << inRun;
    }
    std::vector<Seen> inOrder;
    for (auto& o : occupants)
        inOrder.push_back({kVX9MsgOccupantRemoved, Face(o.get()), 1, kVX9OccupantTypeProp, 0});
    EXPECT_EQ(heard[1][0], inOrder);
    EXPECT_EQ(heard[1][1], std::vector<Seen>(inOrder.rbegin(), inOrder.rend()));
    EXPECT_EQ(heard[1][2].size(), 2u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(heard[1][i], heard[0][i]) << "listener " << i;
}

TEST_F(OccupantNoticeRun, WholeCityCloseTellsEachListenerOfEveryOccupant) {
    TypedListener listener;
    for (uint32 type : {kVX9MsgOccupantRemoved, kVX9MsgOccupantDestroyed, kVX9MsgBuildingRemoved})
        server->AddNotification(&listener, type);
    auto prop = Make(10, 10, 20, 20, kVX9OccupantTypeProp);
    auto tree = Make(300, 300, 310, 310, kVX9OccupantTypeFlora);
    cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
    const float lo[3] = {100, 0, 100}, hi[3] = {116, 8, 116};
    building->SetBoundingBox(lo, hi);
    cIVX9Occupant* const all[] = {prop.get(), tree.get(), building.get()};
    for (cIVX9Occupant* o : all) {
        ASSERT_TRUE(o->Init());
        ASSERT_TRUE(manager->InsertOccupant(o, 0));
    }
    Delivered();
    const uint32 posted = server->GetMessageQueueSize();
    ASSERT_TRUE(manager->Shutdown());
    EXPECT_EQ(server->GetMessageQueueSize(), posted + 1) << "one carrier for the close";
    Deliver();
    for (uint32 type : {kVX9MsgOccupantRemoved, kVX9MsgOccupantDestroyed, kVX9MsgBuildingRemoved})
        server->RemoveNotification(&listener, type);
    // Each occupant's notices together, as its removal and its shutdown posted them.
    std::vector<uint32> heard;
    for (cIVX9Occupant* o : all) {
        std::vector<uint32> own;
        size_t first = listener.seen.size();
        for (size_t i = 0; i < listener.seen.size(); ++i)
            if (listener.seen[i].occupant == Face(o)) {
                own.push_back(listener.seen[i].type);
                first = std::min(first, i);
            }
        const std::vector<uint32> expected =
            o == building.get() ? std::vector<uint32>{kVX9MsgOccupantRemoved, kVX9MsgBuildingRemoved,
                                                      kVX9MsgOccupantDestroyed}
                                : std::vector<uint32>{kVX9MsgOccupantRemoved, kVX9MsgOccupantDestroyed};
        EXPECT_EQ(own, expected) << o->GetType();
        ASSERT_LE(first + own.size(), listener.seen.size());
        for (size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(listener.seen[first + i].occupant, Face(o)) << "notices of one occupant in a row";
        EXPECT_FALSE(o->IsInitialized());
        EXPECT_EQ(Refs(o), 1u) << "only the test holds it";
    }
    EXPECT_EQ(listener.seen.size(), 7u);
    EXPECT_EQ(listener.wrong, 0);
    // A city after: its occupants' notices go one by one again once no run is open.
    messages.seen.clear();
    ASSERT_TRUE(manager->Init());
    auto later = Make(10, 10, 20, 20);
    ASSERT_TRUE(manager->InsertOccupant(later.get(), 0));
    EXPECT_TRUE(manager->RemoveOccupant(later.get(), false, 0));
    EXPECT_EQ(server->GetMessageQueueSize(), 3u);
    EXPECT_EQ(Delivered(),
              (std::vector<uint32>{kVX9MsgOccupantCreated, kVX9MsgOccupantInserted, kVX9MsgOccupantRemoved}));
}

} // namespace

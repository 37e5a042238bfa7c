// The animation tick manager on a clock the test moves: the 8-tick bucket schedule and the deltas
// each bucket receives, clamping, registrations made from inside a tick, pauses and single steps,
// and the saved record through reference callbacks over a table of test targets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "util/io/jn_mem_stream.h"

namespace ticktest {

// A target that writes down every tick it receives and can run a hook from inside its handler.
class Ticked final : public cJNUnknown, public cIKWMessageTarget2 {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWMessageTarget2IID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        auto* standard = static_cast<cIKWMessage2Standard*>(message);
        EXPECT_EQ(message->GetType(), kVX9MessageAnimationTick);
        deltas.push_back(standard->GetData2());
        float ms;
        const uint32 bits = standard->GetData3();
        std::memcpy(&ms, &bits, sizeof ms);
        milliseconds.push_back(ms);
        if (hook)
            hook();
        return true;
    }
    uint32 Count() const { return static_cast<uint32>(deltas.size()); }
    std::vector<uint32> deltas;
    std::vector<float> milliseconds;
    std::function<void()> hook;
};

class TickManager : public ::testing::Test {
protected:
    void SetUp() override {
        manager->SetClock([this] { return now; });
        manager->Init();
    }
    void TearDown() override { manager->Shutdown(); }

    cJNAutoRefCount<Ticked> Make() { return cJNAutoRefCount<Ticked>(new Ticked); }
    // Moves the clock on by `us` and ticks.
    uint32 TickAfter(uint64 us) {
        now += us;
        return manager->DoAnimationTick();
    }

    uint64 now = 1'000'000;
    cJNAutoRefCount<cVX9AnimationTickManager> manager{new cVX9AnimationTickManager};
};

TEST_F(TickManager, PrioritiesFallIntoFourBuckets) {
    const struct {
        uint32 priority;
        int32 bucket;
    } cases[] = {{0xFFFFFFFE, 0}, {192, 0}, {191, 1}, {128, 1}, {127, 2}, {64, 2}, {63, 3}, {0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(cVX9AnimationTickManager::PriorityToArrayIndex(c.priority), c.bucket) << c.priority;
}

TEST_F(TickManager, BucketsTickOnTheEightTickScheduleWithTheTimeSinceTheirOwnLastTick) {
    auto b0 = Make(), b1 = Make(), b2 = Make(), b3 = Make();
    manager->AddTickableObject(b0, 200);
    manager->AddTickableObject(b1, 150);
    manager->AddTickableObject(b2, 100);
    manager->AddTickableObject(b3, 10);
    for (int i = 0; i < 16; ++i)
        TickAfter(10'000);
    EXPECT_EQ(b0->Count(), 16u);
    EXPECT_EQ(b1->Count(), 8u);
    EXPECT_EQ(b2->Count(), 4u);
    EXPECT_EQ(b3->Count(), 2u);
    // After the first tick of each, the deltas are 10, 20, 40 and 80 ms.
    EXPECT_EQ(b0->deltas.back(), 10'000u);
    EXPECT_EQ(b1->deltas.back(), 20'000u);
    EXPECT_EQ(b2->deltas.back(), 40'000u);
    EXPECT_EQ(b3->deltas.back(), 80'000u);
    EXPECT_FLOAT_EQ(b3->milliseconds.back(), 80.0f);
}

TEST_F(TickManager, DeltasAreClampedAndTheResultIsTheFirstDeltaAboveTheMinimum) {
    auto t = Make();
    manager->AddTickableObject(t, 255);
    TickAfter(10'000); // the first tick measures from the manager's start
    EXPECT_EQ(TickAfter(5'000'000), 500'000u);
    EXPECT_EQ(t->deltas.back(), 500'000u);
    EXPECT_EQ(TickAfter(100), 2'000u);
    EXPECT_EQ(t->deltas.back(), 2'000u);

    manager->SetMinAndMaxTickTimeDeltas(0, 0);
    EXPECT_EQ(manager->GetMinTickDelta(), 1u);
    EXPECT_EQ(manager->GetMaxTickDelta(), 1u);
    manager->SetMinAndMaxTickTimeDeltas(50, 10);
    EXPECT_EQ(manager->GetMaxTickDelta(), 50u);
}

TEST_F(TickManager, RegistrationsMadeDuringATickWaitForItsEnd) {
    auto first = Make(), added = Make(), removed = Make();
    manager->AddTickableObject(first, 255);
    manager->AddTickableObject(removed, 255);
    first->hook = [&] {
        manager->AddTickableObject(added, 255);
        manager->RemoveTickableObject(removed, 255);
        first->hook = nullptr;
    };
    TickAfter(10'000);
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_EQ(added->Count(), 0u) << "added during the tick: not ticked in it";
    EXPECT_EQ(removed->Count(), 0u) << "removed during the tick: no further message in it";
    EXPECT_TRUE(manager->FindTickableObject(added, 255));
    EXPECT_FALSE(manager->FindTickableObject(removed, kVX9AnyTickPriority));
    TickAfter(10'000);
    EXPECT_EQ(added->Count(), 1u);
    EXPECT_EQ(removed->Count(), 0u);
}

// A handler that registers a target which is registered already (a controller waking what it
// drives without asking first) changes nothing: that target still gets its tick, once.
TEST_F(TickManager, ARegistrationAgainDuringATickKeepsTheTargetsTick) {
    auto first = Make(), later = Make();
    manager->AddTickableObject(first, 255);
    manager->AddTickableObject(later, 255);
    first->hook = [&] {
        manager->AddTickableObject(later, 255);
        manager->AddTickableObject(first, 255);
    };
    TickAfter(10'000);
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_EQ(later->Count(), 1u) << "registered again by an earlier target: still ticked";
    first->hook = nullptr;
    TickAfter(10'000);
    EXPECT_EQ(first->Count(), 2u);
    EXPECT_EQ(later->Count(), 2u) << "ticked once a tick, not twice";
}

// A handler that sets the priority of a registered target (the one it had, or another of the same
// bucket) leaves it registered: it still gets its tick, once, and keeps the priority given.
TEST_F(TickManager, APriorityChangedDuringATickKeepsTheTargetsTick) {
    for (const uint32 priority : {255u, 254u}) {
        SCOPED_TRACE(testing::Message() << "new priority " << priority);
        auto first = Make(), later = Make();
        manager->AddTickableObject(first, 255);
        manager->AddTickableObject(later, 255);
        first->hook = [&] { manager->SetNewPriority(later, priority); };
        TickAfter(10'000);
        EXPECT_EQ(first->Count(), 1u);
        EXPECT_EQ(later->Count(), 1u) << "its priority set by an earlier target: still ticked";
        EXPECT_TRUE(manager->FindTickableObject(later, priority));
        first->hook = nullptr;
        TickAfter(10'000);
        EXPECT_EQ(later->Count(), 2u) << "ticked once a tick, not twice";
        manager->RemoveTickableObject(first, kVX9AnyTickPriority);
        manager->RemoveTickableObject(later, kVX9AnyTickPriority);
    }
}

// Targets of the every-frame bucket that, as they are ticked, register and unregister targets
// (themselves among them), move them to another priority of that bucket and tick again from
// inside, picked at random: in each tick a target is ticked once when it was registered as the
// tick began and nobody unregistered it during it, and never when it was not registered.
TEST_F(TickManager, TargetsChangingTheRegistrationsAtRandomAreTickedOnceATickWhileRegistered) {
    constexpr int kTargets = 6;
    for (uint32 seed = 1; seed <= 500; ++seed) {
        std::mt19937 rng(seed);
        std::vector<cJNAutoRefCount<Ticked>> targets;
        bool registered[kTargets] = {};
        bool removedInTick[kTargets] = {};
        bool atStart[kTargets] = {};
        uint32 before[kTargets] = {};
        for (int i = 0; i < kTargets; ++i)
            targets.push_back(Make());
        const auto priority = [&] { return std::uniform_int_distribution<uint32>(192, 255)(rng); };
        for (int i = 0; i < kTargets; ++i) {
            targets[i]->hook = [&, i] {
                EXPECT_TRUE(atStart[i] && !removedInTick[i]) << "seed " << seed << ": target " << i;
                if (std::uniform_int_distribution<int>(0, 1)(rng) != 0)
                    return;
                const int other = std::uniform_int_distribution<int>(0, kTargets - 1)(rng);
                switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
                case 0:
                    manager->AddTickableObject(targets[other], priority());
                    registered[other] = true;
                    break;
                case 1:
                    manager->RemoveTickableObject(targets[other], kVX9AnyTickPriority);
                    registered[other] = false;
                    removedInTick[other] = true;
                    break;
                case 2:
                    // Moved within the bucket: registered all along, it keeps its tick.
                    manager->SetNewPriority(targets[other], priority());
                    registered[other] = true;
                    break;
                case 3:
                    EXPECT_EQ(manager->DoAnimationTick(), 0u) << "a tick from inside ticks nothing";
                    break;
                }
            };
        }
        for (int i = 0; i < kTargets; ++i)
            if (std::uniform_int_distribution<int>(0, 1)(rng) != 0) {
                manager->AddTickableObject(targets[i], priority());
                registered[i] = true;
            }
        for (int tick = 0; tick < 20; ++tick) {
            for (int i = 0; i < kTargets; ++i) {
                atStart[i] = registered[i];
                removedInTick[i] = false;
                before[i] = targets[i]->Count();
            }
            TickAfter(10'000);
            for (int i = 0; i < kTargets; ++i) {
                const uint32 ticks = targets[i]->Count() - before[i];
                if (atStart[i] && !removedInTick[i])
                    EXPECT_EQ(ticks, 1u) << "seed " << seed << ", tick " << tick << ": target " << i;
                else
                    EXPECT_LE(ticks, 1u) << "seed " << seed << ", tick " << tick << ": target " << i;
            }
        }
        for (int i = 0; i < kTargets; ++i) {
            targets[i]->hook = nullptr;
            manager->RemoveTickableObject(targets[i], kVX9AnyTickPriority);
        }
        if (HasFailure())
            break;
    }
}

TEST_F(TickManager, ATickFromInsideATickTicksNothingAndAThrowingHandlerEndsTheTick) {
    auto t = Make(), late = Make();
    manager->AddTickableObject(t, 255);
    uint32 inner = 99;
    t->hook = [&] { inner = manager->DoAnimationTick(); };
    TickAfter(10'000);
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(t->Count(), 1u);

    t->hook = [&] {
        manager->AddTickableObject(late, 255);
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(TickAfter(10'000), std::runtime_error);
    EXPECT_TRUE(manager->FindTickableObject(late, 255)) << "the held-back addition applied";
    t->hook = nullptr;
    EXPECT_NE(TickAfter(10'000), 0u) << "the manager is no longer inside a tick";
    EXPECT_EQ(late->Count(), 1u);
}

// A handler that closes the whole animation system (the city going away from inside a tick): the
// targets still to be ticked in that tick were held by the manager alone.
TEST_F(TickManager, AShutdownFromInsideATickTicksNoTargetItLetGo) {
    auto closer = Make();
    auto* later = new Ticked;
    manager->AddTickableObject(closer, 255);
    manager->AddTickableObject(later, 255); // held by the manager only
    closer->hook = [&] { manager->Shutdown(); };
    manager->AddTickableObject(Make(), 255);
    TickAfter(10'000);
    EXPECT_FALSE(manager->FindTickableObject(closer, 0xFFFFFFFF));
    TickAfter(10'000);
    EXPECT_EQ(closer->Count(), 1u) << "shut down, nothing registered";
    closer->hook = nullptr;
    ASSERT_TRUE(manager->Init());
    manager->AddTickableObject(closer, 255);
    EXPECT_NE(TickAfter(10'000), 0u);
    EXPECT_EQ(closer->Count(), 2u);
}

// The city closed and a new one started from inside a tick: the shutdown let go of the targets
// still to come in that tick, and the manager running again must not walk on over them. What the
// handler registered after the restart ticks from the next tick on.
TEST_F(TickManager, AShutdownAndRestartFromInsideATickTicksNoTargetTheShutdownLetGo) {
    auto closer = Make();
    auto fresh = Make();
    manager->AddTickableObject(closer, 255);
    manager->AddTickableObject(new Ticked, 255); // held by the manager only
    manager->AddTickableObject(new Ticked, 255);
    closer->hook = [&] {
        manager->Shutdown();
        ASSERT_TRUE(manager->Init());
        manager->AddTickableObject(fresh, 255);
    };
    EXPECT_EQ(TickAfter(10'000), 0u);
    closer->hook = nullptr;
    EXPECT_EQ(manager->GetBucket(0), (std::vector<cIKWMessageTarget2*>{fresh.get()}));
    EXPECT_EQ(fresh->Count(), 0u);
    EXPECT_NE(TickAfter(10'000), 0u);
    EXPECT_EQ(fresh->Count(), 1u);
    EXPECT_EQ(closer->Count(), 1u);
}

TEST_F(TickManager, AddingTwiceHoldsOneReferenceAndRemovalFindsTheTargetInAnyBucket) {
    auto t = Make();
    manager->AddTickableObject(t, 200);
    manager->AddTickableObject(t, 250);
    EXPECT_EQ(manager->GetBucket(0).size(), 1u);
    EXPECT_EQ(t->AddRef(), 3u); // the test, the bucket, and this AddRef
    t->Release();
    EXPECT_TRUE(manager->RemoveTickableObject(t, 10)) << "not in bucket 3: removed from bucket 0";
    EXPECT_FALSE(manager->FindTickableObject(t, kVX9AnyTickPriority));
    EXPECT_TRUE(manager->RemoveTickableObject(t, 10)) << "unknown targets are no error";

    manager->AddTickableObject(t, 10);
    manager->SetNewPriority(t, 130);
    EXPECT_FALSE(manager->FindTickableObject(t, 10));
    EXPECT_TRUE(manager->FindTickableObject(t, 130));
}

TEST_F(TickManager, PausesNestAndEachStepRunsOneTickWithTheStepDelta) {
    auto fast = Make(), slow = Make();
    manager->AddTickableObject(fast, 255);
    manager->AddTickableObject(slow, 150);
    EXPECT_EQ(manager->PauseAnimationSystem(true), 1);
    EXPECT_EQ(manager->PauseAnimationSystem(true), 2);
    EXPECT_EQ(manager->PauseAnimationSystem(false), 1);
    EXPECT_TRUE(manager->IsAnimationSystemPaused());
    EXPECT_EQ(TickAfter(10'000), 0u);
    EXPECT_EQ(fast->Count(), 0u);

    manager->StepAnimationSystem(); // already paused: one step pending
    TickAfter(1'000'000);          // a long real pause does not leak into the step
    ASSERT_EQ(manager->GetTickCounter(), 2u) << "the schedule's third tick: buckets 0 and 1";
    EXPECT_EQ(fast->deltas, std::vector<uint32>{100'000});
    EXPECT_EQ(slow->deltas, std::vector<uint32>{100'000});
    EXPECT_EQ(TickAfter(10'000), 0u) << "one tick per step";
    EXPECT_EQ(fast->Count(), 1u);

    manager->PauseAnimationSystem(false);
    manager->StepAnimationSystem(); // not paused: the first step only pauses
    EXPECT_TRUE(manager->IsAnimationSystemPaused());
    EXPECT_EQ(TickAfter(10'000), 0u);
}

TEST_F(TickManager, AResumeWithoutAPauseNeitherStopsTicksNorCancelsTheNextPause) {
    auto t = Make();
    manager->AddTickableObject(t, 255);
    EXPECT_EQ(manager->PauseAnimationSystem(false), 0);
    EXPECT_FALSE(manager->IsAnimationSystemPaused());
    EXPECT_NE(TickAfter(10'000), 0u);
    EXPECT_EQ(t->Count(), 1u);
    EXPECT_EQ(manager->PauseAnimationSystem(true), 1);
    EXPECT_TRUE(manager->IsAnimationSystemPaused());
    EXPECT_EQ(TickAfter(10'000), 0u);
    EXPECT_EQ(t->Count(), 1u);
}

TEST_F(TickManager, AutoStepStepsOnceTheIntervalPassedWhilePaused) {
    auto t = Make();
    manager->AddTickableObject(t, 255);
    manager->EnableAutoStep(true, 50'000);
    manager->PauseAnimationSystem(true);
    TickAfter(20'000);
    EXPECT_EQ(t->Count(), 0u);
    TickAfter(40'000);
    EXPECT_EQ(t->Count(), 1u);
    TickAfter(60'000);
    EXPECT_EQ(t->Count(), 1u) << "the timer stopped with the step";
}

TEST_F(TickManager, ShutdownLetsGoOfEveryTarget) {
    auto t = Make();
    manager->AddTickableObject(t, 10);
    manager->Shutdown();
    EXPECT_EQ(t->AddRef(), 2u);
    t->Release();
    EXPECT_FALSE(manager->FindTickableObject(t, kVX9AnyTickPriority));
    manager->Init();
}

// ---- Saved record ----

class TickRecord : public TickManager {
protected:
    void SetUp() override {
        TickManager::SetUp();
        for (int i = 0; i < 3; ++i)
            table.push_back(Make());
    }
    // References are table indices plus one (0 for null).
    cVX9AnimationTickManager::tWriteRef Writer() {
        return [this](cIKWOStream& out, cIKWMessageTarget2* t) {
            uint32 id = 0;
            for (size_t i = 0; i < table.size(); ++i)
                if (static_cast<cIKWMessageTarget2*>(table[i]) == t)
                    id = static_cast<uint32>(i + 1);
            return out.SetUint32(id);
        };
    }
    cVX9AnimationTickManager::tReadRef Reader() {
        return [this](cIKWIStream& in, cIKWMessageTarget2** out) {
            uint32 id = 0;
            if (!in.GetUint32(id) || id > table.size())
                return false;
            *out = id ? static_cast<cIKWMessageTarget2*>(table[id - 1]) : nullptr;
            if (*out)
                (*out)->AddRef();
            return true;
        };
    }
    std::vector<uint8> Record(cVX9AnimationTickManager& m) {
        cJNMemOStream out;
        EXPECT_TRUE(m.WriteRecord(out, Writer()));
        return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
    }
    std::vector<cJNAutoRefCount<Ticked>> table;
};

TEST_F(TickRecord, WritesVersionThenEachBucketsCountAndReferences) {
    manager->AddTickableObject(table[0], 255);
    manager->AddTickableObject(table[1], 255);
    manager->AddTickableObject(table[2], 0);
    const std::vector<uint8> expected = {1, 0,                               // version 1
                                         2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, // bucket 0
                                         0, 0, 0, 0, 0, 0, 0, 0,             // buckets 1, 2
                                         1, 0, 0, 0, 3, 0, 0, 0};            // bucket 3
    const std::vector<uint8> record = Record(*manager);
    EXPECT_EQ(record, expected);

    cJNAutoRefCount<cVX9AnimationTickManager> loaded(new cVX9AnimationTickManager);
    cJNMemIStream in(record.data(), static_cast<uint32>(record.size()));
    ASSERT_TRUE(loaded->ReadRecord(in, Reader()));
    EXPECT_EQ(Record(*loaded), expected);
    EXPECT_TRUE(loaded->FindTickableObject(table[2], 3));
    loaded->Shutdown();
}

TEST_F(TickRecord, ABadRecordChangesNothing) {
    manager->AddTickableObject(table[0], 100);
    const std::vector<uint8> before = Record(*manager);
    std::vector<uint8> good = {1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::vector<uint8>> bad = {
        {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // version 2
        {1, 0, 0xFF, 0xFF, 0xFF, 0xFF},                          // a count past the record
        {1, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // an unknown reference
    };
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    for (const auto& record : bad) {
        cJNMemIStream in(record.data(), static_cast<uint32>(record.size()));
        EXPECT_FALSE(manager->ReadRecord(in, Reader())) << record.size();
        EXPECT_EQ(Record(*manager), before);
    }
}

TEST_F(TickRecord, PlainStreamsCarryNoReferences) {
    cJNMemOStream empty;
    EXPECT_TRUE(manager->Write(empty)) << "nothing registered: nothing to refer to";
    manager->AddTickableObject(table[0], 100);
    cJNMemOStream out;
    EXPECT_FALSE(manager->Write(out)) << "a target that could not be written is a failed write";
    const uint8 record[] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cJNMemIStream in(record, sizeof record);
    EXPECT_FALSE(manager->Read(in));
}

} // namespace ticktest

namespace ticktest {

TEST_F(TickManager, AnHourAndTwelveMinutesInTheClockRestartsWithoutAJumpOrLostTime) {
    // Past 2^32 microseconds of play the clock restarts. The tick that restarts it keeps the time of
    // the one before (the smallest delta); frames of 16 ms on either side of it still give deltas of
    // about 16 ms, never the largest, and no time is lost beyond that one frame.
    auto t = Make();
    manager->AddTickableObject(t, 255);
    now += 0xFFFFFFFFull - 50'000;
    TickAfter(0);
    for (int i = 0; i < 8; ++i)
        TickAfter(16'000);
    ASSERT_EQ(t->Count(), 9u);
    int smallest = 0;
    uint64 total = 0;
    for (size_t i = 1; i < t->deltas.size(); ++i) {
        EXPECT_LE(t->deltas[i], 32'000u) << i;
        smallest += t->deltas[i] == manager->GetMinTickDelta();
        total += t->deltas[i];
    }
    EXPECT_EQ(smallest, 1) << "only the restarting tick";
    EXPECT_GE(total, 7u * 16'000);
    EXPECT_LE(total, 8u * 16'000 + 2'000);
    EXPECT_EQ(t->deltas.back(), 16'000u);
}

} // namespace ticktest

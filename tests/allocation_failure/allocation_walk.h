// Walks an operation's allocations: runs it once to count the allocations it makes on the calling
// thread, then again and again with one of them failing each time (each one when there are few,
// an even spread of them when there are many). After each run the test's own checks look at what
// the operation answered and at what it left; the walk itself checks that the run left no more heap
// blocks alive than it found (fewer may be: a cache let go of) and that, after a failure, the
// operation succeeds when tried again. A run with a failure may leave as many blocks alive as a run
// with every allocation made leaves (counted once, before the runs with failures), no more; a run
// that left more is made again, up to twice, and when it leaves more every time, a run with none
// failing is made at once: the failure is cleared only when that run leaves as many.
//
//     const auto tally = WalkAllocations([&] { return Load(); },
//                                        [&](Outcome outcome) { ...checks...; Unload(); });
//
// `op` returns whether it succeeded; an operation that lets std::bad_alloc out has thrown. `after`
// undoes what `op` did, so that each run starts where the first did. `settle`, when given, lets go
// of what may lawfully wait (a garbage collector's garbage) before the blocks are counted. With
// `upTo`, only the operation's first `upTo` allocations are failed; with `from`, only those from the
// `from`th on (both count from 1). With `share`, only its share of the allocations picked is failed
// (every `count`th from the `index`th): the walks of every share fail together what one walk fails,
// each a test of its own that may run beside the others. The walk stops at the first run that made
// a check fail, and says which allocation it failed. VELDRANE_FAIL_ALLOCATION=n in the environment
// fails only the nth (n,m,... those), VELDRANE_WALK_ON=1 goes on past failed runs.
// With `driver` kForgiven, for a walk whose runs start and end an OpenGL context, the blocks the GL
// driver's own code made and keeps (its shader cache, its threads' buffers: they grow with what the
// machine does, not with the failure) are counted apart and held against no run, and the walk says
// on the test's output by how many blocks the driver's store grew; every other block is held to the
// runs as without it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "allocation_failure/failing_allocations.h"

namespace allocfail {

enum class Outcome { kSucceeded, kFailed, kThrew };

// Whether the blocks the GL driver made are held against a run, as every other block is.
enum class DriverBlocks { kHeldAgainst, kForgiven };

inline const char* NameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::kSucceeded:
        return "succeeded";
    case Outcome::kFailed:
        return "failed";
    case Outcome::kThrew:
        return "threw std::bad_alloc";
    }
    return "?";
}

// Which of `total` allocations (numbered from 1) to fail: all of them when there are at most
// `most`, else `most` of them spread evenly, the first and the last among them.
inline std::vector<uint64_t> Spread(uint64_t total, uint64_t most) {
    std::vector<uint64_t> picked;
    if (total == 0 || most == 0)
        return picked;
    if (total <= most) {
        for (uint64_t n = 1; n <= total; ++n)
            picked.push_back(n);
        return picked;
    }
    for (uint64_t i = 0; i < most; ++i)
        picked.push_back(1 + (total - 1) * i / (most - 1));
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    return picked;
}

// One of `count` shares of a walk's runs, `index` from 0.
struct Share {
    uint64_t index = 0;
    uint64_t count = 1;
};

struct Tally {
    uint64_t total = 0; // allocations the operation makes
    uint64_t tried = 0; // runs with one of them failing
    uint64_t succeeded = 0, failed = 0, threw = 0;
    int64_t leftByEveryAllocation = 0; // blocks a run with every allocation made left alive
    uint64_t madeAgain = 0;            // runs made again for blocks they left alive
    uint64_t leftByTheMachine = 0;     // of those, runs whose blocks a run with none failing left too
    bool driverToldApart = false;      // asked for, and the driver's blocks could be told
    int64_t forgivenToTheDriver = 0;   // blocks the driver's store grew by in the runs, held against none
};

inline std::ostream& operator<<(std::ostream& os, const Tally& t) {
    return os << t.total << " allocations, " << t.tried << " failed in turn: the operation succeeded "
              << t.succeeded << " times, failed " << t.failed << " times and threw " << t.threw
              << " times; a run with every allocation made left " << t.leftByEveryAllocation
              << " blocks alive, and " << t.madeAgain << " runs were made again for blocks they left"
              << (t.leftByTheMachine != 0 ? " (" + std::to_string(t.leftByTheMachine) +
                                                " of them left no more than a run with none failing did)"
                                          : std::string())
              << (t.driverToldApart
                      ? "; the GL driver's store grew by " + std::to_string(t.forgivenToTheDriver) +
                            " blocks in the runs, not held against them"
                      : std::string());
}

// Returns once the heap's count of blocks holds still for a moment (at most a second): a worker
// lets go of its finished turn, and of what it shared with the caller, a moment after the caller
// stopped waiting for it.
inline void WaitForTheHeapToHoldStill() {
    int64_t last = -2;
    for (int i = 0; i < 500; ++i) {
        const int64_t now = LiveBlocks();
        if (now == last)
            return;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

template <typename tOp, typename tAfter, typename tSettle = void (*)()>
Tally WalkAllocations(
    tOp&& op, tAfter&& after, uint64_t most = 200, tSettle&& settle = [] {}, uint64_t upTo = 0,
    uint64_t from = 1, Share share = {}, DriverBlocks driver = DriverBlocks::kHeldAgainst) {
    Tally tally;
    // The blocks the walk holds a run to: every block, or with the driver's forgiven, all but the
    // driver's. `driverSeen` is the driver's count where a run's count was taken.
    std::optional<DriverBlocksCounted> driverBlocks;
    if (driver == DriverBlocks::kForgiven)
        driverBlocks.emplace();
    tally.driverToldApart = driverBlocks && driverBlocks->Told();
    if (driverBlocks && !tally.driverToldApart)
        std::printf("allocation walk: the GL driver's blocks cannot be told apart here (no driver loaded, or "
                    "no record of where blocks were made): every block is held against the runs\n");
    int64_t driverSeen = 0;
    const auto heldBlocks = [&] {
        if (!tally.driverToldApart)
            return LiveBlocks();
        // Both counts with no block of the driver's made or let go of between them (as near as
        // the driver's threads allow).
        int64_t live = 0;
        for (int i = 0; i < 1000; ++i) {
            driverSeen = LiveDriverBlocks();
            live = LiveBlocks();
            if (LiveDriverBlocks() == driverSeen)
                break;
        }
        return live - driverSeen;
    };
    // Counts the driver's growth since `before` (its count where the run's first count was taken).
    const auto forgive = [&](int64_t before) {
        if (tally.driverToldApart)
            tally.forgivenToTheDriver += std::max<int64_t>(0, driverSeen - before);
    };
    // First-use caches fill here, so that a run with a failure starts where a run without one does.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("with every allocation made"); // GoogleTest's list of traces grows here, not later
        const bool ok = op();
        EXPECT_TRUE(ok) << "the operation fails even with every allocation made";
        after(ok ? Outcome::kSucceeded : Outcome::kFailed);
        if (!ok || ::testing::Test::HasFailure())
            return tally;
    }
    // What a run with every allocation made leaves alive (a library's store that grows with each
    // new context, say): no run with a failure is held to less.
    int64_t leftByAnyRun = 0;
    const bool counting = LiveBlocksCounted();
    {
        WaitForTheHeapToHoldStill();
        settle();
        const int64_t before = heldBlocks();
        const int64_t driverBefore = driverSeen;
        bool ok;
        {
            const CountedAllocations counted;
            ok = op();
            tally.total = counted.Count();
        }
        after(ok ? Outcome::kSucceeded : Outcome::kFailed);
        WaitForTheHeapToHoldStill();
        settle();
        leftByAnyRun = std::max<int64_t>(0, heldBlocks() - before);
        forgive(driverBefore);
        tally.leftByEveryAllocation = leftByAnyRun;
    }
    const uint64_t last = upTo != 0 ? std::min(upTo, tally.total) : tally.total;
    const uint64_t first = std::max<uint64_t>(from, 1);
    std::vector<uint64_t> picked = Spread(last >= first ? last - first + 1 : 0, most);
    for (uint64_t& n : picked)
        n += first - 1;
    if (share.count > 1) {
        std::vector<uint64_t> mine;
        for (std::size_t i = share.index; i < picked.size(); i += share.count)
            mine.push_back(picked[i]);
        picked.swap(mine);
    }
    // VELDRANE_FAIL_ALLOCATION=n[,m...]: only those are failed, in that order (to look at one run).
    if (const char* only = std::getenv("VELDRANE_FAIL_ALLOCATION")) {
        picked.clear();
        for (char* end = nullptr;; only = end + 1) {
            picked.push_back(std::strtoull(only, &end, 10));
            if (*end != ',')
                break;
        }
    }
    // VELDRANE_WALK_ON=1: the walk goes on past a run that failed a check (to see them all).
    const char* on = std::getenv("VELDRANE_WALK_ON");
    const bool keepWalking = on != nullptr && *on == '1';
    for (const uint64_t n : picked) {
        // A run that left blocks alive is made up to twice more, with the same allocation failing: a
        // store a library fills once, at a time of its own, is filled by then (on a loaded machine
        // the driver's threads have been seen to grow theirs in two runs in a row); what the
        // failure leaves is left again every time.
        constexpr int kAttempts = 3;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            WaitForTheHeapToHoldStill();
            settle();
            const int64_t live = heldBlocks();
            const int64_t driverBefore = driverSeen;
            Outcome outcome;
            bool reached = true;
            try {
                const FailingAllocation failing(n);
                const bool ok = op();
                reached = failing.Failed();
                outcome = ok ? Outcome::kSucceeded : Outcome::kFailed;
            } catch (const std::bad_alloc&) {
                outcome = Outcome::kThrew;
            }
            if (attempt == 0) {
                ++tally.tried;
                ++(outcome == Outcome::kSucceeded ? tally.succeeded
                   : outcome == Outcome::kFailed  ? tally.failed
                                                  : tally.threw);
            }
            // On the stack: a block of its own would be counted among those the run left.
            char label[160];
            std::snprintf(label, sizeof label, "allocation %llu of %llu failed%s; the operation %s",
                          static_cast<unsigned long long>(n), static_cast<unsigned long long>(tally.total),
                          reached ? "" : " (not reached)", NameOf(outcome));
            {
                SCOPED_TRACE(label);
                after(outcome);
            }
            settle();
            // (A run the failure did not reach is a run like any other: what it leaves is no failure's.)
            // Blocks a worker still holds for a moment are let go of while the count is taken again:
            // on a busy machine a worker may wait for a processor far longer than the count holds
            // still, so a count above is looked at again for up to two seconds (a block left alive for
            // good stays above).
            int64_t now = heldBlocks();
            for (int i = 0; i < 100 && counting && reached && now > live + leftByAnyRun; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                WaitForTheHeapToHoldStill();
                settle();
                now = heldBlocks();
            }
            forgive(driverBefore);
            const bool leftAlive = counting && reached && now > live + leftByAnyRun;
            if (leftAlive && attempt + 1 < kAttempts && !::testing::Test::HasFailure()) {
                ++tally.madeAgain;
                continue;
            }
            // Left in every attempt: a run with none failing, made at once, tells the failure's blocks
            // from a store of the machine's that is still growing (a driver's, on a loaded machine, has
            // been seen to grow in three runs in a row after two that left nothing). What the failure
            // left, it alone leaves: a run without it leaving as many blocks clears the failure.
            bool leftByTheMachine = false;
            if (leftAlive && !::testing::Test::HasFailure()) {
                WaitForTheHeapToHoldStill();
                settle();
                const int64_t before = heldBlocks();
                const int64_t driverBeforeControl = driverSeen;
                const bool ok = op();
                after(ok ? Outcome::kSucceeded : Outcome::kFailed);
                WaitForTheHeapToHoldStill();
                settle();
                leftByTheMachine = ok && heldBlocks() - before >= now - live;
                forgive(driverBeforeControl);
                if (leftByTheMachine)
                    ++tally.leftByTheMachine;
            }
            if (counting && reached && !leftByTheMachine)
                EXPECT_LE(now, live + leftByAnyRun)
                    << "heap blocks left alive, in this run and in the ones before it; " << label;
            if (outcome != Outcome::kSucceeded) {
                SCOPED_TRACE(label);
                const bool again = op();
                EXPECT_TRUE(again) << "tried again with every allocation made, the operation fails";
                after(again ? Outcome::kSucceeded : Outcome::kFailed);
            }
            break;
        }
        if (::testing::Test::HasFailure() && !keepWalking)
            break;
    }
    // What the walk forgave, on the test's output, so that a forgiveness grown large shows.
    if (tally.leftByEveryAllocation != 0 || tally.madeAgain != 0 || tally.driverToldApart) {
        std::ostringstream text;
        text << tally;
        std::printf("allocation walk: %s\n", text.str().c_str());
    }
    return tally;
}

} // namespace allocfail

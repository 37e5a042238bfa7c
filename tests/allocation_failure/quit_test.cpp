// A quit out of memory. The first quit of a city that cannot be saved keeps the game open (the
// city is not lost); the next one ends the game, whatever allocation failed in either of them. The
// frame loop drops whatever a pass lets out, so a quit that lets std::bad_alloc out before it has
// noted its failed save would refuse every later quit the same way: the game could not be ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "allocation_failure/failing_allocations.h"
#include "app/city_life/city_app_fixture.h"
#include "app/city_life/city_file_replacement.h"
#include "ground/sanitizers.h"

#ifdef VELDRANE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

using namespace allocfail;
using namespace citylife;

namespace {

// The allocations counted on this thread when the last save reached the new file's naming.
uint64_t gAllocationsAtMove = 0;

// The save gets as far as giving the new file its name, and fails there.
bool FailMove(eVX9CityFileStep step) {
    if (step != eVX9CityFileStep::kMoveNewFile)
        return true;
    gAllocationsAtMove = AllocationsSoFar();
    return false;
}

struct FileHook {
    explicit FileHook(VX9CityFileStepHook hook) { VX9SetCityFileStepHook(hook); }
    ~FileHook() { VX9SetCityFileStepHook(nullptr); }
};

class QuitUnderFailingAllocations : public CityAppTest {
protected:
    // A fresh run of the game on the same folders, with a city open and seen.
    void Restart() {
        started.reset();
        started.emplace(folder, CommandLine());
        fw = started->fw;
        app = started->app;
        ASSERT_TRUE(started->started);
        app->SetPopupDialogsEnabled(false);
    }
    // A quit as the frame loop makes it (what it lets out is dropped), with every allocation from
    // the `failingFrom`th on failing (none with 0). A save that can allocate nothing more gives its
    // new file up with all it holds: what such a quit leaves alive counts as a leak.
    void QuitAsTheFrameLoopDoes(uint64_t failingFrom) {
        try {
            if (failingFrom != 0) {
                FailingAllocation fail(failingFrom, true);
                app->RequestQuitFromRegion(true);
            } else {
                app->RequestQuitFromRegion(true);
            }
        } catch (const std::bad_alloc&) {
        }
    }
};

// At most 40 of `total`, spread evenly, the first and the last among them.
std::vector<uint64_t> Spread(uint64_t total) {
    std::vector<uint64_t> picked;
    const uint64_t runs = std::min<uint64_t>(total, 40);
    for (uint64_t i = 0; i < runs; ++i)
        picked.push_back(runs == 1 ? 1 : 1 + i * (total - 1) / (runs - 1));
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    return picked;
}

// The memory runs out during the first quit, at any point of it, and stays out: the second quit
// can allocate nothing at all (no console line, no message, no dialog), and still ends the game.
TEST_F(QuitUnderFailingAllocations, TheSecondQuitAfterAFailedSaveEndsTheGameWithNoMemoryLeft) {
    FileHook hook(&FailMove);
    ASSERT_NE(MakeCity(), nullptr);
    uint64_t first = 0;
    {
        CountedAllocations counted;
        QuitAsTheFrameLoopDoes(0);
        first = counted.Count();
    }
    Run(1);
    ASSERT_FALSE(fw->IsQuitRequested()) << "the city could not be saved: the first quit keeps it open";
    ASSERT_GT(first, 0u);

    for (const uint64_t n : Spread(first)) {
        SCOPED_TRACE(testing::Message() << "every allocation of the first quit from allocation " << n
                                        << " (of " << first << ") on fails");
        Restart();
        ASSERT_NE(MakeCity(), nullptr);
        QuitAsTheFrameLoopDoes(n);
        QuitAsTheFrameLoopDoes(1);
        // The memory is back for the frame that follows: a quit that went ahead has ended the game
        // by then (the city closed as far as memory allowed; the services' shut-down, at the
        // restart, closes the rest); one refused leaves the framework running.
        Run(1);
        EXPECT_TRUE(fw->IsQuitRequested());
        if (HasFailure())
            return;
    }

    // The first quit fails its save with memory to spare; the memory runs out during the second
    // quit's save, at any point of it up to the naming of the new file, and the frames after it can
    // allocate nothing: a quit that waits for a frame to deliver it is never carried out.
    Restart();
    ASSERT_NE(MakeCity(), nullptr);
    QuitAsTheFrameLoopDoes(0);
    uint64_t second = 0;
    {
        CountedAllocations counted;
        gAllocationsAtMove = 0;
        QuitAsTheFrameLoopDoes(0);
        second = gAllocationsAtMove;
    }
    ASSERT_GT(second, 0u);
    for (const uint64_t n : Spread(second)) {
        SCOPED_TRACE(testing::Message()
                     << "every allocation of the second quit from allocation " << n << " (of " << second
                     << " up to its save's last step) on fails, and every one "
                     << "of the next frame");
        Restart();
        ASSERT_NE(MakeCity(), nullptr);
        QuitAsTheFrameLoopDoes(0);
        ASSERT_FALSE(fw->IsQuitRequested());
        QuitAsTheFrameLoopDoes(n);
        {
#ifdef VELDRANE_ADDRESS_SANITIZER
            __lsan_disable();
#endif
            try {
                FailingAllocation none(1, true);
                Run(1);
            } catch (const std::bad_alloc&) {
            }
#ifdef VELDRANE_ADDRESS_SANITIZER
            __lsan_enable();
#endif
        }
        EXPECT_TRUE(fw->IsQuitRequested());
        if (HasFailure())
            return;
    }
}

} // namespace

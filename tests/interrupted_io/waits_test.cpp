// Waits under a storm of signals: each still waits its whole time, and the paced frame loop starts
// no frame early.
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "interrupted_io/signal_storm.h"
#include "os/city_save_folder_lock.h"
#include "os/clock.h"
#include "platform/loop/frame_loop.h"
#include "util/io/io_test_folder.h"
#include "util/system/threads/jn_thread_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(InterruptedWaits, SleepsAndTimedWaitsLastTheirWholeTime) {
    iofaults::SignalStorm storm;
    const uint64 before = iofaults::SignalStorm::Handled();
    {
        const auto start = Clock::now();
        MacTools::Sleep(60);
        EXPECT_GE(MsSince(start), 60.0) << "a sleep";
    }
    {
        cJNThreadSignal signal;
        const auto start = Clock::now();
        EXPECT_EQ(signal.TimedWait(60), 1 + ETIMEDOUT) << "nothing signalled it";
        EXPECT_GE(MsSince(start), 60.0) << "a timed wait for a thread signal";
    }
    EXPECT_GT(iofaults::SignalStorm::Handled(), before);
}

TEST(InterruptedWaits, ASaveWaitsItsWholeTimeForAFolderALoadHolds) {
    const TestFolder scratch("interrupted_waits_lock");
    const std::string folder = scratch.Canonical();
    // A load elsewhere holds the folder for good; the save waits for it up to two seconds and then
    // goes on without it.
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    double waited = 0;
    {
        iofaults::SignalStorm storm;
        const auto start = Clock::now();
        cVX9CitySaveFolderLock lock(folder, cVX9CitySaveFolderLock::eMode::kSaving);
        waited = MsSince(start);
    }
    ::close(held);
    EXPECT_GE(waited, 1900.0) << "the signals cut the save's wait for the folder short";
}

TEST(InterruptedWaits, ThePacedFrameLoopStartsNoFrameEarly) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    platform::SetFrameRate(20); // a frame every 50 ms
    int frames = 0;
    Clock::time_point start;
    {
        iofaults::SignalStorm storm;
        start = Clock::now();
        platform::RunFrameLoop([&] { return frames >= 5; }, [&] { ++frames; });
    }
    const double took = MsSince(start);
    platform::SetFrameRate(platform::kDefaultFrameRate);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    // The first frame is due at once; the four after it 50 ms apart.
    EXPECT_GE(took, 190.0);
}

} // namespace

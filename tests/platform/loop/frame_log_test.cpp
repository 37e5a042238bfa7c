#include "os/frame_log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/alerts.h"
#include "os/fake_clock.h"
#include "os/main_thread_timers.h"
#include "platform/loop/frame_loop.h"

namespace {

class FrameLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        path = (std::filesystem::temp_directory_path() /
                ("frame_log_test_" + std::to_string(::getpid()) + ".txt"))
                   .string();
        platform::SetFrameRate(50); // 20 ms frames
        platform::SetSleepObserver(&Wait);
    }
    void TearDown() override {
        platform::OpenFrameLog(nullptr);
        platform::SetFrameRate(platform::kDefaultFrameRate);
        platform::SetSleepObserver(nullptr);
        platform::SetEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        std::filesystem::remove(path);
    }
    std::vector<std::string> Lines() {
        platform::OpenFrameLog(nullptr); // closes and so flushes it
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The loop's waits pass on the fake clock.
    static void Wait(uint32 ms) { sClock->AdvanceMs(ms); }
    static inline FakeMonotonicClock* sClock = nullptr;

    std::string path;
    FakeMonotonicClock clock;
};

TEST_F(FrameLog, SaysForEachFrameHowLongItLastedAndWhatItsTimeWentOn) {
    sClock = &clock;
    ASSERT_TRUE(platform::OpenFrameLog(path.c_str()));
    // Frame 1 does 5 ms of its own work and presents; an event in the wait after it takes 30 ms,
    // so frame 2 starts late; frame 2 times a named piece of work of 3 ms and notes 1 ms more of it,
    // and a timer of 2 ms fires at 40, when frame 3 is due, so frame 3 starts after it.
    int idles = 0;
    platform::SetEventHandler([&](const SDL_Event&) { clock.AdvanceMs(30); });
    platform::AddMainThreadTimer(40, 0, [&] { clock.AdvanceMs(2); });
    platform::RunFrameLoop([&] { return idles == 3; },
                           [&] {
                               ++idles;
                               if (idles == 1) {
                                   clock.AdvanceMs(5);
                                   platform::NoteFrameSwap();
                                   SDL_Event e{};
                                   e.type = SDL_RegisterEvents(1); // not the loop's own wake event
                                   SDL_PushEvent(&e);
                               } else if (idles == 2) {
                                   {
                                       const platform::FrameWorkTimer timed("save");
                                       clock.AdvanceMs(3);
                                   }
                                   platform::NoteFrameWork("save", 1000000);
                               }
                           });
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "# frames from 1000000000000 ns") << "the fake clock's time of the first frame";
    EXPECT_EQ(lines[1], "frame 1 at 0.000 gap 35.000 idle 5.000 events 1 30.000 timers 0.000 swaps 1");
    EXPECT_EQ(lines[2],
              "frame 2 at 35.000 gap 7.000 idle 3.000 events 0 0.000 timers 2.000 swaps 0 save 4.000")
        << "the work of one name adds up";
    EXPECT_EQ(lines[3], "frame 3 at 42.000 gap 0.000 idle 0.000 events 0 0.000 timers 0.000 swaps 0")
        << "the frame under way ends where the log closes";
}

// A modal dialog runs its own loop inside the frame loop's idle call: its frames get their own lines,
// and the idle call, and a piece of work timed around the dialog, count only in the frame under way
// when they end, from that frame's start.
TEST_F(FrameLog, WorkThatRunsANestedLoopCountsOnlyInTheFrameItEndsIn) {
    sClock = &clock;
    ASSERT_TRUE(platform::OpenFrameLog(path.c_str()));
    int idles = 0;
    platform::RunFrameLoop([&] { return idles == 2; },
                           [&] {
                               if (++idles != 1)
                                   return;
                               const platform::FrameWorkTimer timed("dialog");
                               clock.AdvanceMs(3);
                               int frames = 0;
                               while (frames < 2) {
                                   bool due = false;
                                   uint32 message = 0;
                                   uintptr_t word1 = 0, word2 = 0;
                                   platform::RunPacedNestedLoopPass(due, message, word1, word2);
                                   frames += due ? 1 : 0;
                               }
                               clock.AdvanceMs(4);
                           });
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "frame 1 at 0.000 gap 20.000 idle 0.000 events 0 0.000 timers 0.000 swaps 0");
    EXPECT_EQ(lines[2], "frame 2 at 20.000 gap 20.000 idle 0.000 events 0 0.000 timers 0.000 swaps 0");
    EXPECT_EQ(lines[3],
              "frame 3 at 40.000 gap 20.000 idle 4.000 events 0 0.000 timers 0.000 swaps 0 dialog 4.000")
        << "a named piece of work that ran the nested loop counts from the last frame's start too";
    EXPECT_EQ(lines[4], "frame 4 at 60.000 gap 0.000 idle 0.000 events 0 0.000 timers 0.000 swaps 0");
}

TEST_F(FrameLog, IsOffUnlessOpenedAndAFileThatCannotBeOpenedLeavesItOff) {
    sClock = &clock;
    EXPECT_FALSE(platform::FrameLogOn());
    platform::NoteFrameWork("work", 1); // nothing to note it in: no effect, no crash
    platform::NoteFrameSwap();
    EXPECT_FALSE(platform::OpenFrameLog("/nonexistent-folder/frame.log"));
    EXPECT_FALSE(platform::FrameLogOn());
    int idles = 0;
    platform::RunFrameLoop([&] { return idles == 2; }, [&] { ++idles; });
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A log on a full disk says so on the console once, whether its writes fail while frames go on (a
// long frame flushes the log) or only as it closes.
TEST_F(FrameLog, AWriteThatFailsIsToldOnTheConsoleOnce) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string console = path + ".console";
    const struct {
        uint64 frameMs;
        int frames;
        const char* atFrame;
    } cases[] = {{60, 3, "at frame 1 "}, {1, 3, "at frame 4 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames of " << c.frameMs << " ms");
        std::filesystem::remove(console);
        ASSERT_TRUE(platform::SetConsoleLogFile(console));
        ASSERT_TRUE(platform::OpenFrameLog("/dev/full"));
        for (int i = 0; i <= c.frames; ++i)
            platform::NoteFrameStart(1000000000ull + uint64(i) * c.frameMs * 1000000ull);
        platform::OpenFrameLog(nullptr);
        platform::SetConsoleLogFile("");
        std::ifstream in(console);
        std::vector<std::string> told;
        for (std::string line; std::getline(in, line);)
            if (line.find("frame log") != std::string::npos)
                told.push_back(line);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("\"/dev/full\""), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.atFrame), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(std::strerror(ENOSPC)), std::string::npos) << told[0];
    }
    std::filesystem::remove(console);
}

} // namespace

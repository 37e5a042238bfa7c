#include "platform/loop/frame_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "os/fake_clock.h"
#include "os/key_state.h"
#include "os/main_thread_timers.h"
#include "os/system_lock.h"
#include "platform/input/posted_events.h"

namespace {

// Unpaced unless a test sets a frame rate: every pass idles, as these tests count passes.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        platform::SetFrameRate(0);
    }
    void TearDown() override {
        platform::SetFrameRate(platform::kDefaultFrameRate);
        platform::SetSleepObserver(nullptr);
        platform::SetEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

// The waits the loop asks for; each moves the fake clock on by the time asked, as a real wait would.
std::vector<uint32> gWaits;
FakeMonotonicClock* gClock = nullptr;
void WaitOnTheFakeClock(uint32 ms) {
    gWaits.push_back(ms);
    gClock->AdvanceMs(ms);
}

// A loop paced at `rate` frames a second whose waits pass on the fake clock; At() is the time since.
// The waits are the clock's only while it lives: its end lets go of them.
struct PacedOnTheFakeClock {
    explicit PacedOnTheFakeClock(uint32 rate) {
        gClock = &clock;
        gWaits.clear();
        platform::SetSleepObserver(&WaitOnTheFakeClock);
        platform::SetFrameRate(rate);
        start = platform::MonotonicMilliseconds();
    }
    ~PacedOnTheFakeClock() {
        platform::SetSleepObserver(nullptr);
        gClock = nullptr;
    }
    PacedOnTheFakeClock(const PacedOnTheFakeClock&) = delete;
    PacedOnTheFakeClock& operator=(const PacedOnTheFakeClock&) = delete;
    std::string At() const { return std::to_string(platform::MonotonicMilliseconds() - start); }

    FakeMonotonicClock clock;
    uint64 start = 0;
};

TEST_F(FrameLoop, QuitsWhenAskedAndSurvivesAThrowingIdle) {
    int passes = 0;
    platform::RunFrameLoop([&] { return passes >= 5; },
                           [&] {
                               ++passes;
                               if (passes % 2 == 1)
                                   throw std::runtime_error("idle failed");
                           });
    EXPECT_EQ(passes, 5) << "every pass calls idle once, and a throwing pass does not end the loop";

    bool called = false;
    platform::RunFrameLoop([] { return true; }, [&] { called = true; });
    EXPECT_FALSE(called) << "a quit already requested ends the loop before any pass";
}

// While the system is locked a frame does no idle work; it goes to the locked-frame call instead,
// when there is one.
TEST_F(FrameLoop, ALockedSystemsFramesGoToTheLockedFrameCallNotToIdle) {
    std::string log;
    int passes = 0;
    platform::RunFrameLoop(
        [&] {
            ++passes;
            if (passes == 2)
                MacGlobals::LockSystem();
            if (passes == 4)
                MacGlobals::UnlockSystem();
            return passes > 5;
        },
        [&] { log += "I"; }, [&] { log += "L"; });
    EXPECT_EQ(log, "ILLII");
    MacGlobals::LockSystem();
    passes = 0;
    platform::RunFrameLoop([&] { return ++passes > 2; }, [&] { log += "I"; });
    MacGlobals::UnlockSystem();
    EXPECT_EQ(log, "ILLII") << "without a locked-frame call a locked frame does nothing";
}

// A nested loop run from inside the frame loop (a modal dialog's) keeps its locked frames too: a
// frame that falls due in a nested pass while the system is locked goes to the frame loop's
// locked-frame call, so that a program in the background with a dialog up still repaints.
TEST_F(FrameLoop, ALockedFrameOfANestedPassGoesToTheFrameLoopsLockedFrameCall) {
    std::string log;
    const auto pass = [&] {
        bool frameDue = false;
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        platform::RunPacedNestedLoopPass(frameDue, message, word1, word2);
        log += frameDue ? "f" : "-";
    };
    int idles = 0;
    platform::RunFrameLoop([&] { return idles == 1; },
                           [&] {
                               ++idles;
                               log += "I";
                               MacGlobals::LockSystem();
                               pass();
                               pass();
                               MacGlobals::UnlockSystem();
                               pass();
                           },
                           [&] { log += "L"; });
    EXPECT_EQ(log, "ILfLff") << "locked nested frames call it; an unlocked one leaves the frame to its loop";

    // Outside the frame loop no locked-frame call is left behind.
    log.clear();
    MacGlobals::LockSystem();
    pass();
    MacGlobals::UnlockSystem();
    EXPECT_EQ(log, "f");
}

TEST_F(FrameLoop, FiresTimersInOrderAndTimersCanRemoveThemselves) {
    FakeMonotonicClock clock;
    std::string log;
    platform::TimerId once = 0;
    once = platform::AddMainThreadTimer(3, 3, [&] {
        log += 'O';
        platform::RemoveMainThreadTimer(once);
    });
    const auto tick = platform::AddMainThreadTimer(2, 2, [&] { log += 'T'; });
    int passes = 0;
    platform::RunFrameLoop([&] { return passes == 8; },
                           [&] {
                               ++passes;
                               clock.AdvanceMs(1);
                           });
    // Passes see the times 0..7 ms: T at 2, 4, 6; O at 3 only.
    EXPECT_EQ(log, "TOTT");
    EXPECT_FALSE(platform::RemoveMainThreadTimer(once)) << "it removed itself";
    EXPECT_TRUE(platform::RemoveMainThreadTimer(tick));
}

TEST_F(FrameLoop, DispatchesEventsWithTheirModifiersRecordedForGetKeyState) {
    std::string seen;
    platform::SetEventHandler([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN)
            seen += "key shift=" + std::to_string(GetKeyState(16) == int32(0xFFFF8000u)) +
                    " caps=" + std::to_string(GetKeyState(20)) + ";";
        if (e.type == SDL_MOUSEBUTTONDOWN)
            seen += "button right=" + std::to_string(GetKeyState(2) != 0) +
                    " shift=" + std::to_string(GetKeyState(16) != 0) + ";";
    });

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.mod = KMOD_LSHIFT | KMOD_CAPS;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&click), 1);

    int passes = 0;
    platform::RunFrameLoop([&] { return passes == 10; }, [&] { ++passes; });
    EXPECT_EQ(seen, "key shift=1 caps=1;button right=1 shift=1;")
        << "a mouse event keeps the modifiers of the key event before it";
}

// Buttons as each event leaves them: a press or release changes its own button, a motion carries
// the state of all three, and a button of a number past them changes nothing.
TEST_F(FrameLoop, MouseEventsRecordTheButtonsForGetKeyState) {
    std::string seen;
    platform::SetEventHandler([&](const SDL_Event&) {
        seen += std::to_string(GetKeyState(1) != 0) + std::to_string(GetKeyState(2) != 0) +
                std::to_string(GetKeyState(4) != 0) + ";";
    });
    const auto button = [](Uint32 type, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    };
    SDL_Event still{};
    still.type = SDL_MOUSEMOTION; // no button held, whatever events before this test left
    SDL_Event motion = still;
    motion.motion.state = SDL_BUTTON_MMASK | SDL_BUTTON_RMASK;
    for (SDL_Event e :
         {still, button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), motion, button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT),
          // SDL numbers buttons up to 255 (0 is none): past 32 they have no bit of
          // the loop's masks, and change none of the three.
          button(SDL_MOUSEBUTTONDOWN, 33), button(SDL_MOUSEBUTTONDOWN, 255), button(SDL_MOUSEBUTTONUP, 0),
          button(SDL_MOUSEBUTTONUP, 33)})
        ASSERT_EQ(SDL_PushEvent(&e), 1);

    int passes = 0;
    platform::RunFrameLoop([&] { return passes == 10; }, [&] { ++passes; });
    EXPECT_EQ(seen, "000;100;101;001;011;010;000;000;000;000;000;");
}

TEST_F(FrameLoop, APacedLoopSleepsUntilTheNextFrameOrTimerAndIdlesOncePerFrame) {
    PacedOnTheFakeClock paced(50); // 20 ms frames
    std::string log;
    const auto at = [&] { return paced.At(); };
    platform::AddMainThreadTimer(5, 0, [&] { log += "T" + at() + " "; });
    int idles = 0, passes = 0;
    platform::RunFrameLoop(
        [&] {
            ++passes;
            return idles == 3;
        },
        [&] {
            ++idles;
            log += "I" + at() + " ";
        });
    EXPECT_EQ(log, "I0 T5 I20 I40 ");
    EXPECT_EQ(gWaits, (std::vector<uint32>{5, 15, 20})) << "it waits for the timer, then for the frame";
    EXPECT_EQ(passes, 5) << "no pass without a wait or something to do";
}

// Waits end on whole milliseconds, so at 30 frames a second every frame starts a little after it
// fell due; the next one is still due a frame after the last fell due, so the rate holds. A frame
// that takes part of a frame longer keeps the cadence; one that stalls the loop for several frames
// brings one frame at once, then the cadence starts again from there, without a burst.
TEST_F(FrameLoop, FramesKeepTheirRateWhenTheyStartLateAndComeOnceAfterAStall) {
    PacedOnTheFakeClock paced(30);
    std::string log;
    int idles = 0;
    platform::RunFrameLoop([&] { return idles == 10; },
                           [&] {
                               log += paced.At() + " ";
                               ++idles;
                               if (idles == 5)
                                   paced.clock.AdvanceMs(20); // late by part of a frame
                               if (idles == 7)
                                   paced.clock.AdvanceMs(100); // a stall of three frames
                           });
    EXPECT_EQ(log, "0 34 67 100 134 167 200 300 334 367 ");
}

// A frame that takes longer than a frame (a big city on a slow machine) is due again as soon as it
// ends. The input that came meanwhile (a mouse sends a motion every few milliseconds, and SDL
// keeps each one) is still all taken before the next frame's work: taken one event a frame, it
// piled up, the pointer lagged further behind the longer the player moved, and once SDL's queue
// was full new clicks and releases were lost. What the handlers push while the queue is worked
// through waits for a later pass, so that frames still come when each event brings another.
TEST_F(FrameLoop, InputThatCameDuringASlowFrameIsAllTakenBeforeTheNext) {
    PacedOnTheFakeClock paced(30);
    int inputPushed = 0, inputTaken = 0, chainTaken = 0, idles = 0;
    std::vector<int> waitingAtFrames;
    const Uint32 chain = SDL_SENSORUPDATE; // a kind nothing else in the test sends
    const auto push = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return SDL_PushEvent(&e) == 1 ? 1 : 0;
    };
    platform::SetEventHandler([&](const SDL_Event& e) {
        if (e.type == chain) {
            ++chainTaken;
            push(chain); // never done: each one asks for the next
        } else {
            ++inputTaken;
        }
    });
    push(chain);
    platform::RunFrameLoop([&] { return idles == 6; },
                           [&] {
                               waitingAtFrames.push_back(inputPushed - inputTaken);
                               ++idles;
                               paced.clock.AdvanceMs(50); // a frame and a half of work
                               for (int i = 0; i < 20; ++i)
                                   inputPushed += push(i == 10 ? SDL_KEYDOWN : SDL_MOUSEMOTION);
                           });
    EXPECT_EQ(waitingAtFrames, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_GE(chainTaken, 6) << "the events the handler pushed are taken too, a pass at a time";
}

// A pass that takes the events waiting behind its first goes through them in the order they came,
// each once, whatever a handler does on the way: one that throws ends the pass and leaves the rest
// to the next; one that runs a modal loop, which takes some of them itself, leaves the pass the
// others; one that asks to quit leaves those after it untaken.
TEST_F(FrameLoop, EventsTakenTogetherComeInOrderThroughAThrowAModalLoopAndAQuit) {
    const Uint32 type = SDL_RegisterEvents(1);
    ASSERT_NE(type, static_cast<Uint32>(-1));
    std::vector<int32> taken;
    bool quit = false;
    platform::SetEventHandler([&](const SDL_Event& e) {
        if (e.type != type)
            return;
        taken.push_back(e.user.code);
        if (e.user.code == 3)
            throw std::runtime_error("handler failed");
        if (e.user.code == 5) { // a modal loop until it has taken two events
            const std::size_t until = taken.size() + 2;
            const std::function<bool()> loopEnds = [&] { return taken.size() >= until || quit; };
            bool frameDue = false;
            uint32 message = 0;
            uintptr_t word1 = 0, word2 = 0;
            for (int passes = 0; !loopEnds() && passes < 100; ++passes)
                platform::RunPacedNestedLoopPass(frameDue, message, word1, word2, loopEnds);
            EXPECT_EQ(taken.size(), until) << "the modal loop took what came after its end";
        }
        if (e.user.code == 9)
            quit = true;
    });
    for (int32 code = 1; code <= 10; ++code) {
        SDL_Event e{};
        e.type = type;
        e.user.code = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    platform::RunFrameLoop([&] { return quit; }, [] {});
    EXPECT_EQ(taken, (std::vector<int32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    SDL_Event left{};
    while (SDL_PollEvent(&left) != 0 && left.type != type) {
    }
    EXPECT_EQ(left.type, type) << "the event behind the quit waits in the queue";
    EXPECT_EQ(left.user.code, 10);
}

// A nested loop run from inside the frame loop (a modal dialog's) keeps the loop's frames: a pass
// waits for an event only until the next timer or frame of the same schedule, and tells whether a
// frame fell due; back in the frame loop the frames go on at the same cadence.
TEST_F(FrameLoop, ANestedPassWaitsUntilTheNextFrameOfTheLoopsScheduleAndSaysSo) {
    PacedOnTheFakeClock paced(50); // 20 ms frames
    std::string log;
    const auto at = [&] { return paced.At(); };
    platform::SetEventHandler([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN)
            log += "key" + at() + " ";
    });
    const auto pass = [&] {
        bool frameDue = false;
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        switch (platform::RunPacedNestedLoopPass(frameDue, message, word1, word2)) {
        case platform::NestedLoopPass::kNothing:
            log += "nothing";
            break;
        case platform::NestedLoopPass::kDispatched:
            log += "event";
            break;
        case platform::NestedLoopPass::kPosted:
            log += "posted " + std::to_string(message) + "," + std::to_string(word1) + "," +
                   std::to_string(word2);
            break;
        }
        log += std::string(frameDue ? " frame" : "") + "@" + at() + " ";
    };
    int idles = 0;
    platform::RunFrameLoop([&] { return idles == 2; },
                           [&] {
                               log += "I" + at() + " ";
                               if (++idles != 1)
                                   return;
                               pass(); // the frame that started at 0 is over at 20
                               SDL_Event key{};
                               key.type = SDL_KEYDOWN;
                               ASSERT_EQ(SDL_PushEvent(&key), 1);
                               ASSERT_TRUE(MacTools::PostWindowsEventWide(0x7002, 5, 6));
                               pass(); // waiting events are taken without a wait
                               pass();
                               platform::AddMainThreadTimer(5, 0, [&] { log += "T" + at() + " "; });
                               pass();
                               pass();
                           });
    EXPECT_EQ(log,
              "I0 nothing frame@20 key20 event@20 posted 28674,5,6@20 T25 nothing@25 nothing frame@40 I60 ");
    EXPECT_EQ(gWaits, (std::vector<uint32>{20, 5, 15, 20}))
        << "waits for the frame, the timer, the frame, the frame";

    // Without pacing a pass waits 1 ms, and every pass is a frame.
    platform::SetFrameRate(0);
    log.clear();
    gWaits.clear();
    pass();
    pass();
    EXPECT_EQ(log, "nothing frame@61 nothing frame@62 ");
    EXPECT_EQ(gWaits, (std::vector<uint32>{1, 1}));
}

// A modal loop's pass in a frame longer than a frame (a dialog up over a big city on a slow
// machine) takes the input that came meanwhile as the frame loop does: every event waiting behind
// its first, up to a posted message, which comes back on a pass of its own, and only until the
// loop says it ended (its dialog closed): what comes after is for the loop outside. Taken one a
// pass, the dialog's input lagged a frame an event behind the player.
TEST_F(FrameLoop, ANestedPassTakesTheInputWaitingBehindItsFirstUpToAPostedMessage) {
    PacedOnTheFakeClock paced(30);
    std::string log;
    platform::SetEventHandler([&](const SDL_Event& e) {
        log += e.type == SDL_KEYDOWN ? "k" : e.type == SDL_MOUSEMOTION ? "m" : "?";
    });
    const auto push = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    const auto pass = [&](const std::function<bool()>& loopEnds) {
        bool frameDue = false;
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        const platform::NestedLoopPass got =
            platform::RunPacedNestedLoopPass(frameDue, message, word1, word2, loopEnds);
        log += got == platform::NestedLoopPass::kPosted ? "P" + std::to_string(message) : "";
        log += " ";
    };
    for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEMOTION, SDL_KEYDOWN, SDL_MOUSEMOTION})
        push(type);
    ASSERT_TRUE(MacTools::PostWindowsEventWide(7, 0, 0));
    for (const Uint32 type : {SDL_MOUSEMOTION, SDL_KEYDOWN, SDL_MOUSEMOTION, SDL_MOUSEMOTION})
        push(type);
    pass({});
    pass({});
    // The dialog closes on the key: the motions behind it wait.
    pass([&] { return log.back() == 'k'; });
    EXPECT_EQ(log, "mmkm P7 mk ");
    log.clear();
    pass({});
    EXPECT_EQ(log, "mm ");
}

// A modal loop's frames while the system is locked (a dialog up with the program in the
// background) draw through the enclosing frame loop's locked-frame call, only when a frame falls
// due; without a locked-frame call, or outside the frame loop, they draw nothing.
TEST_F(FrameLoop, ANestedPassesLockedFramesGoToTheEnclosingLoopsLockedFrameCall) {
    PacedOnTheFakeClock paced(50); // 20 ms frames
    std::string log;
    const auto pass = [&] {
        bool frameDue = false;
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        platform::RunPacedNestedLoopPass(frameDue, message, word1, word2);
        log += std::string(frameDue ? "frame" : "event") + "@" + paced.At() + " ";
    };
    const auto pushKey = [] {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
    };
    int idles = 0;
    platform::RunFrameLoop([&] { return idles == 1; },
                           [&] {
                               ++idles;
                               pass(); // not locked: the modal loop idles itself, nothing drawn here
                               MacGlobals::LockSystem();
                               pushKey();
                               pass(); // an event and no frame: nothing drawn
                               pass();
                               MacGlobals::UnlockSystem();
                           },
                           [&] { log += "L "; });
    EXPECT_EQ(log, "frame@20 event@20 L frame@40 ") << "drawn within the pass whose frame fell due";

    log.clear();
    idles = 0;
    platform::RunFrameLoop([&] { return idles == 1; }, [&] {
        ++idles;
        MacGlobals::LockSystem();
        pass();
        MacGlobals::UnlockSystem();
    });
    MacGlobals::LockSystem();
    pass();
    MacGlobals::UnlockSystem();
    EXPECT_EQ(log, "frame@60 frame@80 ") << "no locked-frame call, then no frame loop: nothing drawn";
}

// The unpaced nested pass (a modal loop's wait with a timeout): a posted message comes back whole,
// pointer-wide words and all, any other event goes to the handler, and the due timers fire.
TEST_F(FrameLoop, AnUnpacedNestedPassHandsBackPostedMessagesAndDispatchesTheRest) {
    std::vector<Uint32> dispatched;
    platform::SetEventHandler([&](const SDL_Event& e) { dispatched.push_back(e.type); });
    int fired = 0;
    platform::AddMainThreadTimer(0, 0, [&] { ++fired; });
    const uintptr_t object = static_cast<uintptr_t>(0x123456789abcull);
    ASSERT_TRUE(MacTools::PostWindowsEventWide(0x7003, object, 9));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    ASSERT_EQ(SDL_PushEvent(&key), 1);

    uint32 message = 0;
    uintptr_t word1 = 0, word2 = 0;
    EXPECT_EQ(platform::RunNestedLoopPass(100, message, word1, word2), platform::NestedLoopPass::kPosted);
    EXPECT_EQ(message, 0x7003u);
    EXPECT_EQ(word1, object);
    EXPECT_EQ(word2, 9u);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(dispatched.empty()) << "a posted message is handed back, not dispatched";
    EXPECT_EQ(platform::RunNestedLoopPass(100, message, word1, word2), platform::NestedLoopPass::kDispatched);
    EXPECT_EQ(dispatched, std::vector<Uint32>{SDL_KEYDOWN});
    EXPECT_EQ(platform::RunNestedLoopPass(5, message, word1, word2), platform::NestedLoopPass::kNothing);
    EXPECT_EQ(fired, 1);
}

// A schedule that lies far ahead of the clock holds a pass back no longer than a frame: one kept on a
// clock that was then replaced by an earlier one (minutes ahead), or at a lower frame rate.
uint64 ClockFarBehindTheFakeOne() {
    return 5000000000ull; // 5 s, where the fake clock starts near 1000 s
}

TEST_F(FrameLoop, APassWaitsNoLongerThanAFrameWhenTheScheduleLiesFarAhead) {
    const auto pass = [] {
        bool frameDue = false;
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        platform::RunPacedNestedLoopPass(frameDue, message, word1, word2);
        return frameDue;
    };
    // A wait the old schedule would make is cut short from another thread, so that a failure here
    // shows as a wrong wait and not as a test that sleeps for minutes.
    const auto passCutShortAfter = [&](int ms) {
        std::thread waker([ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            platform::WakeFrameLoop();
        });
        const bool frameDue = pass();
        waker.join();
        return frameDue;
    };
    {
        PacedOnTheFakeClock paced(50); // 20 ms frames
        pass();
        platform::SetMonotonicClock(&ClockFarBehindTheFakeOne);
        gWaits.clear();
        passCutShortAfter(300);
        ASSERT_EQ(gWaits.size(), 1u);
        EXPECT_LE(gWaits[0], 20u) << "the schedule of the replaced clock is about 995 s ahead";
    }
    {
        PacedOnTheFakeClock paced(1); // a frame a second
        pass();
        platform::SetFrameRate(50);
        gWaits.clear();
        EXPECT_TRUE(passCutShortAfter(300)) << "the frame is due after the wait";
        ASSERT_EQ(gWaits.size(), 1u);
        EXPECT_LE(gWaits[0], 20u) << "at 50 frames a second the next frame is at most 20 ms away";
    }
}

TEST_F(FrameLoop, WorkFromAnotherThreadEndsTheWaitAtOnce) {
    platform::SetFrameRate(1); // a frame a second: the loop would sleep for most of it
    const auto start = std::chrono::steady_clock::now();
    double postedAfterMs = -1, timerAfterMs = -1;
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    platform::SetEventHandler([&](const SDL_Event& e) {
        uint32 message = 0, w = 0, l = 0;
        if (platform::TakePostedWindowsMessage(e, message, w, l) && message == 0x7001)
            postedAfterMs = since();
    });
    std::thread helper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MacTools::PostPrivateEvent(0x7001, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::AddMainThreadTimer(10, 0, [&] { timerAfterMs = since(); });
    });
    int idles = 0;
    platform::RunFrameLoop([&] { return timerAfterMs >= 0 || since() > 5000; }, [&] { ++idles; });
    helper.join();
    EXPECT_GE(postedAfterMs, 20);
    EXPECT_LT(postedAfterMs, 500) << "a posted event is taken when it comes, not at the next frame";
    EXPECT_GE(timerAfterMs, 50);
    EXPECT_LT(timerAfterMs, 500) << "a timer added elsewhere fires when due, not at the next frame";
    EXPECT_EQ(idles, 1) << "only the first frame was due";
}

TEST_F(FrameLoop, AWakeFromAnotherThreadIsNotLostWhicheverSideOfTheWaitItComes) {
    platform::SetFrameRate(1); // a frame a second: a lost wake would sleep for most of it
    // Each wait stands in for SDL's, which sleeps to its time-out unless an event is there.
    const auto wakeElsewhere = [] { std::thread([] { platform::WakeFrameLoop(); }).join(); };
    int waits = 0, waitsToTheTimeOut = 0;
    bool wakeDuringTheWait = false;
    std::function<void()> beforeWaiting;
    platform::detail::SetSdlWaitSteps({[&] { beforeWaiting(); },
                                       [&](SDL_Event& event, int) {
                                           ++waits;
                                           if (wakeDuringTheWait)
                                               wakeElsewhere();
                                           const int got = SDL_PollEvent(&event);
                                           waitsToTheTimeOut += got == 0;
                                           return got;
                                       }});
    for (const bool during : {false, true}) {
        SCOPED_TRACE(during ? "the wake comes while the loop waits"
                            : "the wake comes just before the loop waits");
        waits = waitsToTheTimeOut = 0;
        wakeDuringTheWait = during;
        bool woken = false;
        // The first frame is due at once; the pass after it would wait for the next frame.
        beforeWaiting = [&] {
            if (!during)
                wakeElsewhere();
            woken = true;
        };
        platform::RunFrameLoop([&] { return woken; }, [] {});
        EXPECT_TRUE(woken);
        EXPECT_EQ(waitsToTheTimeOut, 0) << "a wait ran to its time-out after the wake";
        if (during)
            EXPECT_EQ(waits, 1);
    }
    platform::detail::SetSdlWaitSteps({});
}

// A modal loop's unpaced pass waits as long as its caller asks: a timer added from another thread
// must end that wait as it ends the frame loop's, whichever side of the wait the wake comes.
TEST_F(FrameLoop, ATimerAddedFromAnotherThreadEndsAnUnpacedNestedPassesWait) {
    const auto addTimerElsewhere = [](int& fired) {
        std::thread([&] { platform::AddMainThreadTimer(0, 0, [&] { ++fired; }); }).join();
    };
    int fired = 0, waits = 0, waitsToTheTimeOut = 0;
    bool reachedTheWait = false, wakeDuringTheWait = false;
    platform::detail::SetSdlWaitSteps({[&] {
                                           reachedTheWait = true;
                                           if (!wakeDuringTheWait)
                                               addTimerElsewhere(fired);
                                       },
                                       [&](SDL_Event& event, int) {
                                           ++waits;
                                           if (wakeDuringTheWait)
                                               addTimerElsewhere(fired);
                                           const int got = SDL_PollEvent(&event);
                                           waitsToTheTimeOut += got == 0;
                                           return got;
                                       }});
    for (const bool during : {false, true}) {
        SCOPED_TRACE(during ? "the wake comes while the pass waits"
                            : "the wake comes just before the pass waits");
        fired = waits = waitsToTheTimeOut = 0;
        reachedTheWait = false;
        wakeDuringTheWait = during;
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        platform::RunNestedLoopPass(200, message, word1, word2);
        EXPECT_TRUE(reachedTheWait) << "the pass waits as the frame loop does";
        EXPECT_EQ(waitsToTheTimeOut, 0) << "a wait ran to its time-out after the wake";
        EXPECT_EQ(waits, during ? 1 : 0);
        EXPECT_EQ(fired, 1) << "the timer fires in the pass that it woke";
    }
    platform::detail::SetSdlWaitSteps({});
}

// A wake from the loop's own thread (an event posted or a timer added by a handler) comes while the
// loop runs, before it looks at its events and timers: the wait after it is not cut short, where
// each such wake cost an idle game a pass more.
TEST_F(FrameLoop, AWakeFromTheLoopsOwnThreadDoesNotEndTheNextWait) {
    int waits = 0;
    platform::detail::SetSdlWaitSteps({nullptr, [&](SDL_Event& event, int) {
                                           ++waits;
                                           return SDL_PollEvent(&event);
                                       }});
    uint32 message = 0;
    uintptr_t word1 = 0, word2 = 0;
    // A pass first takes any wake left by what came before.
    platform::RunNestedLoopPass(1, message, word1, word2);
    waits = 0;
    platform::WakeFrameLoop();
    platform::RunNestedLoopPass(1, message, word1, word2);
    EXPECT_EQ(waits, 1) << "the pass waited";
    platform::detail::SetSdlWaitSteps({});
}

} // namespace

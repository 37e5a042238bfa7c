#include "platform/loop/frame_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/loop/fake_clock.h"
#include "platform/input/key_state.h"
#include "platform/loop/main_thread_timers.h"

namespace {

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        platform::SetEventHandler(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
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

} // namespace

// Events at the edges of what SDL can hand the frame loop: wheel turns at the ends of their range,
// and the events whose payload SDL leaves to the program to give back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>

#include "platform/input/input_events.h"

namespace {

using platform::InputKind;

TEST(PlatformEventsEdge, WheelTurnsAtTheEndsOfTheirRangeKeepTheirDirection) {
    struct Case {
        Sint32 y;
        bool flipped;
        int32 notches;
    };
    const Case cases[] = {
        {INT_MAX, false, INT_MAX},
        {INT_MIN, false, INT_MIN},
        {INT_MAX, true, -INT_MAX},
        {INT_MIN, true, INT_MAX}, // cannot turn INT_MIN the other way exactly: the most it can be
        {-1, true, 1},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.y;
        e.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        const platform::InputEvent in = platform::TranslateEvent(e);
        EXPECT_EQ(in.kind, InputKind::kMouseWheel);
        EXPECT_EQ(in.wheelNotches, c.notches) << c.y << (c.flipped ? " flipped" : "");
    }
}

} // namespace

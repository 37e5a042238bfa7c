// The city view's continuous scroll: the direction and speed the edges give, the per-frame step
// with its cap, and slowing to a stop.
#include "view/vx9_view_scrolling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ViewScrolling, EdgeDirectionsGiveTheAngleOfTheTableAndTheZoomedEdgeSpeed) {
    constexpr float kPi = 3.14159274f;
    struct Case {
        int32 x, y;
        float angle;
    };
    const Case cases[] = {{-1, -1, 5 * kPi / 4}, {0, -1, 3 * kPi / 2}, {1, -1, 7 * kPi / 4}, {-1, 0, kPi},
                          {1, 0, 0.0f},          {-1, 1, 3 * kPi / 4}, {0, 1, kPi / 2},     {1, 1, kPi / 4}};
    for (const Case& c : cases) {
        for (int32 zoom : {0, 3}) {
            cVX9ViewScrolling scrolling;
            scrolling.SetEdge(c.x, c.y);
            scrolling.Recalculate(zoom);
            ASSERT_TRUE(scrolling.IsScrolling()) << c.x << "," << c.y;
            EXPECT_FLOAT_EQ(scrolling.Angle(), c.angle) << c.x << "," << c.y;
            EXPECT_FLOAT_EQ(scrolling.Speed(), 0.2f * std::pow(1.2f, float(zoom)));
            // Edge scrolling on: the edge is taken once; the pointer leaving stops the scroll.
            EXPECT_EQ(scrolling.EdgeX(), 0);
        }
    }
}

TEST(ViewScrolling, KeyboardDirectionsWinTheirAxisAndTheirSpeed) {
    cVX9ViewScrolling scrolling;
    scrolling.SetTuning({1.0f, false, 0.2f, 0.5f});
    scrolling.SetEdge(1, 1);
    scrolling.SetKeyboard(-1, 0);
    scrolling.Recalculate(0);
    EXPECT_FLOAT_EQ(scrolling.Angle(), cVX9ViewScrolling::AngleOf(-1, 1));
    EXPECT_FLOAT_EQ(scrolling.Speed(), 0.5f);
}

TEST(ViewScrolling, NoDirectionSlowsAConstantScrollToAStop) {
    cVX9ViewScrolling scrolling;
    scrolling.SetTuning({0.25f, true, 0.2f, 0.2f});
    scrolling.Set(true, 0.0f, 8.0f);
    scrolling.Recalculate(0);
    ASSERT_TRUE(scrolling.IsSlowing());
    // Relative stop at a quarter: 2 a frame, gone after four frames.
    int frames = 0;
    while (scrolling.IsScrolling() && frames < 10) {
        scrolling.Step(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
}

TEST(ViewScrolling, AStopWithNothingToTakeOffEndsAtOnceInsteadOfForever) {
    cVX9ViewScrolling scrolling;
    scrolling.SetTuning({0.0f, false, 0.2f, 0.2f});
    scrolling.Set(true, 0.0f, 1.0f);
    scrolling.Stop();
    EXPECT_FALSE(scrolling.IsScrolling());
}

TEST(ViewScrolling, AStepCoversSpeedTimesTimeCappedAtHalfASecond) {
    struct Case {
        float seconds, distance;
    };
    const Case cases[] = {{0.1f, 2.5f}, {0.5f, 12.5f}, {3.0f, 12.5f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        cVX9ViewScrolling scrolling;
        scrolling.Set(true, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(scrolling.Step(c.seconds), c.distance) << c.seconds;
    }
    cVX9ViewScrolling idle;
    EXPECT_EQ(idle.Step(0.5f), 0.0f);
}

} // namespace

// The building site's crane: the side it stands on and the arc it may swing through, the inner
// crane over the building, the yaw it is made with, the model's turn and the swing's timing.
#include <gtest/gtest.h>

#include <cmath>

#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/crane_placement.h"
#include "occupants/construction/scaffold_model.h"

namespace {

constexpr float kPi = 3.14159265358979f;

VX9CraneMetrics OneModel(float front, float back) {
    VX9CraneMetrics m;
    m.length[1] = front + back; // model 0 did not load: never chosen
    m.front[1] = front;
    m.back[1] = back;
    return m;
}

TEST(CranePlacement, OuterCraneSidesAndYawRanges) {
    const VX9ConstructionTuning tuning;
    const cY3DBoundingBox building(44, 0, 44, 84, 30, 84);
    const VX9CraneMetrics metrics = OneModel(15.0f, 5.0f);
    struct Row {
        float lo, lot; // a square lot from lo to lot
        uint32 draw;
        float height;
        int32 side;
        float yawMin, yawMax;
    } rows[] = {
        {0, 128, 0, 30, 0, kPi, 2 * kPi},            // room for the whole front half circle
        {0, 128, 1, 30, 1, 0.5f * kPi, 1.5f * kPi},  // the second free side
        {0, 128, 3, 30, 3, 1.5f * kPi, 2.5f * kPi},
        {0, 128, 0, 11.9f, -1, 0, 0},                // a scaffold under 12 gets no outer crane
        {40, 88, 0, 30, -1, 0, 0},                // strips too narrow for post and back arm
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lot << " " << r.draw << " " << r.height);
        cY3DBoundingBox rects[8];
        VX9DivideLot(r.lo, r.lo, r.lot, r.lot, building, tuning.scaffoldGap, rects);
        const cY3DBoundingBox scaffold(43, 0, 43, 85, r.height, 85);
        const cY3DBoundingBox before = rects[r.side < 0 ? 0 : r.side];
        const VX9CranePlacement p =
            VX9PlaceOuterCrane(tuning, metrics, scaffold, rects, [&](uint32) { return r.draw; });
        EXPECT_EQ(p.side, r.side);
        if (p.side < 0)
            continue;
        EXPECT_EQ(p.model, 1);
        EXPECT_NEAR(p.yawMin, r.yawMin, 1e-5f);
        EXPECT_NEAR(p.yawMax, r.yawMax, 1e-5f);
        // The crane's square is taken out of its strip.
        const cY3DBoundingBox& after = rects[p.side];
        EXPECT_LT((after.max.x - after.min.x) * (after.max.z - after.min.z),
                  (before.max.x - before.min.x) * (before.max.z - before.min.z));
    }

    // Side 0 with room for less than the front arm: the arc its arm can turn through.
    cY3DBoundingBox rects[8];
    VX9DivideLot(0, 0, 128, 128, building, tuning.scaffoldGap, rects);
    const VX9CraneMetrics longArm = OneModel(80.0f, 5.0f);
    const VX9CranePlacement p =
        VX9PlaceOuterCrane(tuning, longArm, cY3DBoundingBox(43, 0, 43, 85, 30, 85), rects, [](uint32) { return 0u; });
    ASSERT_EQ(p.side, 0);
    const float a = std::asin(64.0f / 80.0f);
    EXPECT_NEAR(p.yawMin, 1.5f * kPi - a, 1e-5f);
    EXPECT_NEAR(p.yawMax, 1.5f * kPi + a, 1e-5f);
}

TEST(CranePlacement, InnerCraneAndTheYawsItTurnsBy) {
    // A building 10 long on each side: arms of 10 or more do not fit.
    EXPECT_EQ(VX9PlaceInnerCrane(OneModel(6, 4), cY3DBoundingBox(0, 0, 0, 10, 20, 10), true).side, -1);
    const VX9CranePlacement p = VX9PlaceInnerCrane(OneModel(12, 4), cY3DBoundingBox(0, 0, 0, 40, 20, 10), true);
    ASSERT_EQ(p.side, 0);
    EXPECT_FLOAT_EQ(p.x, 20.0f - (16.0f / 2 - 4.0f)); // the arm's middle over the centre
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    const float a = std::asin(5.0f / 12.0f);
    EXPECT_NEAR(p.yawMin, 2 * kPi - a, 1e-5f);
    EXPECT_NEAR(p.yawMax, 2 * kPi + a, 1e-5f);

    // Made at the middle of its range (the maximum and the minimum both halved).
    EXPECT_FLOAT_EQ(VX9CraneInitialYaw(kPi, 2 * kPi), 1.5f * kPi);
    EXPECT_NEAR(VX9CraneModelAngle(2 * kPi), kPi, 1e-5f);
    EXPECT_NEAR(VX9CraneModelAngle(0.0f), kPi, 1e-5f);
    EXPECT_NEAR(VX9CraneModelAngle(1.5f * kPi), 0.5f * kPi, 1e-5f);
}

TEST(CranePlacement, SwingPicksTheUpperHalfFirstAndAHalfTurnTakesHalfTheFullTime) {
    VX9CraneSwing swing;
    swing.Start(kPi, 2 * kPi);
    float yaw = -1.0f;
    // The highest draw: the target just under 2 pi, about half a turn from pi.
    const auto high = [](uint32 n) { return n - 1; };
    EXPECT_FALSE(swing.Step(16, kPi, 2 * kPi, 6000.0f, high, yaw));
    EXPECT_EQ(swing.state, 0);
    EXPECT_GE(swing.target, 1.5f * kPi);
    EXPECT_LT(swing.target, 2 * kPi);
    EXPECT_NEAR(static_cast<float>(swing.duration), 3000.0f, 1.0f);
    EXPECT_TRUE(swing.Step(1500, kPi, 2 * kPi, 6000.0f, high, yaw));
    EXPECT_NEAR(yaw, 1.5f * kPi, 1e-3f); // half the time: half the way (the smooth step's middle)
    EXPECT_TRUE(swing.Step(1500, kPi, 2 * kPi, 6000.0f, high, yaw));
    EXPECT_EQ(swing.state, 1);
    EXPECT_GE(swing.duration, 1000u);
    EXPECT_LT(swing.duration, 2000u);
}

} // namespace

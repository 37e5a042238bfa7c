// The right-drag scroll control: the cursor and the scroll that each offset from the anchor gives,
// its tuning, and how it ends.
#include "view/vx9_view_input_control_city_scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "props/vx_property_holder.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

using namespace nVX9CityScrollCursor;

TEST(CityScrollStep, OffsetsTable) {
    const sVX9CityScrollTuning tuning; // 12 and 80
    struct Case {
        const char* name;
        int32 dx, dy; // pixels from the anchor
        uint32 cursor;
        bool scrolling;
        float angle, speed;
    };
    const float quarter = float(std::numbers::pi / 4.0);
    const float diagonal = float(std::sqrt(1800.0) / 68.0);
    const Case cases[] = {
        {"20 px right stays neutral", 20, 0, kNeutral, false, 0.0f, 10.0f / 68.0f},
        {"24 px (the dead zone) stays neutral", 24, 0, kNeutral, false, 0.0f, 12.0f / 68.0f},
        {"26 px right scrolls right", 26, 0, kRight, true, 0.0f, 13.0f / 68.0f},
        {"30 px right and down", 30, 30, kDownRight, true, quarter, float(std::sqrt(450.0) / 68.0)},
        {"400 px up at full speed", 0, -400, kUp, true, float(3.0 * std::numbers::pi / 2.0), 1.0f},
        {"straight down", 0, 200, kDown, true, float(std::numbers::pi / 2.0), 1.0f},
        {"left", -60, 0, kLeft, true, float(std::numbers::pi), 30.0f / 68.0f},
        {"up and left", -60, -60, kUpLeft, true, float(5.0 * std::numbers::pi / 4.0), diagonal},
        {"up and right", 60, -60, kUpRight, true, -quarter, diagonal},
        {"down and left", -60, 60, kDownLeft, true, float(3.0 * std::numbers::pi / 4.0), diagonal},
        {"far right with a little down is right", 200, 20, kRight, true, float(std::atan(10.0 / 100.0)), 1.0f},
        {"one pixel short halves toward zero", -25, 0, kNeutral, false, 0.0f, 12.0f / 68.0f},
    };
    for (const Case& c : cases) {
        const sVX9CityScrollStep step = VX9CityScrollStepAt(500, 400, 500 + c.dx, 400 + c.dy, tuning);
        EXPECT_EQ(step.cursorId, c.cursor) << c.name;
        EXPECT_EQ(step.scrolling, c.scrolling) << c.name;
        if (c.scrolling)
            EXPECT_NEAR(step.angle, c.angle, 1e-5) << c.name;
        EXPECT_NEAR(step.speed, c.speed, 1e-5) << c.name;
    }
    // Pointer positions at the ends of the range do not overflow.
    const sVX9CityScrollStep far = VX9CityScrollStepAt(INT32_MIN, 0, INT32_MAX, 0, tuning);
    EXPECT_EQ(far.cursorId, kRight);
    EXPECT_EQ(far.speed, 1.0f);
}

TEST(CityScrollTuning, AFullSpeedOffsetNotAboveTheDeadZoneIsRefusedAndTheValuesKept) {
    struct Case {
        const char* name;
        bool hasDead, hasFull;
        uint32 dead, full;
        bool taken;
        uint32 wantDead, wantFull;
    };
    const Case cases[] = {
        {"both", true, true, 5, 40, true, 5, 40},
        {"dead zone only", true, false, 20, 0, true, 20, 80},
        {"none", false, false, 0, 0, true, 12, 80},
        {"equal", true, true, 30, 30, false, 12, 80},
        {"dead zone larger", true, true, 90, 10, false, 12, 80},
        {"dead zone alone past the built-in offset", true, false, 80, 0, false, 12, 80},
    };
    for (const Case& c : cases) {
        cJNAutoRefCount<cVXPropertyHolder> exemplar(new cVXPropertyHolder());
        if (c.hasDead)
            exemplar->AddProperty(kVX9CityScrollDeadZoneProperty, c.dead, false);
        if (c.hasFull)
            exemplar->AddProperty(kVX9CityScrollFullSpeedProperty, c.full, false);
        sVX9CityScrollTuning tuning;
        EXPECT_EQ(VX9ReadCityScrollTuning(*exemplar, tuning), c.taken) << c.name;
        EXPECT_EQ(tuning.deadZone, c.wantDead) << c.name;
        EXPECT_EQ(tuning.fullSpeedOffset, c.wantFull) << c.name;
    }
}

// The view as the scroll control sees it: what it is asked to scroll, stop and remove.
class ScrollView final : public cIVX9View3DWin {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetGlobalEffectTriggerState(uint32) const override { return false; }
    void SetScrolling(bool on, float angle, float speed) override {
        scrolling = on;
        this->angle = angle;
        this->speed = speed;
        ++scrolls;
    }
    void ScrollStop() override { ++stops; }
    bool RemoveCurrentViewInputControl(bool quiet) override {
        ++removals;
        removedQuietly = quiet;
        return true;
    }
    bool scrolling = false;
    float angle = 0, speed = 0;
    int scrolls = 0, stops = 0, removals = 0;
    bool removedQuietly = true;
};

bool gButtonHeld = true;
bool ButtonHeld() {
    return gButtonHeld;
}

class CityScrollControl : public ::testing::Test {
protected:
    void SetUp() override {
        QP::spView3D = &view;
        gButtonHeld = true;
        VX9SetCityScrollRightButtonProbe(&ButtonHeld);
        control->Init();
        control->SetMouseScroll(300, 300);
    }
    void TearDown() override {
        control->Shutdown();
        VX9SetCityScrollRightButtonProbe(nullptr);
        QP::spView3D = nullptr;
    }
    ScrollView view;
    cJNAutoRefCount<cVX9ViewInputControlCityScroll> control{new cVX9ViewInputControlCityScroll()};
};

TEST_F(CityScrollControl, MovesScrollTheViewAndLetTheMoveGoOnToTheControlsBelow) {
    EXPECT_EQ(control->GetID(), kVX9CityScrollControlID);
    EXPECT_TRUE(control->IsSelfScrollingView());
    EXPECT_FALSE(control->OnMouseMove(330, 330, 0));
    EXPECT_TRUE(view.scrolling);
    EXPECT_NEAR(view.angle, std::numbers::pi / 4.0, 1e-5);
    EXPECT_FALSE(control->OnMouseMove(310, 300, 0));
    EXPECT_FALSE(view.scrolling) << "back inside the dead zone";
    EXPECT_EQ(view.removals, 0);
}

TEST_F(CityScrollControl, AMoveSeenWithTheButtonUpEndsTheControlAsAReleaseDoes) {
    gButtonHeld = false;
    EXPECT_TRUE(control->OnMouseMove(400, 300, 0));
    EXPECT_EQ(view.scrolls, 0) << "a move with the button up scrolls nothing";
    EXPECT_EQ(view.stops, 1);
    EXPECT_EQ(view.removals, 1);
    EXPECT_FALSE(view.removedQuietly);
    EXPECT_TRUE(control->OnMouseUpR(400, 300, 0));
    EXPECT_EQ(view.removals, 2);
}

} // namespace

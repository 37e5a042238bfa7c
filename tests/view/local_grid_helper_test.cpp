// The grid shown around the pointer's cell: where it snaps, its scale, when it starts and stops,
// and that it does nothing without the effect.
#include "view/vx9_local_grid_helper.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/interfaces/vx9_effects_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/kw_unknown.h"

namespace {

class GridEffect final : public cIVX9VisualEffect, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Start(int32 transition) override {
        ++starts;
        lastTransition = transition;
        started = true;
        return true;
    }
    bool Stop(int32 transition) override {
        ++stops;
        lastTransition = transition;
        started = false;
        return true;
    }
    void SetEffectTransform(const VX9EffectTransform&) override {}
    bool IsStarted() const override { return started; }
    void SetSourceTransform(const cY3DTransform& transform) override {
        placed = transform;
        ++placings;
    }
    bool started = false;
    int starts = 0, stops = 0, placings = 0, lastTransition = -1;
    cY3DTransform placed;
};

class GridEffects final : public cIVX9EffectsManager {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool CreateVisualEffect(const char* name, cIVX9VisualEffect** out) override {
        asked = name;
        if (effect == nullptr)
            return false;
        effect->AddRef();
        *out = effect;
        return true;
    }
    bool CreateVisualEffect(uint32, uint32, cIVX9VisualEffect**) override { return false; }
    GridEffect* effect = nullptr;
    std::string asked;
};

class LocalGrid : public ::testing::Test {
protected:
    LocalGrid() {
        effect = new GridEffect;
        effect->AddRef();
        effects.effect = effect;
        QP::spEffectsManager = &effects;
    }
    ~LocalGrid() override {
        QP::spEffectsManager = nullptr;
        effect->Release();
    }
    GridEffects effects;
    GridEffect* effect = nullptr;
};

TEST(LocalGridSnap, CellCornersTable) {
    struct Case {
        float x, y, z;
        float gx, gz;
    };
    const Case cases[] = {
        {40.0f, 7.5f, 40.0f, 33.0f, 33.0f},      // cell corner 32 plus a sixteenth of a cell
        {32.0f, 0.0f, 47.99f, 33.0f, 33.0f},     // a corner itself and the cell's far edge
        {0.0f, 0.0f, 15.9f, 1.0f, 1.0f},
        {-0.5f, 0.0f, -16.0f, -15.0f, -15.0f},   // below zero: the cell toward minus infinity
        {1000.0f, 3.0f, 4095.0f, 993.0f, 4081.0f},
    };
    for (const Case& c : cases) {
        const cY3DTransform t = cVX9LocalGridHelper::GridTransform(cY3DVector3(c.x, c.y, c.z), 16.0f);
        EXPECT_FLOAT_EQ(t.GetTranslation().x, c.gx) << c.x;
        EXPECT_FLOAT_EQ(t.GetTranslation().z, c.gz) << c.z;
        EXPECT_FLOAT_EQ(t.GetTranslation().y, c.y) << "the height is the point's own";
        EXPECT_FLOAT_EQ(t.GetScale(), 256.0f);
    }
}

TEST_F(LocalGrid, PlacesShowsAndHidesTheLocalGridEffect) {
    cVX9LocalGridHelper grid;
    ASSERT_TRUE(grid.Init());
    EXPECT_EQ(effects.asked, "local_grid");
    grid.SetPosition(cY3DVector3(40.0f, 2.0f, 70.0f));
    ASSERT_EQ(effect->placings, 1);
    EXPECT_FLOAT_EQ(effect->placed.GetTranslation().x, 33.0f);
    EXPECT_FLOAT_EQ(effect->placed.GetTranslation().z, 65.0f);
    EXPECT_FLOAT_EQ(effect->placed.GetScale(), 256.0f);

    grid.ShowEffect(true);
    grid.ShowEffect(true);
    EXPECT_EQ(effect->starts, 1) << "started once";
    EXPECT_EQ(effect->lastTransition, 0);
    grid.ShowEffect(false);
    grid.ShowEffect(false);
    EXPECT_EQ(effect->stops, 1) << "stopped once";

    grid.ShowEffect(true);
    grid.Shutdown();
    EXPECT_EQ(effect->stops, 2) << "a running grid stops as the helper shuts down";
    EXPECT_FALSE(grid.HasEffect());
    grid.SetPosition(cY3DVector3(0, 0, 0));
    grid.ShowEffect(true);
    EXPECT_EQ(effect->placings, 1);
    EXPECT_EQ(effect->starts, 2);
}

TEST_F(LocalGrid, WithoutTheEffectTheHelperDoesNothing) {
    effects.effect = nullptr;
    cVX9LocalGridHelper grid;
    EXPECT_FALSE(grid.Init());
    grid.SetPosition(cY3DVector3(40.0f, 0.0f, 40.0f));
    grid.ShowEffect(true);
    grid.Shutdown();
    EXPECT_EQ(effect->placings, 0);
    EXPECT_EQ(effect->starts, 0);
    QP::spEffectsManager = nullptr;
    EXPECT_FALSE(grid.Init());
}

} // namespace

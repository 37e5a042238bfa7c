// Animated instances: frame selection in every play mode, with and without frame sets, automatic
// advance from elapsed time, placement, appearance switches, per-zoom models, and instances made
// from resource keys.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model3d/instance/y3d_animated_from_key.h"
#include "model3d/model3d_fakes.h"

namespace {

using model3dtest::FakeResModel;
using model3dtest::ResourceManagerScope;

cJNAutoRefCount<cY3DModelInstanceAnimated> Animated(FakeResModel& model) {
    cIY3DModelInstanceAnimated* out = nullptr;
    EXPECT_TRUE(model.GetModelInstance(0, &out));
    cJNAutoRefCount<cY3DModelInstanceAnimated> held(static_cast<cY3DModelInstanceAnimated*>(out));
    out->Release();
    return held;
}

// The frames an instance shows while it is stepped `steps` times.
std::vector<int32> Steps(cY3DModelInstanceAnimated& a, int steps) {
    std::vector<int32> frames{a.GetFrame()};
    for (int i = 0; i < steps; ++i) {
        EXPECT_EQ(a.IncrementFrame(), 2);
        frames.push_back(a.GetFrame());
        EXPECT_EQ(FakeResModel::FrameShown(a), float(a.GetCurrentFrame())) << "the frame's meshes follow";
    }
    return frames;
}

TEST(Y3DModelInstanceAnimated, FrameSelectionPerPlayMode) {
    struct Case {
        int32 mode;
        int32 start;
        int8 direction;
        std::vector<int32> frames;
        int8 directionAfter;
    };
    const Case cases[] = {
        {cIY3DModelInstanceAnimated::kPlayLoop, 0, 1, {0, 1, 2, 0, 1, 2, 0}, 1},
        {cIY3DModelInstanceAnimated::kPlayPingPong, 0, 1, {0, 1, 2, 1, 0, 1, 2}, 1},
        {cIY3DModelInstanceAnimated::kPlayOnce, 0, 1, {0, 1, 2, 2, 2, 2, 2}, 0},
        {7, 0, 1, {0, 1, 2, 2, 2, 2, 2}, 0},
        // Backwards: a loop wraps to the last frame, ping-pong turns at frame 0.
        {cIY3DModelInstanceAnimated::kPlayLoop, 1, -1, {1, 0, 2, 1, 0, 2, 1}, -1},
        {cIY3DModelInstanceAnimated::kPlayPingPong, 1, -1, {1, 0, 1, 2, 1, 0, 1}, 1},
        {cIY3DModelInstanceAnimated::kPlayOnce, 1, -1, {1, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " direction " << int(c.direction));
        cJNAutoRefCount<FakeResModel> model(new FakeResModel(3));
        auto a = Animated(*model);
        a->SetPlayMode(c.mode);
        ASSERT_EQ(a->SetFrame(c.start), 2);
        // Walk one step the other way first to turn round when asked to go backwards.
        if (c.direction < 0) {
            a->SetPlayMode(cIY3DModelInstanceAnimated::kPlayPingPong);
            a->SetFrame(2);
            a->IncrementFrame(); // 2 → 1, now going backwards
            a->SetPlayMode(c.mode);
        }
        EXPECT_EQ(a->GetDirection(), c.direction);
        EXPECT_EQ(Steps(*a, 6), c.frames);
        EXPECT_EQ(a->GetDirection(), c.directionAfter);
    }

    // A stopped animation stays put, whatever time passes.
    cJNAutoRefCount<FakeResModel> model(new FakeResModel(3));
    auto once = Animated(*model);
    once->SetPlayMode(cIY3DModelInstanceAnimated::kPlayOnce);
    once->SetAutoFrameRate(10);
    for (int i = 0; i < 5; ++i)
        once->DoAutoFrameUpdate(0.25f);
    EXPECT_EQ(once->GetFrame(), 2);
    EXPECT_EQ(once->GetDirection(), 0);
    EXPECT_EQ(once->DoAutoFrameUpdate(5.0f), 0);
    EXPECT_EQ(once->GetFrame(), 2);

    // A single-frame model never steps; a frame the model does not have is refused.
    cJNAutoRefCount<FakeResModel> still(new FakeResModel(1));
    auto one = Animated(*still);
    EXPECT_EQ(Steps(*one, 3), (std::vector<int32>{0, 0, 0, 0}));
    EXPECT_EQ(one->SetFrame(1), 0);
    EXPECT_EQ(one->SetFrame(-1), 0);
    EXPECT_EQ(one->GetFrame(), 0);
    EXPECT_EQ(one->GetFrameCount(), 1);
}

TEST(Y3DModelInstanceAnimated, AutomaticAdvanceFromElapsedTime) {
    cJNAutoRefCount<FakeResModel> model(new FakeResModel(8, 12000));
    auto a = Animated(*model);
    // The first update takes the model's own rate: 0.001 × 12000 = 12 frames a unit of time.
    a->DoAutoFrameUpdate(0.1f);
    EXPECT_FLOAT_EQ(a->GetAutoFrameRate(), 12.0f);
    EXPECT_EQ(a->GetFrame(), 1);

    struct Case {
        float step;
        bool catchUp;
        std::vector<int32> frames; // after each of four updates
    };
    const Case cases[] = {
        {0.05f, false, {0, 1, 1, 2}},
        {0.25f, true, {2, 5, 7, 2}},
        {0.25f, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << (c.catchUp ? " catching up" : ""));
        auto b = Animated(*model);
        EXPECT_EQ(b->SetAutoFrameRate(10), 0);
        b->SetCatchUp(c.catchUp);
        std::vector<int32> frames;
        for (int i = 0; i < 4; ++i) {
            b->DoAutoFrameUpdate(c.step);
            frames.push_back(b->GetFrame());
        }
        EXPECT_EQ(frames, c.frames);
    }

    auto stopped = Animated(*model);
    stopped->SetAutoFrameRate(0);
    EXPECT_EQ(stopped->DoAutoFrameUpdate(100), 0);
    EXPECT_EQ(stopped->GetFrame(), 0);
    // Elapsed times that are not numbers, or so large that they owe billions of frames, end quickly.
    auto wild = Animated(*model);
    wild->SetCatchUp(true);
    wild->SetAutoFrameRate(10);
    wild->DoAutoFrameUpdate(std::nanf(""));
    wild->DoAutoFrameUpdate(1e9f);
    EXPECT_LT(std::fabs(wild->GetFrameAccumulator()), 1.0f);
}

TEST(Y3DModelInstanceAnimated, FrameSetsSelectWithinTheirRun) {
    cJNAutoRefCount<FakeResModel> model(new FakeResModel(12));
    auto a = Animated(*model);
    EXPECT_EQ(a->SetFrameset(1), 0) << "no frame sets yet";
    EXPECT_FALSE(a->SetFramesets({4, 2})) << "a start table must not run backwards";
    ASSERT_TRUE(a->SetFramesets({0, 4, 8, 12}));
    EXPECT_EQ(a->SetFrameset(1), 2);
    EXPECT_EQ(a->SetFrameset(1), 0) << "already the current set";
    EXPECT_EQ(a->SetFrameset(3), 0) << "past the sets";
    EXPECT_EQ(a->GetFrameCount(), 4);
    EXPECT_EQ(a->SetFrame(5), 2);
    EXPECT_EQ(a->GetCurrentFrame(), 5) << "5 mod 4 = 1 → 4 + 1";
    EXPECT_EQ(a->GetFrame(), 1);
    a->SetFrame(4);
    EXPECT_EQ(a->GetCurrentFrame(), 4);
    EXPECT_EQ(a->GetFrame(), 0);
    EXPECT_EQ(FakeResModel::FrameShown(*a), 4.0f);

    a->SetPlayMode(cIY3DModelInstanceAnimated::kPlayPingPong);
    std::vector<uint16> shown;
    for (int i = 0; i < 7; ++i) {
        a->IncrementFrame();
        shown.push_back(a->GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<uint16>{5, 6, 7, 6, 5, 4, 5}));
}

TEST(Y3DModelInstanceAnimated, PlacementAndAppearance) {
    cJNAutoRefCount<FakeResModel> model(new FakeResModel(2));
    auto a = Animated(*model);
    EXPECT_EQ(a->GetProperties(), 1);
    EXPECT_EQ(a->SetPosition({10, 20, 30}), 1);
    // Any earlier rotation goes; one given axis leaves a pure rotation about it.
    a->SetOrientation(cY3DVector3(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(a->SetOrientation(cY3DVector3(-100, 0.5f, -100)), 0);
    cY3DMatrix3 want(nY3D::kIdentity);
    want.RotateY(0.5f);
    EXPECT_EQ(a->Transform().GetRotation(), want);
    const uint8 counter = a->Transform().GetCounter();
    a->SetOrientation(cY3DVector3(-100, -100, -100));
    EXPECT_EQ(a->Transform().GetCounter(), counter) << "no axis given: nothing";
    cY3DVector3 p(1, 0, 0);
    a->ModelPointToWorldPoint(p);
    EXPECT_NEAR(p.x, 10 + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(p.z, 30 - std::sin(0.5f), 1e-5f);
    float v[3] = {1, 0, 0};
    a->ModelVectorToWorldVector(v);
    EXPECT_NEAR(v[0], std::cos(0.5f), 1e-6f) << "no translation for vectors";
    EXPECT_EQ(a->SetOrientation({0, 0, 1}, {0, 1, 0}), 2);
    EXPECT_EQ(a->Transform().GetRotation(), cY3DMatrix3(nY3D::kIdentity));
    // A zero direction names none: nothing changes, and nothing needs drawing again.
    const uint8 oriented = a->Transform().GetCounter();
    EXPECT_EQ(a->SetOrientation({0, 0, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(a->Transform().GetCounter(), oriented);
    EXPECT_EQ(a->Transform().GetRotation(), cY3DMatrix3(nY3D::kIdentity));

    struct Opacity {
        bool enable;
        float opacity;
        bool transparentModel;
        bool translucent;
        float alpha;
    };
    const Opacity cases[] = {
        {true, 0.995f, false, false, 1.0f}, {true, 0.5f, false, true, 0.5f},  {false, 0.5f, false, false, 1.0f},
        {true, -100.0f, false, false, 1.0f}, {false, 0.3f, true, true, 1.0f}, {true, 0.3f, true, true, 0.3f},
    };
    for (const Opacity& c : cases) {
        a->SetProperties(c.transparentModel ? 4 : 1);
        EXPECT_EQ(a->SetOpacity(c.enable, c.opacity), 2);
        EXPECT_EQ((a->GetDrawAttributes().flags & VX9DrawAttributes::kTranslucent) != 0, c.translucent)
            << c.opacity;
        EXPECT_EQ(a->GetDrawAttributes().alpha, c.alpha);
    }

    EXPECT_EQ(a->SetHighlight(3), 2);
    EXPECT_EQ(a->SetHighlight(3), 0);
    EXPECT_EQ(a->GetDrawAttributes().highlight, 3);
    EXPECT_EQ(a->SetHighlight(5), 2) << "another kind";
    EXPECT_EQ(a->SetHighlight(0), 2);
    EXPECT_EQ(a->GetDrawAttributes().flags & VX9DrawAttributes::kHighlighted, 0);
    EXPECT_EQ(a->SetSelfIlluminated(true), 2);
    EXPECT_EQ(a->SetSelfIlluminated(true), 0);
    EXPECT_EQ(a->SetSelfIlluminated(false), 2);
}

TEST(Y3DModelInstanceAnimated, InstancesFromResourceKeysAndPerZoomModels) {
    ResourceManagerScope resources;
    cJNAutoRefCount<FakeResModel> near(new FakeResModel(4));
    cJNAutoRefCount<FakeResModel> far(new FakeResModel(4));
    near->bounds = {0, 0, 0, 1, 1, 1};
    far->bounds = {0, 0, 0, 9, 9, 9};
    const cKWPersistResourceKey nearKey(kY3DResModelType, 0x77, 0x100);
    const cKWPersistResourceKey farKey(kY3DResModelType, 0x77, 0x200);
    resources.Add(nearKey, near.get());
    resources.Add(farKey, far.get());

    cIY3DModelInstanceAnimated* out = reinterpret_cast<cIY3DModelInstanceAnimated*>(0x1);
    EXPECT_FALSE(GetAnimatedModelFromResourceKey({0x7AB50E44, 0x77, 0x100}, &out)) << "a texture key";
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(GetAnimatedModelFromResourceKey({kY3DResModelType, 0x77, 0x999}, &out)) << "missing";
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(GetAnimatedModelFromResourceKey({kY3DSpriteAnimType, 0x77, 0x100}, &out))
        << "no sprite animations yet";
    EXPECT_EQ(out, nullptr);

    ASSERT_TRUE(GetAnimatedModelFromResourceKey(nearKey, &out));
    cJNAutoRefCount<cY3DModelInstanceAnimated> a(static_cast<cY3DModelInstanceAnimated*>(out));
    out->Release();
    EXPECT_EQ(a->GetResModel(), near.get());
    EXPECT_EQ(a->GetFrame(), 0);
    void* face = nullptr;
    ASSERT_TRUE(a->QueryInterface(kIY3DModelInstanceAnimatedIID, &face));
    EXPECT_EQ(face, static_cast<cIY3DModelInstanceAnimated*>(a.get()));
    EXPECT_EQ(static_cast<cIY3DModelInstanceAnimated*>(face)->AsModelInstance(),
              static_cast<cIY3DModelInstance*>(a.get()));
    a->Release();

    // Without a zoom table a zoom change only records the view.
    EXPECT_EQ(a->SetZoomAndRotation(2, 3), 0);
    EXPECT_EQ(a->GetRotation(), 3);
    const uint32 ids[5] = {0x200, 0x200, 0x100, 0x100, 0x100};
    a->SetZoomModelTable(ids, nearKey);
    a->SetFrame(2);
    EXPECT_EQ(a->SetZoomAndRotation(4, 0), 2);
    EXPECT_EQ(a->GetResModel(), near.get());
    EXPECT_EQ(a->SetZoomAndRotation(4, 1), 0) << "the same zoom";
    EXPECT_EQ(a->SetZoomAndRotation(0, 1), 2);
    EXPECT_EQ(a->GetResModel(), far.get()) << "the far model for zoom 0";
    EXPECT_EQ(FakeResModel::FrameShown(*a), 2.0f) << "at the same frame";
    cY3DBoundingBox box;
    a->GetBounds(box);
    EXPECT_EQ(box, far->bounds) << "the bounds follow the model";
    EXPECT_EQ(a->SetZoomAndRotation(7, 1), 0) << "no such zoom";

    // A zoom whose model has fewer frames than the frame the instance is on shows that model's
    // last frame, and the animation goes on inside the new model's frames.
    cJNAutoRefCount<FakeResModel> sparse(new FakeResModel(2));
    const cKWPersistResourceKey sparseKey(kY3DResModelType, 0x77, 0x300);
    resources.Add(sparseKey, sparse.get());
    const uint32 mixed[5] = {0x300, 0x100, 0x100, 0x100, 0x100};
    a->SetZoomModelTable(mixed, nearKey);
    a->SetZoomAndRotation(4, 0);
    a->SetFrame(3);
    ASSERT_EQ(FakeResModel::FrameShown(*a), 3.0f);
    EXPECT_EQ(a->SetZoomAndRotation(0, 0), 2);
    EXPECT_EQ(a->GetResModel(), sparse.get());
    EXPECT_EQ(a->GetCurrentFrame(), 1u);
    EXPECT_EQ(FakeResModel::FrameShown(*a), 1.0f) << "the new model's own last frame";
    a->SetPlayMode(3);
    a->IncrementFrame();
    EXPECT_EQ(FakeResModel::FrameShown(*a), 0.0f) << "looping within two frames";
}

} // namespace

// The animated sprite: loading its animation, zoom tables and sheet; the quad it stands up in front
// of the camera (corners from the frame's size and pivot, texture coordinates from the frame's place
// in the sheet, the sheet page's texture); what makes it look up its frame again; picking by the
// quad's two triangles; and the frame clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/model3d_fakes.h"
#include "model3d/sprites/sprite_fixtures.h"
#include "model3d/sprites/y3d_model_instance_animated_sprite.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/ram_record.h"
#include "util/data/jn_fast_allocator.h"

namespace model3dtest {
namespace {

constexpr uint32 kAnimInstance = 0x100;
constexpr uint32 kTableInstance = 0x900;
const cKWPersistResourceKey kAnimKey(kY3DResSpriteAnimType, 0x2B, kAnimInstance);
const cKWPersistResourceKey kSheetKey(0x7AB50E44, 0x1ABE787D, 0x500);

// A sheet binding per key asked for; page p of it is driver texture 100 + p.
class SheetFactory final : public cIY3DTextureBindingFactory {
public:
    SheetFactory() { QP::spTextureBindingFactory = this; }
    ~SheetFactory() { QP::spTextureBindingFactory = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        *out = nullptr;
        if (!haveSheet || !(key == kSheetKey))
            return false;
        binding.AddRef();
        *out = &binding;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 100; }
    uint32 GetBindingFrameTexture(const cY3DTextureBinding* b, uint32 frame) const override {
        return b == &binding && frame < 4 ? 100 + frame : 0;
    }
    bool haveSheet = true;
    FakeBinding binding{100};
};

// The renderer side: a fixed view, the quads drawn and the triangles asked about.
class SpriteRenderer final : public cIY3DInstanceRenderer {
public:
    SpriteRenderer() {
        view.zoom = 4;
        view.unitsPerPixel = 1.0f;
        Y3DSetInstanceRenderer(this);
    }
    ~SpriteRenderer() { Y3DSetInstanceRenderer(nullptr); }
    void RenderModelInstance(VX9DrawContext*, cIY3DModelInstance*, cIY3DMeshAndMaterial*, VX9DrawAttributes*,
                             bool) override {}
    bool ModelPick(cVX9PickContext*, const cIY3DModelInstance*, const cIY3DMeshAndMaterial*) override { return false; }
    bool GetSpriteView(VX9DrawContext*, cY3DSpriteView& out) override {
        out = view;
        return true;
    }
    bool DrawSpriteQuad(VX9DrawContext*, cIY3DModelInstance*, const cY3DSpriteVertex* corners, uint32 texture,
                        const VX9DrawAttributes& a) override {
        ++draws;
        quad.assign(corners, corners + 4);
        lastTexture = texture;
        attributes = a;
        return true;
    }
    bool TrianglePick(cVX9PickContext*, const cY3DVector3& a, const cY3DVector3& b,
                      const cY3DVector3& c) override {
        triangles.push_back({a, b, c});
        return triangles.size() == hitOn;
    }
    cY3DSpriteView view;
    int draws = 0;
    std::vector<cY3DSpriteVertex> quad;
    uint32 lastTexture = 0;
    VX9DrawAttributes attributes;
    std::vector<std::vector<cY3DVector3>> triangles;
    size_t hitOn = 0; // the call (1-based) that hits; 0: none
};

// A sprite animation of 8 frames whose zooms 2-4 share one table of four headings; each heading's
// first frame is 32 × 32 at a 256-pixel sheet's (32 × heading, 0) with its pivot at (16, 30).
class SpriteTest : public ::testing::Test {
protected:
    SpriteTest() : rm(new cKWPersistResourceManager) { QP::spRM = rm.get(); }
    ~SpriteTest() override { QP::spRM = nullptr; }

    void Register(bool withTable = true) {
        const uint32 tables[5] = {0, 0, kTableInstance, kTableInstance, kTableInstance};
        anim = ReadSprite<cY3DResSpriteAnim>(kY3DResSpriteAnimType, SpriteAnimRecord(tables), kAnimInstance);
        ASSERT_TRUE(anim);
        rm->RegisterResource(static_cast<cIKWPersistResource*>(anim.get()));
        // The two farthest zooms name the record's own instance: a table is kept there too.
        for (uint32 instance : {kTableInstance, kAnimInstance}) {
            if (!withTable && instance == kTableInstance)
                continue;
            std::vector<cY3DSpriteTableEntry> entries;
            for (uint8 h = 0; h < 4; ++h)
                entries.push_back({0, 8, uint8(32 * h), 0, mirrored && h == 1 ? int8(-32) : int8(32), 32, 16, 30});
            if (narrowHeading2)
                entries[2] = {0, 8, 64, 0, 16, 48, 8, 40};
            auto table = ReadSprite<cY3DResSpriteAnimTable>(kY3DResSpriteAnimTableType,
                                                            SpriteTableRecord(4, entries), instance);
            ASSERT_TRUE(table);
            rm->RegisterResource(static_cast<cIKWPersistResource*>(table.get()));
            tablesHeld.push_back(table);
        }
    }

    cJNAutoRefCount<cY3DModelInstanceAnimatedSprite> Make() {
        cIY3DModelInstanceAnimated* out = nullptr;
        cJNAutoRefCount<cY3DModelInstanceAnimatedSprite> sprite;
        if (Y3DMakeSpriteAnim(kAnimKey, &out)) {
            sprite = static_cast<cY3DModelInstanceAnimatedSprite*>(out);
            out->Release();
        }
        return sprite;
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    SheetFactory factory;
    SpriteRenderer renderer;
    cJNAutoRefCount<cY3DResSpriteAnim> anim;
    std::vector<cJNAutoRefCount<cY3DResSpriteAnimTable>> tablesHeld;
    bool mirrored = false;
    bool narrowHeading2 = false; // heading 2's frames 16 × 48 with the pivot at (8, 40)
};

TEST_F(SpriteTest, LoadsOnlyWithEveryTableAndTheSheet) {
    {
        cIY3DModelInstanceAnimated* out = reinterpret_cast<cIY3DModelInstanceAnimated*>(1);
        EXPECT_FALSE(Y3DMakeSpriteAnim(kAnimKey, &out)) << "no animation";
        EXPECT_EQ(out, nullptr);
    }
    Register(/*withTable=*/false);
    EXPECT_FALSE(Make()) << "zoom 2's table is missing";
    factory.haveSheet = false;
    tablesHeld.clear();
    rm = new cKWPersistResourceManager;
    QP::spRM = rm.get();
    Register();
    EXPECT_FALSE(Make()) << "the sheet is missing";
    EXPECT_EQ(factory.binding.refs, 0u);
    factory.haveSheet = true;
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetFrameCount(), 8);
    EXPECT_FLOAT_EQ(sprite->GetZoomScale(2), 32.0f / 146.0f);
    EXPECT_EQ(factory.binding.refs, 1u);
    // The animation resource makes the same through its own door.
    cIY3DModelInstanceAnimated* other = nullptr;
    ASSERT_TRUE(anim->GetModelInstance(&other));
    EXPECT_EQ(factory.binding.refs, 2u);
    other->Release();
    sprite = nullptr;
    EXPECT_EQ(factory.binding.refs, 0u) << "every sprite lets its sheet go";
}

// With the heap exhausted neither door makes a sprite: each answers false with nothing handed out.
TEST_F(SpriteTest, AnExhaustedHeapFailsEitherMakeCleanly) {
    Register();
    cIY3DModelInstanceAnimated* out = reinterpret_cast<cIY3DModelInstanceAnimated*>(1);
    tJNFastAllocationFailures = 1;
    EXPECT_FALSE(Y3DMakeSpriteAnim(kAnimKey, &out));
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<cIY3DModelInstanceAnimated*>(1);
    tJNFastAllocationFailures = 1;
    EXPECT_FALSE(anim->GetModelInstance(&out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(tJNFastAllocationFailures, 0u);
    EXPECT_EQ(factory.binding.refs, 0u);
    EXPECT_TRUE(Make()) << "the next make, with memory again, works";
}

TEST_F(SpriteTest, TheQuadStandsOnItsPivotFacingTheCamera) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    sprite->SetPosition(cY3DVector3(100, 5, 200));
    ASSERT_TRUE(sprite->Draw(nullptr, false));
    ASSERT_EQ(renderer.draws, 1);
    // A level camera: no lift; one pixel is one unit. Facing +z is heading 1: the frame at x = 32.
    const float corners[4][3] = {{84, 35, 200}, {84, 3, 200}, {116, 3, 200}, {116, 35, 200}};
    const float uv[4][2] = {{32 / 256.f, 0}, {32 / 256.f, 32 / 256.f}, {64 / 256.f, 32 / 256.f}, {64 / 256.f, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(renderer.quad[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(renderer.quad[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(renderer.quad[i].z, corners[i][2]) << i;
        EXPECT_FLOAT_EQ(renderer.quad[i].u, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(renderer.quad[i].v, uv[i][1]) << i;
    }
    EXPECT_EQ(renderer.lastTexture, 100u);
    cY3DBoundingBox box;
    sprite->GetWorldBounds(box);
    EXPECT_FLOAT_EQ(box.min.x, 84);
    EXPECT_FLOAT_EQ(box.max.y, 35);

    // Moving only re-places the quad.
    sprite->SetPosition(cY3DVector3(0, 0, 0));
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].x, -16);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 32 / 256.f);

    // Frame 3 is three frames along the row; frame 7 still fits; the view turned a quarter picks
    // heading 0 (x = 0).
    sprite->SetFrame(3);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 128 / 256.f);
    renderer.view.rotation = 1;
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 96 / 256.f);
    EXPECT_EQ(sprite->SetFrame(8), 0) << "past the sheet's frames";
    EXPECT_EQ(sprite->GetFrame(), 3);

    // A camera looking down lifts the quad towards the viewer so its foot is not in the ground.
    const float t = 0.5f; // 30 degrees down
    renderer.view.cameraRotation.SetColumns(cY3DVector3(1, 0, 0), cY3DVector3(0, std::cos(t), -std::sin(t)),
                                            cY3DVector3(0, std::sin(t), std::cos(t)));
    renderer.view.rotation = 0;
    renderer.view.zoom = 3; // a new zoom makes the view dirty
    sprite->SetFrame(0);
    sprite->Draw(nullptr, false);
    // The foot (the bottom edge) stays on the ground at the sprite's height and comes towards the
    // viewer; the top rises by the frame's height over the tilt.
    const float s = 1.0f / std::cos(t);
    const float h = 32.0f * 73.0f / 146.0f;
    for (int i : {1, 2}) {
        EXPECT_NEAR(renderer.quad[i].y, 0.0f, 1e-4) << i;
        EXPECT_GT(renderer.quad[i].z, 0.0f) << i;
    }
    EXPECT_NEAR(renderer.quad[0].y - renderer.quad[1].y, s * h, 1e-3);
    EXPECT_NEAR(renderer.quad[3].x - renderer.quad[0].x, h, 1e-4);
}

// The transform's change counter wraps at 256: a sprite moved that many times between two draws (an
// automaton driving while off the screen) is still drawn, and picked, where it now stands.
TEST_F(SpriteTest, AQuadFollowsItsSpriteAcrossAWrappedChangeCounter) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    sprite->SetPosition(cY3DVector3(100, 5, 200));
    ASSERT_TRUE(sprite->Draw(nullptr, false));
    ASSERT_FLOAT_EQ(renderer.quad[0].x, 84);
    for (int step = 1; step <= 256; ++step)
        sprite->SetPosition(cY3DVector3(100.0f + float(step), 5, 200));
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].x, 84 + 256);
    EXPECT_FLOAT_EQ(renderer.quad[0].z, 200);
    renderer.hitOn = 1;
    sprite->Pick(nullptr);
    ASSERT_EQ(renderer.triangles.size(), 1u);
    EXPECT_FLOAT_EQ(renderer.triangles[0][0].x, 84 + 256) << "picked where it is drawn";
}

TEST_F(SpriteTest, FarZoomsAndTheHighlightPassDrawNothing) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->Draw(nullptr, true));
    renderer.view.zoom = 1;
    EXPECT_TRUE(sprite->Draw(nullptr, false));
    EXPECT_EQ(renderer.draws, 0);
    // Zoom 2 shares zoom 4's table with its frames shrunk by 32/146.
    renderer.view.zoom = 2;
    sprite->Draw(nullptr, false);
    ASSERT_EQ(renderer.draws, 1);
    EXPECT_NEAR(renderer.quad[3].x - renderer.quad[0].x, 32.0f * 32.0f / 146.0f, 1e-4);
}

TEST_F(SpriteTest, MirroredFramesSwapTheirTextureCoordinates) {
    mirrored = true;
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 64 / 256.f);
    EXPECT_FLOAT_EQ(renderer.quad[3].u, 32 / 256.f);
}

TEST_F(SpriteTest, TurningTheSpritePicksAnotherHeading) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 32 / 256.f);
    // Facing -x (heading 2), with no frame change in between.
    sprite->SetOrientation(cY3DVector3(1, 0, 0), cY3DVector3(0, 1, 0));
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 64 / 256.f);
    // Facing a target at its own place names no heading: it keeps the one it has.
    cY3DTransform placed;
    sprite->GetTransform(placed);
    EXPECT_EQ(sprite->SetOrientation(placed.GetTranslation(), cY3DVector3(0, 1, 0)), 0);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 64 / 256.f);
    for (const float x : {renderer.quad[0].x, renderer.quad[0].y, renderer.quad[2].x, renderer.quad[2].y})
        EXPECT_FALSE(std::isnan(x));
    // Turned back through the plain instance face, as the model maker turns a model with the view.
    cY3DTransform t;
    sprite->GetTransform(t);
    t.SetOrientation(cY3DMatrix3(nY3D::kIdentity));
    static_cast<cIY3DModelInstance*>(sprite.get())->SetTransform(t);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 32 / 256.f);
}

// Headings drawn at other sizes: turning to one rebuilds the quad and the bounds around its frame,
// with no change of frame or view to prompt it.
TEST_F(SpriteTest, AHeadingOfAnotherFrameSizeGetsAQuadOfItsSize) {
    narrowHeading2 = true;
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[3].x - renderer.quad[0].x, 32);
    sprite->SetOrientation(cY3DVector3(1, 0, 0), cY3DVector3(0, 1, 0));
    sprite->Draw(nullptr, false);
    const float corners[4][2] = {{-8, 40}, {-8, -8}, {8, -8}, {8, 40}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(renderer.quad[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(renderer.quad[i].y, corners[i][1]) << i;
    }
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 64 / 256.f);
    EXPECT_FLOAT_EQ(renderer.quad[2].u, 80 / 256.f);
    EXPECT_FLOAT_EQ(renderer.quad[2].v, 48 / 256.f);
    cY3DBoundingBox box;
    sprite->GetWorldBounds(box);
    EXPECT_FLOAT_EQ(box.max.y, 40);
    EXPECT_FLOAT_EQ(box.min.x, -8);
    // The next frame of that heading is one narrow frame along.
    sprite->SetFrame(1);
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[0].u, 80 / 256.f);
    EXPECT_FLOAT_EQ(renderer.quad[3].x - renderer.quad[0].x, 16);
    // Back to a wide heading.
    sprite->SetOrientation(cY3DVector3(0, 0, -1), cY3DVector3(0, 1, 0));
    sprite->Draw(nullptr, false);
    EXPECT_FLOAT_EQ(renderer.quad[3].x - renderer.quad[0].x, 32);
    sprite->GetWorldBounds(box);
    EXPECT_FLOAT_EQ(box.max.y, 30);
}

TEST_F(SpriteTest, PicksByTheQuadsTwoTriangles) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    sprite->Draw(nullptr, false);
    EXPECT_FALSE(sprite->Pick(nullptr));
    ASSERT_EQ(renderer.triangles.size(), 2u);
    auto at = [&](int i) { return cY3DVector3(renderer.quad[i].x, renderer.quad[i].y, renderer.quad[i].z); };
    const int order[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(renderer.triangles[t][k].x, at(order[t][k]).x) << t << k;
    renderer.triangles.clear();
    renderer.hitOn = 1;
    EXPECT_TRUE(sprite->Pick(nullptr));
    EXPECT_EQ(renderer.triangles.size(), 1u) << "the first hit answers";
}

TEST_F(SpriteTest, TheFrameClockLoopsAndNeverRunsBackwardsOnASentinelRate) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    // The default rate: a frame a second of milliseconds.
    EXPECT_EQ(sprite->DoAutoFrameUpdate(999.0f), 0);
    EXPECT_EQ(sprite->DoAutoFrameUpdate(2.0f), 2);
    EXPECT_EQ(sprite->GetFrame(), 1);
    // "The model's rate": a sprite has none and keeps its default instead of stepping backwards.
    sprite->SetAutoFrameRate(cIY3DModelInstanceAnimated::kUseModelRate);
    sprite->DoAutoFrameUpdate(1000.0f);
    EXPECT_EQ(sprite->GetFrame(), 2);
    sprite->SetAutoFrameRate(0.01f);
    sprite->SetCatchUp(true);
    sprite->DoAutoFrameUpdate(600.0f); // six frames: 2 → 8 wraps to 0
    EXPECT_EQ(sprite->GetFrame(), 0);
}

TEST_F(SpriteTest, FrameSetsPickTheirFramesFromTheStartTable) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->SetFrameset(0), 0) << "no frame sets yet";
    EXPECT_FALSE(sprite->SetFramesets({5}));
    EXPECT_FALSE(sprite->SetFramesets({4, 2}));
    sprite->SetPlayMode(2); // ping-pong, carried into the sets made later
    // Set 0 covers frames 0..2, set 1 frames 3..7.
    ASSERT_TRUE(sprite->SetFramesets({0, 3, 8}));
    for (int32 bad : {-1, 2})
        EXPECT_EQ(sprite->SetFrameset(bad), 0) << bad;
    EXPECT_EQ(sprite->SetFrameset(1), 2);
    EXPECT_EQ(sprite->GetFrame(), 0) << "the frame moves into the set only at the next frame change";
    EXPECT_EQ(sprite->SetFrameset(1), 2) << "the current set is not refused";
    struct Case {
        int32 asked, frame;
    };
    for (const Case& c : {Case{1, 4}, Case{0, 3}, Case{7, 5}, Case{4, 7}}) {
        EXPECT_EQ(sprite->SetFrame(c.asked), 2);
        EXPECT_EQ(sprite->GetFrame(), c.frame) << "asked " << c.asked;
    }
    EXPECT_EQ(sprite->GetFrameCount(), 8) << "the sheet's count, sets or not";
    // At the set's last frame ping-pong turns back inside the set.
    sprite->IncrementFrame();
    EXPECT_EQ(sprite->GetFrame(), 6);
    sprite->SetFrame(0);
    sprite->IncrementFrame();
    EXPECT_EQ(sprite->GetFrame(), 4);
    // Looping wraps from the set's last frame to its first.
    sprite->SetPlayMode(3);
    sprite->SetFrame(4); // frame 7
    sprite->IncrementFrame();
    EXPECT_EQ(sprite->GetFrame(), 3);

    // A set reaching past the sheet's eight frames: its frames the sheet lacks keep the frame shown
    // (frame 8 would be cut from past the sheet's pictures, frame 259 taken as frame 3).
    ASSERT_TRUE(sprite->SetFramesets({0, 3, 300}));
    EXPECT_EQ(sprite->SetFrameset(1), 2);
    for (const Case& c : {Case{4, 7}, Case{5, 7}, Case{256, 7}, Case{2, 5}, Case{255, 5}}) {
        EXPECT_EQ(sprite->SetFrame(c.asked), 2);
        EXPECT_EQ(sprite->GetFrame(), c.frame) << "asked " << c.asked;
    }
    sprite->SetFrame(4); // frame 7, the sheet's last
    sprite->IncrementFrame();
    EXPECT_EQ(sprite->GetFrame(), 7) << "the set's frame 8 is not the sheet's";
}

TEST_F(SpriteTest, OpacityFollowsItsSentinels) {
    Register();
    auto sprite = Make();
    ASSERT_TRUE(sprite);
    struct Case {
        bool enable;
        float opacity;
        bool translucent;
        float alpha;
    };
    for (const Case& c : {Case{true, 0.5f, true, 0.5f}, Case{true, -100.0f, true, 0.5f} /* unchanged */,
                          Case{true, 1.0f, false, 1.0f}, Case{true, 0.25f, true, 0.25f},
                          Case{true, -200.0f, false, 1.0f}, Case{false, 0.25f, false, 1.0f}}) {
        EXPECT_EQ(sprite->SetOpacity(c.enable, c.opacity), 2);
        const VX9DrawAttributes a = sprite->GetDrawAttributes();
        EXPECT_EQ((a.flags & VX9DrawAttributes::kTranslucent) != 0, c.translucent) << c.opacity;
        EXPECT_FLOAT_EQ(a.alpha, c.alpha) << c.opacity;
    }
}

} // namespace
} // namespace model3dtest

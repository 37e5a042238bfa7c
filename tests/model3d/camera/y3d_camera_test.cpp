// The camera: its lazy counters, projections onto the viewport for known volumes, viewport offsets
// and subviews, round trips through UnProject for placed orthographic and perspective cameras, and
// the eye ray of the city view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"

namespace {

void ExpectNearCamera(const cY3DVector3& a, const cY3DVector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class CameraTest : public testing::Test {
protected:
    CameraTest() : camera(new cY3DCamera()) {}
    cJNAutoRefCount<cY3DCamera> camera;
};

TEST_F(CameraTest, CountersDriveTheLazyParts) {
    EXPECT_EQ(camera->GetProjectionState(), 1u) << "so that the first request computes";
    EXPECT_EQ(camera->GetProjectionType(), 0u);
    const cY3DMatrix4& p = camera->ProjectionMatrix();
    EXPECT_EQ(p[0][0], 1.0f) << "2 / (right - left) of the default volume -1..1";
    EXPECT_EQ(p[3][3], 1.0f);

    camera->SetSubview(10, 10, 50, 50);
    const uint32 before = camera->GetProjectionState();
    camera->SetViewport(800, 600);
    EXPECT_EQ(camera->GetProjectionState(), before + 2) << "the viewport, then the subview cleared";
    cY3DVector3 out;
    camera->SetOrtho(-400, 400, -300, 300, 1, 100);
    ASSERT_TRUE(camera->Project({400, 300, -10}, out));
    EXPECT_NEAR(out.x, 800, 1e-3f) << "the subview went with SetViewport";

    const uint32 view = camera->GetViewState();
    camera->SetPosition({1, 2, 3});
    EXPECT_EQ(camera->GetViewState(), view + 1);
    EXPECT_EQ(camera->ViewXform().GetTranslation(), cY3DVector3(-1, -2, -3));
    camera->MakeIdentity();
    EXPECT_TRUE(camera->ViewXform().IsIdentity());

    void* face = nullptr;
    EXPECT_TRUE(camera->QueryInterface(kIY3DCameraIID, &face));
    EXPECT_EQ(face, static_cast<cIKWUnknown*>(camera.get()));
    camera->Release();
    EXPECT_FALSE(camera->QueryInterface(0x12345678, &face));
}

// The view follows every move however many come between two looks at it, and the view state a
// caller keeps tells a moved camera from an unmoved one: 256 moves wrapped an 8-bit count round to
// where it started.
TEST_F(CameraTest, TheViewFollowsAnyNumberOfMovesBetweenTwoLooks) {
    for (uint32 moves : {255u, 256u, 512u, 1000u}) {
        SCOPED_TRACE(moves);
        camera->ViewXform();
        const uint32 state = camera->GetViewState();
        for (uint32 i = 1; i <= moves; ++i)
            camera->SetPosition({float(i), 0, 0});
        EXPECT_NE(camera->GetViewState(), state);
        EXPECT_EQ(camera->ViewXform().GetTranslation(), cY3DVector3(-float(moves), 0, 0));
    }
}

// SetPosition counts one change of the placement and LookAt two (the rotation, then the look), so a
// view cached after the move and before the look is told from the view of the look, and the view
// then derived looks from the new position at the target.
TEST_F(CameraTest, ALookAfterAMoveCountsTheRotationAndTheLook) {
    const uint32 start = camera->GetViewState();
    camera->SetPosition({0, 10, 0});
    const uint32 moved = camera->GetViewState();
    EXPECT_EQ(moved, start + 1);
    const cY3DVector3 cachedTranslation = camera->ViewXform().GetTranslation();
    camera->LookAt({0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(camera->GetViewState(), moved + 2);
    const cY3DTransform& view = camera->ViewXform();
    EXPECT_NE(view.GetFlags() & cY3DTransform::kRotation, 0) << "the cached view had no rotation";
    // The target sits on the camera's -Z axis, 10 units in front of it.
    ExpectNearCamera(view.Transformed({0, 0, 0}), {0, 0, -10}, 1e-4f);
    ExpectNearCamera(cachedTranslation, {0, -10, 0}, 0);
    cY3DVector3 target;
    camera->GetLookAt(target);
    EXPECT_EQ(target, cY3DVector3(0, 0, 0));
}

TEST_F(CameraTest, OrthographicProjectionOntoTheViewport) {
    camera->SetViewport(800, 600);
    camera->SetOrtho(-400, 400, -300, 300, 1, 1000);
    struct Case {
        cY3DVector3 view;
        float x, y;
    };
    const Case cases[] = {
        {{0, 0, -10}, 400, 300},
        {{400, 300, -10}, 800, 0},
        {{-400, -300, -500}, 0, 600},
        {{100, -150, -999}, 500, 450},
    };
    for (const Case& c : cases) {
        cY3DVector3 out;
        ASSERT_TRUE(camera->Project(c.view, out));
        EXPECT_NEAR(out.x, c.x, 1e-3f);
        EXPECT_NEAR(out.y, c.y, 1e-3f);
    }
    cY3DVector3 nearPoint, farPoint;
    camera->Project({0, 0, -1}, nearPoint);
    camera->Project({0, 0, -1000}, farPoint);
    EXPECT_NEAR(nearPoint.z, -1, 1e-5f);
    EXPECT_NEAR(farPoint.z, 1, 1e-5f);

    // Half a viewport of offset moves the picture left by half; the volume reports the shift.
    camera->SetViewportOffset({400, 0});
    cY3DVector3 out;
    camera->Project({0, 0, -10}, out);
    EXPECT_NEAR(out.x, 0, 1e-3f);
    float l, r, b, t, n, f;
    camera->GetViewVolume(l, r, b, t, n, f);
    EXPECT_FLOAT_EQ(l, 0);
    EXPECT_FLOAT_EQ(r, 800);
    EXPECT_FLOAT_EQ(b, -300);
    camera->SetViewportOffset({0, 0});

    // A depth offset moves the depth by offset / depth size.
    camera->SetDepthSize(1000);
    camera->SetDepthOffset(4);
    camera->Project({0, 0, -1}, out);
    EXPECT_NEAR(out.z, -1 - 0.004f, 1e-5f);

    // A subview: the projection is scaled by viewport / subview and shifted by the subview's corner,
    // so the middle of the view stays in the middle of the viewport.
    camera->SetDepthOffset(0);
    camera->SetSubview(200, 100, 400, 300);
    camera->Project({0, 0, -10}, out);
    EXPECT_NEAR(out.x, 400, 1e-3f);
    EXPECT_NEAR(out.y, 300, 1e-3f);
    cY3DVector3 back;
    ASSERT_TRUE(camera->UnProject(out, back));
    ExpectNearCamera(back, {0, 0, -10}, 1e-3f);

    // A subview off the middle (its y from the bottom, as the driver's viewport): every point lands
    // where the whole viewport shows it, and comes back. Measured from the top, the picture inside
    // would be the mirror slice of the view.
    const cY3DVector3 inside[] = {{-250, 100, -10}, {-300, 180, -500}, {-120, 60, -999}};
    std::vector<cY3DVector3> whole;
    camera->ClearSubview();
    for (const cY3DVector3& p : inside) {
        ASSERT_TRUE(camera->Project(p, out));
        whole.push_back(out);
    }
    camera->SetSubview(100, 350, 250, 200); // the top left part: rows 50 to 250 from the top
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_TRUE(camera->Project(inside[i], out));
        EXPECT_NEAR(out.x, whole[i].x, 1e-2f) << i;
        EXPECT_NEAR(out.y, whole[i].y, 1e-2f) << i;
        EXPECT_NEAR(out.z, whole[i].z, 1e-4f) << i;
        ASSERT_TRUE(camera->UnProject(out, back));
        ExpectNearCamera(back, inside[i], 1e-2f);
    }
}

TEST_F(CameraTest, UnProjectUndoesProjectForPlacedCameras) {
    const cY3DVector3 points[] = {{0, 0, 0}, {10, 5, -3}, {-40, 12.5f, 60}, {33, -7, 8}};
    // The third camera has its near and far planes swapped: depth runs the other way, and points
    // still go to the viewport and back.
    for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const bool perspective = kind == 1;
        cJNAutoRefCount<cY3DCamera> c(new cY3DCamera());
        c->SetViewport(640, 480);
        if (perspective)
            c->SetFrustum(-10, 10, -7.5f, 7.5f, 20, 1000);
        else if (kind == 2)
            c->SetOrtho(-160, 160, -120, 120, 1000, 1);
        else
            c->SetOrtho(-160, 160, -120, 120, 1, 1000);
        c->SetPosition({100, 200, 300});
        c->LookAt({0, 0, 0}, {0, 1, 0});
        for (const cY3DVector3& p : points) {
            cY3DVector3 screen, back;
            ASSERT_TRUE(c->Project(p, screen));
            ASSERT_TRUE(c->UnProject(screen, back));
            ExpectNearCamera(back, p, 0.02f);
        }
        // The look-at point lies in the middle of the viewport.
        cY3DVector3 middle;
        c->Project({0, 0, 0}, middle);
        EXPECT_NEAR(middle.x, 320, 1e-2f);
        EXPECT_NEAR(middle.y, 240, 1e-2f);
    }

    // A point on the eye plane of a perspective camera has no place on the viewport, nor has one
    // behind the eye: its division by a negative w would put it on the viewport mirrored through
    // the middle, as if it were in front.
    camera->SetFrustum(-1, 1, -1, 1, 1, 10);
    for (const cY3DVector3 p : {cY3DVector3(3, 0, 0), cY3DVector3(0.5f, 0.5f, 5), cY3DVector3(0, 0, 0.5f)}) {
        cY3DVector3 untouched(7, 7, 7);
        EXPECT_FALSE(camera->Project(p, untouched)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(untouched, cY3DVector3(7, 7, 7));
    }
    cY3DVector3 ahead;
    ASSERT_TRUE(camera->Project({0.5f, 0.5f, -5}, ahead)) << "the same point in front of the eye";
    EXPECT_GT(ahead.x, 50.0f);
}

TEST_F(CameraTest, EyeRaysOfTheCityViewRunParallelFromTheCameraPlane) {
    camera->SetViewport(800, 600);
    camera->SetOrtho(-200, 200, -150, 150, 10, 2000);
    const cY3DVector3 position(500, 800, 500);
    camera->SetPosition(position);
    camera->LookAt({0, 0, 0}, {0, 1, 0});
    const cY3DVector3 view = cY3DVector3(0, 0, 0) - position;
    cY3DVector3 unitView = view;
    unitView.Normalize();

    cY3DVector3 origin0, dir0;
    ASSERT_TRUE(camera->GetEyeRay({400, 300}, origin0, dir0));
    // The middle of the viewport starts at the camera.
    ExpectNearCamera(origin0, position, 0.05f);
    EXPECT_NEAR(dir0.GetLength(), 2000, 0.05f) << "as long as the far distance";
    for (const cY3DVector2 point : {cY3DVector2(0, 0), cY3DVector2(800, 600), cY3DVector2(123, 456)}) {
        cY3DVector3 origin, dir;
        ASSERT_TRUE(camera->GetEyeRay(point, origin, dir));
        ExpectNearCamera(dir, dir0, 1e-3f);
        EXPECT_NEAR(dot(origin - position, unitView), 0, 0.05f) << "in the camera's plane";
        cY3DVector3 screen;
        camera->Project(origin + dir * 0.5f, screen);
        EXPECT_NEAR(screen.x, point.x, 0.01f) << "under the viewport point";
        EXPECT_NEAR(screen.y, point.y, 0.01f);
    }
    cY3DVector3 lookAt;
    camera->GetLookAt(lookAt);
    EXPECT_EQ(lookAt, cY3DVector3(0, 0, 0));
}

// A camera without a picture (an empty viewport or subview, a view volume of no width, height or depth)
// places no point and casts no ray: each answer is refused and the outputs are left as they were,
// where the divisions by the empty sizes would otherwise hand back NaNs as results.
TEST(CameraDegenerate, EmptyViewportsAndVolumesPlaceNothing) {
    struct Case {
        const char* name;
        float width, height;      // viewport
        float subviewW, subviewH; // 0: no subview
        float left, right, bottom, top;
        bool perspective;
        float nearZ = 1, farZ = 1000;
    };
    const Case cases[] = {
        {"empty viewport", 0, 0, 0, 0, -400, 400, -300, 300, false},
        {"viewport of no height", 800, 0, 0, 0, -400, 400, -300, 300, false},
        {"empty subview", 800, 600, 0.001f, 0, -400, 400, -300, 300, false},
        {"volume of no width", 800, 600, 0, 0, 5, 5, -300, 300, false},
        {"volume of no height, centred", 800, 600, 0, 0, -400, 400, 0, 0, false},
        {"perspective volume of no width", 800, 600, 0, 0, 1, 1, -1, 1, true},
        {"no depth between near and far", 800, 600, 0, 0, -400, 400, -300, 300, false, 500, 500},
        {"perspective of no depth", 800, 600, 0, 0, -1, 1, -1, 1, true, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
        camera->SetViewport(c.width, c.height);
        if (c.subviewW != 0 || c.subviewH != 0)
            camera->SetSubview(0, 0, c.subviewW, c.subviewH);
        if (c.perspective)
            camera->SetFrustum(c.left, c.right, c.bottom, c.top, c.nearZ, c.farZ);
        else
            camera->SetOrtho(c.left, c.right, c.bottom, c.top, c.nearZ, c.farZ);
        camera->SetPosition({100, 200, 300});
        camera->LookAt({0, 0, 0}, {0, 1, 0});

        const cY3DVector3 kept(7, 8, 9);
        cY3DVector3 out = kept;
        EXPECT_FALSE(camera->Project({1, 2, 3}, out));
        EXPECT_EQ(out, kept);
        out = kept;
        EXPECT_FALSE(camera->UnProject({10, 20, 0.5f}, out));
        EXPECT_EQ(out, kept);
        cY3DVector3 origin = kept, direction = kept;
        EXPECT_FALSE(camera->GetEyeRay({10, 20}, origin, direction));
        EXPECT_EQ(origin, kept);
        EXPECT_EQ(direction, kept);
    }

    // Without a viewport offset the view volume reads back as it was set, an empty viewport too.
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
    camera->SetViewport(0, 0);
    camera->SetOrtho(-400, 400, -300, 300, 1, 1000);
    float v[6];
    camera->GetViewVolume(v[0], v[1], v[2], v[3], v[4], v[5]);
    EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{-400, 400, -300, 300, 1, 1000}));
}

} // namespace

namespace {

// Points at the edges of what a camera can place: on its near and far planes, behind the eye, out
// at infinity or not numbers at all, on a viewport of one pixel. An orthographic camera has no eye
// plane: a point behind it still lands on the viewport, with a depth before the near plane's.
TEST(CameraEdges, PointsOnThePlanesBehindTheEyeAndAtInfinity) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        bool perspective;
        float viewport;
        cY3DVector3 view; // camera at the origin looking down -Z
        bool placed;
        float x = 0, y = 0, z = 0; // when placed
    };
    const Case cases[] = {
        {"perspective near plane", true, 100, {0, 0, -1}, true, 50, 50, -1},
        {"perspective far plane", true, 100, {0, 0, -10}, true, 50, 50, 1},
        {"perspective corner of the near plane", true, 100, {1, 1, -1}, true, 100, 0, -1},
        {"perspective behind the eye", true, 100, {0, 0, 2}, false},
        {"perspective in the eye plane", true, 100, {5, 5, 0}, false},
        {"perspective at infinity ahead", true, 100, {0, 0, -kInf}, false},
        {"perspective at infinity aside", true, 100, {kInf, 0, -5}, false},
        {"ortho behind the eye", false, 100, {0.5f, 0, 10}, true, 75, 50, -31.0f / 9},
        {"ortho at infinity", false, 100, {0, kInf, -5}, false},
        {"ortho not a number", false, 100, {std::nanf(""), 0, -5}, false},
        {"one pixel, middle", false, 1, {0, 0, -1}, true, 0.5f, 0.5f, -1},
        {"one pixel, corner", false, 1, {-1, -1, -10}, true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
        camera->SetViewport(c.viewport, c.viewport);
        if (c.perspective)
            camera->SetFrustum(-1, 1, -1, 1, 1, 10);
        else
            camera->SetOrtho(-1, 1, -1, 1, 1, 10);
        const cY3DVector3 kept(7, 8, 9);
        cY3DVector3 out = kept;
        ASSERT_EQ(camera->Project(c.view, out), c.placed);
        if (!c.placed) {
            EXPECT_EQ(out, kept);
            continue;
        }
        ExpectNearCamera(out, {c.x, c.y, c.z}, 1e-4f);
        cY3DVector3 back;
        ASSERT_TRUE(camera->UnProject(out, back));
        ExpectNearCamera(back, c.view, 1e-3f);
    }
}

} // namespace

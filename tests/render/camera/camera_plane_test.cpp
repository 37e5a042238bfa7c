// The camera control's coordinates: camera-plane points and back, the ground-plane intersection,
// the city corner each rotation looks from, and the clip distances of a city larger than the
// default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/camera/vx9_camera_control.h"
#include "render/fixed_lifetime.h"
#include "render/interfaces/vx9_view_utilities_interface.h"

namespace {

class CameraPlane : public ::testing::Test {
protected:
    CameraPlane() {
        server->Init();
        control->SetMessageServer(server);
        control->Init(cY3DVector3(2048, 0, 2048), camera);
    }
    ~CameraPlane() override {
        control->Shutdown();
        server->Shutdown();
    }

    cJNAutoRefCount<cKWMessageServer2> server{new cKWMessageServer2};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    cJNAutoRefCount<cVX9CameraControl> control{new cVX9CameraControl};
};

// View utilities that know the corners of a 4096 x 4096 city in rotation 0, by their index.
class Corners final : public rendertest::Fixed<cIVX9ViewUtilities> {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    void GetZoomAndRotation(int32& z, int32& r) const override { z = r = 0; }
    void UpdateCameraPosition(cVX9CameraControl*) override { ++updates; }
    void GetCityCornerPosition(int32 index, cY3DVector3& out) const override {
        const cY3DVector3 corners[4] = {{0, 0, 0}, {4096, 0, 0}, {4096, 0, 4096}, {0, 0, 4096}};
        out = corners[index & 3];
    }
    bool IsPointInViewFrustum(const float*) const override { return true; }
    int updates = 0;
};

// Whether q lies inside (or on) the convex polygon, whichever way round it winds.
bool InsideConvex(const std::vector<cY3DVector2>& poly, const cY3DVector2& q, float slack) {
    int sign = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const cY3DVector2& a = poly[i];
        const cY3DVector2& b = poly[(i + 1) % poly.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float len = std::sqrt(ex * ex + ey * ey);
        if (len < 1e-6f)
            continue;
        const float side = (ex * (q.y - a.y) - ey * (q.x - a.x)) / len;
        if (std::fabs(side) <= slack)
            continue;
        const int s = side > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

} // namespace

TEST_F(CameraPlane, PlanePointsRoundTripAndTheEyeIsTheOrigin) {
    const cY3DVector3 points[] = {{0, 0, 0}, {4096, 0, 0}, {1000, 250, 3000}, {-50, 12, 5000}};
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        for (int32 zoom = 0; zoom < 5; ++zoom) {
            ASSERT_TRUE(control->SetZoomAndRotation(zoom, rotation) ||
                        (zoom == control->GetZoom() && rotation == control->GetRotation()));
            // The eye point is the plane's origin.
            const cY3DVector2 eye = control->ConvertWorldPointToCameraPlanePoint(control->GetEyePoint());
            EXPECT_NEAR(eye.x, 0.0f, 1e-2) << rotation << " " << zoom;
            EXPECT_NEAR(eye.y, 0.0f, 1e-2) << rotation << " " << zoom;
            for (const cY3DVector3& p : points) {
                const cY3DVector2 q = control->ConvertWorldPointToCameraPlanePoint(p);
                // A plane point goes back to the point where the line of sight through p meets
                // the plane through the eye point: p moved along forward.
                const cY3DVector3 back = control->ConvertCameraPlanePointToWorldPoint(q);
                const cY3DVector3 along = back - p;
                const cY3DVector3 f = control->GetForward();
                const float t = dot(along, f);
                const cY3DVector3 sideways = along - f * t;
                EXPECT_LT(sideways.GetLength(), 0.05f) << rotation << " " << zoom;
                EXPECT_NEAR(dot(back - control->GetEyePoint(), f), 0.0f, 0.05f) << rotation << " " << zoom;
                // Right and up in the plane are the camera's right and up axes.
                const cY3DVector2 q2 =
                    control->ConvertWorldPointToCameraPlanePoint(p + control->GetRight() * 10.0f + control->GetUp() * 5.0f);
                EXPECT_NEAR(q2.x - q.x, 10.0f, 1e-2) << rotation << " " << zoom;
                EXPECT_NEAR(q2.y - q.y, 5.0f, 1e-2) << rotation << " " << zoom;
            }
        }
    }
}

TEST(CameraGround, IntersectWithGroundPlane) {
    struct Case {
        const char* what;
        cY3DVector3 origin, direction;
        bool hits;
        cY3DVector3 expected;
    };
    const Case cases[] = {
        {"straight down", {10, 100, 20}, {0, -1, 0}, true, {10, 0, 20}},
        {"slanted", {0, 100, 0}, {1, -2, 0.5f}, true, {50, 0, 25}},
        {"from below looking up", {0, -10, 0}, {0, 1, 0}, true, {0, 0, 0}},
        {"on the ground", {3, 0, 4}, {1, -1, 0}, true, {3, 0, 4}},
        {"away from the ground", {0, 100, 0}, {0, 1, 0}, false, {}},
        {"level", {0, 100, 0}, {1, 0.00005f, 0}, false, {}},
        {"level downwards", {0, 100, 0}, {1, -0.00005f, 0}, false, {}},
    };
    for (const Case& c : cases) {
        cY3DVector3 out(-7, -7, -7);
        EXPECT_EQ(IntersectWithGroundPlane(c.origin, c.direction, out), c.hits) << c.what;
        if (c.hits) {
            EXPECT_NEAR(out.x, c.expected.x, 1e-3) << c.what;
            EXPECT_NEAR(out.y, 0.0f, 1e-3) << c.what;
            EXPECT_NEAR(out.z, c.expected.z, 1e-3) << c.what;
        }
    }
}

TEST_F(CameraPlane, EachRotationLooksFromItsCityCorner) {
    control->SetCitySize(2048, 1024);
    const cY3DVector3 corners[4] = {{0, 0, 0}, {2048, 0, 0}, {2048, 0, 1024}, {0, 0, 1024}};
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        cY3DVector3 out(5, 5, 5);
        control->GetBaseTargetPositionForRotation(out, rotation);
        EXPECT_EQ(out, corners[rotation]) << rotation;
        control->SetRotation(rotation);
        EXPECT_EQ(control->GetBasePoint(), corners[rotation]) << rotation;
        EXPECT_EQ(control->GetEyePoint(), corners[rotation] + control->GetOffset()) << rotation;
    }
    // Another rotation keeps x and z and only grounds the point.
    cY3DVector3 out(5, 5, 5);
    control->GetBaseTargetPositionForRotation(out, 4);
    EXPECT_EQ(out, cY3DVector3(5, 0, 5));
}

TEST_F(CameraPlane, ClipDistancesFollowALargerCity) {
    // The diagonal counts each side as at least 4096.
    const float pitch[5] = {0.5235988f, 0.6108652f, 0.6981317f, 0.7853982f, 0.7853982f};
    control->SetCitySize(8192, 1024);
    const float diagonal = std::sqrt(8192.0f * 8192.0f + 4096.0f * 4096.0f);
    for (int32 zoom = 0; zoom < 5; ++zoom) {
        control->SetZoom(static_cast<float>(zoom));
        float nearZ = 0, farZ = 0;
        control->GetDistancesToClipPlanes(nearZ, farZ);
        EXPECT_NEAR(nearZ, 0.95f * (8192.0f - diagonal) / std::cos(pitch[zoom]), 0.5f) << zoom;
        EXPECT_NEAR(farZ, 1.5f * 8192.0f / std::cos(pitch[zoom]), 0.5f) << zoom;
        float l, r, b, t, n, f;
        camera->GetViewVolume(l, r, b, t, n, f);
        EXPECT_FLOAT_EQ(n, nearZ) << zoom;
        EXPECT_FLOAT_EQ(f, farZ) << zoom;
        EXPECT_NEAR(r - l, 800.0f * control->GetUnitsPerPixel(), 1e-2) << zoom;
        EXPECT_NEAR(t - b, 600.0f * control->GetUnitsPerPixel(), 1e-2) << zoom;
    }
}

TEST(CameraControlObject, InterfacesAndReferences) {
    cVX9CameraControl* control = new cVX9CameraControl;
    control->AddRef();
    for (uint32 iid : {0xE4FDA3D4u, 0xC9C628ECu, 1u}) {
        void* out = nullptr;
        ASSERT_TRUE(control->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<void*>(static_cast<cIKWSerializable*>(control)));
        EXPECT_EQ(control->Release(), 1u);
    }
    void* out = nullptr;
    EXPECT_FALSE(control->QueryInterface(0x12345678u, &out));
    EXPECT_EQ(control->GetKWCLSID(), 0xC9C628ECu);
    EXPECT_EQ(control->Release(), 0u);
}

TEST(CameraScrollBounds, TheBoundsAreBuiltFromTheCityCornersAndHoldTheTarget) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    server->Init();
    Corners corners;
    QP::spViewUtilities = &corners;
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera);
    cJNAutoRefCount<cVX9CameraControl> control(new cVX9CameraControl);
    control->SetMessageServer(server);
    control->Init(cY3DVector3(2048, 0, 2048), camera);
    EXPECT_GT(corners.updates, 0);

    for (int32 zoom : {0, 3}) {
        control->SetZoom(static_cast<float>(zoom));
        const std::vector<cY3DVector2>& b = control->GetScrollBounds();
        ASSERT_EQ(b.size(), 6u) << zoom;
        cY3DVector3 w;
        cY3DVector2 c[4];
        for (int32 i = 0; i < 4; ++i) {
            corners.GetCityCornerPosition(i, w);
            c[i] = control->ConvertWorldPointToCameraPlanePoint(w);
        }
        const float margin =
            0.48f * control->GetOffset().y / control->GetUp().y - 0.5f * 600.0f * control->GetUnitsPerPixel();
        const cY3DVector2 expected[6] = {{c[1].x, c[1].y + margin}, {c[0].x - 500, c[0].y + margin},
                                         {c[0].x - 500, c[0].y},    c[3],
                                         {c[2].x + 500, c[2].y},    {c[2].x + 500, c[2].y + margin}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(b[i].x, expected[i].x, 0.05f) << zoom << " vertex " << i;
            EXPECT_NEAR(b[i].y, expected[i].y, 0.05f) << zoom << " vertex " << i;
        }
        // However far the player scrolls, in any direction, the target stays inside.
        for (float angle : {0.0f, 1.0f, 1.5707964f, 2.5f, 3.1415927f, 4.0f, 4.712389f, 5.5f}) {
            ASSERT_TRUE(control->ScrollByViewportAngle(angle, 1000.0f));
            const cY3DVector2 q = control->ConvertWorldPointToCameraPlanePoint(control->GetViewTargetPosition());
            EXPECT_TRUE(InsideConvex(b, q, 0.5f)) << zoom << " angle " << angle << ": " << q.x << "," << q.y;
            EXPECT_NEAR(control->GetViewTargetPosition().y, 0.0f, 1e-2) << zoom << " angle " << angle;
        }
    }
    // A target put far outside (which a move by position allows) is brought back by the next zoom
    // change onto the edge of the bounds, and dropped onto the ground.
    ASSERT_TRUE(control->SetViewTargetPosition(cY3DVector3(30000, 0, -20000)));
    EXPECT_EQ(control->GetViewTargetPosition(), cY3DVector3(30000, 0, -20000));
    ASSERT_TRUE(control->SetZoom(1.0f));
    {
        const std::vector<cY3DVector2>& b = control->GetScrollBounds();
        const cY3DVector2 q = control->ConvertWorldPointToCameraPlanePoint(control->GetViewTargetPosition());
        EXPECT_TRUE(InsideConvex(b, q, 0.5f)) << q.x << "," << q.y;
        EXPECT_NEAR(control->GetViewTargetPosition().y, 0.0f, 1e-2);
        float nearest = 1e30f;
        for (size_t i = 0; i < b.size(); ++i) {
            const cY3DVector2& a = b[i];
            const cY3DVector2& c = b[(i + 1) % b.size()];
            const float ex = c.x - a.x, ey = c.y - a.y;
            const float t = std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            nearest = std::min(nearest, std::hypot(q.x - (a.x + t * ex), q.y - (a.y + t * ey)));
        }
        EXPECT_LT(nearest, 1.0f);
    }
    // With the bounds off the same scroll goes all the way.
    control->SetScrollBoundsOn(false);
    const cY3DVector3 before = control->GetViewTargetPosition();
    ASSERT_TRUE(control->ScrollByViewportAngle(0.0f, 1000.0f));
    EXPECT_NEAR(dot(control->GetViewTargetPosition() - before, control->GetRight()), 1000.0f * 50.0f, 1.0f); // zoom 1

    control->Shutdown();
    server->Shutdown();
    QP::spViewUtilities = nullptr;
}

TEST_F(CameraPlane, ScrollAnglesAreScreenAngles) {
    // Angles run as on the screen, whose y grows downwards: 0 scrolls to the right, pi/2 down
    // the screen and 3 pi/2 up it. The old target is left behind on the opposite side.
    struct Case {
        float angle, dx, dy; // the old target's move on the screen, in pixels, as a direction
    };
    for (const Case& c : {Case{0.0f, -1, 0}, Case{1.5707964f, 0, -1}, Case{3.1415927f, 1, 0}, Case{4.712389f, 0, 1}}) {
        const cY3DVector3 before = control->GetViewTargetPosition();
        cY3DVector3 centre;
        ASSERT_TRUE(camera->Project(before, centre));
        ASSERT_TRUE(control->ScrollByViewportAngle(c.angle, 1.0f));
        cY3DVector3 old;
        ASSERT_TRUE(camera->Project(before, old));
        const float dx = old.x - centre.x, dy = old.y - centre.y;
        EXPECT_NEAR(dx, c.dx * 100.0f * control->GetPixelsPerUnit(), 1.01f) << c.angle;
        EXPECT_NEAR(dy, c.dy * 100.0f * control->GetPixelsPerUnit(), 1.01f) << c.angle;
    }
}

TEST_F(CameraPlane, GroundToScreenAndBack) {
    control->SetViewportSize(640, 480);
    control->UpdateCameraPosition(cVX9CameraControl::kReasonCitySize);
    const cY3DVector3 ground[] = {{2048, 0, 2048}, {2100, 0, 1900}, {1500, 0, 2600}, {2048, 30, 2048}};
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        for (int32 zoom = 0; zoom < 5; ++zoom) {
            control->SetZoomAndRotation(zoom, rotation);
            control->SetViewTargetPosition(cY3DVector3(2048, 0, 2048));
            cY3DVector3 centre;
            ASSERT_TRUE(camera->Project(control->GetViewTargetPosition(), centre));
            // The target is the middle of the picture (the base corner's snapping moves it by less
            // than a pixel).
            EXPECT_NEAR(centre.x, 320.0f, 1.0f) << rotation << " " << zoom;
            EXPECT_NEAR(centre.y, 240.0f, 1.0f) << rotation << " " << zoom;
            for (const cY3DVector3& p : ground) {
                cY3DVector3 screen;
                ASSERT_TRUE(camera->Project(p, screen));
                // One unit along the camera's right axis is pixels-per-unit pixels to the right.
                cY3DVector3 right;
                ASSERT_TRUE(camera->Project(p + control->GetRight(), right));
                EXPECT_NEAR(right.x - screen.x, control->GetPixelsPerUnit(), 1e-2) << rotation << " " << zoom;
                EXPECT_NEAR(right.y - screen.y, 0.0f, 1e-2) << rotation << " " << zoom;
                // Back from the screen: the ray under the pixel meets the ground (or the point's own
                // height) at the point.
                cY3DVector3 origin, direction, back;
                ASSERT_TRUE(camera->GetEyeRay(cY3DVector2(screen.x, screen.y), origin, direction));
                ASSERT_TRUE(IntersectWithGroundPlane(origin - cY3DVector3(0, p.y, 0), direction, back));
                back.y += p.y;
                EXPECT_NEAR(back.x, p.x, 0.05f) << rotation << " " << zoom;
                EXPECT_NEAR(back.z, p.z, 0.05f) << rotation << " " << zoom;
            }
            // Up the screen is away from the viewer: a point a little along the ground's forward
            // direction appears higher in the picture.
            cY3DVector3 f = control->GetForward();
            f.y = 0;
            cY3DVector3 a, b;
            camera->Project(cY3DVector3(2048, 0, 2048), a);
            camera->Project(cY3DVector3(2048, 0, 2048) + f * 10.0f, b);
            EXPECT_LT(b.y, a.y) << rotation << " " << zoom;
        }
    }
}

TEST_F(CameraPlane, APositionTweakMovesThePictureByItsPixels) {
    // The renderer's view offset and screen shake move the whole picture by the tweak: the base
    // corner and the target alike, so the corner stays on a whole pixel for whole tweaks.
    cY3DVector3 still, stillTarget;
    ASSERT_TRUE(camera->Project(control->GetBasePoint(), still));
    ASSERT_TRUE(camera->Project(control->GetViewTargetPosition(), stillTarget));
    struct Case {
        float x, y;
    };
    for (const Case& c : {Case{3, -2}, Case{-7, 5}, Case{0.5f, 0}, Case{0, 0}}) {
        control->SetCameraPositionTweakAdd(c.x, c.y);
        cY3DVector3 moved, target;
        ASSERT_TRUE(camera->Project(control->GetBasePoint(), moved));
        ASSERT_TRUE(camera->Project(control->GetViewTargetPosition(), target));
        EXPECT_NEAR(std::fabs(moved.x - still.x), std::fabs(c.x), 0.02f) << c.x << "," << c.y;
        EXPECT_NEAR(std::fabs(moved.y - still.y), std::fabs(c.y), 0.02f) << c.x << "," << c.y;
        EXPECT_NEAR(target.x - moved.x, stillTarget.x - still.x, 0.02f) << c.x << "," << c.y;
        EXPECT_NEAR(target.y - moved.y, stillTarget.y - still.y, 0.02f) << c.x << "," << c.y;
    }
}

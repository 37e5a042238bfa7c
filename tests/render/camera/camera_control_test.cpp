// The camera control: zoom, rotation and magnification steps, the geometry per zoom, pixel
// snapping, the target's limits, the view messages in their order, scroll-bound sliding and the
// saved record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/camera/vx9_camera_control.h"
#include "render/camera/vx9_scroll_bounds.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/view/vx9_view_utilities.h"
#include "util/io/jn_mem_stream.h"

namespace {

// Writes down the type of every message the server delivers, with the pair the second pointer
// refers to where there is one.
class MessageLog final : public cIKWMessageTarget2, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        types.push_back(message->GetType());
        auto* standard = static_cast<cIKWMessage2Standard*>(message);
        if (message->GetType() != kVX9MsgCameraChanged && standard->GetVoid2() != nullptr) {
            const int32* pair = static_cast<const int32*>(standard->GetVoid2());
            newPairs.push_back({pair[0], pair[1]});
        }
        if (message->GetType() == kVX9MsgCameraChanged)
            control = standard->GetVoid1();
        return true;
    }
    std::vector<uint32> types;
    std::vector<std::pair<int32, int32>> newPairs;
    void* control = nullptr;
};

class CameraControl : public ::testing::Test {
protected:
    CameraControl() {
        server->Init();
        server->AddNotification(log, 0);
        control->SetMessageServer(server);
        control->Init(cY3DVector3(2048, 0, 2048), camera);
    }
    ~CameraControl() override {
        server->RemoveNotification(log, 0);
        control->Shutdown();
        server->Shutdown();
    }

    cJNAutoRefCount<cKWMessageServer2> server{new cKWMessageServer2};
    cJNAutoRefCount<MessageLog> log{new MessageLog};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    cJNAutoRefCount<cVX9CameraControl> control{new cVX9CameraControl};
};

// Fraction of x to the nearest whole number.
float OffWhole(float x) {
    return std::fabs(x - std::nearbyint(x));
}

} // namespace

TEST_F(CameraControl, GeometryPerZoom) {
    struct Row {
        float pixelsPerUnit, nearZ, farZ;
    };
    const Row rows[5] = {{0.3827f, 2632.0f, 14189.0f},
                         {0.7654f, 2782.6f, 15000.9f},
                         {1.5307f, 2975.6f, 16040.8f},
                         {3.4920f, 3223.6f, 17377.9f},
                         {6.9840f, 3223.6f, 17377.9f}};
    for (int32 zoom = 0; zoom < 5; ++zoom) {
        control->SetZoomAndRotation(zoom, 1);
        float nearZ = 0, farZ = 0;
        control->GetDistancesToClipPlanes(nearZ, farZ);
        EXPECT_NEAR(control->GetPixelsPerUnit(), rows[zoom].pixelsPerUnit, 1e-4) << zoom;
        EXPECT_NEAR(nearZ, rows[zoom].nearZ, 0.1) << zoom;
        EXPECT_NEAR(farZ, rows[zoom].farZ, 0.1) << zoom;
        // The camera looks at the target from the fixed distance, down at the zoom's pitch.
        const cY3DVector3 toTarget = control->GetViewTargetPosition() - control->GetCameraPosition();
        const cY3DVector3 forward = control->GetForward();
        EXPECT_NEAR(dot(toTarget, forward) / toTarget.GetLength(), 1.0f, 1e-4) << zoom;
        // The base corner of the city falls on a whole pixel.
        cY3DVector3 screen;
        ASSERT_TRUE(camera->Project(control->GetBasePoint(), screen));
        EXPECT_LT(OffWhole(screen.x), 0.02f) << zoom;
        EXPECT_LT(OffWhole(screen.y), 0.02f) << zoom;
    }
    // The view volume follows a viewport change at the next update only.
    float l, r, b, t, n, f;
    camera->GetViewVolume(l, r, b, t, n, f);
    const float width = r - l;
    control->SetViewportSize(400, 300);
    camera->GetViewVolume(l, r, b, t, n, f);
    EXPECT_FLOAT_EQ(r - l, width);
    control->UpdateCameraPosition(cVX9CameraControl::kReasonCitySize);
    camera->GetViewVolume(l, r, b, t, n, f);
    EXPECT_NEAR(r - l, width / 2, 1e-2);
}

TEST_F(CameraControl, ZoomRotationAndMagnificationSteps) {
    EXPECT_TRUE(control->SetZoom(5.0f));
    EXPECT_EQ(control->GetZoom(), 4);
    EXPECT_FLOAT_EQ(control->GetCustomMagnification(), 2.0f);
    EXPECT_EQ(control->GetVirtualZoom(), 5);
    EXPECT_FALSE(control->ZoomIn());
    EXPECT_TRUE(control->ZoomOut());
    EXPECT_EQ(control->GetVirtualZoom(), 4);
    EXPECT_FLOAT_EQ(control->GetCustomMagnification(), 1.0f);

    EXPECT_TRUE(control->SetZoom(4.5f));
    EXPECT_NEAR(control->GetCustomMagnification(), std::sqrt(2.0f), 1e-6);
    EXPECT_EQ(control->GetVirtualZoom(), 4);
    EXPECT_FALSE(control->SetZoom(4.5f));  // nothing to change
    EXPECT_FALSE(control->SetZoom(5.5f));  // beyond the magnified step
    EXPECT_FALSE(control->SetZoom(-0.5f));
    EXPECT_FALSE(control->SetZoom(std::numeric_limits<float>::quiet_NaN()));

    control->SetCustomMagnification(1000.0f);
    control->SetCustomMagnification(0.0f);
    EXPECT_NEAR(control->GetCustomMagnification(), std::sqrt(2.0f), 1e-6);

    // A rotation out of range is refused (and changes nothing); the current one is no change.
    EXPECT_FALSE(control->SetRotation(4));
    EXPECT_FALSE(control->SetRotation(-1));
    EXPECT_EQ(control->GetRotation(), 0);
    EXPECT_TRUE(control->SetRotation(0));
    EXPECT_TRUE(control->RotateRight());
    EXPECT_EQ(control->GetRotation(), 3);
    EXPECT_TRUE(control->RotateLeft());
    EXPECT_EQ(control->GetRotation(), 0);
    EXPECT_FALSE(control->SetZoomAndRotation(2, 4));
    EXPECT_FALSE(control->SetZoomAndRotation(6, 0));
    // The magnified step by zoom and rotation together; the same pair again only takes the
    // magnification back.
    EXPECT_TRUE(control->SetZoomAndRotation(5, 1));
    EXPECT_EQ(control->GetZoom(), 4);
    EXPECT_EQ(control->GetRotation(), 1);
    EXPECT_FLOAT_EQ(control->GetCustomMagnification(), 2.0f);
    EXPECT_FALSE(control->SetZoomAndRotation(4, 1));
    EXPECT_FLOAT_EQ(control->GetCustomMagnification(), 1.0f);
}

TEST_F(CameraControl, TargetLimits) {
    EXPECT_TRUE(control->SetViewTargetVelocity(cY3DVector3(1, 0, 1)));
    EXPECT_FALSE(control->SetViewTargetPosition(cY3DVector3(100001, 0, 0)));
    EXPECT_FALSE(control->SetViewTargetPosition(cY3DVector3(0, std::numeric_limits<float>::quiet_NaN(), 0)));
    EXPECT_FALSE(control->SetViewTargetPosition(cY3DVector3(0, 0, -std::numeric_limits<float>::infinity())));
    EXPECT_EQ(control->GetViewTargetPosition(), cY3DVector3(2048, 0, 2048));
    EXPECT_TRUE(control->SetViewTargetPosition(cY3DVector3(100000, 0, 0)));
    EXPECT_EQ(control->GetViewTargetVelocity(), cY3DVector3());
    EXPECT_FALSE(control->SetViewTargetVelocity(cY3DVector3(std::numeric_limits<float>::quiet_NaN(), 0, 0)));
    EXPECT_FALSE(control->SetViewTargetVelocity(cY3DVector3(0, std::numeric_limits<float>::infinity(), 0)));
}

TEST_F(CameraControl, ViewMessagesInOrder) {
    // Init announced the set-up.
    EXPECT_EQ(log->types, std::vector<uint32>({kVX9MsgViewSetUp}));
    log->types.clear();
    log->newPairs.clear();

    control->SetZoom(2.0f);
    EXPECT_EQ(log->types, std::vector<uint32>({kVX9MsgViewPreChange, kVX9MsgCameraChanged,
                                               kVX9MsgViewZoomRotationChanged, kVX9MsgViewZoomRotationChanged2}));
    EXPECT_EQ(log->control, static_cast<void*>(static_cast<cIKWSerializable*>(control.get())));
    for (const auto& pair : log->newPairs)
        EXPECT_EQ(pair, std::make_pair(2, 0));
    log->types.clear();

    control->SetZoom(5.0f); // the magnification changes first, then the zoom
    EXPECT_EQ(log->types, std::vector<uint32>({kVX9MsgViewMagnificationChanged, kVX9MsgViewPreChange,
                                               kVX9MsgCameraChanged, kVX9MsgViewZoomRotationChanged,
                                               kVX9MsgViewZoomRotationChanged2}));
    log->types.clear();

    control->SetViewTargetPosition(cY3DVector3(100, 0, 100));
    EXPECT_EQ(log->types,
              std::vector<uint32>({kVX9MsgCameraChanged, kVX9MsgViewTargetMoved, kVX9MsgViewTargetMoved2}));
    log->types.clear();

    // City size and position tweaks update the camera silently.
    control->SetCitySize(2048, 2048);
    control->SetCameraPositionTweakAdd(0.5f, 0.0f);
    control->SetCameraPositionTweakAdd(0.5f, 0.0f);
    EXPECT_TRUE(log->types.empty());
}

TEST_F(CameraControl, ScrollingMovesTheTargetAcrossTheView) {
    // With no bounds, a scroll to the right moves the target by distance x the zoom's speed along
    // the camera's right axis, and keeps it on the ground.
    const cY3DVector3 before = control->GetViewTargetPosition();
    ASSERT_TRUE(control->ScrollByViewportAngle(0.0f, 2.0f));
    const cY3DVector3 moved = control->GetViewTargetPosition() - before;
    EXPECT_NEAR(moved.GetLength(), 200.0f, 0.05f);
    EXPECT_NEAR(dot(moved, control->GetRight()), 200.0f, 0.05f);
    EXPECT_NEAR(control->GetViewTargetPosition().y, 0.0f, 1e-3);
}

TEST(ScrollBounds, MovesStopAndSlideAtTheEdges) {
    const std::vector<cY3DVector2> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct Case {
        const char* what;
        cY3DVector2 from, to, expected;
    };
    const Case cases[] = {
        {"inside", {50, 50}, {70, 60}, {70, 60}},
        // Crossing the right edge: stops there and slides up along it.
        {"slide", {50, 50}, {150, 70}, {99.99f, 70}},
        // The slide meets the top edge, which turns against the move: stops in the corner.
        {"corner", {50, 50}, {150, 150}, {99.99f, 99.99f}},
    };
    for (const Case& c : cases) {
        const cY3DVector2 out = VX9ClampScrollToBounds(square, c.from, c.to);
        EXPECT_NEAR(out.x, c.expected.x, 0.02f) << c.what;
        EXPECT_NEAR(out.y, c.expected.y, 0.02f) << c.what;
    }
    EXPECT_EQ(VX9ClampScrollToBounds({}, {1, 2}, {300, 400}), cY3DVector2(300, 400));
    // A camera control that has made no bounds yet lets every move through.
    cJNAutoRefCount<cVX9CameraControl> control(new cVX9CameraControl);
    cY3DVector2 out(0, 0);
    control->ClampScrollToBounds({1, 2}, {300, 400}, out);
    EXPECT_EQ(out, cY3DVector2(300, 400));
}

TEST(CameraControlRecord, SavedAndRestored) {
    cJNAutoRefCount<cVX9CameraControl> saved(new cVX9CameraControl);
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera);
    saved->Init(cY3DVector3(1000, 0, 3000), camera);
    saved->SetZoomAndRotation(3, 2);
    cJNMemOStream bytes;
    ASSERT_TRUE(saved->Write(bytes));
    EXPECT_EQ(bytes.GetSize(), 38u);

    cJNAutoRefCount<cVX9CameraControl> loaded(new cVX9CameraControl);
    cJNMemIStream in(bytes.GetData(), bytes.GetSize());
    ASSERT_TRUE(loaded->Read(in));
    EXPECT_TRUE(loaded->IsLoaded());
    // A loaded control keeps its saved target through Init.
    loaded->Init(cY3DVector3(0, 0, 0), camera);
    EXPECT_EQ(loaded->GetViewTargetPosition(), saved->GetViewTargetPosition());
    EXPECT_EQ(loaded->GetZoom(), 3);
    EXPECT_EQ(loaded->GetRotation(), 2);
    saved->Shutdown();
    loaded->Shutdown();
}

TEST(CameraControlRecord, DamagedRecordsAreRefused) {
    // version, target x y z, then previous, current and new (zoom, rotation)
    struct Case {
        const char* what;
        uint16 version;
        float target[3];
        int32 pairs[6];
        size_t cut; // bytes kept, 0: all
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"version 2", 2, {0, 0, 0}, {0, 0, 1, 1, 1, 1}, 0},
        {"zoom 7", 1, {0, 0, 0}, {0, 0, 7, 1, 7, 1}, 0},
        {"negative rotation", 1, {0, 0, 0}, {0, -1, 1, 1, 1, 1}, 0},
        {"previous zoom beyond the tables", 1, {0, 0, 0}, {99, 0, 1, 1, 1, 1}, 0},
        {"target not a number", 1, {nan, 0, 0}, {0, 0, 1, 1, 1, 1}, 0},
        {"target far away", 1, {0, 0, 2e6f}, {0, 0, 1, 1, 1, 1}, 0},
        {"truncated", 1, {0, 0, 0}, {0, 0, 1, 1, 1, 1}, 30},
    };
    for (const Case& c : cases) {
        cJNMemOStream bytes;
        bytes.SetUint16(c.version);
        for (float f : c.target)
            bytes.SetFloat32(f);
        for (int32 v : c.pairs)
            bytes.SetSint32(v);
        cJNMemIStream in(bytes.GetData(), c.cut != 0 ? static_cast<uint32>(c.cut) : bytes.GetSize());
        cJNAutoRefCount<cVX9CameraControl> control(new cVX9CameraControl);
        EXPECT_FALSE(control->Read(in)) << c.what;
        EXPECT_FALSE(control->IsLoaded()) << c.what;
        EXPECT_EQ(control->GetZoom(), 0) << c.what;
        EXPECT_EQ(control->GetViewTargetPosition(), cY3DVector3()) << c.what;
    }
}

TEST_F(CameraControl, ManyTurnsInOneFrameAndScrollsFarPastEveryCornerStayInTheCity) {
    // Four thousand and one quarter turns one way, then as many back, land where one turn and then
    // none would: the camera is where a fresh turn puts it.
    for (int i = 0; i < 4001; ++i)
        ASSERT_TRUE(control->RotateLeft());
    EXPECT_EQ(control->GetRotation(), 1);
    const cY3DVector3 afterMany = control->GetCameraPosition();
    ASSERT_TRUE(control->SetRotation(0));
    ASSERT_TRUE(control->SetRotation(1));
    EXPECT_EQ(control->GetCameraPosition(), afterMany);
    for (int i = 0; i < 4001; ++i)
        ASSERT_TRUE(control->RotateRight());
    EXPECT_EQ(control->GetRotation(), 0);

    // A city of 1024 x 1024: scrolls of any length towards each corner and side, at every zoom and
    // rotation, leave the target finite and within the scroll bounds' extent.
    VX9ViewUtilities utilities;
    utilities.SetCityExtent(1024.0f, 1024.0f);
    QP::spViewUtilities = &utilities;
    struct Unset {
        ~Unset() { QP::spViewUtilities = nullptr; }
    } unset;
    control->SetViewportSize(800, 600);
    control->SetCitySize(1024.0f, 1024.0f);
    const float kHalfPi = 1.5707963f;
    for (int32 zoom = 0; zoom < 5; ++zoom)
        for (int32 rotation = 0; rotation < 4; ++rotation) {
            control->SetZoomAndRotation(zoom, rotation);
            ASSERT_TRUE(control->SetViewTargetPosition(cY3DVector3(512, 0, 512)));
            for (int step = 0; step < 8; ++step)
                for (float distance : {50.0f, 1.0e6f, 1.0e30f}) {
                    control->ScrollByViewportAngle(kHalfPi * 0.5f * float(step), distance);
                    const cY3DVector3 t = control->GetViewTargetPosition();
                    ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z))
                        << zoom << "," << rotation << " step " << step << " distance " << distance;
                    const std::vector<cY3DVector2>& bounds = control->GetScrollBounds();
                    ASSERT_FALSE(bounds.empty());
                    cY3DVector2 lo = bounds[0], hi = bounds[0];
                    for (const cY3DVector2& b : bounds) {
                        lo = cY3DVector2(std::min(lo.x, b.x), std::min(lo.y, b.y));
                        hi = cY3DVector2(std::max(hi.x, b.x), std::max(hi.y, b.y));
                    }
                    const cY3DVector2 p = control->ConvertWorldPointToCameraPlanePoint(t);
                    EXPECT_TRUE(p.x >= lo.x - 1 && p.x <= hi.x + 1 && p.y >= lo.y - 1 && p.y <= hi.y + 1)
                        << zoom << "," << rotation << " step " << step << " distance " << distance << ": " << p.x
                        << "," << p.y << " outside " << lo.x << "," << lo.y << " - " << hi.x << "," << hi.y;
                }
        }
}

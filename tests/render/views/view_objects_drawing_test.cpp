// The view objects drawn for real: marked cells and a path with an arrowhead over a small flat
// terrain, seen from straight above through an orthographic camera, drawn by the draw context
// through the 3D driver on Mesa (SDL's offscreen video driver, no display), read back and compared
// with the expected picture; a few pixels are checked against the blend arithmetic as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/messages/kw_message_server2.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/screen_backend.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/camera/vx9_camera_control.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/views/vx9_marked_cell_view.h"
#include "render/views/vx9_path_view.h"
#include "view_world.h"

namespace {

constexpr uint32 kPictureSide = 128;

class ViewDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("render_view_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
    }
    void TearDown() override { StopOffscreenDrawing(driver); }

    RGBAImage ReadBack() { return ReadDrawnPixels(0, 0, kPictureSide, kPictureSide); }

    // A camera straight above the middle of an 8 x 8 cell terrain (128 x 128 units), and a draw
    // context over the driver with the view's terrain, view utilities and render properties, the
    // picture cleared to (26, 26, 77).
    void StartFrame() {
        camera->SetViewport(kPictureSide, kPictureSide);
        camera->SetOrtho(-64, 64, -64, 64, 1, 1000);
        camera->SetPosition({64, 500, 64});
        camera->LookAt({64, 0, 64}, {0, 0, -1});
        QP::spRenderProperties = properties;
        dc.driver = driver;
        dc.renderProperties = properties;
        dc.viewUtilities = &view;
        dc.terrain = &terrain;
        if (!dc.IsInitialized())
            dc.Init();
        driver->SetViewport(0, 0, kPictureSide, kPictureSide);
        driver->ClearColor(0.1f, 0.1f, 0.3f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        dc.SetDefaultRenderStateUnilaterally();
        dc.SetCamera(camera);
    }
    RGBAImage EndFrame() {
        driver->Flush();
        driver->ColorMask(true);
        EXPECT_EQ(driver->GetError(), kGDErrorNone);
        QP::spRenderProperties = nullptr;
        return ReadBack();
    }

    cIKWGDriver* driver = nullptr;
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera()};
    viewtest::Terrain terrain{8, 8};
    viewtest::View view;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    VX9DrawContext dc;
};

// The pixel under a world point.
const uint8* PixelAt(const RGBAImage& image, cY3DCamera* camera, float x, float z) {
    cY3DVector3 p;
    camera->Project(cY3DVector3(x, 0, z), p);
    return image.At(uint32(p.x), uint32(p.y));
}

void ExpectColour(const uint8* p, int r, int g, int b, const char* what) {
    EXPECT_NEAR(p[0], r, 2) << what;
    EXPECT_NEAR(p[1], g, 2) << what;
    EXPECT_NEAR(p[2], b, 2) << what;
}

} // namespace

TEST_F(ViewDrawing, MarkedCellsAndAPathFromAbove) {
    StartFrame();

    // Three cells in half-transparent red.
    cJNAutoRefCount<VX9MarkedCellView> cells(new VX9MarkedCellView);
    cells->Init();
    const float red[4] = {1, 0, 0, 0.5f};
    cells->SetCellColor(red);
    for (auto [x, z] : {std::pair{1, 1}, {2, 1}, {2, 2}})
        cells->AddMarkedCell(x, z);
    EXPECT_TRUE(cells->Update(&dc));

    // A green path, six units wide, turning at a right angle, with an arrowhead at its end.
    cJNAutoRefCount<cVX9PathView> path(new cVX9PathView);
    path->Init();
    path->SetThickness(3);
    path->NewPath(cJNColor(0xFF00C000u), 0, cVX9PathView::kArrowAtEnd);
    for (const cY3DVector3& p : {cY3DVector3(8, 0, 104), cY3DVector3(104, 0, 104), cY3DVector3(104, 0, 40)})
        path->AddPathVertex(p);
    EXPECT_TRUE(path->Update(&dc));
    const RGBAImage picture = EndFrame();

    // Red at alpha 128 over the clear colour (26, 26, 77); the path opaque; the ground untouched.
    const float a = 128.0f / 255.0f;
    ExpectColour(PixelAt(picture, camera, 24, 24), int(255 * a + 26 * (1 - a) + 0.5f), int(26 * (1 - a) + 0.5f),
                 int(77 * (1 - a) + 0.5f), "a marked cell");
    ExpectColour(PixelAt(picture, camera, 40, 40), int(255 * a + 26 * (1 - a) + 0.5f), int(26 * (1 - a) + 0.5f),
                 int(77 * (1 - a) + 0.5f), "another marked cell");
    ExpectColour(PixelAt(picture, camera, 24, 40), 26, 26, 77, "an unmarked cell");
    ExpectColour(PixelAt(picture, camera, 60, 104), 0, 192, 0, "the path");
    ExpectColour(PixelAt(picture, camera, 104, 80), 0, 192, 0, "the path after its corner");
    ExpectColour(PixelAt(picture, camera, 60, 110), 26, 26, 77, "beside the path");
    // The arrowhead is 12 wide at its base, 13.5 long: wider than the ribbon near its base.
    ExpectColour(PixelAt(picture, camera, 108.5f, 52), 0, 192, 0, "the arrowhead near its base");
    const std::string mismatch = MatchExpectedPicture("render/marked_cells_and_path", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

TEST_F(ViewDrawing, HiddenPartsOfMarkedCellsShowThroughABuilding) {
    for (bool preferOpaque : {false, true}) {
        properties->SetBoolValue(kRPPreferOpaque, preferOpaque);
        StartFrame();
        // A grey roof 50 units above the ground over x 40..88, z 40..88, writing depth.
        dc.SetRenderState(VX9PackRenderState(true, true, true, false, false, 0, false, kGDTestLessEqual, kGDBlendOne,
                                             kGDBlendZero, -1, kVX9PackedRenderStateAlphaRefDontCare, 1, -1));
        const uint32 grey = 0xFF808080u;
        sVF_V3F_C4UB roof[6] = {{40, 50, 40, grey}, {40, 50, 88, grey}, {88, 50, 88, grey},
                                {40, 50, 40, grey}, {88, 50, 88, grey}, {88, 50, 40, grey}};
        dc.DrawPrims(kGDPrimTriangleList, kGDVertexFormatV3F_C4UB, 6, roof);

        // A row of cells from x 16 to 80 at z 48..64, depth tested, with a blue hidden-part colour.
        cJNAutoRefCount<VX9MarkedCellView> cells(new VX9MarkedCellView);
        cells->SetShouldIgnoreDepthBuffer(false);
        cells->Init();
        const float red[4] = {1, 0, 0, 0.5f}, blue[4] = {0, 0, 1, 1};
        cells->SetCellColor(red);
        cells->SetCellColorDepthInvert(blue);
        for (int x = 1; x < 5; ++x)
            cells->AddMarkedCell(x, 3);
        EXPECT_TRUE(cells->Update(&dc));
        const RGBAImage picture = EndFrame();

        const float a = 128.0f / 255.0f;
        ExpectColour(PixelAt(picture, camera, 24, 56), int(255 * a + 26 * (1 - a) + 0.5f), int(26 * (1 - a) + 0.5f),
                     int(77 * (1 - a) + 0.5f), "a cell in the open");
        if (preferOpaque)
            ExpectColour(PixelAt(picture, camera, 60, 56), 128, 128, 128, "a cell under the roof, not shown");
        else
            ExpectColour(PixelAt(picture, camera, 60, 56), 128, 128, 255, "a cell under the roof, added in blue");
        ExpectColour(PixelAt(picture, camera, 60, 80), 128, 128, 128, "the roof elsewhere");
        if (!preferOpaque) {
            const std::string mismatch = MatchExpectedPicture("render/marked_cells_hidden_parts", picture, 2);
            EXPECT_TRUE(mismatch.empty()) << mismatch;
        }
    }
}

TEST_F(ViewDrawing, TheCityCameraPutsTheTargetInTheMiddleInEveryRotation) {
    // The camera placed by the city's camera control, at zoom 2, looking at the middle of cell
    // (3, 3), which is marked in opaque red, with cell (5, 3) in blue as a landmark: in each of the
    // four rotations the red cell covers the middle of the picture and the blue one lies where
    // the camera projects it, turning round the middle a quarter at a time.
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    server->Init();
    cJNAutoRefCount<cVX9CameraControl> control(new cVX9CameraControl);
    control->SetMessageServer(server);
    control->SetViewportSize(kPictureSide, kPictureSide);
    control->SetCitySize(128, 128);
    const cY3DVector3 target(56, 0, 56), landmark(88, 0, 56);
    control->Init(target, camera);
    ASSERT_TRUE(control->SetZoom(2.0f));
    cY3DVector2 previous(-1, -1);
    for (int32 rotation = 0; rotation < 4; ++rotation) {
        control->SetRotation(rotation);
        control->SetViewTargetPosition(target);
        StartFrame();
        camera->SetViewport(kPictureSide, kPictureSide);
        control->UpdateCameraPosition(cVX9CameraControl::kReasonCitySize);
        dc.SetCamera(camera);
        const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
        cJNAutoRefCount<VX9MarkedCellView> cells(new VX9MarkedCellView);
        cells->Init();
        cells->SetCellColor(red);
        cells->AddMarkedCell(3, 3);
        EXPECT_TRUE(cells->Update(&dc));
        cJNAutoRefCount<VX9MarkedCellView> mark(new VX9MarkedCellView);
        mark->Init();
        mark->SetCellColor(blue);
        mark->AddMarkedCell(5, 3);
        EXPECT_TRUE(mark->Update(&dc));
        cells->Shutdown();
        mark->Shutdown();
        const RGBAImage picture = EndFrame();
        const std::string what = "rotation " + std::to_string(rotation);
        ExpectColour(picture.At(kPictureSide / 2, kPictureSide / 2), 255, 0, 0, (what + ": the middle").c_str());
        cY3DVector3 p;
        ASSERT_TRUE(camera->Project(landmark, p));
        ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < kPictureSide && p.y < kPictureSide) << what;
        ExpectColour(PixelAt(picture, camera, landmark.x, landmark.z), 0, 0, 255, (what + ": the landmark").c_str());
        // 32 units from the middle: 32 x pixels per unit away, the screen's height foreshortened by
        // the sine of the pitch (the down component of the view direction).
        const float dx = p.x - kPictureSide / 2.0f, dy = p.y - kPictureSide / 2.0f;
        EXPECT_NEAR(std::hypot(dx, dy / -control->GetForward().y), 32.0f * control->GetPixelsPerUnit(), 2.0f) << what;
        // Each rotation turns the landmark to another side of the middle.
        if (rotation > 0)
            EXPECT_GT(std::hypot(p.x - previous.x, p.y - previous.y), 10.0f) << what;
        previous = cY3DVector2(p.x, p.y);
        if (::testing::Test::HasFailure()) {
            const char* tmp = std::getenv("VELDRANE_TEST_TMP");
            const std::string file = std::string(tmp != nullptr ? tmp : "/tmp") + "/city_camera_" + what.substr(9) + ".png";
            WritePNG(file, picture);
            ADD_FAILURE() << "the picture drawn: " << file;
        }
    }
    control->Shutdown();
    server->Shutdown();
}

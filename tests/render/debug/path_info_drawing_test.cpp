// The path-info view drawn for real: the paths of one network piece seen from straight above
// through an orthographic camera, drawn by the draw context through the 3D driver on Mesa (SDL's
// offscreen video driver, no display), read back and compared with the expected picture; the
// colours of a few pixels are checked against the blend arithmetic as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "render/context/vx9_draw_context.h"
#include "render/debug/path_info_fakes.h"
#include "render/debug/vx9_path_info_view.h"
#include "render/properties/vx9_render_properties.h"
#include "render/views/view_world.h"

namespace pathdrawtest {

constexpr uint32 kSide = 128;

using pathinfotest::Map;
using pathinfotest::Piece;

class PathInfoDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOffscreenDrawing("render_path_info_drawing.conf"));
        ASSERT_TRUE(OpenWindowedDriver(800, 600, driver));
    }
    void TearDown() override {
        StopOffscreenDrawing(driver);
        QP::spRenderProperties = nullptr;
        QP::spTrafficNetworkMap = nullptr;
    }
    RGBAImage ReadBack() { return ReadDrawnPixels(0, 0, kSide, kSide); }
    const uint8* PixelAt(const RGBAImage& image, float x, float z) {
        cY3DVector3 p;
        camera->Project(cY3DVector3(x, 0, z), p);
        return image.At(uint32(p.x), uint32(p.y));
    }

    cIKWGDriver* driver = nullptr;
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera()};
    viewtest::Terrain terrain{8, 8};
    viewtest::View view;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    VX9DrawContext dc;
};

uint32 Key(uint32 type, uint32 entry, uint32 exit) {
    return pathinfotest::Key(type, 0, entry, exit);
}

TEST_F(PathInfoDrawing, PathsOfAPieceFromAbove) {
    Piece piece;
    Map map;
    map.visible[2] = map.visible[3] = 7;
    map.tiles[{2, 2}] = {&piece, nullptr};
    // Lines lie on pixel centres (half units) where a pixel of them is checked.
    // A blue car path across, bending down; a green path with a free entry end (red mark); a yellow
    // path ending free (red mark at its end); a stop point (red cross).
    piece.paths.map[Key(2, 0, 2)] = {{{8, 0, 40.5f}, {60, 0, 40.5f}, {100, 0, 90}}, 0};
    piece.paths.map[Key(1, 0xFF, 1)] = {{{30.5f, 0, 100}, {30.5f, 0, 60}}, 0};
    piece.paths.map[Key(4, 3, 0xFF)] = {{{70, 0, 20}, {110, 0, 20}}, 0};
    piece.paths.map[Key(0x11, 0, 0)] = {{{96.5f, 0, 112.5f}}, 0};
    QP::spTrafficNetworkMap = &map;
    QP::spRenderProperties = properties;

    camera->SetViewport(kSide, kSide);
    camera->SetOrtho(-64, 64, -64, 64, 1, 1000);
    camera->SetPosition({64, 500, 64});
    camera->LookAt({64, 0, 64}, {0, 0, -1});
    dc.driver = driver;
    dc.renderProperties = properties;
    dc.viewUtilities = &view;
    dc.terrain = &terrain;
    dc.Init();
    driver->SetViewport(0, 0, kSide, kSide);
    driver->ClearColor(0.1f, 0.1f, 0.3f, 1.0f);
    driver->ClearDepth(1.0);
    driver->Clear(kGDClearColor | kGDClearDepth);
    dc.SetDefaultRenderStateUnilaterally();
    dc.SetCamera(camera);

    cJNAutoRefCount<VX9PathInfoView> paths(new VX9PathInfoView);
    paths->SetShouldIgnoreDepthBuffer(true);
    paths->Init();
    EXPECT_TRUE(paths->Update(&dc));
    driver->Flush();
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    const RGBAImage picture = ReadBack();

    // Lines at alpha 200 over the clear colour (26, 26, 77).
    auto over = [](int c, int under) { return int((c * 200 + under * 55) / 255.0f + 0.5f); };
    const uint8* blue = PixelAt(picture, 34, 40.5f);
    EXPECT_NEAR(blue[0], over(0, 26), 3);
    EXPECT_NEAR(blue[2], over(255, 77), 3);
    const uint8* green = PixelAt(picture, 30.5f, 80);
    EXPECT_NEAR(green[1], over(255, 26), 3);
    const uint8* cross = PixelAt(picture, 96.5f, 112.5f);
    EXPECT_NEAR(cross[0], 255, 3) << "the stop point's cross is opaque red";
    const uint8* ground = PixelAt(picture, 50, 70);
    EXPECT_NEAR(ground[2], 77, 2) << "nothing drawn away from the paths";
    const std::string mismatch = MatchExpectedPicture("render/path_info_view", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace pathdrawtest

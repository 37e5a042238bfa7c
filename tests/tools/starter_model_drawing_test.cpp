// The starter models as the game draws them: the built data folder's packed models, read through
// the resource manager, their colour textures bound by the texture binding factory into the real
// driver on Mesa, each model seen from above its front right corner, read back and compared with
// its expected picture.
#include <algorithm>
#include <map>

#include "model3d/drawing/drawing_support.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "tools/built_data_file.h"
#include "tools/data_packer/starter_models.h"
#include "util/text/jn_string.h"

namespace {

using namespace model3ddrawing;

TEST_F(ModelDrawing, StarterModelsFromThePackedDataFolder) {
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
    rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
    cBuiltDataFile data;
    ASSERT_NO_FATAL_FAILURE(data.Open(*rm, kVXStarterModelFile));

    cJNAutoRefCount<cY3DTextureBindingFactory> factory(new cY3DTextureBindingFactory);
    factory->SetGDriver(driver);
    factory->SetResourceManager(rm.get());
    QP::spTextureBindingFactory = factory.get();

    const struct {
        uint32 instance;
        const char* picture;
        uint32 colours[3]; // 0xRRGGBB colours whose lit sides must show
    } table[] = {
        {1, "tools/starter_box_house", {0xE0D2AA, 0xB03A2A, 0x6A4528}},
        {2, "tools/starter_tree", {0x7A5230, 0x2F7D32, 0x4E9A3E}},
        {3, "tools/starter_sign_post", {0x8A8A8A, 0x1F5C3A, 0xF2F2EA}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.picture);
        cJNAutoRefCount<cIY3DResModel> model;
        ASSERT_TRUE(
            rm->GetResource(cKWPersistResourceKey(kY3DResModelType, kVXStarterModelGroup, row.instance),
                            kIY3DResModelIID, model.AsPPVoidParam(), 0, nullptr));
        cIY3DModelInstance* instance = nullptr;
        ASSERT_TRUE(model->GetModelInstance(0, &instance));

        // Framed by its bounds, seen from the front right and above.
        cY3DBoundingBox bounds;
        model->GetModelBounds(bounds);
        const cY3DVector3 centre((bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2,
                                 (bounds.min.z + bounds.max.z) / 2);
        const float half = 0.75f * std::max({bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y,
                                             bounds.max.z - bounds.min.z});
        cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
        camera->SetViewport(kSide, kSide);
        camera->SetOrtho(-half, half, -half, half, 1, 60);
        camera->SetPosition(cY3DVector3(centre.x + 12, centre.y + 9, centre.z + 16));
        camera->LookAt(centre, {0, 1, 0});

        driver->SetViewport(0, 0, kSide, kSide);
        driver->ClearColor(0.1f, 0.1f, 0.3f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        {
            DrivingRenderer renderer(driver, camera.get());
            ASSERT_TRUE(instance->Draw(nullptr, false));
        }
        driver->ColorMask(true); // draws the queue while the vertices are alive
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
        const RGBAImage picture = ReadBack();

        // Every pixel is the clear colour or a shade of one of the model's colours (nearest texels:
        // each shade a whole multiple of its colour); each named colour shows on some side.
        std::map<uint32, uint32> seen;
        uint32 background = 0, shaded = 0;
        for (uint32 y = 0; y < kSide; ++y)
            for (uint32 x = 0; x < kSide; ++x) {
                const uint8* p = picture.At(x, y);
                if (std::abs(p[0] - 26) <= 1 && std::abs(p[1] - 26) <= 1 && std::abs(p[2] - 77) <= 1) {
                    ++background;
                    continue;
                }
                ++shaded;
                for (uint32 colour : row.colours) {
                    // The brightness the pixel's largest channel implies, applied to all three.
                    const int r = int(colour >> 16), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
                    const int top = std::max({r, g, b});
                    const float k = float(r == top ? p[0] : g == top ? p[1] : p[2]) / float(top);
                    if (std::abs(p[0] - r * k) <= 2.5f && std::abs(p[1] - g * k) <= 2.5f &&
                        std::abs(p[2] - b * k) <= 2.5f && k > 0.3f && k < 1.01f) {
                        ++seen[colour];
                        break;
                    }
                }
            }
        EXPECT_GT(background, kSide * kSide / 4) << "the model fits the picture";
        EXPECT_GT(shaded, kSide * kSide / 16) << "the model fills a good share of it";
        for (uint32 colour : row.colours)
            EXPECT_GT(seen[colour], 4u) << std::hex << colour;
        const std::string mismatch = MatchExpectedPicture(row.picture, picture, 2);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
        instance->Release();
    }

    factory->Shutdown();
    QP::spTextureBindingFactory = nullptr;
}

} // namespace

// A model as the game loads one: its record and its shape-record texture in a packed store, read
// through the resource manager by the model and texture factories, its texture bound by the
// texture binding factory into the real driver on Mesa, an instance of its frame drawn and read
// back, and the picture compared with the expected one.
#include "model3d/drawing/drawing_support.h"
#include "model3d/resources/model_fixtures.h"
#include "model3d/resources/shape_fixtures.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"

namespace {

using namespace model3ddrawing;

constexpr uint32 kModelGroup = 0x4C0DE100;

// A 4 x 4 texture of four 2 x 2 squares: red, green / blue, yellow (ARGB words), one level.
std::vector<uint8> QuadTexture() {
    model3dtest::ShapeEntry e{0x7D, 4, 4, 0, 64};
    const uint32 colours[4] = {0xFFE02020, 0xFF20C020, 0xFF2040E0, 0xFFF0E020};
    e.pixels.resize(64);
    for (uint32 y = 0; y < 4; ++y)
        for (uint32 x = 0; x < 4; ++x)
            store_le32(e.pixels.data() + (y * 4 + x) * 4, colours[(y / 2) * 2 + x / 2]);
    return model3dtest::ShapeRecord({e});
}

TEST_F(ModelDrawing, APackedModelWithItsShapeTextureThroughTheResourceManager) {
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    rm->RegisterDBSegment(*segment);
    rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
    rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
    // The texture lives in the model's own group: the shared group is searched first and misses.
    segment->mRecords[cKWPersistResourceKey(kY3DFSHTextureType, kModelGroup, model3dtest::kQuadTexture)] =
        QuadTexture();
    segment->mRecords[cKWPersistResourceKey(kY3DResModelType, kModelGroup, 1)] =
        model3dtest::QuadWriter().Bytes();

    cJNAutoRefCount<cY3DTextureBindingFactory> factory(new cY3DTextureBindingFactory);
    factory->SetGDriver(driver);
    factory->SetResourceManager(rm.get());
    QP::spTextureBindingFactory = factory.get();

    cJNAutoRefCount<cIY3DResModel> model;
    ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kY3DResModelType, kModelGroup, 1), kIY3DResModelIID,
                                model.AsPPVoidParam(), 0, nullptr));
    cIY3DModelInstance* instance = nullptr;
    ASSERT_TRUE(model->GetModelInstance(0, &instance));
    cIY3DMeshAndMaterial* meshes = nullptr;
    ASSERT_TRUE(instance->QueryInterface(kIY3DMeshAndMaterialIID, reinterpret_cast<void**>(&meshes)));
    ASSERT_NE(meshes->Material(0).stages[0].GetBinding(), nullptr) << "the texture is bound";
    EXPECT_EQ(meshes->Material(0).stages[0].textureId, model3dtest::kQuadTexture)
        << "found, not the fallback";
    meshes->Release();

    // The unit quad seen straight on, turned a quarter of a right angle about its normal.
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
    camera->SetViewport(kSide, kSide);
    camera->SetOrtho(-0.8f, 0.8f, -0.8f, 0.8f, 1, 10);
    camera->SetPosition({0, 0, 5});
    camera->LookAt({0, 0, 0}, {0, 1, 0});
    cY3DMatrix3 turn(nY3D::kIdentity);
    turn.RotateZ(0.4f);
    cY3DTransform placement;
    placement.SetOrientation(turn);
    placement.SetTranslation({-0.28f, -0.64f, 0});
    instance->SetTransform(placement);

    ASSERT_NO_FATAL_FAILURE(DrawAlone(instance, camera.get()));
    const RGBAImage picture = ReadBack();

    // Each of the four texel colours covers a good share of the quad; the rest is the clear colour.
    const uint8 colours[5][3] = {
        {0xE0, 0x20, 0x20}, {0x20, 0xC0, 0x20}, {0x20, 0x40, 0xE0}, {0xF0, 0xE0, 0x20}, {26, 26, 77}};
    uint32 seen[5] = {};
    for (uint32 y = 0; y < kSide; ++y)
        for (uint32 x = 0; x < kSide; ++x) {
            const uint8* p = picture.At(x, y);
            for (int c = 0; c < 5; ++c)
                if (std::abs(p[0] - colours[c][0]) <= 2 && std::abs(p[1] - colours[c][1]) <= 2 &&
                    std::abs(p[2] - colours[c][2]) <= 2) {
                    ++seen[c];
                    break;
                }
        }
    for (int c = 0; c < 4; ++c)
        EXPECT_GT(seen[c], 300u) << "texel colour " << c;
    EXPECT_GT(seen[4], 500u) << "background";
    EXPECT_EQ(seen[0] + seen[1] + seen[2] + seen[3] + seen[4], kSide * kSide) << "no other colour";
    const std::string mismatch = MatchExpectedPicture("model3d/packed_textured_quad", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;

    instance->Release();
    model = nullptr;
    factory->Shutdown();
    QP::spTextureBindingFactory = nullptr;
}

} // namespace

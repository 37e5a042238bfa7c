// The model library drawing for real: a box built by the mesh builder under a directional light,
// given a material from the material manager whose one texture stage takes its coordinates from
// the camera-space position, held by a model instance with a transform, seen through an
// orthographic camera and drawn through the 3D driver on Mesa, then read back and compared with its
// expected picture. The renderer of drawing_support.h stands in for the city renderer's draw
// context.
#include "model3d/drawing/drawing_support.h"
#include "model3d/material/y3d_material_manager.h"
#include "model3d/material/y3d_res_material.h"
#include "model3d/mesh/y3d_mesh_builder.h"
#include "model3d/model3d_fakes.h"

namespace {

using namespace model3ddrawing;

TEST_F(ModelDrawing, ALitTexturedBoxThroughCameraMaterialAndInstance) {
    // A 4 x 4 checker of white and orange texels.
    uint32 texels[16];
    for (uint32 i = 0; i < 16; ++i)
        texels[i] = ((i / 4 + i % 4) % 2) ? 0xffff8000 : 0xffffffff;
    const uint32 texture = driver->CreateTexture(kGDInternalRGBA8, 4, 4, 1, kGDTextureHintNone);
    ASSERT_TRUE(
        driver->LoadTextureLevel(texture, 0, 0, 0, 4, 4, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0, texels));

    // The camera looks down on the box from above its +x, +z corner.
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
    camera->SetViewport(kSide, kSide);
    camera->SetOrtho(-2.2f, 2.2f, -2.2f, 2.2f, 1, 100);
    camera->SetPosition({6, 5, 8});
    camera->LookAt({0, 0, 0}, {0, 1, 0});

    // The box, white, lit from above and a little from +x and +z.
    cY3DMeshBuilder builder;
    builder.SetDirLight({0.36f, 0.8f, 0.48f});
    builder.C(nY3D::kColorWhite);
    cY3DVector3 corners[8];
    nY3D::MakeBoxCorners(cY3DBoundingBox(-1, -1, -1, 1, 1, 1), corners);
    nY3D::AddBoxMesh(builder, corners);

    // Its material: depth tested, textured on one stage with a repeat per world unit.
    cJNAutoRefCount<cY3DMaterialManager> manager(new cY3DMaterialManager());
    cY3DResMaterial record;
    record.renderFlags = kY3DMaterialDepthTest | kY3DMaterialTextured;
    record.depthFunc = kGDTestLessEqual;
    record.alphaFunc = kGDTestAlways;
    record.blendSource = kGDBlendOne;
    record.blendDest = kGDBlendZero;
    record.stageCount = 1;
    record.stages[0].textureId = 0x1234;
    record.stages[0].wrapS = record.stages[0].wrapT = kGDTexRepeat;
    record.stages[0].magFilter = record.stages[0].minFilter = kGDTexNearest;
    cY3DMaterial* material = nullptr;
    ASSERT_TRUE(manager->CreateMaterial(record, &material));
    material->stages[0].flags = cY3DTexStageInfo::kFlagScale;
    material->stages[0].scale = 1.0f;
    model3dtest::FakeBindingFactory factory;
    model3dtest::FakeBinding binding(texture); // its first word: the driver's texture
    material->stages[0].SetBinding(&binding);

    // The instance: the builder's mesh with the material, turned a little about Y.
    cJNAutoRefCount<cY3DModelInstance> instance(new cY3DModelInstance());
    instance->ModelData().meshes.push_back(builder.Mesh());
    instance->ModelData().materials.push_back(*material);
    material->Release();
    cY3DMatrix3 turn(nY3D::kIdentity);
    turn.RotateY(0.15f);
    cY3DTransform placement;
    placement.SetOrientation(turn);
    placement.SetTranslation({0.1f, -0.2f, 0});
    instance->SetTransform(placement);
    uint32 sort = 0;
    instance->GetSortValue(sort);
    EXPECT_EQ(sort, texture) << "instances sort by their texture";

    ASSERT_NO_FATAL_FAILURE(DrawAlone(instance.get(), camera.get()));
    const RGBAImage picture = ReadBack();

    // Every pixel is the clear colour, or one of the two texel colours shaded as its face is lit:
    // the top 0.7·0.8 + 0.3, the +x face 0.7·0.36 + 0.3, the +z face 0.7·0.48 + 0.3.
    const float shades[3] = {0.86f, 0.552f, 0.636f};
    uint32 faces[3] = {}, background = 0, texelsSeen[2] = {};
    for (uint32 y = 0; y < kSide; ++y) {
        for (uint32 x = 0; x < kSide; ++x) {
            const uint8* p = picture.At(x, y);
            if (p[0] == 26 && p[1] == 26 && p[2] == 77) {
                ++background;
                continue;
            }
            bool matched = false;
            for (int f = 0; f < 3 && !matched; ++f) {
                const int grey = int(shades[f] * 256 + 0.5f);
                for (int t = 0; t < 2 && !matched; ++t) {
                    const int want[3] = {grey, t ? int(shades[f] * 128 + 0.5f) : grey, t ? 0 : grey};
                    if (std::abs(p[0] - want[0]) <= 2 && std::abs(p[1] - want[1]) <= 2 &&
                        std::abs(p[2] - want[2]) <= 2) {
                        ++faces[f];
                        ++texelsSeen[t];
                        matched = true;
                    }
                }
            }
            EXPECT_TRUE(matched) << "pixel " << x << "," << y << " = " << int(p[0]) << " " << int(p[1]) << " "
                                 << int(p[2]);
        }
    }
    EXPECT_GT(background, 500u) << "the box stands inside the viewport";
    for (uint32 f = 0; f < 3; ++f)
        EXPECT_GT(faces[f], 200u) << "face " << f << " is seen";
    EXPECT_GT(texelsSeen[0], 300u) << "white texels";
    EXPECT_GT(texelsSeen[1], 300u) << "orange texels";
    const std::string mismatch = MatchExpectedPicture("model3d/lit_textured_box", picture, 2);
    EXPECT_TRUE(mismatch.empty()) << mismatch;

    instance = nullptr;
    EXPECT_EQ(binding.refs, 0u);
    driver->DeleteTextures(1, &texture);
}

} // namespace

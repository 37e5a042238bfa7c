// The starter models the packer generates from data/models/: each packed model and its colour
// texture read back through the resource manager with the model and texture factories, with the
// size, triangles and colours its description gives; broken descriptions are reported by file and
// line and leave the packing failed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/rules/rules_test_support.h"
#include "tools/built_data_file.h"
#include "tools/data_packer/data_packer.h"
#include "tools/data_packer/starter_models.h"
#include "util/text/jn_string.h"

namespace {

// The resource manager over the built data folder's starter models, with the model and texture
// factories registered as the game registers them.
class StarterModels : public ::testing::Test {
protected:
    void SetUp() override {
        rm = new cKWPersistResourceManager;
        rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
        rm->RegisterObjectFactory(0x3AB50E2A, kY3DFSHTextureType, new cY3DFSHTextureFactory);
        data.Open(*rm, kVXStarterModelFile);
    }

    cJNAutoRefCount<cKWPersistResourceManager> rm;
    cBuiltDataFile data;
};

TEST_F(StarterModels, ReadBackWithTheirShapesAndColours) {
    const struct {
        const char* name;
        uint32 model, texture;
        cY3DBoundingBox bounds;
        uint32 triangles;
        uint32 colours; // 0xRRGGBB, the first of the description
        uint32 colourCount;
        uint32 group = kVXStarterModelGroup;
    } table[] = {
        // walls box, gable roof, door and two windows: 12 + 8 + 3 x 12 triangles.
        {"box house", 1, 0x101, {-2.2f, 0, -1.7f, 2.2f, 3.6f, 1.7f}, 56, 0xE0D2AA, 4},
        // trunk box, three pyramids of 6 triangles each.
        {"tree", 2, 0x102, {-1.4f, 0, -1.4f, 1.4f, 5.0f, 1.4f}, 30, 0x7A5230, 3},
        {"sign post", 3, 0x103, {-0.7f, 0, -0.06f, 0.7f, 2.5f, 0.16f}, 36, 0x8A8A8A, 3},
        // Two piers and their caps, where network pieces' support models are looked for.
        {"overpass support", 0x20, 0x120, {-5.9f, -8.0f, -3.4f, 5.9f, 5.0f, 3.4f}, 48, 0x8A857C, 2, 0xBADB57F1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        cJNAutoRefCount<cIY3DResModel> model;
        ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kY3DResModelType, row.group, row.model),
                                    kIY3DResModelIID, model.AsPPVoidParam(), 0, nullptr));
        cY3DBoundingBox bounds;
        model->GetModelBounds(bounds);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR((&bounds.min.x)[axis], (&row.bounds.min.x)[axis], 1e-5f) << "axis " << axis;
            EXPECT_NEAR((&bounds.max.x)[axis], (&row.bounds.max.x)[axis], 1e-5f) << "axis " << axis;
        }

        cIY3DMeshAndMaterial* meshes = nullptr;
        ASSERT_TRUE(model->GetMeshAndMaterial(0, &meshes));
        ASSERT_EQ(meshes->MeshCount(), 1u);
        const cY3DMesh& mesh = meshes->Mesh(0);
        ASSERT_NE(mesh.GetIndexArray(), nullptr);
        EXPECT_EQ(mesh.GetIndexArray()->Indices().size(), row.triangles * 3);
        EXPECT_EQ(meshes->Material(0).stages[0].textureId, row.texture);
        // Every vertex samples the centre of a texel in the row of one of the model's colours.
        const cY3DVertexArray* vertices = mesh.GetVertexArray();
        ASSERT_EQ(vertices->GetFormat(), kGDVertexFormatV3F_T2F);
        for (uint32 i = 0; i < vertices->GetCount(); ++i) {
            const float* v =
                reinterpret_cast<const float*>(vertices->GetVertices() + i * vertices->GetStride());
            const float column = v[3] * kVXStarterTextureSide - 0.5f,
                        texelRow = v[4] * kVXStarterTextureSide - 0.5f;
            ASSERT_NEAR(column, std::round(column), 1e-4f) << "vertex " << i;
            ASSERT_NEAR(texelRow, std::round(texelRow), 1e-4f) << "vertex " << i;
            ASSERT_GE(column, 0.0f);
            ASSERT_LT(column, float(kVXStarterTextureSide));
            ASSERT_GE(texelRow, 0.0f);
            ASSERT_LT(texelRow, float(row.colourCount)) << "vertex " << i;
        }
        meshes->Release();

        cJNAutoRefCount<cIY3DResTexture> texture;
        ASSERT_TRUE(
            rm->GetResource(cKWPersistResourceKey(kY3DFSHTextureType, row.group, row.texture),
                            kIY3DResTextureIID, texture.AsPPVoidParam(), 0, nullptr));
        const cY3DTextureBufferInfo* info = texture->GetBufInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->width, kVXStarterTextureSide);
        EXPECT_EQ(info->height, kVXStarterTextureSide);
        EXPECT_EQ(info->frameCount, 1u);
        // Row 0 is the first colour: its last column at full brightness, its first darker.
        const uint8* pixels = info->pixels[0];
        EXPECT_EQ(load_le32(pixels + (kVXStarterTextureSide - 1) * 4), 0xFF000000u | row.colours);
        const uint32 dark = load_le32(pixels);
        EXPECT_EQ(dark >> 24, 0xFFu);
        EXPECT_LT(dark & 0xFF, (row.colours & 0xFF)) << std::hex << dark;
    }
}

// A model whose texture is found nowhere binds the fallback texture of the shared texture group;
// the data folder has it, so such a model still draws textured.
TEST_F(StarterModels, TheFallbackTextureIsInTheSharedTextureGroup) {
    cJNAutoRefCount<cIY3DResTexture> texture;
    ASSERT_TRUE(rm->GetResource(cKWPersistResourceKey(kY3DFSHTextureType, kY3DDefaultTextureGroup,
                                                      kY3DFallbackTextureID),
                                kIY3DResTextureIID, texture.AsPPVoidParam(), 0, nullptr));
    const cY3DTextureBufferInfo* info = texture->GetBufInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->width, kVXStarterTextureSide);
    ASSERT_EQ(info->height, kVXStarterTextureSide);
    const uint8* pixels = info->pixels[0];
    auto grey = [](uint8 g) { return 0xFF000000u | uint32(g) << 16 | uint32(g) << 8 | g; };
    EXPECT_EQ(load_le32(pixels), grey(kVXFallbackTextureLight));
    EXPECT_EQ(load_le32(pixels + 4 * 4), grey(kVXFallbackTextureDark)) << "the next square along a row";
    EXPECT_EQ(load_le32(pixels + 4 * kVXStarterTextureSide * 4), grey(kVXFallbackTextureDark))
        << "the next square down";
    EXPECT_EQ(load_le32(pixels + (5 * kVXStarterTextureSide + 5) * 4), grey(kVXFallbackTextureLight));
}

TEST(StarterModelSources, BrokenDescriptionsAreReportedByFileAndLine) {
    const std::string head = "model=7\ntexture=8\ncolour red=0xFF0000\n";
    const struct {
        std::string text;
        uint32 line;
        const char* message;
    } table[] = {
        {head + "box blue 0 0 0 1 1 1\n", 4, "not named"},
        {head + "box red 0 0 0 1 1\n", 4, "x0 y0 z0 x1 y1 z1"},
        {head + "box red 0 0 0 1 1 1 1\n", 4, "more than six"},
        {head + "box red 0 0 0 1 nan 1\n", 4, "x0 y0 z0"},
        {head + "box red 0 0 0 1 1e9 1\n", 4, "within 1000"},
        {head + "pyramid red 1 0 0 0 1 1\n", 4, "above the first"},
        {head + "cylinder red 0 0 0 1 1 1\n", 4, "unknown line"},
        {head + "colour red=0x00FF00\nbox red 0 0 0 1 1 1\n", 4, "named twice"},
        {"model=7\ntexture=8\ncolour red=0x1000000\n", 3, "0xRRGGBB"},
        {"model=0\ntexture=8\n", 1, "from 1"},
        {"group=0\n" + head, 1, "group=<group from 1>"},
        {head + "group=5\ngroup=6\nbox red 0 0 0 1 1 1\n", 5, "given twice (also at line 4)"},
        {head + "model=9\nbox red 0 0 0 1 1 1\n", 4, "given twice (also at line 1)"},
        {head + "texture=8\nbox red 0 0 0 1 1 1\n", 4, "given twice (also at line 2)"},
        {"texture=8\ncolour red=0xFF0000\nbox red 0 0 0 1 1 1\n", 0, "needs model="},
        {head, 0, "no solids"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        rulestest::ScratchFolder sources, out;
        sources.Write("models/broken.model", row.text);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "models/broken.model");
        EXPECT_EQ(errors[0].line, row.line);
        EXPECT_NE(errors[0].message.find(row.message), std::string::npos) << errors[0].message;
        EXPECT_FALSE(std::filesystem::exists(out / ("data/" + std::string(kVXStarterModelFile))));
    }

    // Seventeen colours overflow the texture's sixteen rows.
    std::string many = "model=7\ntexture=8\n";
    for (int i = 0; i < 17; ++i)
        many += "colour c" + std::to_string(i) + "=0x123456\n";
    // Two descriptions may not share a model instance.
    const std::string box = "colour red=0xFF0000\nbox red 0 0 0 1 1 1\n";
    rulestest::ScratchFolder sources, out;
    sources.Write("models/a.model", "model=7\ntexture=8\n" + box);
    sources.Write("models/b.model", "model=7\ntexture=9\n" + box);
    sources.Write("models/c.model", many);
    // One of another group may.
    sources.Write("models/d.model", "group=0x77\nmodel=7\ntexture=8\n" + box);
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].file, "models/b.model");
    EXPECT_EQ(errors[0].line, 1u);
    EXPECT_NE(errors[0].message.find("models/a.model"), std::string::npos) << errors[0].message;
    EXPECT_EQ(errors[1].file, "models/c.model");
    EXPECT_EQ(errors[1].line, 19u);
    EXPECT_NE(errors[1].message.find("more than 16 colours"), std::string::npos) << errors[1].message;
}

// A model's vertex and index blocks count their entries in 16 bits. A box is 24 vertices and 36
// indices: 2730 boxes fit the vertices but not the indices, whose count would be cut to its low 16
// bits and the model written broken; 2731 boxes pass the vertices' limit too.
TEST(StarterModelSources, ModelsPastTheBlocksSixteenBitCountsAreRefused) {
    const struct {
        int boxes;
        const char* message;
    } table[] = {{2730, "65535 indices"}, {2731, "65535 vertices"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.boxes);
        std::string text = "model=7\ntexture=8\ncolour red=0xFF0000\n";
        for (int i = 0; i < row.boxes; ++i)
            text += "box red 0 0 0 1 1 1\n";
        rulestest::ScratchFolder sources, out;
        sources.Write("models/big.model", text);
        std::vector<tVXPackError> errors;
        EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "models/big.model");
        EXPECT_NE(errors[0].message.find(row.message), std::string::npos) << errors[0].message;
        EXPECT_FALSE(std::filesystem::exists(out / ("data/" + std::string(kVXStarterModelFile))));
    }
}

} // namespace

// The model reader: the layouts of every accepted version, refusal of truncated, oversized and
// inconsistent records, the frames, instances and bounds a model hands out, and the binding of its
// textures through the texture-binding factory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "at_scope_end.h"
#include "framework/core/qp_pointers.h"
#include "live_heap.h"
#include "model3d/instance/y3d_model_instance.h"
#include "model3d/instance/y3d_model_instance_animated.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/model_fixtures.h"
#include "os/alerts.h"
#include "os/test_env.h"
#include "scoped_locale.h"
#include "util/data/jn_fast_allocator.h"

namespace model3dtest {
namespace {

TEST(Y3DResModel, TheQuadReadsWithItsBlocksMaterialAndBounds) {
    auto model = ReadModel(QuadWriter().Bytes());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->VertexBlocks().size(), 1u);
    const cY3DVertexArray* v = model->VertexBlocks()[0];
    EXPECT_EQ(v->GetFormat(), kGDVertexFormatV3F_T2F);
    EXPECT_EQ(v->GetStride(), 20);
    EXPECT_EQ(v->GetCount(), 4);
    EXPECT_EQ(v->GetPosition(2), cY3DVector3(1, 1, 0));
    EXPECT_EQ(model->IndexBlocks()[0]->Indices(), (std::vector<uint16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(model->PrimitiveBlocks()[0]->Primitives()[0], (cY3DPrimitiveData{kGDPrimTriangleList, 0, 6}));

    const cY3DMaterial& m = *model->Materials()[0];
    EXPECT_EQ(m.renderFlags, 0x2A | kY3DMaterialDepthWrites | kY3DMaterialColorWrites);
    EXPECT_EQ(m.alphaRef, 0x80);
    EXPECT_EQ(m.stageCount, 1);
    EXPECT_EQ(m.stages[0].textureId, kQuadTexture);
    EXPECT_EQ(m.stages[0].minFilter, kGDTexNearest); // filters are stored from version 1.5 on

    const cY3DAnimInfo* info = model->GetAnimInfo();
    EXPECT_EQ(info->frameCount, 1);
    EXPECT_EQ(info->frameRate, 1000);
    EXPECT_EQ(info->meshCount, 1);

    cY3DBoundingBox box;
    model->GetModelBounds(box);
    EXPECT_EQ(box.min, cY3DVector3(0, 0, 0));
    EXPECT_EQ(box.max, cY3DVector3(1, 1, 0));
}

// Models read, instanced, drawn a frame of and let go again and again, as a view at a new zoom
// loads them and a closed city drops them, leave no heap blocks alive.
TEST(Y3DResModel, ModelsReadInstancedAndLetGoAgainAndAgainKeepNothing) {
    const std::vector<uint8> bytes = QuadWriter(1, 5, 2).Bytes();
    const auto round = [&] {
        auto model = ReadModel(bytes);
        ASSERT_TRUE(model);
        cY3DModelData data;
        EXPECT_TRUE(model->GetModelFrame(1, &data));
        for (uint32 kind : {0u, 1u}) {
            cIY3DModelInstance* instance = nullptr;
            cIY3DModelInstanceAnimated* animated = nullptr;
            if (kind == 0 ? model->GetModelInstance(0, &instance) : model->GetModelInstance(1, &animated)) {
                if (instance)
                    instance->Release();
                if (animated)
                    animated->Release();
            }
        }
    };
    const int times = 100;
    const int64_t growth = LiveBlocksAddedBy(round, 5, times);
    if (growth >= 0)
        EXPECT_LT(growth, times / 10);
}

// Which chunks and header layouts each version has. The reader and the writer share no code: the
// stored vertex-block header is checked byte by byte.
TEST(Y3DResModel, EveryAcceptedVersionReadsInItsOwnLayout) {
    struct Case {
        uint16 major, minor;
        bool u16Format, filters, props, regPoints;
    };
    const Case cases[] = {
        {0, 7, false, false, false, false}, {1, 0, true, false, false, false},
        {1, 1, true, false, true, false},   {1, 2, true, false, true, true},
        {1, 3, true, false, true, true},    {1, 4, false, false, true, true},
        {1, 5, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        cY3DModelRecordWriter w = QuadWriter(c.major, c.minor);
        w.AddProperty({1, 2, "name", "value"});
        w.AddRegPoint("Fx_Smoke", {{{1, 2, 3}, {0, 1, 0}, 0.5f}});
        const std::vector<uint8> bytes = w.Bytes();
        // "3DMD" 8, "HEAD" 12, "VERT" tag, length and count 12: the first block's header at 32.
        ASSERT_EQ(std::memcmp(bytes.data() + 20, "VERT", 4), 0);
        EXPECT_EQ(load_le16(bytes.data() + 34), 4); // vertex count
        if (c.u16Format) {
            EXPECT_EQ(load_le16(bytes.data() + 36), kGDVertexFormatV3F_T2F);
            EXPECT_EQ(load_le16(bytes.data() + 38), 20);
        } else {
            EXPECT_EQ(load_le32(bytes.data() + 36), uint32(kGDVertexFormatV3F_T2F));
        }
        auto model = ReadModel(bytes);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->VertexBlocks()[0]->GetPosition(1), cY3DVector3(1, 0, 0));
        EXPECT_EQ(model->Materials()[0]->stages[0].minFilter, c.filters ? kGDTexNearest : 0);
        EXPECT_EQ(model->GetAnimInfo()->properties.size(), c.props ? 1u : 0u);
        EXPECT_EQ(model->GetAnimInfo()->regPoints.Find("fx_smoke") != nullptr, c.regPoints);
    }
    for (auto [major, minor] : {std::pair{1, 6}, {2, 0}, {3, 1}}) {
        SCOPED_TRACE(testing::Message() << major << "." << minor);
        std::vector<uint8> bytes = QuadWriter(1, 5).Bytes();
        store_le16(bytes.data() + 16, static_cast<uint16>(major));
        store_le16(bytes.data() + 18, static_cast<uint16>(minor));
        EXPECT_FALSE(ReadModel(bytes));
    }
}

TEST(Y3DResModel, EveryTruncationOfAModelIsRefused) {
    cY3DModelRecordWriter w = QuadWriter();
    w.AddProperty({1, 2, "name", "value"});
    w.AddRegPoint("hose", {{{1, 2, 3}, {0, 1, 0}, 0.5f}});
    const std::vector<uint8> bytes = w.Bytes();
    ASSERT_TRUE(ReadModel(bytes));
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadModel(std::vector<uint8>(bytes.begin(), bytes.begin() + n))) << n << " bytes";
}

// Records whose counts, sizes or indices do not fit what they hold are refused whole.
TEST(Y3DResModel, OversizedAndInconsistentRecordsAreRefused) {
    const std::vector<uint8> good = QuadWriter().Bytes();
    struct Patch {
        const char* what;
        size_t offset;
        uint32 value;
        int width;
    };
    // Offsets in the 1.5 quad: VERT count 28, block flags 32, vertex count 34, format 36; the INDX
    // chunk at 120 (count 128, element size 134, index count 136, indices from 138).
    ASSERT_EQ(std::memcmp(good.data() + 120, "INDX", 4), 0);
    const Patch patches[] = {
        {"a block count far past the record", 28, 0x40000000, 4},
        {"more vertices than the record holds", 34, 0xFFFF, 2},
        {"a format that is no vertex format", 36, 0x1234, 4},
        {"a format without a position", 36, kGDVertexFormatNone, 4},
        {"an index block of 32-bit elements", 134, 4, 2},
        {"more indices than the record holds", 136, 0xFFFF, 2},
        {"an index past the vertex count", 138 + 4, 4, 2},
    };
    for (const Patch& p : patches) {
        std::vector<uint8> bytes = good;
        if (p.width == 2)
            store_le16(bytes.data() + p.offset, static_cast<uint16>(p.value));
        else
            store_le32(bytes.data() + p.offset, p.value);
        EXPECT_FALSE(ReadModel(bytes)) << p.what;
    }

    // A stride that is not its format's own (versions up to 1.3 store both).
    std::vector<uint8> stride = QuadWriter(1, 3).Bytes();
    store_le16(stride.data() + 38, 16);
    EXPECT_FALSE(ReadModel(stride));

    // A primitive reaching past its index block, and one of an unknown kind.
    cY3DModelRecordWriter past = QuadWriter();
    past.AddPrimitives({{kGDPrimTriangleList, 3, 6}});
    past.AddMesh("past", {{0, 0, 1, 0}});
    EXPECT_FALSE(ReadModel(past.Bytes()));
    cY3DModelRecordWriter kind = QuadWriter();
    kind.AddPrimitives({{static_cast<eGDPrimType>(99), 0, 3}});
    EXPECT_FALSE(ReadModel(kind.Bytes()));

    // Three texture stages: a material holds two.
    cY3DModelRecordWriter stages = QuadWriter();
    stages.AddMaterial(TexturedMaterial());
    std::vector<uint8> three = stages.Bytes();
    const std::vector<uint8> one = QuadWriter().Bytes();
    // The second material starts where the quad's MATS chunk ended; its stage count is byte 15.
    const size_t second = [&] {
        for (size_t i = 0; i + 4 <= one.size(); ++i)
            if (std::memcmp(one.data() + i, "ANIM", 4) == 0)
                return i;
        return size_t(0);
    }();
    ASSERT_NE(second, 0u);
    ASSERT_EQ(three[second + 15], 1);
    three[second + 15] = 3;
    EXPECT_FALSE(ReadModel(three));
}

TEST(Y3DResModel, MeshesNamingMissingBlocksAreDroppedAndTheRestKept) {
    cY3DModelRecordWriter w = QuadWriter();
    for (int m = 1; m < 7; ++m)
        w.AddMaterial(TexturedMaterial());
    w.AddMesh("material 7 of 7", {{0, 0, 0, 7}});
    w.AddMesh("negative vertex block", {{-1, 0, 0, 0}});
    w.AddMesh("material 6", {{0, 0, 0, 6}});
    auto model = ReadModel(w.Bytes());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetAnimInfo()->meshCount, 2);
    ASSERT_EQ(model->Meshes().size(), 2u);
    EXPECT_EQ(model->Meshes()[1].name, "material 6");
}

// Trailing stages without a texture are dropped; a base stage before them keeps its texture.
TEST(Y3DResModel, StagesWithoutATextureAtTheEndAreDropped) {
    struct Case {
        uint32 first, second;
        uint8 stages;
        uint8 kept;
    };
    for (const Case& c :
         {Case{0x55, 0, 2, 1}, Case{0, 0, 1, 0}, Case{0x55, 0x66, 2, 2}, Case{0, 0x66, 2, 2}}) {
        cY3DResMaterial m = TexturedMaterial(c.first);
        m.stageCount = c.stages;
        m.stages[1].textureId = c.second;
        cY3DModelRecordWriter w = QuadWriter();
        w.AddMaterial(m);
        auto model = ReadModel(w.Bytes());
        ASSERT_TRUE(model);
        EXPECT_EQ(model->Materials()[1]->stageCount, c.kept) << c.first << " " << c.second;
    }
}

TEST(Y3DResModel, PropertiesSortAndRegistrationPointsMergeUnderLowerCaseNames) {
    cY3DModelRecordWriter w = QuadWriter();
    w.AddProperty({0, 5, "five", "a"});
    w.AddProperty({0, -3, "minus three", "b"});
    w.AddProperty({0, 2, "two", "c"});
    w.AddRegPoint("FX_Smoke", {{{1, 0, 0}, {0, 1, 0}, 0.25f}});
    w.AddRegPoint("hose", {{{0, 0, 0}, {1, 0, 0}, 0}});
    w.AddRegPoint("fx_smoke", {{{2, 0, 0}, {0, 0, 1}, 0.5f}, {{3, 0, 0}, {0, 0, 1}, 0.75f}});
    auto model = ReadModel(w.Bytes());
    ASSERT_TRUE(model);
    const auto& props = model->GetAnimInfo()->properties;
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[0].name, "minus three");
    EXPECT_EQ(props[1].name, "two");
    EXPECT_EQ(props[2].value, "a");
    const auto* smoke = model->GetAnimInfo()->regPoints.Find("fx_smoke");
    ASSERT_NE(smoke, nullptr);
    ASSERT_EQ(smoke->size(), 3u);
    EXPECT_EQ((*smoke)[0].position.x, 1);
    EXPECT_EQ((*smoke)[2].angle, 0.75f);
    EXPECT_EQ(model->GetAnimInfo()->regPoints.Find("FX_Smoke"), nullptr);
}

// Registration point names fold A-Z only, whatever the C library's locale: under a Latin-1 one the
// lead byte of a UTF-8 "\xC3\x89" was folded to another byte, and the name was found under no
// spelling; a name in Latin-1 bytes changed too.
TEST(Y3DResModel, RegistrationPointNamesFoldEnglishLettersOnlyUnderALatin1Locale) {
    ScopedLocale latin1("de_DE.ISO-8859-1");
    if (!latin1.Active())
        GTEST_SKIP() << latin1.Missing();
    cY3DModelRecordWriter w = QuadWriter();
    w.AddRegPoint("FX_Caf\xC3\x89", {{{1, 0, 0}, {0, 1, 0}, 0.25f}});
    w.AddRegPoint("\xC9TAGE", {{{2, 0, 0}, {0, 1, 0}, 0.5f}});
    auto model = ReadModel(w.Bytes());
    ASSERT_TRUE(model);
    EXPECT_NE(model->GetAnimInfo()->regPoints.Find("fx_caf\xC3\x89"), nullptr);
    EXPECT_NE(model->GetAnimInfo()->regPoints.Find("\xC9tage"), nullptr);
}

// The animation chunk stores the play mode as a u16 and the option as a u32 (each keeps its low
// byte), and a registration point's transform count is a u16: a record laid out by hand, byte by
// byte, against both the reader and the writer.
TEST(Y3DResModel, AnimationAndRegistrationPointFieldsHaveTheirStoredWidths) {
    std::vector<uint8> bytes;
    auto u8 = [&](uint32 v) { bytes.push_back(static_cast<uint8>(v)); };
    auto u16 = [&](uint32 v) { u8(v & 0xFF), u8(v >> 8); };
    auto u32 = [&](uint32 v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto f32 = [&](float f) {
        uint32 v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    auto chunk = [&](const char* tag, uint32 length) {
        bytes.insert(bytes.end(), tag, tag + 4);
        u32(length);
    };
    chunk("3DMD", 172);
    chunk("HEAD", 4), u16(1), u16(2);
    for (const char* empty : {"VERT", "INDX", "PRIM", "MATS"})
        chunk(empty, 4), u32(0);
    const size_t anim = bytes.size();
    chunk("ANIM", 16), u16(2), u16(500), u16(2), u32(0), f32(0.0f), u16(0);
    chunk("PROP", 4), u32(0);
    chunk("REGP", 68), u32(1);
    u8(5), bytes.insert(bytes.end(), {'H', 'o', 's', 'e', 0});
    u16(2);
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, 0.5f, 4.0f, 5.0f, 6.0f, 1.0f, 0.0f, 0.0f, 0.25f})
        f32(f);
    ASSERT_EQ(bytes.size(), 180u);

    cY3DModelRecordWriter w(1, 2);
    w.SetAnimation(2, 500, 2);
    w.AddRegPoint("Hose", {{{1, 2, 3}, {0, 1, 0}, 0.5f}, {{4, 5, 6}, {1, 0, 0}, 0.25f}});
    EXPECT_EQ(w.Bytes(), bytes);

    // The play mode's and the option's high bytes are stored but not kept.
    store_le16(bytes.data() + anim + 12, 0x0102);
    store_le32(bytes.data() + anim + 14, 0x11223344);
    const float value = 2.5f;
    uint32 word;
    std::memcpy(&word, &value, 4);
    store_le32(bytes.data() + anim + 18, word);
    auto model = ReadModel(bytes);
    ASSERT_TRUE(model);
    const cY3DAnimInfo* info = model->GetAnimInfo();
    EXPECT_EQ(info->frameCount, 2);
    EXPECT_EQ(info->frameRate, 500);
    EXPECT_EQ(info->playMode, 0x02);
    EXPECT_EQ(info->option, 0x44);
    EXPECT_EQ(info->value, 2.5f);
    const auto* hose = info->regPoints.Find("hose");
    ASSERT_NE(hose, nullptr);
    ASSERT_EQ(hose->size(), 2u);
    EXPECT_EQ((*hose)[1].position, cY3DVector3(4, 5, 6));
    EXPECT_EQ((*hose)[1].angle, 0.25f);
}

// Every mesh frame's blocks are checked against each other, but a block is walked once, not once
// for every frame that names it: 65,535 meshes over one block of 65,535 indices and one of 65,535
// primitives read at once, and one index or primitive out of range still refuses the record.
TEST(Y3DResModel, ManyMeshesOverLargeBlocksAreCheckedOnce) {
    auto record = [](uint16 lastIndex, uint32 lastCount) {
        cY3DModelRecordWriter w(1, 5);
        const QuadVertex quad[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}};
        w.AddVertices(kGDVertexFormatV3F_T2F, quad, 4);
        std::vector<uint16> indices(0xFFFF, 2);
        indices.back() = lastIndex;
        w.AddIndices(indices);
        std::vector<cY3DPrimitiveData> primitives(0xFFFF, {kGDPrimTriangleList, 0, 3});
        primitives.back().count = lastCount;
        w.AddPrimitives(primitives);
        w.AddMaterial(TexturedMaterial());
        w.SetAnimation(1, 1000);
        for (uint32 m = 0; m < 0xFFFF; ++m)
            w.AddMesh("", {{0, 0, 0, 0}});
        return w.Bytes();
    };
    auto model = ReadModel(record(3, 0xFFFF));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetAnimInfo()->meshCount, 0xFFFF);
    EXPECT_FALSE(ReadModel(record(4, 3))) << "an index past the vertices";
    EXPECT_FALSE(ReadModel(record(3, 0x10000))) << "a primitive past the indices";
}

TEST(Y3DResModel, FramesInstancesAndAnEmptyIndexSlot) {
    // Frame 1 draws a second vertex block straight from its vertices (index block 1 is empty).
    cY3DModelRecordWriter w(1, 5);
    const QuadVertex quad[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}};
    const QuadVertex far[3] = {{5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {5, 0, 9, 0, 0}};
    w.AddVertices(kGDVertexFormatV3F_T2F, quad, 4);
    w.AddVertices(kGDVertexFormatV3F_T2F, far, 3);
    w.AddIndices({0, 1, 2});
    w.AddIndices({});
    w.AddPrimitives({{kGDPrimTriangleList, 0, 3}});
    w.AddMaterial(TexturedMaterial());
    w.SetAnimation(2);
    w.AddMesh("m", {{0, 0, 0, 0}, {1, 1, 0, 0}});
    auto model = ReadModel(w.Bytes());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->IndexBlocks()[1], nullptr);

    cY3DModelData data;
    ASSERT_TRUE(model->GetModelFrame(1, &data));
    ASSERT_EQ(data.meshes.size(), 1u);
    EXPECT_EQ(data.meshes[0].GetVertexArray(), model->VertexBlocks()[1]);
    EXPECT_EQ(data.meshes[0].GetIndexArray(), nullptr);
    EXPECT_EQ(data.materials[0].valid, 1);
    EXPECT_FALSE(model->GetModelFrame(2, &data));

    cY3DBoundingBox box;
    model->GetModelBounds(box);
    EXPECT_EQ(box.min, cY3DVector3(0, 0, 0));
    EXPECT_EQ(box.max, cY3DVector3(6, 1, 9));

    cIY3DModelInstanceAnimated* animated = nullptr;
    ASSERT_TRUE(model->GetModelInstance(1, &animated));
    EXPECT_EQ(animated->GetFrameCount(), 2);
    EXPECT_EQ(animated->GetResModel(), static_cast<cIY3DResModel*>(model.get()));
    animated->Release();
    cIY3DModelInstance* instance = nullptr;
    EXPECT_FALSE(model->GetModelInstance(2, &instance));
    EXPECT_EQ(instance, nullptr);
    // With the heap exhausted neither kind of instance is made, and nothing is handed out.
    tJNFastAllocationFailures = 1;
    EXPECT_FALSE(model->GetModelInstance(0, &instance));
    EXPECT_EQ(instance, nullptr);
    tJNFastAllocationFailures = 1;
    EXPECT_FALSE(model->GetModelInstance(1, &animated));
    EXPECT_EQ(animated, nullptr);
    cIY3DMeshAndMaterial* list = nullptr;
    ASSERT_TRUE(model->GetMeshAndMaterial(0, &list));
    EXPECT_EQ(list->Mesh(0).GetIndexArray(), model->IndexBlocks()[0]);
    list->Release();

    // A model whose frames use only empty vertex blocks has an empty box.
    cY3DModelRecordWriter empty(1, 5);
    empty.AddVertices(kGDVertexFormatV3F_T2F, nullptr, 0);
    empty.AddIndices({});
    empty.AddPrimitives({});
    empty.AddMaterial(TexturedMaterial());
    empty.AddMesh("nothing", {{0, 0, 0, 0}});
    auto nothing = ReadModel(empty.Bytes());
    ASSERT_TRUE(nothing);
    nothing->GetModelBounds(box);
    EXPECT_TRUE(box.IsEmpty());
}

// A texture-binding factory that knows some keys and records every key asked for.
class KeyedBinding final : public cY3DTextureBinding {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 refs = 0;
};

class KeyedBindingFactory final : public cIY3DTextureBindingFactory {
public:
    KeyedBindingFactory() { QP::spTextureBindingFactory = this; }
    ~KeyedBindingFactory() { QP::spTextureBindingFactory = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        asked.push_back(key);
        auto it = known.find({key.mGroup, key.mInstance});
        if (it == known.end())
            return false;
        it->second.AddRef();
        *out = &it->second;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 0; }

    std::map<std::pair<uint32, uint32>, KeyedBinding> known;
    std::vector<cKWPersistResourceKey> asked;
};

// An additive model's first material goes without depth writes and with an unmodulated texture in
// every frame an animated instance shows, not only in the frame it was made with.
TEST(Y3DResModel, AnAdditiveModelKeepsItsDrawingInEveryFrame) {
    cY3DModelRecordWriter w(1, 5);
    const QuadVertex quad[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}};
    w.AddVertices(kGDVertexFormatV3F_T2F, quad, 4);
    w.AddIndices({0, 1, 2});
    w.AddPrimitives({{kGDPrimTriangleList, 0, 3}});
    cY3DResMaterial additive = TexturedMaterial();
    additive.renderFlags |= kY3DMaterialDepthWrites;
    additive.blendSource = kGDBlendDstColor;
    additive.blendDest = kGDBlendOne;
    w.AddMaterial(additive);
    w.SetAnimation(3);
    w.AddMesh("glow", std::vector<cY3DResModel::cFrameEntry>(3, {0, 0, 0, 0}));
    auto model = ReadModel(w.Bytes());
    ASSERT_TRUE(model);
    cIY3DModelInstanceAnimated* made = nullptr;
    ASSERT_TRUE(model->GetModelInstance(0, &made));
    cJNAutoRefCount<cY3DModelInstanceAnimated> a(static_cast<cY3DModelInstanceAnimated*>(made));
    made->Release();
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(testing::Message() << "frame " << a->GetFrame());
        EXPECT_EQ(a->Material(0).renderFlags & kY3DMaterialDepthWrites, 0);
        EXPECT_EQ(a->Material(0).stages[0].envMode, 0);
        EXPECT_EQ(a->GetDrawAttributes().flags & 0x0E, 0x0E);
        a->IncrementFrame();
    }
    // The model's own material is left as it was read.
    cY3DModelData data;
    ASSERT_TRUE(model->GetModelFrame(1, &data));
    EXPECT_NE(data.materials[0].renderFlags & kY3DMaterialDepthWrites, 0);
}

TEST(Y3DResModel, TexturesBindFromTheSharedGroupThenTheModelsGroupThenTheFallback) {
    constexpr uint32 kModelGroup = 0x5500AA00;
    KeyedBindingFactory factory;
    KeyedBinding& shared = factory.known[{kY3DDefaultTextureGroup, 0x10}];
    KeyedBinding& own = factory.known[{kModelGroup, 0x20}];
    KeyedBinding& fallback = factory.known[{kY3DDefaultTextureGroup, kY3DFallbackTextureID}];

    cY3DModelRecordWriter w = QuadWriter();
    cY3DResMaterial two = TexturedMaterial(0x10);
    two.stageCount = 2;
    two.stages[1].textureId = 0x20;
    w.AddMaterial(two);
    w.AddMaterial(TexturedMaterial(0x30)); // found nowhere
    w.AddMesh("two", {{0, 0, 0, 1}});
    w.AddMesh("missing", {{0, 0, 0, 2}});
    auto model = ReadModel(w.Bytes(), kModelGroup);
    ASSERT_TRUE(model);
    TempFolder folder;
    const std::string console = folder / "console.log";
    ASSERT_TRUE(platform::SetConsoleLogFile(console));
    const AtScopeEnd undoConsoleLogFile([] { platform::SetConsoleLogFile(""); });
    {
        cY3DModelData data;
        ASSERT_TRUE(model->GetModelFrame(0, &data));
        EXPECT_EQ(data.materials[1].stages[0].GetBinding(), &shared);
        EXPECT_EQ(data.materials[1].stages[1].GetBinding(), &own);
        EXPECT_EQ(data.materials[2].stages[0].GetBinding(), &fallback);
        EXPECT_EQ(data.materials[2].stages[0].textureId, 0u);
        // The shared materials keep the bindings; each copy holds one more reference.
        EXPECT_EQ(model->Materials()[1]->stages[0].GetBinding(), &shared);
        EXPECT_EQ(shared.refs, 2u);
        EXPECT_EQ(fallback.refs, 4u); // the quad's own texture is found nowhere either
    }
    const std::vector<cKWPersistResourceKey> expected = {
        {kY3DTextureType, kY3DDefaultTextureGroup, kQuadTexture},
        {kY3DTextureType, kModelGroup, kQuadTexture},
        {kY3DTextureType, kY3DDefaultTextureGroup, kY3DFallbackTextureID},
        {kY3DTextureType, kY3DDefaultTextureGroup, 0x10},
        {kY3DTextureType, kY3DDefaultTextureGroup, 0x20},
        {kY3DTextureType, kModelGroup, 0x20},
        {kY3DTextureType, kY3DDefaultTextureGroup, 0x30},
        {kY3DTextureType, kModelGroup, 0x30},
        {kY3DTextureType, kY3DDefaultTextureGroup, kY3DFallbackTextureID},
    };
    EXPECT_EQ(factory.asked, expected);
    // Each texture found nowhere is reported once, naming the model and the groups looked in; the
    // textures that were found are not.
    const std::string missing = "texture 0x00000030 is in neither group 0x1ABE787D nor 0x5500AA00; drawn "
                                "with the fallback texture";
    // Bound once: a second frame asks for nothing more, and says nothing more.
    {
        cY3DModelData again;
        ASSERT_TRUE(model->GetModelFrame(0, &again));
        EXPECT_EQ(factory.asked.size(), expected.size());
    }
    model = nullptr;
    EXPECT_EQ(shared.refs, 0u);
    EXPECT_EQ(own.refs, 0u);
    EXPECT_EQ(fallback.refs, 0u);
    factory.known.erase({kY3DDefaultTextureGroup, kY3DFallbackTextureID});
    auto second = ReadModel(w.Bytes(), kModelGroup);
    ASSERT_TRUE(second);
    cY3DModelData untextured;
    ASSERT_TRUE(second->GetModelFrame(0, &untextured));
    EXPECT_EQ(untextured.materials[2].stages[0].GetBinding(), nullptr);
    second = nullptr;
    platform::SetConsoleLogFile("");
    const std::string log = ReadFile(console);
    EXPECT_NE(log.find(missing), std::string::npos) << log;
    EXPECT_NE(log.find("texture 0x00000030 is in neither group 0x1ABE787D nor 0x5500AA00; the fallback "
                       "texture is missing too, drawn untextured"),
              std::string::npos)
        << log;
    size_t lines = 0;
    for (size_t at = log.find(missing); at != std::string::npos; at = log.find(missing, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_EQ(log.find("texture 0x00000010"), std::string::npos) << log;
}

TEST(Y3DResModel, TheFactoryMakesOnlyModelsAndWritesNothing) {
    cJNAutoRefCount<cY3DResModelFactory> factory(new cY3DResModelFactory);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(factory->CreateInstance(0x7AB50E44, kIY3DResModelIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(factory->CreateInstance(kY3DResModelType, 0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kY3DResModelType, kIKWPersistResourceIID, &out));
    auto* resource = static_cast<cIKWPersistResource*>(out);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord(QuadWriter().Bytes()));
    resource->SetType(0x1234);
    EXPECT_FALSE(factory->SerialRead(*resource, *record)); // not of the model type
    resource->SetType(kY3DResModelType);
    EXPECT_TRUE(factory->SerialRead(*resource, *record));
    EXPECT_FALSE(factory->SerialWrite(*resource, *record));
    resource->Release();
}

} // namespace
} // namespace model3dtest

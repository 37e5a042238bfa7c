// How the driver's draws become GL draws: strips, fans and quads as indexed triangle lists, merged
// batches, splitting at state changes, and draws larger than the vertex buffer.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gdriver/driver/index_generators.h"
#include "gdriver/driver/primitive_manager.h"
#include "gdriver/driver_fixture.h"

namespace {

using namespace nKGLDX7;

std::vector<uint16> Generated(void (*generate)(uint32, uint16*), uint32 vertices, uint32 count) {
    std::vector<uint16> out(count + 4, 0xeeee);
    generate(vertices, out.data());
    for (uint32 i = count; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xeeee) << "written past the counted space at " << i;
    out.resize(count);
    return out;
}

TEST(IndexGenerators, StripsFansAndQuadsBecomeTriangleLists) {
    using V = std::vector<uint16>;
    EXPECT_EQ(Generated(GenerateIndexedTriListForQuads, 4, QuadIndexCount(4)), (V{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Generated(GenerateIndexedTriListForQuadStrip, 6, QuadStripIndexCount(6)),
              (V{0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}));
    EXPECT_EQ(Generated(GenerateIndexedTriListForTriangleStrip, 5, StripIndexCount(5)),
              (V{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    EXPECT_EQ(Generated(GenerateIndexedTriListForTriangleFan, 5, StripIndexCount(5)), (V{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    // Counts that are no whole primitives give only whole ones, never more than counted.
    EXPECT_EQ(Generated(GenerateIndexedTriListForQuads, 6, QuadIndexCount(6)).size(), 6u);
    EXPECT_EQ(Generated(GenerateIndexedTriListForQuadStrip, 5, QuadStripIndexCount(5)).size(), 6u);
    EXPECT_EQ(StripIndexCount(2), 0u);
    // Counted wide: three indices a triangle of a strip past 2^32 / 3 do not fit 32 bits.
    EXPECT_EQ(StripIndexCount(0x60000002u), uint64(0x60000000u) * 3);
    EXPECT_EQ(QuadStripIndexCount(0x60000002u), uint64(0x30000000u) * 6);
}

TEST(IndexGenerators, IndexedFormsReportTheirRangeAndRebase) {
    const uint16 quad[] = {0, 5, 6, 1};
    uint32 lowest = 0, highest = 0;
    MinMaxIndex(4u, quad, lowest, highest);
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 6u);
    const uint32 wide[] = {70004, 70001, 70002, 70003};
    MinMaxIndex(4u, wide, lowest, highest);
    EXPECT_EQ(lowest, 70001u);
    uint16 out[6];
    GenerateIndexedTriListForIndexedQuads(4u, wide, lowest, out);
    EXPECT_EQ(std::vector<uint16>(out, out + 6), (std::vector<uint16>{3, 0, 1, 3, 1, 2}));
    const uint8 strip[] = {3, 4, 5, 6};
    GenerateIndexedTriListForIndexedTriangleStrip(4u, strip, 3, out);
    EXPECT_EQ(std::vector<uint16>(out, out + 6), (std::vector<uint16>{0, 1, 2, 2, 1, 3}));
}

using Batches = RecordedDriver;

std::vector<sVF_V3F_C4UB> Vertices(uint32 count) {
    std::vector<sVF_V3F_C4UB> v(count);
    for (uint32 i = 0; i < count; ++i)
        v[i] = {float(i), float(i % 7), 0.5f, 0xff00ff00u};
    return v;
}

TEST_F(Batches, ConsecutiveListsAreDrawnAsOneDraw) {
    const auto v = Vertices(12);
    const uint16 indices[] = {0, 1, 2, 2, 1, 3};
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    driver->DrawElements(kGDPrimTriangleList, 6, kGDTypeUnsignedShort, indices);
    driver->DrawElements(kGDPrimTriangleList, 6, kGDTypeUnsignedShort, indices);
    // Two strips become one indexed list; the second one's indices follow its own vertices.
    driver->DrawArrays(kGDPrimTriangleStrip, 0, 4);
    driver->DrawArrays(kGDPrimTriangleStrip, 4, 4);
    driver->Flush();
    const auto draws = gl().Named("DrawElements");
    ASSERT_EQ(draws.size(), 1u) << "all four draws merge into one triangle list";
    EXPECT_EQ(draws[0].Arg(0), GL_TRIANGLES);
    EXPECT_EQ(draws[0].Arg(1), 6 + 6 + 6 + 6);
    EXPECT_EQ(gl().Count("DrawArrays"), 0u);
}

TEST_F(Batches, AStateChangeOrAnotherKindStartsANewDraw) {
    const auto v = Vertices(8);
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->DepthFunc(kGDTestAlways); // flushes
    driver->DrawArrays(kGDPrimTriangleList, 3, 3);
    driver->DrawArrays(kGDPrimLineStrip, 0, 4); // never merged
    driver->DrawArrays(kGDPrimLineStrip, 4, 4);
    const uint16 indices[] = {0, 1, 2};
    driver->DrawElements(kGDPrimTriangleList, 3, kGDTypeUnsignedShort, indices);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3); // not indexed after indexed: a new draw
    driver->Flush();
    // Draws come out in order: list, list, strip, strip, indexed list, list.
    std::vector<std::string> kinds;
    for (const GLCall& call : gl().calls)
        if (call.name == "DrawArrays" || call.name == "DrawElements")
            kinds.push_back(call.name + (call.Arg(0) == GL_LINE_STRIP ? " strip" : ""));
    EXPECT_EQ(kinds, (std::vector<std::string>{"DrawArrays", "DrawArrays", "DrawArrays strip", "DrawArrays strip",
                                               "DrawElements", "DrawArrays"}));
    EXPECT_LT(gl().Find("DrawArrays"), gl().Find("DepthFunc")) << "the queue is drawn before the state changes";
}

TEST_F(Batches, DrawsLargerThanTheBufferGoInWholeParts) {
    const auto v = Vertices(9000);
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    driver->DrawArrays(kGDPrimTriangleList, 0, 9000);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    driver->Flush();
    const auto draws = gl().Named("DrawArrays");
    uint32 vertices = 0;
    for (const GLCall& d : draws) {
        EXPECT_EQ(uint32(d.Arg(2)) % 3, 0u) << "whole triangles";
        vertices += uint32(d.Arg(2));
    }
    EXPECT_EQ(vertices, 9000u);
    // A fan cannot be cut: refused with an error, nothing drawn.
    gl().Clear();
    driver->DrawArrays(kGDPrimTriangleFan, 0, 9000);
    EXPECT_EQ(driver->GetError(), kGDErrorResource);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawElements"), 0u);
}

// Strips and quad strips longer than the buffer (and than 16-bit index space allows as one list)
// go in parts that share their seam vertices, so every triangle of the strip is drawn once.
TEST_F(Batches, LongStripsAndQuadStripsDrawEveryTriangleInParts) {
    const auto v = Vertices(30001);
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    const struct {
        eGDPrimType type;
        uint32 vertices, indices;
    } cases[] = {
        {kGDPrimTriangleStrip, 30000, 3 * 29998},
        {kGDPrimQuadStrip, 30000, 6 * 14999},
        {kGDPrimQuadStrip, 30001, 6 * 14999}, // the odd last vertex makes no quad
    };
    for (const auto& c : cases) {
        gl().Clear();
        driver->DrawArrays(c.type, 0, int32(c.vertices));
        EXPECT_EQ(driver->GetError(), kGDErrorNone);
        driver->Flush();
        uint32 indices = 0;
        for (const GLCall& d : gl().Named("DrawElements")) {
            EXPECT_EQ(d.Arg(0), GL_TRIANGLES);
            indices += uint32(d.Arg(1));
        }
        EXPECT_EQ(indices, c.indices) << c.type << " of " << c.vertices;
    }
}

TEST_F(Batches, StripsLargerThanTheBufferGoOnWhereTheLastPartEnded) {
    // Strips repeat the last vertices of a part, so no triangle or segment is lost at a seam:
    // 9000 vertices make 8998 triangles or quad halves, 8999 segments, 4500 quads, 4500 lines.
    const auto v = Vertices(9000);
    const struct {
        eGDPrimType type;
        const char* call;
        int32 perDraw; // what one GL draw of n counted adds: n - perDraw
        uint32 expected;
    } cases[] = {
        {kGDPrimTriangleStrip, "DrawElements", 0, 3 * 8998},
        {kGDPrimQuadStrip, "DrawElements", 0, 3 * 8998},
        {kGDPrimQuads, "DrawElements", 0, 6 * 2250},
        {kGDPrimLineStrip, "DrawArrays", 1, 8999},
        {kGDPrimLines, "DrawArrays", 0, 9000},
        {kGDPrimPoints, "DrawArrays", 0, 9000},
    };
    for (const auto& c : cases) {
        gl().Clear();
        driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
        driver->DrawArrays(c.type, 0, 9000);
        EXPECT_EQ(driver->GetError(), kGDErrorNone) << c.type;
        driver->Flush();
        uint32 total = 0;
        for (const GLCall& d : gl().Named(c.call))
            total += uint32(d.Arg(c.call == std::string("DrawArrays") ? 2 : 1)) - uint32(c.perDraw);
        EXPECT_EQ(total, c.expected) << c.type;
    }
}

TEST_F(Batches, ByteAndIntIndicesDrawAsShortOnes) {
    const auto v = Vertices(8);
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    const uint8 bytes[] = {4, 5, 6, 7};
    driver->DrawElements(kGDPrimQuads, 4, kGDTypeUnsignedByte, bytes);
    const uint32 ints[] = {1, 2, 3};
    driver->DrawElements(kGDPrimTriangleList, 3, kGDTypeUnsignedInt, ints);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    driver->Flush();
    const auto draws = gl().Named("DrawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Arg(1), 6 + 3);
    // Indices spanning the whole 32-bit range name more vertices than any buffer holds: refused,
    // not taken for an empty draw.
    gl().Clear();
    const uint32 spread[] = {0, 1, 0xffffffffu};
    driver->DrawElements(kGDPrimTriangleList, 3, kGDTypeUnsignedInt, spread);
    EXPECT_EQ(driver->GetError(), kGDErrorResource);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawElements"), 0u);
}

// Index arrays longer than 16 bits can count, over a few vertices: every index is drawn, whatever the
// index type, as one list or as the list a strip or fan becomes.
TEST_F(Batches, IndexArraysLongerThanSixteenBitsDrawEveryTriangle) {
    const auto v = Vertices(8);
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    const uint32 count = 70002;
    std::vector<uint8> bytes(count);
    std::vector<uint16> shorts(count);
    std::vector<uint32> ints(count);
    for (uint32 i = 0; i < count; ++i) {
        bytes[i] = uint8(i % 3);
        shorts[i] = uint16(i % 3);
        ints[i] = 2 + i % 5;
    }
    struct Case {
        eGDPrimType type;
        eGDType indexType;
        const void* indices;
        uint32 drawn;
    };
    const Case cases[] = {
        {kGDPrimTriangleList, kGDTypeUnsignedShort, shorts.data(), count},
        {kGDPrimTriangleList, kGDTypeUnsignedByte, bytes.data(), count},
        {kGDPrimTriangleStrip, kGDTypeUnsignedInt, ints.data(), 3 * (count - 2)},
        {kGDPrimTriangleFan, kGDTypeUnsignedByte, bytes.data(), 3 * (count - 2)},
        {kGDPrimQuads, kGDTypeUnsignedShort, shorts.data(), 6 * (count / 4)},
    };
    for (const Case& c : cases) {
        gl().Clear();
        driver->DrawElements(c.type, int32(count), c.indexType, c.indices);
        EXPECT_EQ(driver->GetError(), kGDErrorNone) << c.type;
        driver->Flush();
        uint32 drawn = 0;
        for (const GLCall& d : gl().Named("DrawElements"))
            drawn += uint32(d.Arg(1));
        EXPECT_EQ(drawn, c.drawn) << c.type << " of index type " << c.indexType;
    }
}

// Indices are kept in the manager's scratch until the queue is drawn: a draw of more than one draw
// takes is refused with the resource error, before room is taken for it; one of exactly that many
// is drawn whole. Draws that together hold more go out as draws of their own, none past the bound.
TEST_F(Batches, IndexCountsPastTheBoundAreRefusedAndTheScratchStaysWithinIt) {
    const auto v = Vertices(8);
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, 0, v.data());
    const uint32 bound = kMaxIndicesPerDraw;
    const uint32 wholeBound = bound - bound % 3; // the most indices of whole triangles within it
    std::vector<uint8> bytes(wholeBound + 3);
    for (uint32 i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8(i % 3);
    const struct {
        eGDPrimType type;
        uint32 count;
        uint64 drawn; // 0: refused
    } cases[] = {
        {kGDPrimTriangleList, wholeBound, wholeBound},
        {kGDPrimTriangleList, wholeBound + 3, 0},
        {kGDPrimTriangleStrip, bound / 3 + 2, 3 * uint64(bound / 3)},
        {kGDPrimTriangleStrip, bound / 3 + 3, 0},
        {kGDPrimQuads, bound / 6 * 4, bound / 6 * 6},
        {kGDPrimQuads, (bound / 6 + 1) * 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.count << " indices");
        gl().Clear();
        driver->DrawElements(c.type, int32(c.count), kGDTypeUnsignedByte, bytes.data());
        EXPECT_EQ(driver->GetError(), c.drawn != 0 ? kGDErrorNone : kGDErrorResource);
        driver->Flush();
        uint64 drawn = 0;
        for (const GLCall& d : gl().Named("DrawElements"))
            drawn += uint64(d.Arg(1));
        EXPECT_EQ(drawn, c.drawn);
    }

    // Three lists of over a third of the bound each, with no state change between them: each is
    // drawn, the queue going out before the scratch would pass the bound.
    gl().Clear();
    const uint32 third = wholeBound / 3 + 3 - wholeBound / 3 % 3; // whole triangles
    for (int i = 0; i < 3; ++i)
        driver->DrawElements(kGDPrimTriangleList, int32(third), kGDTypeUnsignedByte, bytes.data());
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    driver->Flush();
    uint64 drawn = 0;
    for (const GLCall& d : gl().Named("DrawElements")) {
        EXPECT_LE(d.Arg(1), double(bound));
        drawn += uint64(d.Arg(1));
    }
    EXPECT_EQ(drawn, 3 * uint64(third));
}

// The driver's device, whose draws fail with a chosen result.
class FailingDraws final : public IDirect3DDevice7 {
public:
    explicit FailingDraws(IDirect3DDevice7* device) : d(device) {}
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    uint32 GetCaps(sD3DDeviceDesc7* desc) override { return d->GetCaps(desc); }
    uint32 EnumTextureFormats(tD3DTextureFormatCallback callback, void* context) override {
        return d->EnumTextureFormats(callback, context);
    }
    uint32 BeginScene() override { return d->BeginScene(); }
    uint32 EndScene() override { return d->EndScene(); }
    uint32 GetRenderTarget(IDirectDrawSurface7** out) override { return d->GetRenderTarget(out); }
    uint32 Clear(uint32 count, const sGDRect* rects, uint32 flags, uint32 color, float z, uint32 stencil) override {
        return d->Clear(count, rects, flags, color, z, stencil);
    }
    uint32 SetTransform(uint32 type, const float* matrix) override { return d->SetTransform(type, matrix); }
    uint32 SetViewport(const sD3DViewport7* viewport) override { return d->SetViewport(viewport); }
    uint32 GetViewport(sD3DViewport7* viewport) override { return d->GetViewport(viewport); }
    uint32 SetMaterial(const sD3DMaterial7* material) override { return d->SetMaterial(material); }
    uint32 GetMaterial(sD3DMaterial7* material) override { return d->GetMaterial(material); }
    uint32 SetLight(uint32 index, const sD3DLight7* light) override { return d->SetLight(index, light); }
    uint32 GetLight(uint32 index, sD3DLight7* light) override { return d->GetLight(index, light); }
    uint32 LightEnable(uint32 index, bool enable) override { return d->LightEnable(index, enable); }
    uint32 SetRenderState(uint32 state, uint32 value) override { return d->SetRenderState(state, value); }
    uint32 GetRenderState(uint32 state, uint32* value) override { return d->GetRenderState(state, value); }
    uint32 DrawPrimitiveVB(uint32, IDirect3DVertexBuffer7*, uint32, uint32, uint32) override { return Draw(); }
    uint32 DrawIndexedPrimitiveVB(uint32, IDirect3DVertexBuffer7*, uint32, uint32, const uint16*, uint32,
                                  uint32) override {
        return Draw();
    }
    uint32 Draw() {
        ++draws;
        return failing == 0 || draws == failing ? result : kD3DOk;
    }
    uint32 SetTexture(uint32 stage, IDirectDrawSurface7* surface) override { return d->SetTexture(stage, surface); }
    uint32 GetTexture(uint32 stage, IDirectDrawSurface7** out) override { return d->GetTexture(stage, out); }
    uint32 SetTextureStageState(uint32 stage, uint32 type, uint32 value) override {
        return d->SetTextureStageState(stage, type, value);
    }
    uint32 GetTextureStageState(uint32 stage, uint32 type, uint32* value) override {
        return d->GetTextureStageState(stage, type, value);
    }

    IDirect3DDevice7* d;
    uint32 result = kEFail;
    int draws = 0;
    // When set, only that draw (counted from 1) fails.
    int failing = 0;
};

// Room for indices past the scratch's bound, or for vertices past the buffer's end, draws the queue
// first: a failure of that draw is handed to the caller, where it went unseen and the caller went on
// as though it had been drawn.
TEST_F(Batches, TheDrawMadeToFreeRoomReportsItsFailure) {
    FailingDraws device(impl()->Device());
    auto* manager = new cPrimitiveManager;
    manager->AddRef();
    manager->Init(impl(), impl()->DirectDraw(), impl()->Direct3D(), &device);
    manager->Restart(impl(), impl()->Direct3D(), &device);
    ASSERT_TRUE(manager->IsStarted());
    const auto v = Vertices(3);
    uint32 flushed = 12345;
    uint16* indices = manager->GetIndices(3, &flushed);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(flushed, kD3DOk) << "nothing drawn yet";
    indices[0] = 0, indices[1] = 1, indices[2] = 2;
    ASSERT_EQ(manager->Queue(kGDVertexFormatV3F_C4UB, kD3DTriangleList, sizeof v[0], 3, v.data(), 3, indices),
              kD3DOk);
    EXPECT_NE(manager->GetIndices(kMaxIndicesPerDraw, &flushed), nullptr);
    EXPECT_EQ(device.draws, 1);
    EXPECT_EQ(flushed, kEFail);
    EXPECT_EQ(manager->QueueLength(), 0u);

    // The same for the draw that makes room in the vertex buffer: the new list is queued, and the
    // failure of the lists drawn before it is the answer.
    const auto many = Vertices(kVertexBufferCapacity - 30);
    ASSERT_EQ(manager->Queue(kGDVertexFormatV3F_C4UB, kD3DTriangleList, sizeof many[0], uint32(many.size()),
                             many.data(), 0, nullptr),
              kD3DOk);
    const auto more = Vertices(60);
    EXPECT_EQ(manager->Queue(kGDVertexFormatV3F_C4UB, kD3DLineList, sizeof more[0], 60, more.data(), 0, nullptr),
              kEFail);
    EXPECT_EQ(device.draws, 2);
    EXPECT_EQ(manager->QueueLength(), 1u);
    manager->Shutdown();
    manager->Release();
}

// A queue of several lists is drawn one list at a time: a failure of one of them is the answer
// of the whole draw, though the lists after it were drawn.
TEST_F(Batches, AFailedListInTheQueueIsTheAnswerOfItsDraw) {
    FailingDraws device(impl()->Device());
    device.failing = 1;
    auto* manager = new cPrimitiveManager;
    manager->AddRef();
    manager->Init(impl(), impl()->DirectDraw(), impl()->Direct3D(), &device);
    manager->Restart(impl(), impl()->Direct3D(), &device);
    ASSERT_TRUE(manager->IsStarted());
    const auto v = Vertices(6);
    ASSERT_EQ(manager->Queue(kGDVertexFormatV3F_C4UB, kD3DTriangleList, sizeof v[0], 6, v.data(), 0, nullptr),
              kD3DOk);
    ASSERT_EQ(manager->Queue(kGDVertexFormatV3F_C4UB, kD3DLineList, sizeof v[0], 6, v.data(), 0, nullptr), kD3DOk);
    ASSERT_EQ(manager->QueueLength(), 2u);
    EXPECT_EQ(manager->Flush(), kEFail);
    EXPECT_EQ(device.draws, 2) << "the list after the failed one is drawn all the same";
    EXPECT_EQ(manager->QueueLength(), 0u);
    manager->Shutdown();
    manager->Release();
}

TEST_F(Batches, WideFormatsDrawTheirPositionColourAndTexturePairs) {
    // Position, normal, colour, one texture pair: 36 bytes, wider than the buffer's layout.
    struct Wide {
        float x, y, z, nx, ny, nz;
        uint32 color;
        float u, v;
    };
    const Wide w[3] = {{1, 2, 3, 0, 0, 1, 0x11223344, 0.25f, 0.75f},
                       {4, 5, 6, 0, 0, 1, 0x55667788, 0.5f, 0.5f},
                       {7, 8, 9, 0, 0, 1, 0x99aabbcc, 1, 0}};
    sVF_V3F_C4UB_2T2F out[3];
    ASSERT_TRUE(cPrimitiveManager::CopyToVertexBuffer(kGDVertexFormatV3F_N3F_C4UB_T2F, sizeof(Wide), 3, w, out));
    EXPECT_EQ(out[1].x, 4.0f);
    EXPECT_EQ(out[1].z, 6.0f);
    EXPECT_EQ(out[1].color, 0x55667788u);
    EXPECT_EQ(out[0].u0, 0.25f);
    EXPECT_EQ(out[0].v0, 0.75f);
    EXPECT_EQ(out[2].u1, 0.0f);
    // Without colour, opaque white.
    const sVF_V3F_T2F plain[1] = {{1, 2, 3, 4, 5}};
    ASSERT_TRUE(cPrimitiveManager::CopyToVertexBuffer(kGDVertexFormatV3F_T2F, 20, 1, plain, out));
    EXPECT_EQ(out[0].color, 0xffffffffu);
    EXPECT_EQ(out[0].u0, 4.0f);
    driver->InterleavedArrays(kGDVertexFormatV3F_N3F_C4UB_T2F, 0, w);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
}

TEST_F(Batches, VerticesTheCopyCannotReadAreNotDrawnFromTheBuffersOldContents) {
    // Records of 18 bytes (a position, a colour and two bytes of the caller's own) are read whole;
    // a layout without a position has nothing to draw: the draw is refused, where the buffer's
    // earlier vertices went to GL in its place.
    struct Odd {
        float x, y, z;
        uint32 color;
        uint16 extra;
    } __attribute__((packed));
    static_assert(sizeof(Odd) == 18);
    const Odd odd[3] = {{1, 2, 3, 0x11223344, 7}, {4, 5, 6, 0x55667788, 7}, {7, 8, 9, 0x99aabbcc, 7}};
    driver->InterleavedArrays(kGDVertexFormatV3F_C4UB, sizeof(Odd), odd);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    EXPECT_EQ(driver->GetError(), kGDErrorNone);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
    sVF_V3F_C4UB_2T2F out[3];
    ASSERT_TRUE(cPrimitiveManager::CopyToVertexBuffer(kGDVertexFormatV3F_C4UB, sizeof(Odd), 3, odd, out));
    EXPECT_EQ(out[2].x, 7.0f);
    EXPECT_EQ(out[2].color, 0x99aabbccu);

    gl().Clear();
    const eGDElementType colourAndPair[] = {kGDElementColor, kGDElementTexCoord};
    const eGDVertexFormat noPosition = driver->MakeVertexFormat(2, colourAndPair);
    const float texels[3][3] = {};
    driver->InterleavedArrays(noPosition, 0, texels);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    EXPECT_EQ(driver->GetError(), kGDErrorFailed);
    driver->Flush();
    EXPECT_EQ(gl().Count("DrawArrays") + gl().Count("DrawElements"), 0u);
}

} // namespace

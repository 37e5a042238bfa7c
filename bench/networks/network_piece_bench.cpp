// Network pieces saved and loaded: 50,000 road pieces (two networks, an add-on triangle each)
// written to one memory stream and read back into new pieces, beside a plain copy of the same
// bytes into a buffer of the same size, which is the floor any reader of them must pay; and a
// question about a piece's paths beside the same bit test on a plain table; and 10,000 pieces drawn
// through a renderer that only takes the calls, beside a loop making the same calls from the same
// corners, which is what drawing them costs without the pieces' own choices (states, textures,
// triangles, arrows, lighting).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_piece_paths.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "util/io/jn_mem_stream.h"

namespace {

constexpr int kPieces = 50000;

std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> MakePieces() {
    std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> pieces;
    pieces.reserve(kPieces);
    for (int i = 0; i < kPieces; ++i) {
        cJNAutoRefCount<cVX9NetworkOccupant> piece(new cVX9NetworkOccupant);
        const float x = float(i % 256) * 16, z = float(i / 256) * 16;
        const float corners[4][3] = {{x, 1, z}, {x, 2, z + 16}, {x + 16, 3, z + 16}, {x + 16, 4, z}};
        piece->Init(corners);
        piece->SetQuadDraw(0x5D00 + uint32(i % 7), uint8(i % 4));
        piece->SetNetworkFlag(0x3);
        piece->SetEdgeTypesFlag(0, 0x00020002);
        piece->SetEdgeTypesFlag(1, 0x02000200);
        cVX9NetworkOccupant::tAddOnPart part;
        part.texture = 0x99;
        piece->AddPart(part);
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<uint8> WriteAll(const std::vector<cJNAutoRefCount<cVX9NetworkOccupant>>& pieces) {
    cJNMemOStream out;
    for (const auto& piece : pieces)
        piece->Write(out);
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void BM_PiecesWrittenAndRead(benchmark::State& state) {
    const auto pieces = MakePieces();
    std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> read(kPieces);
    for (auto& piece : read)
        piece = new cVX9NetworkOccupant;
    for (auto _ : state) {
        const std::vector<uint8> bytes = WriteAll(pieces);
        cJNMemIStream in(bytes.data(), uint32(bytes.size()));
        for (auto& piece : read)
            if (!piece->Read(in))
                state.SkipWithError("a piece did not read back");
        benchmark::DoNotOptimize(bytes.data());
        state.counters["bytes"] = double(bytes.size());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
    for (auto& piece : pieces)
        piece->Shutdown();
}
BENCHMARK(BM_PiecesWrittenAndRead)->Unit(benchmark::kMillisecond);

// The reference: the same bytes copied out and back in.
void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
    const auto pieces = MakePieces();
    const std::vector<uint8> bytes = WriteAll(pieces);
    std::vector<uint8> out(bytes.size()), back(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), out.data(), out.size());
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
    for (auto& piece : pieces)
        piece->Shutdown();
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A path question answered from a piece's connection table, beside the same question asked of a
// plain bitset of 32 bytes: the floor of any table lookup.
bool SomePaths(const cVX9NetworkOccupant&, std::vector<uint32>& keys) {
    keys = {0x01000002, 0x01000200, 0x02000103, 0x02000301};
    return true;
}

void BM_PathQuery(benchmark::State& state) {
    VX9SetPiecePathSource(&SomePaths);
    cJNAutoRefCount<cVX9NetworkOccupant> piece(new cVX9NetworkOccupant);
    piece->PathConnectionExists(0, 0, 0); // fills the table
    uint32 found = 0, i = 0;
    for (auto _ : state) {
        found += piece->PathConnectionExists(1 + (i & 1), uint8(i & 3), uint8((i >> 2) & 3));
        ++i;
    }
    benchmark::DoNotOptimize(found);
    VX9SetPiecePathSource(nullptr);
}
BENCHMARK(BM_PathQuery);

void BM_PathQueryBitsetReference(benchmark::State& state) {
    uint8 table[32] = {};
    table[4 + 0] = 1u << 2;
    table[4 + 2] = 1u << 0;
    table[8 + 1] = 1u << 3;
    table[8 + 3] = 1u << 1;
    uint32 found = 0, i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table);
        const uint32 type = 1 + (i & 1), entry = i & 3, exit = (i >> 2) & 3;
        found += (table[type * 4 + entry] >> exit) & 1u;
        ++i;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_PathQueryBitsetReference);

} // namespace

namespace {

constexpr int kDrawnPieces = 10000;

// Takes the calls and touches what they hand over; every network texture exists.
class TakingRenderer final : public cIVX93DRender, public cIY3DTextureBindingFactory {
public:
    struct Binding final : cY3DTextureBinding {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return ++refs; }
        uint32 Release() override { return --refs; }
        uint32 refs = 0;
    };
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsModelInserted(cIKWUnknown*) const override { return false; }
    bool InsertModel(cIKWUnknown*) override { return false; }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    int32 GetZoom() const override { return 3; }
    void ForceFullRedraw() override {}
    bool PackRenderState(const int32 a[14], uint64& packed) override { return PackRenderState(a, 0, packed); }
    int32 GetZoomLevel(const VX9DrawContext*) override { return 3; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
    bool PackRenderState(const int32 a[14], float, uint64& packed) override {
        packed = uint64(a[4]) << 8 | uint64(a[7]);
        return true;
    }
    void SetRenderState(VX9DrawContext*, uint64 packed) override { state ^= packed; }
    void ResetShade(VX9DrawContext*) override { ++resets; }
    bool DrawTriangles(VX9DrawContext*, cY3DTextureBinding*, const VX9ColouredVertex* v, uint32 n,
                       const uint16* indices, uint32 count, uint32 wrap) override {
        sum += v[indices[count - 1]].x + float(n + wrap);
        return true;
    }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding** out) override {
        binding.AddRef();
        *out = &binding;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo* out) const override {
        *out = {};
        return true;
    }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 1; }

    Binding binding;
    uint64 state = 0;
    uint32 resets = 0;
    float sum = 0;
};

std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> DrawnPieces() {
    std::vector<cJNAutoRefCount<cVX9NetworkOccupant>> pieces;
    for (int i = 0; i < kDrawnPieces; ++i) {
        cJNAutoRefCount<cVX9NetworkOccupant> piece(new cVX9NetworkOccupant);
        const float x = float(i % 100) * 16, z = float(i / 100) * 16;
        const float corners[4][3] = {{x, 1, z}, {x, 2, z + 16}, {x + 16, 3, z + 16}, {x + 16, 4, z}};
        piece->Init(corners);
        piece->SetQuadDraw(0x4C00 + 0x100 * uint32(i % 4), uint8(i % 4));
        piece->SetNetworkFlag(0x1 | kVX9NetworkPieceLightingDone);
        piece->SetEdgeTypesFlag(0, 0x00020002);
        pieces.push_back(piece);
    }
    return pieces;
}

void BM_PiecesDrawn(benchmark::State& state) {
    TakingRenderer renderer;
    QP::spRenderer = &renderer;
    QP::spTextureBindingFactory = &renderer;
    auto pieces = DrawnPieces();
    for (auto _ : state)
        for (auto& piece : pieces)
            piece->AsModelInstance()->Draw(nullptr, false);
    benchmark::DoNotOptimize(renderer.sum);
    state.SetItemsProcessed(state.iterations() * kDrawnPieces);
    for (auto& piece : pieces)
        piece->Shutdown();
    cVX9NetworkOccupant::ReleaseTextures();
    QP::spRenderer = nullptr;
    QP::spTextureBindingFactory = nullptr;
}
BENCHMARK(BM_PiecesDrawn)->Unit(benchmark::kMicrosecond);

// The reference: for each piece the same state, shade and triangle calls on its own corners.
void BM_SameDrawCallsInALoop(benchmark::State& state) {
    TakingRenderer renderer;
    auto pieces = DrawnPieces();
    static constexpr uint16 kIndices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<VX9ColouredVertex> corners;
    for (auto& piece : pieces)
        for (uint32 k = 0; k < 4; ++k)
            corners.push_back(piece->GetCorner(k));
    // Called through the face, as the pieces call it (not inlined into the loop).
    cIVX93DRender* face = &renderer;
    benchmark::DoNotOptimize(face);
    for (auto _ : state) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            face->SetRenderState(nullptr, 0x103);
            face->ResetShade(nullptr);
            face->DrawTriangles(nullptr, &renderer.binding, &corners[4 * i], 4, kIndices, 6, kVX9WrapClamp);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(renderer.sum);
    state.SetItemsProcessed(state.iterations() * kDrawnPieces);
    for (auto& piece : pieces)
        piece->Shutdown();
}
BENCHMARK(BM_SameDrawCallsInALoop)->Unit(benchmark::kMicrosecond);

} // namespace

// Network pieces saved and loaded: 50,000 road pieces (two networks, an add-on triangle each)
// written to one memory stream and read back into new pieces, beside a plain copy of the same
// bytes into a buffer of the same size, which is the floor any reader of them must pay; and a
// question about a piece's paths beside the same bit test on a plain table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ground/auto_ref_count.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_piece_paths.h"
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

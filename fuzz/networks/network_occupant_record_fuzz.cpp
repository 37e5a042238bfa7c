// Arbitrary bytes as the stored record of a network piece, a prebuilt-model piece, an underground
// piece or an edge connection store; the first byte picks which. Nothing may crash, hang or allocate from an
// unchecked count. A record that reads must write again, and what was written must read back and
// write the same bytes. A refused record must say why.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds into that folder, for the
// committed corpus: records of each kind made by the classes' own writers, and piece records of
// every older version laid out as they were stored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "networks/network_record.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "networks/pieces/vx9_underground_occupant.h"
#include "util/io/jn_mem_stream.h"

namespace {

template <typename T> void RoundTrip(const uint8_t* data, size_t size) {
    cJNAutoRefCount<T> object(new T);
    if (!nettest::ReadBytes(*object, std::vector<uint8>(data, data + size))) {
        if (object->GetReadError().empty())
            __builtin_trap();
        return;
    }
    const std::vector<uint8> first = nettest::Written(*object);
    cJNAutoRefCount<T> again(new T);
    if (!nettest::ReadBytes(*again, first) || nettest::Written(*again) != first)
        __builtin_trap();
}

std::vector<uint8> StoreBytes(const cVX9EdgeConnectionStore& store) {
    cJNMemOStream out;
    store.Write(out);
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Store(const uint8_t* data, size_t size) {
    cVX9EdgeConnectionStore store;
    cJNMemIStream in(data, static_cast<uint32>(size));
    std::string error;
    if (!store.Read(in, &error)) {
        if (error.empty())
            __builtin_trap();
        return;
    }
    const std::vector<uint8> first = StoreBytes(store);
    cVX9EdgeConnectionStore again;
    cJNMemIStream back(first.data(), static_cast<uint32>(first.size()));
    if (!again.Read(back) || !(again == store) || StoreBytes(again) != first)
        __builtin_trap();
}

void WriteSeed(const std::string& path, uint8 kind, const std::vector<uint8>& record) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputc(kind, f);
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
}

void WriteSeeds(const std::string& folder) {
    auto piece = nettest::NewPiece();
    piece->SetQuadDraw(0x5D00, 0x81);
    piece->SetEdgeTypesFlag(0, 0x00020002);
    piece->SetEdgeTypesFlag(1, 0x02000200);
    piece->SetComplexPieceOrigin(3, 4);
    cVX9NetworkOccupant::tAddOnPart part;
    part.texture = 0x99;
    piece->AddPart(part);
    WriteSeed(folder + "/piece", 0, nettest::Written(*piece));
    for (uint16 version = 4; version <= 8; ++version) {
        nettest::PieceRecord r;
        r.version = version;
        r.pathIdOverride = 0x42;
        WriteSeed(folder + "/piece_v" + std::to_string(version), 0, nettest::MakeRecord(r));
    }
    cJNAutoRefCount<cVX9NetworkOccupantWithPreBuiltModel> prebuilt(new cVX9NetworkOccupantWithPreBuiltModel);
    const float offset[3] = {1, 2, 3};
    prebuilt->SetModelOffset(offset);
    prebuilt->AddSupportModel(0x77, 0.5f, offset);
    WriteSeed(folder + "/prebuilt", 1, nettest::Written(*prebuilt));
    WriteSeed(folder + "/store", 2, StoreBytes(piece->GetEdgeStore()));
    cJNAutoRefCount<cVX9UndergroundOccupant> pipe(new cVX9UndergroundOccupant);
    pipe->SetEdgeTypesFlag(4, 0x00020002);
    cVX9UndergroundOccupant::tVertexList walls[4] = {{{1, 2, 3}, {4, 5, 6}}, {}, {}, {}};
    pipe->SetTrench(1, walls, {{0, -8, 0}});
    WriteSeed(folder + "/underground", 3, nettest::Written(*pipe));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        RoundTrip<cVX9NetworkOccupant>(data + 1, size - 1);
        break;
    case 1:
        RoundTrip<cVX9NetworkOccupantWithPreBuiltModel>(data + 1, size - 1);
        break;
    case 2:
        Store(data + 1, size - 1);
        break;
    default:
        RoundTrip<cVX9UndergroundOccupant>(data + 1, size - 1);
        break;
    }
    return 0;
}

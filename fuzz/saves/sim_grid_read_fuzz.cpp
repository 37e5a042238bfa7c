// Stored sim grids and response curves from a saved city. The first byte picks what the rest is
// read as: one of the ten grid element types, or a curve. A body that reads must write back to the
// bytes it was read from (the initialised flag as 0 or 1).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "city/curves/vx9_response_curve.h"
#include "city/grid/vx9_sim_grid.h"
#include "util/io/jn_mem_stream.h"

namespace {

constexpr uint32 kTagBase = 0x49b9e602; // the unsigned 8-bit grid; the others follow in order

void ExpectSameBytes(const cJNMemOStream& out, const uint8_t* data, uint32 consumed, bool isGrid) {
    if (out.GetSize() != consumed)
        std::abort();
    for (uint32 i = 0; i < consumed; ++i) {
        const uint8 expected = isGrid && i == 2 ? uint8(data[i] != 0) : data[i];
        if (out.GetData()[i] != expected)
            std::abort();
    }
}

template <typename T> void ReadGrid(uint32 tag, const uint8_t* data, uint32 size) {
    cVX9SimGrid<T> grid(tag);
    cJNMemIStream in(data, size);
    if (!grid.Read(in))
        return;
    cJNMemOStream out;
    if (!grid.Write(out))
        std::abort();
    ExpectSameBytes(out, data, size - in.GetAvailable(), true);
    // Every cell of the loaded geometry reads without leaving the grid.
    volatile T sink = grid.GetAverageValueInCellRect(-3, -3, grid.GetTractCountX() * 2 + 6, 9);
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24))
        return 0;
    const uint8_t* body = data + 1;
    const uint32 n = uint32(size - 1);
    switch (data[0] % 11) {
    case 0: ReadGrid<uint8>(kTagBase + 0, body, n); break;
    case 1: ReadGrid<int8>(kTagBase + 1, body, n); break;
    case 2: ReadGrid<uint16>(kTagBase + 2, body, n); break;
    case 3: ReadGrid<int16>(kTagBase + 3, body, n); break;
    case 4: ReadGrid<uint32>(kTagBase + 4, body, n); break;
    case 5: ReadGrid<int32>(kTagBase + 5, body, n); break;
    case 6: ReadGrid<uint64>(kTagBase + 6, body, n); break;
    case 7: ReadGrid<int64>(kTagBase + 7, body, n); break;
    case 8: ReadGrid<float>(kTagBase + 8, body, n); break;
    case 9: ReadGrid<double>(kTagBase + 9, body, n); break;
    default: {
        cVX9ResponseCurve curve;
        cJNMemIStream in(body, n);
        if (curve.Read(in)) {
            cJNMemOStream out;
            if (!curve.Write(out))
                std::abort();
            ExpectSameBytes(out, body, n - in.GetAvailable(), false);
            volatile float sink = curve.GetOutputValue(0.5f);
            (void)sink;
        }
        break;
    }
    }
    return 0;
}

#include "gdriver/driver/index_generators.h"

namespace nKGLDX7 {

uint64 QuadIndexCount(uint32 count) {
    return uint64(count / 4) * 6;
}

uint64 QuadStripIndexCount(uint32 count) {
    return count < 4 ? 0 : uint64((count - 2) / 2) * 6;
}

uint64 StripIndexCount(uint32 count) {
    return count < 3 ? 0 : uint64(count - 2) * 3;
}

void GenerateIndexedTriListForQuads(uint32 vertexCount, uint16* out) {
    for (uint32 v = 0; v + 3 < vertexCount; v += 4) {
        const uint16 a = uint16(v);
        *out++ = a;
        *out++ = uint16(a + 1);
        *out++ = uint16(a + 2);
        *out++ = a;
        *out++ = uint16(a + 2);
        *out++ = uint16(a + 3);
    }
}

void GenerateIndexedTriListForQuadStrip(uint32 vertexCount, uint16* out) {
    for (uint32 v = 0; v + 3 < vertexCount; v += 2) {
        const uint16 a = uint16(v);
        *out++ = a;
        *out++ = uint16(a + 1);
        *out++ = uint16(a + 3);
        *out++ = a;
        *out++ = uint16(a + 3);
        *out++ = uint16(a + 2);
    }
}

void GenerateIndexedTriListForTriangleStrip(uint32 vertexCount, uint16* out) {
    for (uint32 t = 0; t + 2 < vertexCount; ++t) {
        const bool odd = (t & 1) != 0;
        *out++ = uint16(odd ? t + 1 : t);
        *out++ = uint16(odd ? t : t + 1);
        *out++ = uint16(t + 2);
    }
}

void GenerateIndexedTriListForTriangleFan(uint32 vertexCount, uint16* out) {
    for (uint32 t = 0; t + 2 < vertexCount; ++t) {
        *out++ = 0;
        *out++ = uint16(t + 1);
        *out++ = uint16(t + 2);
    }
}

template <typename T>
void MinMaxIndex(uint32 count, const T* source, uint32& lowest, uint32& highest) {
    lowest = 0xffffffffu;
    highest = 0;
    for (uint32 i = 0; i < count; ++i) {
        const uint32 v = source[i];
        lowest = v < lowest ? v : lowest;
        highest = v > highest ? v : highest;
    }
    if (count == 0)
        lowest = 0;
}

template <typename T>
void GenerateIndexedTriListForIndexedQuads(uint32 count, const T* source, uint32 base, uint16* out) {
    for (uint32 k = 0; k + 3 < count; k += 4) {
        const uint16 a = uint16(source[k] - base), b = uint16(source[k + 1] - base);
        const uint16 c = uint16(source[k + 2] - base), d = uint16(source[k + 3] - base);
        *out++ = a;
        *out++ = b;
        *out++ = c;
        *out++ = a;
        *out++ = c;
        *out++ = d;
    }
}

template <typename T>
void GenerateIndexedTriListForIndexedQuadStrip(uint32 count, const T* source, uint32 base, uint16* out) {
    for (uint32 k = 0; k + 3 < count; k += 2) {
        const uint16 a = uint16(source[k] - base), b = uint16(source[k + 1] - base);
        const uint16 c = uint16(source[k + 2] - base), d = uint16(source[k + 3] - base);
        *out++ = a;
        *out++ = b;
        *out++ = c;
        *out++ = b;
        *out++ = d;
        *out++ = c;
    }
}

template <typename T>
void GenerateIndexedTriListForIndexedTriangleStrip(uint32 count, const T* source, uint32 base, uint16* out) {
    if (count < 3)
        return;
    uint16 a = uint16(source[0] - base);
    uint16 b = uint16(source[1] - base);
    for (uint32 k = 0; k + 2 < count; ++k) {
        const uint16 c = uint16(source[k + 2] - base);
        *out++ = a;
        *out++ = b;
        *out++ = c;
        if (k & 1)
            b = c;
        else
            a = c;
    }
}

template <typename T>
void GenerateIndexedTriListForIndexedTriangleFan(uint32 count, const T* source, uint32 base, uint16* out) {
    if (count < 3)
        return;
    const uint16 a = uint16(source[0] - base);
    uint16 b = uint16(source[1] - base);
    for (uint32 k = 0; k + 2 < count; ++k) {
        const uint16 c = uint16(source[k + 2] - base);
        *out++ = a;
        *out++ = b;
        *out++ = c;
        b = c;
    }
}

template <typename T>
void ConvertIndicesToUint16(uint32 count, const T* source, uint32 base, uint16* out) {
    for (uint32 i = 0; i < count; ++i)
        out[i] = uint16(source[i] - base);
}

void FastAddOffset(uint16* indices, uint32 count, int32 delta) {
    for (uint32 i = 0; i < count; ++i)
        indices[i] = uint16(indices[i] + delta);
}

#define VD_INDEX_TEMPLATES(T)                                                                                      \
    template void MinMaxIndex<T>(uint32, const T*, uint32&, uint32&);                                              \
    template void GenerateIndexedTriListForIndexedQuads<T>(uint32, const T*, uint32, uint16*);                     \
    template void GenerateIndexedTriListForIndexedQuadStrip<T>(uint32, const T*, uint32, uint16*);                 \
    template void GenerateIndexedTriListForIndexedTriangleStrip<T>(uint32, const T*, uint32, uint16*);             \
    template void GenerateIndexedTriListForIndexedTriangleFan<T>(uint32, const T*, uint32, uint16*);               \
    template void ConvertIndicesToUint16<T>(uint32, const T*, uint32, uint16*);
VD_INDEX_TEMPLATES(uint8)
VD_INDEX_TEMPLATES(uint16)
VD_INDEX_TEMPLATES(uint32)
#undef VD_INDEX_TEMPLATES

} // namespace nKGLDX7

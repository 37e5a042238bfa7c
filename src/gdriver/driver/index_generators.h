// Turning strips, fans, quads and quad strips into indexed triangle lists, and index arrays of any
// width into 16-bit ones. Only whole primitives are produced: the Count functions say how many
// indices a draw of `count` vertices (or indices) gives, and the generators write exactly that many,
// so a caller that reserves the counted space is never written past.
#pragma once

#include "ground/types.h"

namespace nKGLDX7 {

// Triangle-list indices for `count` vertices of the kind, counted wide: three a triangle from more
// than 2^32 / 3 indices is more than 32 bits hold.
uint64 QuadIndexCount(uint32 count);      // 6 per whole quad of four
uint64 QuadStripIndexCount(uint32 count); // 6 per whole quad: (count - 2) / 2 quads
uint64 StripIndexCount(uint32 count);     // 3 per triangle: count - 2 triangles (strips and fans)

// For v = 0, 4, 8, ...: v, v+1, v+2, v, v+2, v+3.
void GenerateIndexedTriListForQuads(uint32 vertexCount, uint16* out);
// Quad k (v = 2k): v, v+1, v+3, v, v+3, v+2.
void GenerateIndexedTriListForQuadStrip(uint32 vertexCount, uint16* out);
// Triangle t: (t, t+1, t+2) for even t, (t+1, t, t+2) for odd t.
void GenerateIndexedTriListForTriangleStrip(uint32 vertexCount, uint16* out);
// Triangle t: (0, t+1, t+2).
void GenerateIndexedTriListForTriangleFan(uint32 vertexCount, uint16* out);

// The same from index arrays: the source indices, less `base`, become 16-bit indices. The lowest and
// highest source index read are reported first by MinMaxIndex.
template <typename T>
void MinMaxIndex(uint32 count, const T* source, uint32& lowest, uint32& highest);
template <typename T>
void GenerateIndexedTriListForIndexedQuads(uint32 count, const T* source, uint32 base, uint16* out);
template <typename T>
void GenerateIndexedTriListForIndexedQuadStrip(uint32 count, const T* source, uint32 base, uint16* out);
template <typename T>
void GenerateIndexedTriListForIndexedTriangleStrip(uint32 count, const T* source, uint32 base, uint16* out);
template <typename T>
void GenerateIndexedTriListForIndexedTriangleFan(uint32 count, const T* source, uint32 base, uint16* out);
template <typename T>
void ConvertIndicesToUint16(uint32 count, const T* source, uint32 base, uint16* out);

// Adds `delta` to each of `count` indices (wrapping at 16 bits).
void FastAddOffset(uint16* indices, uint32 count, int32 delta);

} // namespace nKGLDX7

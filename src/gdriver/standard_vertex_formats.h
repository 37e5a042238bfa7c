// The layouts of interleaved vertex arrays that the whole 3D side shares: the standard vertex
// formats of models, meshes, particles, the draw contexts and the driver, and the packed format value
// that counts the elements of each kind in a vertex.
//
// A packed value has bit 31 set and, for each element kind, a bit field holding how many elements of
// that kind a vertex has (kVFOffset: the field's first bit, kVFMask: its largest count). Within a
// vertex the elements lie in kind order, each kind's elements one after the other, with no padding.
// Pure functions over constant tables.
#pragma once

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/types.h"

namespace nJNKorGL {

inline constexpr uint32 kVFOffset[kGDElementKindCount] = {0, 2, 5, 6, 7, 8, 10, 14, 18, 22};
inline constexpr uint32 kVFMask[kGDElementKindCount] = {3, 7, 1, 1, 1, 3, 15, 15, 15, 15};
inline constexpr uint32 kVFEltSize[kGDElementKindCount] = {12, 4, 4, 12, 4, 4, 4, 8, 12, 16};
// For each kind, the bits of all the fields below its own.
inline constexpr uint32 kVFOffsetMask[kGDElementKindCount] = {0,     0x3,    0x1F,    0x3F,    0x7F,
                                                              0xFF,  0x3FF,  0x3FFF,  0x3FFFF, 0x3FFFFF};

// A packed value unchanged; a standard code's packed value; 0 for anything else.
eGDVertexFormat PackStandardVertexFormat(eGDVertexFormat format);
// Bit 31 and, for each kind, how often it occurs in the list. The counts are not limited to the
// fields' masks: callers pass lists within them.
eGDVertexFormat MakeStandardVertexFormat(uint32 count, const eGDElementType* elements);
// Bytes per vertex; 0 for what is no format.
uint32 StandardVFStride(eGDVertexFormat format);
// Bytes of one element of the kind; 0 for an unknown kind.
uint32 StandardVFElementSize(eGDElementType element);
// How many elements of the kind a vertex has.
uint32 StandardVFNumElements(eGDVertexFormat format, eGDElementType element);
// The byte offset of the index-th element of the kind within a vertex.
uint32 StandardVFElementOffset(eGDVertexFormat format, eGDElementType element, uint32 index);
// Copies the index-th element of the kind out of `count` interleaved vertices into a packed array
// (element i of `out` from vertex i). Nothing is copied when the vertex has no such element.
void ExtractElements(uint32 count, const void* vertices, void* out, eGDVertexFormat format, eGDElementType element,
                     uint32 index);

} // namespace nJNKorGL

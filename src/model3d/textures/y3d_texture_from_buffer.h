// Textures made from pictures in memory: the power-of-two sizes driver textures take, the driver
// format of a buffer's colour type, bindings of a buffer (or a rectangle of it) and the compressed
// form of white text, whose texels keep only their alpha (DXT3 blocks of white with the alpha's top
// four bits). The bindings come from the texture binding factory and are recycled like any other.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWBuffer;
class cY3DTextureBinding;
struct cJNRect;
struct cKWBufferColorType;
enum eGDTextureFormat : uint32;
enum eGDType : uint32;

namespace nY3D {

// The smallest power of two not below n, from 1 (so 1 for every n ≤ 1); n up to 2^30.
uint32 CeilPow2(int32 n);

// The driver texture format and data type of a buffer colour type; false, nothing set, for a type
// with none (1, the one-byte type 2, and any above 9).
bool TranslateBufferToDriverFormat(uint32 colorType, uint32* format, uint32* dataType);
// The same for a buffer's colour type record, in the driver's own enumerations.
bool TranslateBufferToDriverFormat(cKWBufferColorType type, eGDTextureFormat* format, eGDType* dataType);

// DXT3 blocks of a 32-bit ARGB image whose width and height are multiples of 4 (rows `stride` bytes
// apart): row of blocks by row of blocks, each block the top four alpha bits of its sixteen pixels,
// colours 0x0000 and 0xFFFF and every texel taking the second. False, nothing written, for other
// sizes.
bool BuildAlphaOnlyDXT3(const uint8* pixels, uint32 width, uint32 height, uint32 stride,
                        std::vector<uint8>& blocks);

// A binding of the buffer's pixels (or of the rectangle of them, which must lie inside the buffer)
// from the texture binding factory; false, with *out null, when the buffer cannot be locked, its
// colour type has no driver format, or no binding can be made.
bool CreateTextureFromBuffer(cIKWBuffer* buffer, cY3DTextureBinding** out, const cJNRect* rect = nullptr);
// A binding of a white DXT3 texture carrying the alpha of a 32-bit ARGB buffer whose sides are
// multiples of 4 (rendered text); false for any other buffer.
bool CreateCompressedTextureFromTextBuffer(cIKWBuffer* buffer, cY3DTextureBinding** out);

} // namespace nY3D

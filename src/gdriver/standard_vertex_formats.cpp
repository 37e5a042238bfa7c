#include "gdriver/standard_vertex_formats.h"

#include <cstring>

namespace nJNKorGL {
namespace {

constexpr uint32 kPackedBit = 0x80000000u;

uint32 PackedStride(uint32 packed) {
    uint32 stride = 0;
    for (uint32 kind = 0; kind < kGDElementKindCount; ++kind)
        stride += ((packed >> kVFOffset[kind]) & kVFMask[kind]) * kVFEltSize[kind];
    return stride;
}

// Copies `size` bytes per vertex, `size` a constant so the copy is a plain load and store.
template <uint32 size>
void CopyStrided(uint32 count, const uint8* source, uint32 stride, uint8* out) {
    for (uint32 i = 0; i < count; ++i, source += stride, out += size)
        std::memcpy(out, source, size);
}

} // namespace

eGDVertexFormat PackStandardVertexFormat(eGDVertexFormat format) {
    if ((format & kPackedBit) != 0)
        return format;
    switch (format) {
    case kGDVertexFormatV3F_C4UB: return eGDVertexFormat(0x80000101u);
    case kGDVertexFormatV3F_T2F: return eGDVertexFormat(0x80004001u);
    case kGDVertexFormatV3F_2T2F: return eGDVertexFormat(0x80008001u);
    case kGDVertexFormatV3F_C4UB_T2F: return eGDVertexFormat(0x80004101u);
    case kGDVertexFormatV3F_C4UB_2T2F: return eGDVertexFormat(0x80008101u);
    case kGDVertexFormatV3F: return eGDVertexFormat(0x80000001u);
    case kGDVertexFormatV3F_N3F: return eGDVertexFormat(0x80000041u);
    case kGDVertexFormatV3F_N3F_C4UB: return eGDVertexFormat(0x80000141u);
    case kGDVertexFormatV3F_N3F_T2F: return eGDVertexFormat(0x80004041u);
    case kGDVertexFormatV3F_N3F_2T2F: return eGDVertexFormat(0x80008041u);
    case kGDVertexFormatV3F_N3F_C4UB_T2F: return eGDVertexFormat(0x80004141u);
    case kGDVertexFormatV3F_N3F_C4UB_2T2F: return eGDVertexFormat(0x80008141u);
    default: return kGDVertexFormatNone;
    }
}

eGDVertexFormat MakeStandardVertexFormat(uint32 count, const eGDElementType* elements) {
    uint32 packed = kPackedBit;
    for (uint32 i = 0; i < count; ++i)
        if (elements[i] < kGDElementKindCount)
            packed += 1u << kVFOffset[elements[i]];
    return eGDVertexFormat(packed);
}

uint32 StandardVFStride(eGDVertexFormat format) {
    switch (format) {
    case kGDVertexFormatV3F_C4UB: return 16;
    case kGDVertexFormatV3F_T2F: return 20;
    case kGDVertexFormatV3F_2T2F: return 28;
    case kGDVertexFormatV3F_C4UB_T2F: return 24;
    case kGDVertexFormatV3F_C4UB_2T2F: return 32;
    case kGDVertexFormatV3F: return 12;
    case kGDVertexFormatV3F_N3F: return 24;
    case kGDVertexFormatV3F_N3F_C4UB: return 28;
    case kGDVertexFormatV3F_N3F_T2F: return 32;
    case kGDVertexFormatV3F_N3F_2T2F: return 40;
    case kGDVertexFormatV3F_N3F_C4UB_T2F: return 36;
    case kGDVertexFormatV3F_N3F_C4UB_2T2F: return 44;
    default: return (format & kPackedBit) != 0 ? PackedStride(format) : 0;
    }
}

uint32 StandardVFElementSize(eGDElementType element) {
    return element < kGDElementKindCount ? kVFEltSize[element] : 0;
}

uint32 StandardVFNumElements(eGDVertexFormat format, eGDElementType element) {
    if (element >= kGDElementKindCount)
        return 0;
    return (PackStandardVertexFormat(format) >> kVFOffset[element]) & kVFMask[element];
}

uint32 StandardVFElementOffset(eGDVertexFormat format, eGDElementType element, uint32 index) {
    if (element >= kGDElementKindCount)
        return 0;
    const uint32 before = (PackStandardVertexFormat(format) & kVFOffsetMask[element]) | kPackedBit;
    return index * kVFEltSize[element] + PackedStride(before);
}

void ExtractElements(uint32 count, const void* vertices, void* out, eGDVertexFormat format, eGDElementType element,
                     uint32 index) {
    if (index >= StandardVFNumElements(format, element))
        return;
    const uint32 stride = StandardVFStride(format);
    const uint32 size = kVFEltSize[element];
    const auto* source = static_cast<const uint8*>(vertices) + StandardVFElementOffset(format, element, index);
    auto* target = static_cast<uint8*>(out);
    switch (size) {
    case 4: CopyStrided<4>(count, source, stride, target); break;
    case 8: CopyStrided<8>(count, source, stride, target); break;
    case 12: CopyStrided<12>(count, source, stride, target); break;
    case 16: CopyStrided<16>(count, source, stride, target); break;
    default: break;
    }
}

} // namespace nJNKorGL

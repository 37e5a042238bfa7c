#include "gfx2d/buffer/pixel_blitter.h"

#include <array>
#include <memory>
#include <utility>
#include <cstring>

#include "gfx2d/color/rgb_color_converter.h"

namespace gfx2d {
namespace {

constexpr uint32 kTypes = 6; // colour types 4 to 9, by GetPixelCopyIndex

// The converter of every (destination, source) pair, built once.
const cJNRGBColorConverter& ConverterFor(uint32 dstIndex, uint32 srcIndex) {
    static const auto converters = [] {
        auto table = std::make_unique<std::array<cJNRGBColorConverter, kTypes * kTypes>>();
        for (uint32 d = 0; d < kTypes; ++d)
            for (uint32 s = 0; s < kTypes; ++s)
                (*table)[d * kTypes + s].SetFormats(
                    cJNRGBColorConverter::Format(cKWBufferColorType(cKWBufferColorType::eColorType(d + 4), 0)),
                    cJNRGBColorConverter::Format(cKWBufferColorType(cKWBufferColorType::eColorType(s + 4), 0)));
        return table;
    }();
    return (*converters)[dstIndex * kTypes + srcIndex];
}

template <typename T> T Load(const uint8* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T> void Store(uint8* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// Same layout, no key: whole rows (memmove: a blit within one buffer may overlap sideways).
template <typename> void CopyRows(uint32 width, uint32 height, const cKWBufferSurfaceDesc& dst,
                                  const cKWBufferSurfaceDesc& src, uint32) {
    const size_t bytes = size_t(width) * dst.bytesPerPixel;
    uint8* d = dst.colorSurfaceBits;
    const uint8* s = src.colorSurfaceBits;
    for (uint32 y = 0; y < height; ++y, d += dst.colorSurfaceStride, s += src.colorSurfaceStride)
        std::memmove(d, s, bytes);
}

// Same layout with a key: the pixels whose colour bits differ from the key.
template <typename T, uint32 kMask>
void CopyKeyed(uint32 width, uint32 height, const cKWBufferSurfaceDesc& dst, const cKWBufferSurfaceDesc& src,
               uint32 key) {
    uint8* d = dst.colorSurfaceBits;
    const uint8* s = src.colorSurfaceBits;
    for (uint32 y = 0; y < height; ++y, d += dst.colorSurfaceStride, s += src.colorSurfaceStride)
        for (uint32 x = 0; x < width; ++x) {
            const T v = Load<T>(s + x * sizeof(T));
            if ((v & kMask) != key)
                Store<T>(d + x * sizeof(T), v);
        }
}

// Different layouts, through the pair's converter.
template <typename TDst, typename TSrc, uint32 kDst, uint32 kSrc, bool kKeyed, uint32 kMask>
void Convert(uint32 width, uint32 height, const cKWBufferSurfaceDesc& dst, const cKWBufferSurfaceDesc& src,
             uint32 key) {
    const cJNRGBColorConverter& c = ConverterFor(kDst, kSrc);
    uint8* d = dst.colorSurfaceBits;
    const uint8* s = src.colorSurfaceBits;
    for (uint32 y = 0; y < height; ++y, d += dst.colorSurfaceStride, s += src.colorSurfaceStride)
        for (uint32 x = 0; x < width; ++x) {
            const TSrc v = Load<TSrc>(s + x * sizeof(TSrc));
            if (kKeyed && (v & kMask) == key)
                continue;
            Store<TDst>(d + x * sizeof(TDst), TDst(c.ConvertPixel(v)));
        }
}

template <uint32 kIndex> struct tLayout;
template <> struct tLayout<0> { using T = uint16; static constexpr uint32 kMask = 0x7FFF; };
template <> struct tLayout<1> { using T = uint16; static constexpr uint32 kMask = 0xFFFF; };
template <> struct tLayout<2> { using T = uint16; static constexpr uint32 kMask = 0x7FFF; };
template <> struct tLayout<3> { using T = uint16; static constexpr uint32 kMask = 0x0FFF; };
template <> struct tLayout<4> { using T = uint32; static constexpr uint32 kMask = 0x00FFFFFF; };
template <> struct tLayout<5> { using T = uint32; static constexpr uint32 kMask = 0x00FFFFFF; };

template <uint32 kDst, uint32 kSrc, bool kKeyed> constexpr tPixelBlitter Entry() {
    using TDst = typename tLayout<kDst>::T;
    using TSrc = typename tLayout<kSrc>::T;
    constexpr uint32 kMask = tLayout<kSrc>::kMask;
    if constexpr (kDst == kSrc) {
        if constexpr (kKeyed)
            return &CopyKeyed<TSrc, kMask>;
        else
            return &CopyRows<TSrc>;
    } else {
        return &Convert<TDst, TSrc, kDst, kSrc, kKeyed, kMask>;
    }
}

template <uint32... kCells> constexpr auto MakeTable(std::integer_sequence<uint32, kCells...>) {
    // Cell c: destination c / 12, source (c / 2) % 6, key c % 2.
    return std::array<tPixelBlitter, sizeof...(kCells)>{Entry<kCells / 12, (kCells / 2) % 6, (kCells % 2) != 0>()...};
}

constexpr auto kBlitters = MakeTable(std::make_integer_sequence<uint32, kTypes * kTypes * 2>());

} // namespace

tPixelBlitter GetPixelBlitter(const cKWBufferColorType& destination, const cKWBufferColorType& source) {
    return kBlitters[(GetPixelCopyIndex(destination) * kTypes + GetPixelCopyIndex(source)) * 2];
}

tPixelBlitter GetPixelBlitterColorKey(const cKWBufferColorType& destination, const cKWBufferColorType& source) {
    return kBlitters[(GetPixelCopyIndex(destination) * kTypes + GetPixelCopyIndex(source)) * 2 + 1];
}

} // namespace gfx2d

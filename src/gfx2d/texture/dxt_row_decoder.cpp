#include "gfx2d/texture/dxt_row_decoder.h"

#include <cstring>

#include "gfx2d/texture/dxt_block_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#if defined(__SSE2__)
// Named, not unnamed: this file shares a unity unit with the plain decoder and its helpers.
namespace nDxtRows {

inline uint32 LoadLittle32(const uint8* p) {
    uint32 v;
    std::memcpy(&v, p, 4);
    return v; // SSE2 machines are little-endian
}

// The four colours of a colour block as the four lanes of a register, native 0xAARRGGBB words.
// The end points are widened in 16-bit lanes (blue, green, red and alpha of c0, then of c1): each
// channel is lifted to the top of its lane, and the high half of its product by 256 + 2^(8 - bits)
// is the channel with its top bits repeated below it. The middle colours come from the same lanes:
// (2 near + far + 1) / 3 is the high half of the sum times 21846 (exact for every sum up to 766),
// and the three-colour middle (c0 + c1) / 2 a shift. Both forms are worked out and one kept by a
// mask: which one a block takes is as good as random, and a mispredicted branch costs more.
inline __m128i Palette(const uint8* block, bool threeColour) {
    const uint32 ends = LoadLittle32(block);
    const bool fourColours = (ends & 0xFFFF) > (ends >> 16) || !threeColour;
    __m128i words = _mm_cvtsi32_si128(int(ends));
    words = _mm_unpacklo_epi16(words, words); // c0 c0 c1 c1
    words = _mm_unpacklo_epi32(words, words); // c0 four times, then c1 four times
    const short red = short(0xF800);
    const __m128i channels = _mm_and_si128(words, _mm_setr_epi16(0x1F, 0x7E0, red, 0, 0x1F, 0x7E0, red, 0));
    const __m128i lifted =
        _mm_mullo_epi16(channels, _mm_setr_epi16(1 << 11, 1 << 5, 1, 0, 1 << 11, 1 << 5, 1, 0));
    const __m128i endPoints =
        _mm_or_si128(_mm_mulhi_epu16(lifted, _mm_setr_epi16(264, 260, 264, 0, 264, 260, 264, 0)),
                     _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
    const __m128i swapped = _mm_shuffle_epi32(endPoints, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(endPoints, endPoints), _mm_add_epi16(swapped, _mm_set1_epi16(1)));
    const __m128i thirds = _mm_mulhi_epu16(sum, _mm_set1_epi16(21846));
    // The average, then transparent black (the move clears the upper half).
    const __m128i half = _mm_move_epi64(_mm_srli_epi16(_mm_add_epi16(endPoints, swapped), 1));
    const __m128i four = _mm_set1_epi32(-int(fourColours));
    const __m128i middle = _mm_or_si128(_mm_and_si128(four, thirds), _mm_andnot_si128(four, half));
    return _mm_packus_epi16(endPoints, middle);
}

// The palette's words with their bytes reversed: alpha, red, green, blue in memory order.
inline __m128i ToArgbBytes(__m128i palette) {
    const __m128i halves =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(palette, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(halves, 8), _mm_srli_epi16(halves, 8));
}

// The colour block's palette in the word order asked for.
template <bool kArgbBytes> inline __m128i OrderedPalette(const uint8* block, bool threeColour) {
    const __m128i palette = Palette(block, threeColour);
    return kArgbBytes ? ToArgbBytes(palette) : palette;
}

// What is left of a palette word once its alpha byte is cleared, and the alpha values of four
// pixels (in the low byte of 16-bit lanes, lanes 0-3 or 4-7) moved to the alpha byte of their
// words.
template <bool kArgbBytes> inline __m128i ColourMask() {
    return _mm_set1_epi32(kArgbBytes ? int(0xFFFFFF00u) : 0x00FFFFFF);
}
template <bool kArgbBytes> inline __m128i AlphaWordsLow(__m128i values) {
    return kArgbBytes ? _mm_unpacklo_epi16(values, _mm_setzero_si128())
                      : _mm_unpacklo_epi16(_mm_setzero_si128(), _mm_slli_epi16(values, 8));
}
template <bool kArgbBytes> inline __m128i AlphaWordsHigh(__m128i values) {
    return kArgbBytes ? _mm_unpackhi_epi16(values, _mm_setzero_si128())
                      : _mm_unpackhi_epi16(_mm_setzero_si128(), _mm_slli_epi16(values, 8));
}

// Picks each pixel's colour of a row by the two bits of its index, without a memory look-up:
// lane x tests bits 2x and 2x + 1 of the row's index byte.
struct RowSelector {
    explicit RowSelector(__m128i palette) {
        const __m128i flips = _mm_xor_si128(palette, _mm_shuffle_epi32(palette, _MM_SHUFFLE(2, 3, 0, 1)));
        first = _mm_shuffle_epi32(palette, _MM_SHUFFLE(0, 0, 0, 0));
        firstFlip = _mm_shuffle_epi32(flips, _MM_SHUFFLE(0, 0, 0, 0));
        third = _mm_shuffle_epi32(palette, _MM_SHUFFLE(2, 2, 2, 2));
        thirdFlip = _mm_shuffle_epi32(flips, _MM_SHUFFLE(2, 2, 2, 2));
    }
    // `indices` holds the row's index byte in the low byte of each lane.
    __m128i Row(__m128i indices) const {
        const __m128i lowBit = _mm_setr_epi32(1, 4, 16, 64);
        const __m128i highBit = _mm_setr_epi32(2, 8, 32, 128);
        const __m128i low = _mm_cmpeq_epi32(_mm_and_si128(indices, lowBit), lowBit);
        const __m128i high = _mm_cmpeq_epi32(_mm_and_si128(indices, highBit), highBit);
        const __m128i a = _mm_xor_si128(first, _mm_and_si128(firstFlip, low));
        const __m128i b = _mm_xor_si128(third, _mm_and_si128(thirdFlip, low));
        return _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, b), high));
    }
    __m128i first, firstFlip, third, thirdFlip;
};

inline void StoreRow(uint8* dst, __m128i row) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), row);
}

// The sixteen 3-bit alpha indices of a DXT5 block as 16-bit lanes, pixels 0-7 in `first` and
// 8-15 in `second`. Index i lies whole within the 16 bits that start at index byte 3i / 8, at bit
// 3i mod 8 of them, and those offsets repeat for both halves: each lane gets its window by two
// shuffles, and a product by a power of two lifts its index to the top three bits. Reads the six
// index bytes and the next two bytes of the block (the colour half, left unused).
inline void AlphaIndices(const uint8* indexBytes, __m128i& first, __m128i& second) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(indexBytes));
    const __m128i windows = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 1)); // lane k: bytes k, k + 1
    const __m128i later = _mm_srli_si128(windows, 6);                           // lane k: bytes k + 3, k + 4
    const __m128i lift = _mm_setr_epi16(1 << 13, 1 << 10, 1 << 7, 1 << 12, 1 << 9, 1 << 6, 1 << 11, 1 << 8);
    // Windows 0 0 0 1 | 1 1 2 2, and the same three bytes on.
    first = _mm_unpacklo_epi64(_mm_shufflelo_epi16(windows, _MM_SHUFFLE(1, 0, 0, 0)),
                               _mm_shufflelo_epi16(windows, _MM_SHUFFLE(2, 2, 1, 1)));
    second = _mm_unpacklo_epi64(_mm_shufflelo_epi16(later, _MM_SHUFFLE(1, 0, 0, 0)),
                                _mm_shufflelo_epi16(later, _MM_SHUFFLE(2, 2, 1, 1)));
    first = _mm_srli_epi16(_mm_mullo_epi16(first, lift), 13);
    second = _mm_srli_epi16(_mm_mullo_epi16(second, lift), 13);
}

// A DXT5 alpha block's value for each index, computed rather than looked up: index 0 is a0,
// 1 is a1, and index j >= 2 weighs a1 by j - 1 out of K (7 when a0 > a1, else 5), rounded the
// way the plain decoder rounds: ((K - w) a0 + w a1 + K / 2) times 9363 or 13108, over 65536.
// The same sum gives a0 and a1 exactly for weights 0 and K. In the five-step form indices 6 and 7
// are 0 and 255.
struct AlphaRamp {
    explicit AlphaRamp(uint32 a0, uint32 a1) {
        const bool eight = a0 > a1;
        const int steps = eight ? 7 : 5;
        base = _mm_set1_epi16(short(uint32(steps) * a0 + (eight ? 3 : 2)));
        slope = _mm_set1_epi16(short(int(a1) - int(a0)));
        full = _mm_set1_epi16(short(steps));
        scale = _mm_set1_epi16(short(eight ? 9363 : 13108));
        extremes = _mm_set1_epi16(short(eight ? 0 : -1));
    }
    __m128i Values(__m128i index) const {
        const __m128i one = _mm_set1_epi16(1);
        const __m128i isFirst = _mm_cmpeq_epi16(index, _mm_setzero_si128());
        const __m128i isSecond = _mm_cmpeq_epi16(index, one);
        const __m128i weight =
            _mm_or_si128(_mm_andnot_si128(_mm_or_si128(isFirst, isSecond), _mm_sub_epi16(index, one)),
                         _mm_and_si128(isSecond, full));
        const __m128i sum = _mm_add_epi16(base, _mm_mullo_epi16(weight, slope));
        const __m128i value = _mm_mulhi_epu16(sum, scale);
        const __m128i fixed = _mm_and_si128(extremes, _mm_cmpgt_epi16(index, _mm_set1_epi16(5)));
        const __m128i opaque = _mm_and_si128(_mm_cmpeq_epi16(index, _mm_set1_epi16(7)), _mm_set1_epi16(255));
        return _mm_or_si128(_mm_andnot_si128(fixed, value), _mm_and_si128(fixed, opaque));
    }
    __m128i base, slope, full, scale, extremes;
};

// With SSSE3 a row is one byte shuffle of the palette register: for each row index byte, the
// control that takes texel x's four bytes from palette entry (byte >> 2x) & 3.
struct RowShuffles {
    constexpr RowShuffles() {
        for (int byte = 0; byte < 256; ++byte)
            for (int x = 0; x < 4; ++x)
                for (int b = 0; b < 4; ++b)
                    control[byte][x * 4 + b] = uint8(((byte >> (2 * x)) & 3) * 4 + b);
    }
    alignas(16) uint8 control[256][16] = {};
};
inline constexpr RowShuffles kRowShuffles;

__attribute__((target("ssse3"))) inline __m128i ShuffledRow(__m128i palette, uint8 indexByte) {
    const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i*>(kRowShuffles.control[indexByte]));
    return _mm_shuffle_epi8(palette, control);
}

template <bool kArgbBytes>
__attribute__((target("ssse3"))) void Dxt1Ssse3(const uint8* block, uint8* dst, int64 stride) {
    const __m128i palette = OrderedPalette<kArgbBytes>(block, true);
    for (int row = 0; row < 4; ++row)
        StoreRow(dst + row * stride, ShuffledRow(palette, block[4 + row]));
}

template <bool kArgbBytes>
__attribute__((target("ssse3"))) void Dxt5Ssse3(const uint8* block, uint8* dst, int64 stride) {
    const __m128i palette =
        _mm_and_si128(OrderedPalette<kArgbBytes>(block + 8, false), ColourMask<kArgbBytes>());
    __m128i first, second;
    AlphaIndices(block + 2, first, second);
    const AlphaRamp ramp(block[0], block[1]);
    const __m128i top = ramp.Values(first);
    const __m128i bottom = ramp.Values(second);
    StoreRow(dst, _mm_or_si128(ShuffledRow(palette, block[12]), AlphaWordsLow<kArgbBytes>(top)));
    StoreRow(dst + stride, _mm_or_si128(ShuffledRow(palette, block[13]), AlphaWordsHigh<kArgbBytes>(top)));
    StoreRow(dst + 2 * stride,
             _mm_or_si128(ShuffledRow(palette, block[14]), AlphaWordsLow<kArgbBytes>(bottom)));
    StoreRow(dst + 3 * stride,
             _mm_or_si128(ShuffledRow(palette, block[15]), AlphaWordsHigh<kArgbBytes>(bottom)));
}

template <bool kArgbBytes> void Dxt1Sse2(const uint8* block, uint8* dst, int64 stride) {
    const RowSelector select(OrderedPalette<kArgbBytes>(block, true));
    const __m128i indices = _mm_set1_epi32(int(LoadLittle32(block + 4)));
    StoreRow(dst, select.Row(indices));
    StoreRow(dst + stride, select.Row(_mm_srli_epi32(indices, 8)));
    StoreRow(dst + 2 * stride, select.Row(_mm_srli_epi32(indices, 16)));
    StoreRow(dst + 3 * stride, select.Row(_mm_srli_epi32(indices, 24)));
}

template <bool kArgbBytes> void Dxt5Sse2(const uint8* block, uint8* dst, int64 stride) {
    // The colours without their alpha, which comes from the alpha half.
    const RowSelector select(
        _mm_and_si128(OrderedPalette<kArgbBytes>(block + 8, false), ColourMask<kArgbBytes>()));
    const __m128i indices = _mm_set1_epi32(int(LoadLittle32(block + 12)));

    // Each pixel's alpha in its 16-bit lane, then moved to the alpha byte of its 32-bit word.
    __m128i first, second;
    AlphaIndices(block + 2, first, second);
    const AlphaRamp ramp(block[0], block[1]);
    const __m128i top = ramp.Values(first);     // rows 0 and 1
    const __m128i bottom = ramp.Values(second); // rows 2 and 3
    StoreRow(dst, _mm_or_si128(select.Row(indices), AlphaWordsLow<kArgbBytes>(top)));
    StoreRow(dst + stride,
             _mm_or_si128(select.Row(_mm_srli_epi32(indices, 8)), AlphaWordsHigh<kArgbBytes>(top)));
    StoreRow(dst + 2 * stride,
             _mm_or_si128(select.Row(_mm_srli_epi32(indices, 16)), AlphaWordsLow<kArgbBytes>(bottom)));
    StoreRow(dst + 3 * stride,
             _mm_or_si128(select.Row(_mm_srli_epi32(indices, 24)), AlphaWordsHigh<kArgbBytes>(bottom)));
}

bool ProcessorHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
const bool kHasSsse3 = ProcessorHasSsse3();
bool gAllowSsse3 = true;

} // namespace nDxtRows

bool DxtRowDecoderUsesSsse3() {
    return nDxtRows::kHasSsse3 && nDxtRows::gAllowSsse3;
}

void DxtRowDecoderAllowSsse3(bool allow) {
    nDxtRows::gAllowSsse3 = allow;
}

void DxtDecodeDxt1BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    using namespace nDxtRows;
    if (kHasSsse3 && gAllowSsse3)
        Dxt1Ssse3<false>(block, dst, stride);
    else
        Dxt1Sse2<false>(block, dst, stride);
}

void DxtDecodeDxt5BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    using namespace nDxtRows;
    if (kHasSsse3 && gAllowSsse3)
        Dxt5Ssse3<false>(block, dst, stride);
    else
        Dxt5Sse2<false>(block, dst, stride);
}

void DxtDecodeDxt1BlockToArgbBytes(const uint8* block, uint8* dst, int64 stride) {
    using namespace nDxtRows;
    if (kHasSsse3 && gAllowSsse3)
        Dxt1Ssse3<true>(block, dst, stride);
    else
        Dxt1Sse2<true>(block, dst, stride);
}

void DxtDecodeDxt5BlockToArgbBytes(const uint8* block, uint8* dst, int64 stride) {
    using namespace nDxtRows;
    if (kHasSsse3 && gAllowSsse3)
        Dxt5Ssse3<true>(block, dst, stride);
    else
        Dxt5Sse2<true>(block, dst, stride);
}

#else

bool DxtRowDecoderUsesSsse3() {
    return false;
}

void DxtRowDecoderAllowSsse3(bool) {}

void DxtDecodeDxt1BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    DxtDecodeDxt1Block(block, kDxtThreeColourMode, dst, stride);
}

void DxtDecodeDxt5BlockToWords(const uint8* block, uint8* dst, int64 stride) {
    DxtDecodeDxt5Block(block, 0, dst, stride);
}

void DxtDecodeDxt1BlockToArgbBytes(const uint8* block, uint8* dst, int64 stride) {
    DxtDecodeDxt1Block(block, kDxtThreeColourMode | kDxtArgbBytes, dst, stride);
}

void DxtDecodeDxt5BlockToArgbBytes(const uint8* block, uint8* dst, int64 stride) {
    DxtDecodeDxt5Block(block, kDxtArgbBytes, dst, stride);
}

#endif

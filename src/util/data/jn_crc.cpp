#include "util/data/jn_crc.h"

#include <array>

namespace {

// The tables are made by the compiler. kTable32[k][b] is the CRC-32/MPEG-2 register after the byte b
// followed by k zero bytes, from a register of 0: with sixteen of them, sixteen input bytes fold
// into the register with sixteen independent look-ups ("slicing by 16").
constexpr uint32 kSlices = 16;

using Table32 = std::array<std::array<uint32, 256>, kSlices>;

constexpr std::array<uint32, 256> MakeTable24() {
    std::array<uint32, 256> table{};
    for (uint32 i = 0; i < 256; ++i) {
        uint32 crc = i << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
        table[i] = crc;
    }
    return table;
}

constexpr Table32 MakeTable32() {
    Table32 table{};
    for (uint32 i = 0; i < 256; ++i) {
        uint32 crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[0][i] = crc;
    }
    for (uint32 k = 1; k < kSlices; ++k)
        for (uint32 i = 0; i < 256; ++i)
            table[k][i] = (table[k - 1][i] << 8) ^ table[0][table[k - 1][i] >> 24];
    return table;
}

constexpr std::array<uint32, 256> kTable24 = MakeTable24();
constexpr Table32 kTable32 = MakeTable32();

// The four bytes of a word, most significant first, each through the table of its distance from
// the end of the block.
inline uint32 Fold(uint32 word, uint32 slice) {
    return kTable32[slice + 3][word >> 24] ^ kTable32[slice + 2][(word >> 16) & 0xFF] ^
           kTable32[slice + 1][(word >> 8) & 0xFF] ^ kTable32[slice][word & 0xFF];
}

} // namespace

cJNHashStringCRCInitializer::cJNHashStringCRCInitializer() = default;

namespace nJNHash {

uint32 CRC24(const char* text, bool lowerCase) {
    uint32 crc = 0xB704CE;
    if (text == nullptr)
        return crc;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        uint32 b = *p;
        if (lowerCase && b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        crc = (crc << 8) ^ kTable24[((crc >> 16) ^ b) & 0xFF];
    }
    return crc & 0xFFFFFF;
}

uint32 CRC32(const uint8* data, uint32 length) {
    uint32 crc = 0xFFFFFFFFu;
    // The register is most significant bit first, so it meets the input as big-endian words.
    while (length >= kSlices) {
        crc = Fold(crc ^ load_be32(data), 12) ^ Fold(load_be32(data + 4), 8) ^ Fold(load_be32(data + 8), 4) ^
              Fold(load_be32(data + 12), 0);
        data += kSlices;
        length -= kSlices;
    }
    for (; length != 0; --length)
        crc = (crc << 8) ^ kTable32[0][(crc >> 24) ^ *data++];
    return crc;
}

} // namespace nJNHash

#include "util/data/jn_crc.h"

#include <algorithm>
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

// Sixteen bytes into the register.
inline uint32 Step16(uint32 crc, const uint8* data) {
    return Fold(crc ^ load_be32(data), 12) ^ Fold(load_be32(data + 4), 8) ^ Fold(load_be32(data + 8), 4) ^
           Fold(load_be32(data + 12), 0);
}

// The last `length` (below 16) bytes of a block into the register: eight, then four, then the rest
// at once, each step's look-ups independent of one another. r bytes (r < 4) at once: the register's
// top r bytes meet them, each through the table of its distance from the end, and the rest of the
// register moves up.
inline uint32 StepTail(uint32 crc, const uint8* data, uint32 length) {
    if (length >= 8) {
        crc = Fold(crc ^ load_be32(data), 4) ^ Fold(load_be32(data + 4), 0);
        data += 8;
        length -= 8;
    }
    if (length >= 4) {
        crc = Fold(crc ^ load_be32(data), 0);
        data += 4;
        length -= 4;
    }
    switch (length) {
    case 3:
        return (crc << 24) ^ kTable32[2][(crc >> 24) ^ data[0]] ^
               kTable32[1][((crc >> 16) ^ data[1]) & 0xFF] ^ kTable32[0][((crc >> 8) ^ data[2]) & 0xFF];
    case 2:
        return (crc << 16) ^ kTable32[1][(crc >> 24) ^ data[0]] ^ kTable32[0][((crc >> 16) ^ data[1]) & 0xFF];
    case 1:
        return (crc << 8) ^ kTable32[0][(crc >> 24) ^ data[0]];
    default:
        return crc;
    }
}

// The rest of a block, `length` bytes, into the register.
inline uint32 StepRest(uint32 crc, const uint8* data, uint32 length) {
    for (; length >= kSlices; length -= kSlices, data += kSlices)
        crc = Step16(crc, data);
    return StepTail(crc, data, length);
}

// CRC32 of four blocks side by side: the steps all four have, one block after the other within each
// step (four chains of look-ups that do not wait on one another), then each block's own.
void CRC32Four(const uint8* const* data, const uint32* lengths, uint32* crcs) {
    const uint8 *p0 = data[0], *p1 = data[1], *p2 = data[2], *p3 = data[3];
    uint32 c0 = 0xFFFFFFFFu, c1 = c0, c2 = c0, c3 = c0;
    const uint32 shared =
        std::min(std::min(lengths[0], lengths[1]), std::min(lengths[2], lengths[3])) / kSlices;
    for (uint32 step = 0; step < shared; ++step) {
        c0 = Step16(c0, p0);
        c1 = Step16(c1, p1);
        c2 = Step16(c2, p2);
        c3 = Step16(c3, p3);
        p0 += kSlices;
        p1 += kSlices;
        p2 += kSlices;
        p3 += kSlices;
    }
    const uint32 done = shared * kSlices;
    crcs[0] = StepRest(c0, p0, lengths[0] - done);
    crcs[1] = StepRest(c1, p1, lengths[1] - done);
    crcs[2] = StepRest(c2, p2, lengths[2] - done);
    crcs[3] = StepRest(c3, p3, lengths[3] - done);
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

void CRC32Each(const uint8* const* data, const uint32* lengths, uint32* crcs, uint32 count) {
    uint32 i = 0;
    for (; count - i >= 4; i += 4)
        CRC32Four(data + i, lengths + i, crcs + i);
    for (; i < count; ++i)
        crcs[i] = StepRest(0xFFFFFFFFu, data[i], lengths[i]);
}

} // namespace nJNHash

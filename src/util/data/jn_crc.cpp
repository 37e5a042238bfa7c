#include "util/data/jn_crc.h"

#include <atomic>
#include <mutex>

namespace {

uint32 gTable24[256];
uint32 gTable32[256];
std::atomic<bool> gTablesBuilt{false};
std::once_flag gBuildOnce;

void BuildTables() {
    for (uint32 i = 0; i < 256; ++i) {
        uint32 crc24 = i << 16;
        uint32 crc32 = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc24 <<= 1;
            if (crc24 & 0x1000000)
                crc24 ^= 0x1864CFB;
            crc32 = (crc32 & 0x80000000u) ? (crc32 << 1) ^ 0x04C11DB7u : crc32 << 1;
        }
        gTable24[i] = crc24;
        gTable32[i] = crc32;
    }
    gTablesBuilt.store(true, std::memory_order_release);
}

inline void EnsureTables() {
    if (!gTablesBuilt.load(std::memory_order_acquire))
        cJNHashStringCRCInitializer();
}

const cJNHashStringCRCInitializer sCRCInitializer;

} // namespace

cJNHashStringCRCInitializer::cJNHashStringCRCInitializer() {
    if (!gTablesBuilt.load(std::memory_order_acquire))
        std::call_once(gBuildOnce, BuildTables);
}

namespace nJNHash {

uint32 CRC24(const char* text, bool lowerCase) {
    EnsureTables();
    uint32 crc = 0xB704CE;
    if (text == nullptr)
        return crc;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        uint32 b = *p;
        if (lowerCase && b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        crc = (crc << 8) ^ gTable24[((crc >> 16) ^ b) & 0xFF];
    }
    return crc & 0xFFFFFF;
}

uint32 CRC32(const uint8* data, uint32 length) {
    EnsureTables();
    uint32 crc = 0xFFFFFFFFu;
    for (uint32 i = 0; i < length; ++i)
        crc = (crc << 8) ^ gTable32[(crc >> 24) ^ data[i]];
    return crc;
}

} // namespace nJNHash

// Helpers shared by the compression tests: generated inputs and a reader of REF commands.
#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "util/base/types.h"

namespace reftest {

using Bytes = std::vector<uint8>;

inline Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A heap block of exactly the data's size, so that a read past its end is caught by the address
// sanitizer (a vector's spare capacity would hide it).
struct ExactBuffer {
    explicit ExactBuffer(const Bytes& data) : size(data.size()), bytes(new uint8[data.size() + (data.empty() ? 1 : 0)]) {
        if (!data.empty())
            std::memcpy(bytes.get(), data.data(), data.size());
    }
    const char* chars() const { return reinterpret_cast<const char*>(bytes.get()); }
    size_t size;
    std::unique_ptr<uint8[]> bytes;
};

inline Bytes RandomBytes(size_t n, uint32 seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = uint8(rng());
    return out;
}

// One command of a stream, as the decoder sees it.
struct RefCommand {
    uint32 literals = 0;
    uint32 length = 0;   // copy length, 0 for literal runs and the end command
    uint32 distance = 0; // 1 = the last byte written
    uint32 bytes = 0;    // command bytes, literals excluded
    bool end = false;
};

// Splits the commands of a well-formed stream (header included in `stream`).
inline std::vector<RefCommand> ReadCommands(const Bytes& stream) {
    std::vector<RefCommand> out;
    size_t i = (stream[0] == 0x11) ? 8 : 5;
    while (i < stream.size()) {
        const uint32 b0 = stream[i];
        RefCommand c;
        if (b0 < 0x80) {
            c = {b0 & 3, ((b0 >> 2) & 7) + 3, (((b0 & 0x60) << 3) | stream[i + 1]) + 1, 2, false};
        } else if (b0 < 0xC0) {
            c = {uint32(stream[i + 1] >> 6), (b0 & 0x3F) + 4,
                 (((stream[i + 1] & 0x3Fu) << 8) | stream[i + 2]) + 1, 3, false};
        } else if (b0 < 0xE0) {
            c = {b0 & 3, (((b0 & 0x0C) << 6) | stream[i + 3]) + 5,
                 (((b0 & 0x10) << 12) | (uint32(stream[i + 1]) << 8) | stream[i + 2]) + 1, 4, false};
        } else if (b0 < 0xFC) {
            c = {((b0 & 0x1F) + 1) * 4, 0, 0, 1, false};
        } else {
            c = {b0 & 3, 0, 0, 1, true};
        }
        out.push_back(c);
        i += c.bytes + c.literals;
        if (c.end)
            break;
    }
    return out;
}

} // namespace reftest

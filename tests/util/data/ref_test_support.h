// Helpers shared by the compression tests: generated inputs and a reader of REF commands.
#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ground/types.h"

namespace reftest {

using Bytes = std::vector<uint8>;

inline Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A heap block of exactly the data's size, so that a read past its end is caught by the address
// sanitizer (a vector's spare capacity would hide it).
struct ExactBuffer {
    explicit ExactBuffer(const Bytes& data)
        : size(data.size()), bytes(new uint8[data.size() + (data.empty() ? 1 : 0)]) {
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

namespace reftest {

// The encoder's algorithm written out plainly: full-size tables, every candidate measured, signed
// savings, at most `maxDepth` candidates walked per search. The real encoder must give the same
// bytes; it only finds them faster.
inline Bytes PlainEncode(const Bytes& s, bool quick, uint32 maxDepth) {
    std::vector<int32> head(65536, -1);
    std::vector<int32> link(131072, 0);
    const uint32 n = uint32(s.size());
    Bytes out = {0x10, 0xFB, uint8(n >> 16), uint8(n >> 8), uint8(n)};
    uint32 p = 0;
    uint32 pending = 0;
    auto hash = [&](uint32 q) { return ((uint32(s[q]) << 8) | s[q + 2]) ^ (uint32(s[q + 1]) << 4); };
    auto insert = [&](uint32 q) {
        link[q % 131072] = head[hash(q)];
        head[hash(q)] = int32(q);
    };
    auto literalRuns = [&](uint32 end) {
        while (pending > 3) {
            const uint32 k = std::min(pending & ~3u, 112u);
            out.push_back(uint8(0xDF + k / 4));
            out.insert(out.end(), s.begin() + (end - pending), s.begin() + (end - pending + k));
            pending -= k;
        }
    };
    while (p < n) {
        const uint32 r = n - p;
        uint32 bestLength = 2, bestCost = 2, bestDistance = 0;
        if (r >= 3) {
            const uint32 m = std::min(r, 1028u);
            const int32 lowest = p > 131071 ? int32(p - 131071) : 0;
            uint32 walked = 0;
            for (int32 c = head[hash(p)]; c >= lowest && walked < maxDepth;
                 c = link[uint32(c) % 131072], ++walked) {
                if (p + bestLength >= n || s[size_t(c) + bestLength] != s[p + bestLength])
                    continue;
                uint32 len = 0;
                while (len < m && s[p + len] == s[size_t(c) + len])
                    ++len;
                if (len <= bestLength)
                    continue;
                const uint32 d = p - uint32(c);
                const uint32 cost = (d <= 1024 && len <= 10) ? 2 : (d <= 16384 && len <= 67) ? 3 : 4;
                if (int32(len) - int32(cost) > int32(bestLength) - int32(bestCost)) {
                    bestLength = len;
                    bestCost = cost;
                    bestDistance = d;
                }
                if (len >= 1028)
                    break;
            }
        }
        if (bestCost >= bestLength) {
            if (r >= 3)
                insert(p);
            ++pending;
            ++p;
            continue;
        }
        literalRuns(p);
        const uint32 l = bestLength;
        const uint32 d = bestDistance - 1;
        if (bestCost == 2) {
            out.push_back(uint8(((d >> 8) << 5) | ((l - 3) << 2) | pending));
            out.push_back(uint8(d));
        } else if (bestCost == 3) {
            out.push_back(uint8(0x80 | (l - 4)));
            out.push_back(uint8((pending << 6) | (d >> 8)));
            out.push_back(uint8(d));
        } else {
            out.push_back(uint8(0xC0 | ((d >> 16) << 4) | (((l - 5) >> 8) << 2) | pending));
            out.push_back(uint8(d >> 8));
            out.push_back(uint8(d));
            out.push_back(uint8(l - 5));
        }
        out.insert(out.end(), s.begin() + (p - pending), s.begin() + p);
        pending = 0;
        for (uint32 q = p; q < (quick ? p + 1 : p + l); ++q)
            if (n - q >= 3)
                insert(q);
        p += l;
    }
    literalRuns(n);
    out.push_back(uint8(0xFC + pending));
    out.insert(out.end(), s.end() - pending, s.end());
    return out;
}

} // namespace reftest

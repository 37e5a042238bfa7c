// Encodes arbitrary bytes in both modes, whole and in spans of a few bytes (joined across threads),
// and checks that each stream decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/data/ref_compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= kJNRefMaxInputLength)
        return 0;
    std::unique_ptr<char[]> source(new char[size + 1]);
    if (size > 0)
        std::memcpy(source.get(), data, size);
    const uint32 n = uint32(size);
    const uint32 bound = n * 15 / 10 + 1024;
    std::unique_ptr<char[]> stream(new char[bound]);
    std::unique_ptr<char[]> back(new char[n + 1]);
    for (const int quick : {0, 1}) {
        const int32 length = encoderef(source.get(), int32(n), stream.get(), &quick);
        if (length <= 0 || uint32(length) > bound)
            std::abort();
        int32 consumed = 0;
        if (decoderef(stream.get(), uint32(length), &consumed, back.get(), n) != n || consumed != length)
            std::abort();
        if (n > 0 && std::memcmp(back.get(), source.get(), n) != 0)
            std::abort();
        // Spans of 1 to 256 bytes, the length taken from the input's first byte.
        const uint32 spanLength = n > 0 ? 1u + data[0] : 1u;
        std::memcpy(stream.get(), "\x10\xFB", 2);
        stream[2] = char(n >> 16);
        stream[3] = char(n >> 8);
        stream[4] = char(n);
        const int32 commands =
            JNRefPackSpans(reinterpret_cast<const uint8*>(source.get()), int32(n),
                           reinterpret_cast<uint8*>(stream.get()) + 5, kJNRefWindow, quick, spanLength, 2);
        if (commands <= 0 || uint32(commands) + 5 > bound)
            std::abort();
        if (decoderef(stream.get(), uint32(commands) + 5, &consumed, back.get(), n) != n ||
            consumed != commands + 5)
            std::abort();
        if (n > 0 && std::memcmp(back.get(), source.get(), n) != 0)
            std::abort();
    }
    return 0;
}

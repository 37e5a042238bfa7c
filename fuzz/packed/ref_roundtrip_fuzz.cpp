// Encodes arbitrary bytes in every mode (normal, quick, fast), whole and in spans of a few bytes (joined
// across threads), and checks that each stream decodes back to them (and normal mode's is the same with and
// without the processor's wider lanes); then encodes pieces of them side by side, handed out as they are
// made, and checks that each is encoderef's stream when it is handed out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "util/data/ref_compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= kJNRefMaxInputLength)
        return 0;
    std::unique_ptr<char[]> source(new char[size]); // exact: a read past it is caught
    if (size > 0)
        std::memcpy(source.get(), data, size);
    const uint32 n = uint32(size);
    const uint32 bound = n * 15 / 10 + 1024;
    std::unique_ptr<char[]> stream(new char[bound]);
    std::unique_ptr<char[]> back(new char[n]);
    for (const int quick : {kJNRefNormal, kJNRefQuick, kJNRefFast}) {
        const int32 length = encoderef(source.get(), int32(n), stream.get(), &quick);
        if (length <= 0 || uint32(length) > bound)
            std::abort();
        int32 consumed = 0;
        if (decoderef(stream.get(), uint32(length), &consumed, back.get(), n) != n || consumed != length)
            std::abort();
        if (n > 0 && std::memcmp(back.get(), source.get(), n) != 0)
            std::abort();
        // Normal mode makes the same stream without the processor's wider lanes.
        if (quick == kJNRefNormal && JNRefEncoderHasWideLanes()) {
            std::unique_ptr<char[]> narrow(new char[bound]);
            JNRefEncoderAllowWideLanes(false);
            const int32 narrowLength = encoderef(source.get(), int32(n), narrow.get(), &quick);
            JNRefEncoderAllowWideLanes(true);
            if (narrowLength != length || std::memcmp(narrow.get(), stream.get(), size_t(length)) != 0)
                std::abort();
        }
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
    // Up to four pieces, cut where the input's second and third bytes say, in turn in each mode.
    std::vector<uint32> cuts = {0};
    if (n > 2) {
        cuts.push_back(std::min<uint32>(n, data[1] * 16u));
        cuts.push_back(std::min<uint32>(n, cuts.back() + data[2] * 16u));
    }
    cuts.push_back(n);
    std::vector<cJNRefStream> streams;
    std::vector<std::unique_ptr<char[]>> out;
    std::vector<std::vector<char>> expected;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const uint32 length = cuts[k + 1] - cuts[k];
        const int quick = int(k % 3);
        out.emplace_back(new char[length * 15 / 10 + 1024]);
        expected.emplace_back(length * 15 / 10 + 1024);
        const int32 made = encoderef(source.get() + cuts[k], int32(length), expected.back().data(), &quick);
        if (made <= 0)
            std::abort();
        expected.back().resize(size_t(made));
        cJNRefStream stream;
        stream.source = source.get() + cuts[k];
        stream.length = int32(length);
        stream.destination = out.back().get();
        stream.quick = quick != 0;
        stream.fast = quick == kJNRefFast;
        streams.push_back(stream);
    }
    struct cCheck final : cJNRefStreamsReady {
        const std::vector<cJNRefStream>* streams;
        const std::vector<std::vector<char>>* expected;
        uint32 next = 0;
        void StreamReady(uint32 k) override {
            const cJNRefStream& stream = (*streams)[k];
            const std::vector<char>& want = (*expected)[k];
            if (k != next++ || stream.streamLength != int32(want.size()) ||
                std::memcmp(stream.destination, want.data(), want.size()) != 0)
                std::abort();
        }
    } check;
    check.streams = &streams;
    check.expected = &expected;
    JNEncodeRefStreams(streams.data(), uint32(streams.size()), &check);
    if (check.next != streams.size())
        std::abort();
    return 0;
}

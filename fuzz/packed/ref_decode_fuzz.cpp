// Feeds arbitrary bytes to the compressed-block decoder: it must refuse or decode without reading
// or writing outside its buffers, and a block it accepts must decode to its declared size. The bare
// stream's decoder has several roads (with byte shuffles, byte arithmetic and permutes, where the
// processor has them, and a plain one), which must agree on every input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/data/jn_compressed_block.h"
#include "util/data/jn_fast_compression3.h"
#include "util/data/ref_compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    // Exact-size copies and destinations (no byte to spare), so that any read or write past them is
    // caught.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    if (size > 0)
        std::memcpy(block.get(), data, size);
    const uint32 length = uint32(size);

    // Large declared sizes take the same paths as small ones; skipping them keeps runs fast.
    constexpr uint32 kMaxDeclared = 1u << 20;

    cJNFastCompression3 compressor;
    if (cJNFastCompression3::ValidateCompressedData(block.get(), length) &&
        compressor.GetLengthOfDecompressedData(block.get()) <= kMaxDeclared) {
        const uint32 declared = compressor.GetLengthOfDecompressedData(block.get());
        std::unique_ptr<uint8_t[]> out(new uint8_t[declared]);
        uint32 got = 0;
        if (compressor.DecompressData(block.get(), length, out.get(), got) && got != declared)
            std::abort();
    }

    // The bare stream too, with a destination one byte short of and one byte past the declared size.
    const char* stream = reinterpret_cast<const char*>(block.get());
    const uint32 declared = sizeref(stream, length);
    if (declared != kJNInvalidSize && declared <= kMaxDeclared) {
        for (const uint32 room : {declared, declared + 1, declared > 0 ? declared - 1 : 0}) {
            std::unique_ptr<char[]> out(new char[room]);
            int32 consumed = -1;
            const uint32 got = decoderef(stream, length, &consumed, out.get(), room);
            if (got != kJNInvalidSize &&
                (got != declared || room < declared || consumed <= 0 || uint32(consumed) > length))
                std::abort();
            if (room == declared) {
                // Every other road the processor has must give the plain road's answer and bytes.
                JNRefDecoderLimitRoad(eJNRefDecodeRoad::kPlain);
                std::unique_ptr<char[]> plain(new char[room]);
                int32 plainConsumed = -1;
                const uint32 plainGot = decoderef(stream, length, &plainConsumed, plain.get(), room);
                for (const eJNRefDecodeRoad road :
                     {eJNRefDecodeRoad::kShuffles, eJNRefDecodeRoad::kSteps, eJNRefDecodeRoad::kPermutes}) {
                    if (!JNRefDecoderHasRoad(road))
                        continue;
                    JNRefDecoderLimitRoad(road);
                    std::unique_ptr<char[]> other(new char[room]);
                    int32 otherConsumed = -1;
                    const uint32 otherGot = decoderef(stream, length, &otherConsumed, other.get(), room);
                    if (otherGot != plainGot || otherConsumed != plainConsumed ||
                        (plainGot != kJNInvalidSize && plainGot > 0 &&
                         std::memcmp(plain.get(), other.get(), plainGot) != 0))
                        std::abort();
                }
                JNRefDecoderLimitRoad(eJNRefDecodeRoad::kPermutes);
                if (plainGot != got || plainConsumed != consumed)
                    std::abort();
            }
        }
    }
    return 0;
}

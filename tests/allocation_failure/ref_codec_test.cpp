// The REF codec with its allocations failing one after another: an encoding either makes the very
// stream it makes with memory to spare or answers 0, and a decoding needs no memory of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "at_scope_end.h"
#include "util/data/ref_compression.h"

using namespace allocfail;

namespace {

// Repeats near and far, and stretches that do not compress, over several spans.
std::vector<char> Source(size_t n) {
    std::vector<char> s(n);
    uint32 x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = (i / 4096) % 3 == 0 ? char(x >> 24) : char("the city of Lakeside"[i % 20] + (i / 50000));
    }
    return s;
}

struct RefCase {
    const char* name;
    size_t length;
    int flags; // kJNRefNormal, kJNRefQuick or kJNRefFast
};

class RefCodecUnderFailingAllocations : public ::testing::TestWithParam<RefCase> {};

TEST_P(RefCodecUnderFailingAllocations, AnEncodingMakesTheSameStreamOrNone) {
    JNSetRefEncoderThreads(1); // every allocation on this thread
    const AtScopeEnd undo([] { JNSetRefEncoderThreads(0); });
    const std::vector<char> source = Source(GetParam().length);
    const int32 length = int32(source.size());
    std::vector<char> expected(source.size() * 15 / 10 + 1024);
    const int32 expectedLength = encoderef(source.data(), length, expected.data(), &GetParam().flags);
    ASSERT_GT(expectedLength, 0);
    expected.resize(size_t(expectedLength));

    std::vector<char> stream(source.size() * 15 / 10 + 1024);
    int32 made = 0;
    const Tally tally = WalkAllocations(
        [&] {
            made = encoderef(source.data(), length, stream.data(), &GetParam().flags);
            return made > 0;
        },
        [&](Outcome outcome) {
            if (outcome == Outcome::kSucceeded) {
                ASSERT_EQ(made, expectedLength);
                EXPECT_EQ(std::memcmp(stream.data(), expected.data(), expected.size()), 0)
                    << "another stream";
            } else {
                EXPECT_EQ(outcome, Outcome::kFailed) << "std::bad_alloc left the encoder";
                EXPECT_EQ(made, 0);
            }
        });
    EXPECT_GT(tally.total, 0u);
    std::printf("%s: %s\n", GetParam().name, ::testing::PrintToString(tally).c_str());
}

INSTANTIATE_TEST_SUITE_P(Modes, RefCodecUnderFailingAllocations,
                         ::testing::Values(RefCase{"Normal", 700000, kJNRefNormal},
                                           RefCase{"Quick", 700000, kJNRefQuick},
                                           RefCase{"Fast", 700000, kJNRefFast},
                                           RefCase{"NormalOneSpan", 30000, kJNRefNormal}),
                         [](const auto& info) { return std::string(info.param.name); });

// Several sources encoded side by side, as a packed file's records are: each stream is the one
// encoderef makes, or none (length 0).
TEST(RefStreamsUnderFailingAllocations, EachStreamIsTheSameOrNone) {
    JNSetRefEncoderThreads(1);
    const AtScopeEnd undo([] { JNSetRefEncoderThreads(0); });
    // Two spans, one, and two.
    const std::vector<char> sources[] = {Source(270000), Source(1000), Source(263000)};
    std::vector<std::vector<char>> expected;
    for (const std::vector<char>& source : sources) {
        std::vector<char> stream(source.size() * 15 / 10 + 1024);
        const int fast = kJNRefFast; // as records written while the player waits are
        const int32 length = encoderef(source.data(), int32(source.size()), stream.data(), &fast);
        ASSERT_GT(length, 0);
        stream.resize(size_t(length));
        expected.push_back(stream);
    }
    std::vector<std::vector<char>> out(3);
    cJNRefStream streams[3];
    const Tally tally = WalkAllocations(
        [&] {
            for (int k = 0; k < 3; ++k) {
                out[k].assign(sources[k].size() * 15 / 10 + 1024, 0);
                streams[k] = cJNRefStream{};
                streams[k].source = sources[k].data();
                streams[k].length = int32(sources[k].size());
                streams[k].destination = out[k].data();
                streams[k].quick = streams[k].fast = true;
            }
            JNEncodeRefStreams(streams, 3);
            return streams[0].streamLength > 0 && streams[1].streamLength > 0 && streams[2].streamLength > 0;
        },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew);
            for (int k = 0; k < 3; ++k) {
                if (streams[k].streamLength == 0)
                    continue;
                ASSERT_EQ(size_t(streams[k].streamLength), expected[k].size()) << "stream " << k;
                EXPECT_EQ(std::memcmp(out[k].data(), expected[k].data(), expected[k].size()), 0)
                    << "stream " << k;
            }
        });
    EXPECT_GT(tally.total, 0u);
    std::printf("streams: %s\n", ::testing::PrintToString(tally).c_str());
}

TEST(RefDecodingUnderFailingAllocations, TakesNoMemoryOfItsOwn) {
    const std::vector<char> source = Source(300000);
    std::vector<char> stream(source.size() * 15 / 10 + 1024);
    const int32 length = encoderef(source.data(), int32(source.size()), stream.data(), nullptr);
    ASSERT_GT(length, 0);
    std::vector<char> out(source.size());
    const CountedAllocations counted;
    int32 consumed = 0;
    EXPECT_EQ(decoderef(stream.data(), uint32(length), &consumed, out.data(), uint32(out.size())),
              source.size());
    EXPECT_EQ(counted.Count(), 0u);
    EXPECT_EQ(out, source);
}

} // namespace

#include <gtest/gtest.h>

#include <bitset>

#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/ram_record.h"
#include "persist/records/vx9_stream_operators.h"
#include "util/data/jn_geometry.h"
#include "util/data/jn_variant.h"
#include "util/data/scanning_iterator.h"
#include "util/system/random/jn_random.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/jn_timer.h"

namespace {

struct Streams {
    cJNAutoRefCount<cRamRecord> record{new cRamRecord};
    cIKWOStream& out() { return *record->AsIKWOStream(); }
    cIKWIStream& in() { return *record->AsIKWIStream(); }
    void Rewind() { record->SeekAbsolute(0); }
};

} // namespace

TEST(StreamOperatorsTest, SharedTypesHaveTheirFixedBytes) {
    Streams s;
    s.out() << true << false << cKWPersistResourceKey(0x6534284A, 0x10, 0x1) << cJNRect(-1, 2, 3, 4);
    EXPECT_EQ(s.record->mBytes, (std::vector<uint8>{1, 0, 0x4A, 0x28, 0x34, 0x65, 0x10, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    s.record->mBytes[0] = 2;
    s.Rewind();
    bool a = false, b = true;
    cKWPersistResourceKey key;
    cJNRect rect;
    s.in() >> a >> b >> key >> rect;
    EXPECT_TRUE(a) << "any non-zero byte reads true";
    EXPECT_FALSE(b);
    EXPECT_EQ(key, cKWPersistResourceKey(0x6534284A, 0x10, 0x1));
    EXPECT_EQ(rect.left, -1);
    EXPECT_EQ(rect.bottom, 4);
}

// A cell rectangle is its four signed sides in member order and a point its two unsigned values,
// as their own operators write them; a read cut short leaves what it does not reach.
TEST(StreamOperatorsTest, CellRectanglesAndPointsHaveTheirFixedBytes) {
    Streams s;
    s.out() << VX9Rect<int32>(-1, 2, 3, 4) << VX9Point<uint32>(5, 0x01020304);
    EXPECT_EQ(s.record->mBytes, (std::vector<uint8>{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0,
                                                    0, 0, 4, 3, 2, 1}));
    s.Rewind();
    VX9Rect<int32> rect;
    VX9Point<uint32> point;
    s.in() >> rect >> point;
    EXPECT_FALSE(s.in().GetError());
    EXPECT_EQ(rect, VX9Rect<int32>(-1, 2, 3, 4));
    EXPECT_EQ(point, VX9Point<uint32>(5, 0x01020304));

    s.record->mBytes.resize(20);
    s.Rewind();
    VX9Point<uint32> kept(7, 8);
    s.in() >> rect >> kept;
    EXPECT_TRUE(s.in().GetError());
    EXPECT_EQ(kept.x, 5u);
    EXPECT_EQ(kept.y, 8u);
}

TEST(StreamOperatorsTest, AScanningIteratorIsItsStatePositionStepAndRectangleAndResumesWhereItStood) {
    Streams s;
    ScanningIterator scan{1, 2, 0, 1, 0, 0, 2, -1};
    s.out() << scan;
    EXPECT_EQ(s.record->mBytes, (std::vector<uint8>{1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A 3 x 2 rectangle stopped at the end of its first row goes on with the second.
    ScanningIterator back;
    back.z2 = 9;
    s.record->mBytes[25] = 1; // z2 = 1
    s.record->mBytes[26] = s.record->mBytes[27] = s.record->mBytes[28] = 0;
    s.Rewind();
    s.in() >> back;
    EXPECT_FALSE(s.in().GetError());
    std::vector<std::pair<int32, int32>> visits;
    while (back.Next() && visits.size() < 10)
        visits.emplace_back(back.x, back.z);
    EXPECT_EQ(visits, (std::vector<std::pair<int32, int32>>{{0, 1}, {1, 1}, {2, 1}}));

    // Cut short, the reader says so through the stream.
    s.record->mBytes.resize(20);
    s.Rewind();
    ScanningIterator cut;
    s.in() >> cut;
    EXPECT_TRUE(s.in().GetError());
}

TEST(StreamOperatorsTest, GridsAndVectorsRoundTripAndRefuseHugeCounts) {
    Streams s;
    const std::vector<std::vector<uint8>> grid = {{1, 2}, {3, 4}, {5, 6}};
    s.out() << grid;
    EXPECT_EQ(s.record->mBytes, (std::vector<uint8>{3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
    s.Rewind();
    std::vector<std::vector<uint8>> back;
    s.in() >> back;
    EXPECT_EQ(back, grid);

    struct Case {
        uint32 count;
        bool read;
    } cases[] = {{999999, true}, {1000000, false}, {3, false /* only 8 bytes follow */}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Streams v;
        v.record->mBytes.assign(4 + (c.count == 3 ? 8 : std::size_t(c.count) * 4), 0);
        store_le32(v.record->mBytes.data(), c.count);
        std::vector<float> values = {7.0f};
        v.in() >> values;
        EXPECT_EQ(values.size(), c.read ? c.count : 1u);
    }
}

TEST(StreamOperatorsTest, GridRowsAreFilledOutOrCutToTheFirstRowsLength) {
    Streams bools;
    bools.out() << std::vector<std::vector<bool>>{{true, false, true}, {true}, {false, true, true, true}};
    EXPECT_EQ(bools.record->mBytes, (std::vector<uint8>{3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1}));

    Streams bytes;
    bytes.out() << std::vector<std::vector<uint8>>{{1, 2}, {}, {4, 5, 6}}
                << std::vector<std::vector<uint8>>{};
    EXPECT_EQ(bytes.record->mBytes,
              (std::vector<uint8>{3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StreamOperatorsTest, DatesAndGeneratorsComeBackAndVariantsNeedASavedCityStream) {
    Streams s;
    cJNRandom random(1234);
    random.RandomUint32Uniform();
    cJNVariant variant(uint32(5));
    s.out() << cJNDate(3, 14, 2001) << random << variant;
    EXPECT_EQ(s.record->mBytes.size(), 4u + 20u) << "the variant writes nothing here";
    s.Rewind();
    cJNDate date;
    cJNRandom copy(1);
    s.in() >> date >> copy;
    EXPECT_EQ(date.DayNumber(), cJNDate(3, 14, 2001).DayNumber());
    EXPECT_EQ(copy.RandomUint32Uniform(), random.RandomUint32Uniform());
}

TEST(StreamOperatorsTest, TimersByteVectorsAndBitSetsHaveTheirFixedBytes) {
    Streams s;
    cJNTimer timer(cJNTimer::kSeconds);
    timer.SetElapsedTime(uint64(5));
    s.out() << timer << std::vector<uint8>{7, 8} << std::vector<uint32>{0x01020304};
    EXPECT_EQ(s.record->mBytes, (std::vector<uint8>{5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 7, 8, 1, 0, 0, 0, 4, 3,
                                                    2, 1}));
    s.record->mBytes.insert(s.record->mBytes.end(), {0xFF, 0x00, 0x00, 0x00});
    s.Rewind();
    cJNTimer back(cJNTimer::kMilliseconds);
    back.Start();
    std::vector<uint8> bytes = {9};
    std::vector<uint32> words;
    std::bitset<7> bits;
    s.in() >> back >> bytes >> words >> bits;
    EXPECT_EQ(back.GetUnits(), cJNTimer::kSeconds);
    EXPECT_FALSE(back.IsTimerRunning()) << "stored stopped";
    EXPECT_EQ(back.GetElapsedTime(), 5u);
    EXPECT_EQ(bytes, (std::vector<uint8>{7, 8}));
    EXPECT_EQ(words, (std::vector<uint32>{0x01020304}));
    EXPECT_EQ(bits.to_ulong(), 0x7Fu) << "only the low seven bits";
    EXPECT_FALSE(s.in().GetError());

    // A timer cut short leaves the one read into unchanged.
    Streams cut;
    cut.record->mBytes = {4, 1, 2};
    cJNTimer kept(cJNTimer::kMinutes);
    kept.SetElapsedTime(uint64(3));
    cut.in() >> kept;
    EXPECT_EQ(kept.GetUnits(), cJNTimer::kMinutes);
    EXPECT_EQ(kept.GetElapsedTime(), 3u);
}

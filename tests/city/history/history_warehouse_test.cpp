#include <gtest/gtest.h>

#include "city/history/vx9_history_warehouse.h"
#include "framework/object/auto_ref_count.h"
#include "persist/ram_record.h"
#include "util/system/jn_date.h"

namespace {

uint32 Day(uint32 month, uint32 day, uint32 year) { return cJNDate(month, day, year).DayNumber(); }

} // namespace

TEST(DataHistoryTest, OneValueADayAndAMaximumLength) {
    cVX9DataHistory series;
    series.Store(100, 5);
    series.Store(100, 7);
    ASSERT_EQ(series.Nodes().size(), 1u);
    EXPECT_EQ(series.Nodes()[0].value, 7) << "the later value of the day wins";
    series.SetMaxLength(3);
    for (uint32 d = 101; d <= 104; ++d)
        series.Store(d, int32(d));
    ASSERT_EQ(series.Nodes().size(), 3u);
    EXPECT_EQ(series.Nodes().front().day, 102u);
}

TEST(DataHistoryTest, PointsTrendsAndAveragesOfRanges) {
    cVX9DataHistory series;
    series.Store(10, 100);
    series.Store(20, 200);
    series.Store(30, 300);
    double v = 0;
    ASSERT_TRUE(series.Point(15, v));
    EXPECT_NEAR(v, 150, 1e-9) << "between two points: the line through them";
    ASSERT_TRUE(series.Point(40, v));
    EXPECT_NEAR(v, 300, 1e-9) << "beyond the end: the last value";
    double slope = 0, intercept = 0;
    ASSERT_TRUE(series.Trend(10, 30, slope, intercept));
    EXPECT_NEAR(slope, 10, 1e-9);
    EXPECT_NEAR(intercept, 100, 1e-9);
    float low = 0, high = 0, average = 0;
    ASSERT_TRUE(series.MinMaxAverage(10, 30, low, high, average));
    EXPECT_EQ(low, 100.0f);
    EXPECT_EQ(high, 300.0f);
    EXPECT_EQ(average, 200.0f);

    cVX9DataHistory empty;
    EXPECT_FALSE(empty.MinMaxAverage(1, 2, low, high, average));
    EXPECT_FALSE(empty.Point(1, v));
}

TEST(DataHistoryTest, OldPointsMergeByMonthKeepingTheLastBucket) {
    cVX9DataHistory series;
    for (uint32 d = Day(1, 1, 2000); d < Day(4, 1, 2000); ++d)
        series.Store(d, int32(d % 100));
    ASSERT_TRUE(series.Coalesce(Day(1, 1, 2000), Day(3, 31, 2000), cVX9DataHistory::kMonth));
    // January and February become one point each; March stays daily.
    ASSERT_EQ(series.Nodes().size(), 2u + 31u);
    EXPECT_EQ(series.Nodes()[0].day, Day(1, 1, 2000));
    EXPECT_EQ(series.Nodes()[1].day, Day(2, 1, 2000));
    EXPECT_EQ(series.Nodes()[2].day, Day(3, 1, 2000));
    for (std::size_t i = 1; i < series.Nodes().size(); ++i)
        ASSERT_GT(series.Nodes()[i].day, series.Nodes()[i - 1].day);
}

TEST(HistoryWarehouseTest, StoredSeriesComeBackAndBadCountsAreRefused) {
    cJNAutoRefCount<cVX9HistoryWarehouse> warehouse(new cVX9HistoryWarehouse);
    warehouse->SetSize(7, 2);
    warehouse->Store(7, 11);
    warehouse->Store(9, -4);
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    ASSERT_TRUE(warehouse->Write(*record->AsIKWOStream()));
    const std::vector<uint8> good = record->mBytes;
    record->SeekAbsolute(0);
    cJNAutoRefCount<cVX9HistoryWarehouse> loaded(new cVX9HistoryWarehouse);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    ASSERT_EQ(loaded->Series().size(), 2u);
    EXPECT_EQ(loaded->Series().at(7).GetMaxLength(), 2u);
    EXPECT_EQ(loaded->Series().at(9).Nodes().at(0).value, -4);

    struct Case {
        const char* what;
        std::size_t at;
        uint32 value;
    } cases[] = {{"series count beyond the record", 2, 0x40000000},
                 {"point count beyond the record", 14, 0x40000000},
                 {"a key twice", 26, 7},
                 {"version 3", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->mBytes = good;
        if (c.at == 0)
            record->mBytes[0] = uint8(c.value);
        else
            store_le32(record->mBytes.data() + c.at, c.value);
        record->SeekAbsolute(0);
        record->ClearError();
        cJNAutoRefCount<cVX9HistoryWarehouse> bad(new cVX9HistoryWarehouse);
        EXPECT_FALSE(bad->Read(*record->AsIKWIStream()));
    }
}

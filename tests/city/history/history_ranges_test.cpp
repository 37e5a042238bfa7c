// Range queries of the history at their edges: dates before, after and between the stored points,
// a range given back to front, and merges and disposals over ranges that hold nothing.
#include <gtest/gtest.h>

#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator.h"
#include "ground/auto_ref_count.h"
#include "os/fake_clock.h"
#include "persist/ram_record.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/kw_date.h"

namespace {

// Points on days 100, 110, 120 with values 10, 20, 40, stored under key 5.
class HistoryRangesTest : public ::testing::Test {
protected:
    HistoryRangesTest() : warehouse(new cVX9HistoryWarehouse) {
        warehouse->SetSize(5, 0);
        auto& series = const_cast<cVX9DataHistory&>(warehouse->Series().at(5));
        series.Store(100, 10);
        series.Store(110, 20);
        series.Store(120, 40);
    }
    const cVX9DataHistory& Series() const { return warehouse->Series().at(5); }
    cJNAutoRefCount<cVX9HistoryWarehouse> warehouse;
};

} // namespace

TEST_F(HistoryRangesTest, CountsOfExtendedRanges) {
    struct Case {
        uint32 from, to;
        float count;
    } cases[] = {
        {130, 200, 1}, // after the last point: the last alone
        {10, 50, 1},   // before the first: the first alone
        {100, 120, 3},
        {105, 108, 2}, // nothing inside: the two points around the gap
        {110, 110, 3}, // one point inside: widened by its neighbours
        {120, 125, 2}, // one point at the end: only one neighbour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        float count = -1;
        ASSERT_TRUE(warehouse->GetCount(5, c.from, c.to, count));
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(HistoryRangesTest, PointsTrendsAndExtremesAtTheEdges) {
    float value = 0;
    ASSERT_TRUE(warehouse->GetPoint(5, 115, value));
    EXPECT_FLOAT_EQ(value, 30.0f);
    ASSERT_TRUE(warehouse->GetPoint(5, 0, value));
    EXPECT_FLOAT_EQ(value, 10.0f);
    ASSERT_TRUE(warehouse->GetPoint(5, 0xFFFFFFFF, value));
    EXPECT_FLOAT_EQ(value, 40.0f);

    // A trend over one stored end point alone is flat at that value.
    float slope = -1, intercept = -1;
    ASSERT_TRUE(warehouse->GetTrend(5, 200, 300, slope, intercept));
    EXPECT_EQ(slope, 0.0f);
    EXPECT_EQ(intercept, 40.0f);

    // Extremes over a range with only interpolated ends, and over one stored day.
    float low = 0, high = 0, average = 0;
    ASSERT_TRUE(warehouse->GetMinMaxAverage(5, 112, 118, low, high, average));
    EXPECT_FLOAT_EQ(low, 24.0f);
    EXPECT_FLOAT_EQ(high, 36.0f);
    EXPECT_FLOAT_EQ(average, 30.0f);
    ASSERT_TRUE(warehouse->GetMinMaxAverage(5, 110, 110, low, high, average));
    EXPECT_FLOAT_EQ(low, 20.0f);
    EXPECT_FLOAT_EQ(high, 20.0f);
}

// A caller holding date objects (the simulator's date, a date it made) asks the warehouse's
// interface with them; each is read as its day number.
TEST_F(HistoryRangesTest, DateObjectsAskTheSameAsTheirDayNumbers) {
    cIVX9HistoryWarehouse* face = warehouse;
    const cKWDate d105(105u), d108(108u), d112(112u), d115(115u), d118(118u), d200(200u), d300(300u);

    float count = -1;
    ASSERT_TRUE(face->GetCount(5, d105, d108, count));
    EXPECT_EQ(count, 2.0f) << "the two points around the gap";
    float value = 0;
    ASSERT_TRUE(face->GetPoint(5, d115, value));
    EXPECT_FLOAT_EQ(value, 30.0f);
    float slope = -1, intercept = -1;
    ASSERT_TRUE(face->GetTrend(5, d200, d300, slope, intercept));
    EXPECT_EQ(slope, 0.0f);
    EXPECT_EQ(intercept, 40.0f);
    float low = 0, high = 0, average = 0;
    ASSERT_TRUE(face->GetMinMaxAverage(5, d112, d118, low, high, average));
    EXPECT_FLOAT_EQ(low, 24.0f);
    EXPECT_FLOAT_EQ(high, 36.0f);
    EXPECT_FALSE(face->GetPoint(6, d115, value)) << "no series";

    // A range given back to front changes nothing; a forward one removes all but its last point.
    EXPECT_FALSE(face->Dispose(5, d300, d105));
    EXPECT_FALSE(face->Coalesce(5, d300, d105, cVX9DataHistory::kMonth));
    ASSERT_EQ(Series().Nodes().size(), 3u);
    EXPECT_TRUE(warehouse->Dispose(5, cKWDate(100u), d118));
    ASSERT_EQ(Series().Nodes().size(), 2u);
    EXPECT_EQ(Series().Nodes().front().day, 110u);
}

TEST_F(HistoryRangesTest, MergesAndDisposalsOfEmptyOrBackwardRangesTouchNothing) {
    struct Case {
        const char* what;
        uint32 from, to;
    } cases[] = {{"a gap", 101, 109}, {"after the end", 121, 500}, {"back to front", 120, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(warehouse->Dispose(5, c.from, c.to));
        EXPECT_FALSE(warehouse->Coalesce(5, c.from, c.to, cVX9DataHistory::kMonth));
        ASSERT_EQ(Series().Nodes().size(), 3u);
    }
    EXPECT_FALSE(warehouse->Dispose(6, 0, 1000)) << "no series";
    EXPECT_FALSE(warehouse->Coalesce(6, 0, 1000, cVX9DataHistory::kYear));
    EXPECT_EQ(warehouse->Series().count(6), 0u) << "queries make no series";
}

TEST_F(HistoryRangesTest, AReadSeriesIsStrictlyAscendingWhateverTheFileSays) {
    // Days 200, 150 (not after: replaces 200's value), 250, 0xCDCDCDCD (the day after 250), 300.
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    std::vector<uint8>& b = record->mBytes;
    const auto word = [&b](uint32 v) {
        const std::size_t at = b.size();
        b.resize(at + 4);
        store_le32(b.data() + at, v);
    };
    b = {2, 0};
    for (uint32 v : {1u, 8u, 0u, 5u, 200u, 1u, 150u, 2u, 250u, 3u, 0xCDCDCDCDu, 4u, 300u, 5u})
        word(v);
    cJNAutoRefCount<cVX9HistoryWarehouse> loaded(new cVX9HistoryWarehouse);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    const auto& nodes = loaded->Series().at(8).Nodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].day, 200u);
    EXPECT_EQ(nodes[0].value, 2);
    EXPECT_EQ(nodes[2].day, 251u);
    EXPECT_EQ(nodes[2].value, 4);
    EXPECT_EQ(nodes[3].day, 300u);
}

// A stored series longer than its maximum (3 here, 5 points stored) loads to the maximum, keeping
// the newest points; a longer one next to it with no maximum keeps them all.
TEST_F(HistoryRangesTest, AReadSeriesLongerThanItsMaximumKeepsTheNewestPoints) {
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    std::vector<uint8>& b = record->mBytes;
    const auto word = [&b](uint32 v) {
        const std::size_t at = b.size();
        b.resize(at + 4);
        store_le32(b.data() + at, v);
    };
    b = {2, 0};
    word(2);
    for (uint32 key : {8u, 9u}) {
        word(key);
        word(key == 8 ? 3 : 0); // the maximum length
        word(5);
        for (uint32 day = 1; day <= 5; ++day) {
            word(day * 10);
            word(day);
        }
    }
    cJNAutoRefCount<cVX9HistoryWarehouse> loaded(new cVX9HistoryWarehouse);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    const auto& limited = loaded->Series().at(8);
    EXPECT_EQ(limited.GetMaxLength(), 3u);
    ASSERT_EQ(limited.Nodes().size(), 3u);
    EXPECT_EQ(limited.Nodes().front().day, 30u);
    EXPECT_EQ(limited.Nodes().back().day, 50u);
    EXPECT_EQ(loaded->Series().at(9).Nodes().size(), 5u);
}

TEST(HistoryThinningTest, FifteenYearsOfDailyPointsThinByAge) {
    FakeMonotonicClock clock;
    cJNAutoRefCount<cVX9Simulator> sim(new cVX9Simulator);
    sim->GetSimDate()->Set(cJNDate(6, 15, 2000).DayNumber());
    cJNAutoRefCount<cVX9HistoryWarehouse> warehouse(new cVX9HistoryWarehouse);
    warehouse->Init(sim);
    warehouse->SetSize(1, 0);
    auto& series = const_cast<cVX9DataHistory&>(warehouse->Series().at(1));
    const uint32 first = cJNDate(1, 1, 1985).DayNumber(), today = cJNDate(6, 15, 2000).DayNumber();
    for (uint32 d = first; d <= today; ++d)
        series.Store(d, int32(d));
    warehouse->VariableCoalesce(1);

    // 1985-1989 by half years, January 1990 to April 2000 by months, then daily from 1 May.
    std::vector<uint32> expected;
    for (uint32 year = 1985; year < 1990; ++year)
        for (uint32 month : {1u, 7u})
            expected.push_back(cJNDate(month, 1, year).DayNumber());
    for (uint32 year = 1990; year <= 2000; ++year)
        for (uint32 month = 1; month <= 12 && !(year == 2000 && month == 5); ++month)
            expected.push_back(cJNDate(month, 1, year).DayNumber());
    for (uint32 d = cJNDate(5, 1, 2000).DayNumber(); d <= today; ++d)
        expected.push_back(d);
    std::vector<uint32> days;
    for (const cVX9HistoryNode& node : series.Nodes()) {
        days.push_back(node.day);
        if (node.day < cJNDate(5, 1, 2000).DayNumber())
            EXPECT_LE(uint32(node.value), node.day + 31) << "a merged point keeps its bucket's first value";
    }
    EXPECT_EQ(days, expected);
    EXPECT_EQ(series.Nodes().front().value, int32(first));
    warehouse->Shutdown();
}

// A loaded city's date may lie anywhere in the day numbers; the yearly thinning copes with dates
// at both ends.
TEST(HistoryThinningTest, ThinningAtTheEndsOfTheCalendar) {
    FakeMonotonicClock clock;
    for (uint32 today : {1u, 2u, 40u, 400u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(today);
        cJNAutoRefCount<cVX9Simulator> sim(new cVX9Simulator);
        sim->GetSimDate()->Set(today);
        cJNAutoRefCount<cVX9HistoryWarehouse> warehouse(new cVX9HistoryWarehouse);
        warehouse->Init(sim);
        warehouse->SetSize(3, 0);
        auto& series = const_cast<cVX9DataHistory&>(warehouse->Series().at(3));
        for (uint32 d = today > 30 ? today - 30 : 1; d <= today; ++d)
            series.Store(d, int32(d & 0xFFFF));
        const std::size_t before = series.Nodes().size();
        warehouse->VariableCoalesce(3);
        EXPECT_GE(series.Nodes().size(), 1u);
        EXPECT_LE(series.Nodes().size(), before);
        for (std::size_t i = 1; i < series.Nodes().size(); ++i)
            ASSERT_GT(series.Nodes()[i].day, series.Nodes()[i - 1].day) << i;
        EXPECT_EQ(series.Nodes().back().day, today) << "today's point stays";
        warehouse->Shutdown();
    }
}

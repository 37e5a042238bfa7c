#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "city/history/vx9_history_warehouse.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "os/fake_clock.h"
#include "persist/ram_record.h"
#include "util/system/time/jn_date.h"
#include "util/text/jn_string.h"

namespace {

uint32 Day(uint32 month, uint32 day, uint32 year) { return cJNDate(month, day, year).DayNumber(); }

// A scheduler that only tells the date the test sets; the test sends the day and year messages.
class DateOnlySimulator final : public cIVX9Simulator {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    uint32 GetSimDateNumber() const override { return day; }
    void GetSimDate(int32* year, int32* month, int32* dayOfMonth, int32* dayOfYear,
                    int32* weekDay) const override {
        const cJNDate date(day);
        if (year)
            *year = int32(date.Year());
        if (month)
            *month = int32(date.Month());
        if (dayOfMonth)
            *dayOfMonth = int32(date.DayOfMonth());
        if (dayOfYear)
            *dayOfYear = int32(date.DayOfYear());
        if (weekDay)
            *weekDay = int32(date.WeekDay());
    }
    void Pause() override {}
    void HiddenPause() override {}
    void EmergencyPause() override {}
    void Resume() override {}
    void HiddenResume() override {}
    void EmergencyResume() override {}
    bool IsPaused() const override { return false; }
    bool IsHiddenPaused() const override { return false; }
    bool IsEmergencyPaused() const override { return false; }
    bool IsAnyPaused() const override { return false; }
    bool AddAgent(cIKWMessageTarget2*, int32, const cIKWString&, uint32) override { return true; }
    bool RemoveAgent(cIKWMessageTarget2*, int32) override { return true; }
    bool RemoveAgent(cIKWMessageTarget2*) override { return true; }
    bool RemoveAllAgents() override { return true; }
    bool RemoveAllAgents(int32) override { return true; }
    void EnumerateAgentsByName(std::vector<cJNString>&) const override {}
    bool GetAgentEnabled(const cIKWString&) const override { return true; }
    void SetAgentEnabled(const cIKWString&, bool) override {}
    int32 GetSimSpeed() const override { return 1; }
    bool SetSimSpeed(int32) override { return true; }
    int32 GetSimTime() const override { return 0; }
    void SetSimTime(int32) override {}
    void SetMaxMillisecondsPerTick(uint32) override {}
    float GetAnimationTimeDilation() const override { return 1.0f; }
    void SetCityEstablished(bool) override {}

    uint32 day = 0;
};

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

TEST(DataHistoryTest, MergeModesDateEachBucketAndKeepItsFirstValue) {
    struct sPoint {
        uint32 day;
        int32 value;
    };
    struct sCase {
        int32 mode;
        std::vector<sPoint> before, after;
    };
    const sCase cases[] = {
        // A month is a month of its year: a series recorded once a year keeps each year's point.
        {cVX9DataHistory::kMonth,
         {{Day(1, 10, 2000), 1}, {Day(1, 20, 2000), 2}, {Day(1, 10, 2001), 3}, {Day(3, 5, 2001), 4}},
         {{Day(1, 1, 2000), 1}, {Day(1, 1, 2001), 3}, {Day(3, 5, 2001), 4}}},
        {cVX9DataHistory::kHalfYear,
         {{Day(3, 15, 2000), 1},
          {Day(5, 10, 2000), 2},
          {Day(8, 20, 2000), 3},
          {Day(11, 1, 2000), 4},
          {Day(2, 1, 2001), 5}},
         {{Day(1, 1, 2000), 1}, {Day(7, 1, 2000), 3}, {Day(2, 1, 2001), 5}}},
        {cVX9DataHistory::kYear,
         {{Day(3, 1, 1990), 1}, {Day(6, 1, 1990), 2}, {Day(2, 1, 1991), 3}, {Day(9, 1, 1992), 4}},
         {{Day(1, 1, 1990), 1}, {Day(1, 1, 1991), 3}, {Day(9, 1, 1992), 4}}},
        // Five-year spans (year / 5) are dated 1 January of their first point's year.
        {cVX9DataHistory::kFiveYears,
         {{Day(3, 1, 1996), 1},
          {Day(6, 1, 1998), 2},
          {Day(2, 1, 2001), 3},
          {Day(9, 1, 2003), 4},
          {Day(1, 1, 2006), 5}},
         {{Day(1, 1, 1996), 1}, {Day(1, 1, 2001), 3}, {Day(1, 1, 2006), 5}}},
        {99, {{Day(3, 1, 1990), 1}, {Day(6, 1, 1990), 2}}, {{Day(3, 1, 1990), 1}, {Day(6, 1, 1990), 2}}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.mode);
        cVX9DataHistory series;
        for (const sPoint& p : c.before)
            series.Store(p.day, p.value);
        EXPECT_TRUE(series.Coalesce(c.before.front().day, c.before.back().day, c.mode));
        ASSERT_EQ(series.Nodes().size(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(series.Nodes()[i].day, c.after[i].day) << i;
            EXPECT_EQ(series.Nodes()[i].value, c.after[i].value) << i;
        }
    }

    // A bucket whose first date falls on or before a point kept ahead of the range is dated just
    // after that point, so the days stay strictly ascending.
    cVX9DataHistory series;
    for (uint32 d : {Day(1, 20, 2000), Day(1, 25, 2000), Day(1, 27, 2000), Day(2, 5, 2000)})
        series.Store(d, int32(d % 100));
    ASSERT_TRUE(series.Coalesce(Day(1, 22, 2000), Day(2, 28, 2000), cVX9DataHistory::kMonth));
    ASSERT_EQ(series.Nodes().size(), 3u);
    EXPECT_EQ(series.Nodes()[1].day, Day(1, 21, 2000));
    EXPECT_EQ(series.Nodes()[1].value, int32(Day(1, 25, 2000) % 100));
    EXPECT_EQ(series.Nodes()[2].day, Day(2, 5, 2000));
}

TEST(HistoryWarehouseTest, QueriesOfAKeyWithoutASeriesFailAndLeaveTheOutputs) {
    cJNAutoRefCount<cVX9HistoryWarehouse> warehouse(new cVX9HistoryWarehouse);
    float a = -1, b = -2, c = -3;
    EXPECT_FALSE(warehouse->GetTrend(7, 0, 100, a, b));
    EXPECT_FALSE(warehouse->GetMinMaxAverage(7, 0, 100, a, b, c));
    EXPECT_FALSE(warehouse->Dispose(7));
    EXPECT_EQ(a, -1.0f);
    EXPECT_EQ(b, -2.0f);
    EXPECT_EQ(c, -3.0f);

    // Disposing of a whole series empties it; the series and its maximum length stay.
    warehouse->SetSize(7, 5);
    ASSERT_TRUE(warehouse->Store(7, 42));
    ASSERT_TRUE(warehouse->Dispose(7));
    ASSERT_EQ(warehouse->Series().count(7), 1u);
    EXPECT_TRUE(warehouse->Series().at(7).Nodes().empty());
    EXPECT_EQ(warehouse->Series().at(7).GetMaxLength(), 5u);
    EXPECT_FALSE(warehouse->GetMinMaxAverage(7, 0, 100, a, b, c)) << "an empty series";
    EXPECT_FALSE(warehouse->GetTrend(7, 0, 100, a, b)) << "no points, no line";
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

TEST(DataHistoryTest, InterpolatedPointsRangesAndDisposal) {
    cVX9DataHistory two;
    two.Store(100, 10);
    two.Store(110, 20);
    struct PointCase {
        uint32 day;
        double value;
    } points[] = {{105, 15}, {90, 10}, {120, 20}};
    for (const PointCase& c : points) {
        double v = 0;
        ASSERT_TRUE(two.Point(c.day, v)) << c.day;
        EXPECT_NEAR(v, c.value, 1e-9) << c.day;
    }
    // Between stored days the range takes the interpolated ends: 13 and 17.
    float low = 0, high = 0, average = 0;
    ASSERT_TRUE(two.MinMaxAverage(103, 107, low, high, average));
    EXPECT_FLOAT_EQ(low, 13.0f);
    EXPECT_FLOAT_EQ(high, 17.0f);
    EXPECT_FLOAT_EQ(average, 15.0f);

    // At a stored day: the least-squares line through it and its two neighbours.
    cVX9DataHistory peak;
    peak.Store(100, 0);
    peak.Store(101, 10);
    peak.Store(102, 0);
    double v = 0;
    ASSERT_TRUE(peak.Point(101, v));
    EXPECT_NEAR(v, 10.0 / 3.0, 1e-9);
    ASSERT_TRUE(peak.Dispose(100, 102));
    ASSERT_EQ(peak.Nodes().size(), 1u) << "all but the last of the range go";
    EXPECT_EQ(peak.Nodes()[0].day, 102u);
    EXPECT_FALSE(peak.Dispose(200, 300)) << "an empty range";
}

TEST(HistoryWarehouseTest, OldRecordsAndTheNextDayMarkAreRead) {
    // Version 1, one series of length 100 (read as unlimited), three points: day 500, the mark
    // (day 501), and day 501 again (its value replaces the previous one).
    cJNAutoRefCount<cRamRecord> record(new cRamRecord);
    std::vector<uint8>& b = record->mBytes;
    const auto word = [&b](uint32 v) {
        const std::size_t at = b.size();
        b.resize(at + 4);
        store_le32(b.data() + at, v);
    };
    b = {1, 0};
    for (uint32 v : {1u, 42u, 100u, 3u, 500u, 5u, 0xCDCDCDCDu, 6u, 501u, 7u})
        word(v);
    cJNAutoRefCount<cVX9HistoryWarehouse> loaded(new cVX9HistoryWarehouse);
    ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
    const cVX9DataHistory& series = loaded->Series().at(42);
    EXPECT_EQ(series.GetMaxLength(), 0u);
    ASSERT_EQ(series.Nodes().size(), 2u);
    EXPECT_EQ(series.Nodes()[1].day, 501u);
    EXPECT_EQ(series.Nodes()[1].value, 7);

    // A mark after the last day there is names no day: its point is left out, and the last point
    // and the series that follows read as stored.
    b = {2, 0};
    for (uint32 v : {2u, 42u, 0u, 3u, 0xFFFFFFFEu, 5u, 0xFFFFFFFFu, 6u, 0xCDCDCDCDu, 7u, 43u, 0u, 1u, 0xCDCDCDCDu, 8u})
        word(v);
    cJNAutoRefCount<cRamRecord> crafted(new cRamRecord);
    crafted->mBytes = b;
    cJNAutoRefCount<cVX9HistoryWarehouse> wrapped(new cVX9HistoryWarehouse);
    ASSERT_TRUE(wrapped->Read(*crafted->AsIKWIStream()));
    const cVX9DataHistory& last = wrapped->Series().at(42);
    ASSERT_EQ(last.Nodes().size(), 2u);
    EXPECT_EQ(last.Nodes()[1].day, 0xFFFFFFFFu);
    EXPECT_EQ(last.Nodes()[1].value, 6);
    const cVX9DataHistory& next = wrapped->Series().at(43);
    ASSERT_EQ(next.Nodes().size(), 1u);
    EXPECT_EQ(next.Nodes()[0].day, 1u);
    EXPECT_EQ(next.Nodes()[0].value, 8);
}

TEST(HistoryWarehouseTest, TheYearlyThinningIsSpreadOverTheDays) {
    // 800 unlimited series with two points from before the year 1500 and one of 1999, and one
    // limited series that thinning passes over. The warehouse runs without a scheduler: its
    // date is 1 January 2000. The monotonic clock stands still, so the daily time slice never
    // cuts a day's share short, however loaded the machine.
    FakeMonotonicClock clock;
    cJNAutoRefCount<cVX9HistoryWarehouse> warehouse(new cVX9HistoryWarehouse);
    const uint32 recent = Day(6, 1, 1999);
    for (uint32 key = 1; key <= 801; ++key) {
        warehouse->SetSize(key, key == 801 ? 5 : 0);
        // Points on days of the test's choosing (Store dates them today).
        auto& series = const_cast<cVX9DataHistory&>(warehouse->Series().at(key));
        series.Store(10, 1);
        series.Store(20, 2);
        series.Store(recent, 3);
    }
    const auto thinned = [&] {
        uint32 n = 0;
        for (const auto& [key, series] : warehouse->Series())
            n += series.Nodes().size() == 2 ? 1 : 0;
        return n;
    };
    const auto send = [&](uint32 type) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        return warehouse->DoMessage(message);
    };
    EXPECT_TRUE(send(kVX9MsgSimulatorDay));
    EXPECT_EQ(thinned(), 0u) << "nothing before the year message";
    EXPECT_TRUE(send(kVX9MsgSimulatorYear));
    EXPECT_TRUE(send(kVX9MsgSimulatorDay));
    EXPECT_EQ(thinned(), 3u) << "800 / 365 + 1 series a day";
    uint32 days = 1;
    while (thinned() < 800 && days < 400) {
        EXPECT_TRUE(send(kVX9MsgSimulatorDay));
        ++days;
    }
    EXPECT_EQ(thinned(), 800u);
    EXPECT_EQ(days, 267u);
    EXPECT_EQ(warehouse->Series().at(801).Nodes().size(), 3u) << "a limited series is not thinned";
    send(kVX9MsgSimulatorDay);
    EXPECT_EQ(warehouse->Series().at(1).Nodes().front().day, 20u) << "the last point of the disposed range stays";
}

// The thinning of a warehouse saved on any day and loaded again goes on as in one never saved.
// Each day (from 1 January 2000, the first day of a city) every series gets a value, then the day
// message comes, and on 1 January the year message: the thinning of 2001 starts on 2 January with
// one unlimited series a day (two with 365 series or more).
TEST(HistoryWarehouseTest, AWarehouseSavedOnAnyDayOfTheThinningGoesOnAsOneNeverSaved) {
    FakeMonotonicClock clock; // the day's time slice never runs out
    struct Case {
        const char* what;
        uint32 series;
        uint32 saved, until;
        uint32 young = 0;       // a series recorded only from 20 December 2000, with nothing to thin
        uint32 limitedFrom = 0; // from this day series 2 keeps at most 1000 points, and is not thinned
    };
    const Case cases[] = {
        {"a day before the thinning is asked for", 3, Day(12, 31, 2000), Day(1, 20, 2001)},
        {"the day it is asked for", 3, Day(1, 1, 2001), Day(1, 20, 2001)},
        {"its first day", 3, Day(1, 2, 2001), Day(1, 20, 2001)},
        {"the day before its last", 3, Day(1, 3, 2001), Day(1, 20, 2001)},
        {"its last day", 3, Day(1, 4, 2001), Day(1, 20, 2001)},
        {"inside it, with 400 series thinned two a day", 400, Day(1, 3, 2001), Day(1, 12, 2001)},
        {"before a series with nothing to thin, the day before the month turns", 40, Day(1, 30, 2001),
         Day(2, 20, 2001), 31},
        {"after a thinned series was limited", 8, Day(1, 6, 2001), Day(1, 20, 2001), 0, Day(1, 5, 2001)},
        {"in the city's first year, which has no thinning", 70, Day(1, 2, 2000), Day(3, 31, 2000)},
    };
    const uint32 kLimited = 25; // a series of at most five points among the others
    auto makeDay = [&](cVX9HistoryWarehouse& warehouse, DateOnlySimulator& sim, const Case& c, uint32 day) {
        sim.day = day;
        if (day == c.limitedFrom)
            warehouse.SetSize(2, 1000);
        for (uint32 key = 1; key <= c.series; ++key)
            if (key != c.young || day >= Day(12, 20, 2000))
                warehouse.Store(key, int32(day % 1000) * 7 + int32(key));
        warehouse.Store(kLimited, int32(day % 1000));
        const auto send = [&](uint32 type) {
            cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
            message->SetType(type);
            return warehouse.DoMessage(message);
        };
        EXPECT_TRUE(send(kVX9MsgSimulatorDay));
        if (cJNDate(day).DayOfYear() == 1 && day != Day(1, 1, 2000))
            send(kVX9MsgSimulatorYear);
    };
    auto points = [](const cVX9HistoryWarehouse& warehouse) {
        std::vector<std::vector<std::pair<uint32, int32>>> all;
        for (const auto& [key, series] : warehouse.Series()) {
            all.emplace_back();
            all.back().emplace_back(key, int32(series.GetMaxLength()));
            for (const cVX9HistoryNode& node : series.Nodes())
                all.back().emplace_back(node.day, node.value);
        }
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DateOnlySimulator sim;
        sim.day = Day(1, 1, 2000);
        cJNAutoRefCount<cVX9HistoryWarehouse> straight(new cVX9HistoryWarehouse);
        ASSERT_TRUE(straight->Init(&sim));
        straight->SetSize(kLimited, 5);
        for (uint32 day = Day(1, 1, 2000); day <= c.until; ++day)
            makeDay(*straight, sim, c, day);
        // The first series is thinned on 2 January 2001: January 2000 becomes one point.
        EXPECT_EQ(straight->Series().at(1).Nodes().at(1).day == Day(2, 1, 2000), c.until >= Day(1, 2, 2001));

        sim.day = Day(1, 1, 2000);
        cJNAutoRefCount<cVX9HistoryWarehouse> first(new cVX9HistoryWarehouse);
        ASSERT_TRUE(first->Init(&sim));
        first->SetSize(kLimited, 5);
        for (uint32 day = Day(1, 1, 2000); day <= c.saved; ++day)
            makeDay(*first, sim, c, day);
        cJNAutoRefCount<cRamRecord> record(new cRamRecord);
        ASSERT_TRUE(first->Write(*record->AsIKWOStream()));
        first->Shutdown();
        record->SeekAbsolute(0);
        cJNAutoRefCount<cVX9HistoryWarehouse> loaded(new cVX9HistoryWarehouse);
        ASSERT_TRUE(loaded->Read(*record->AsIKWIStream()));
        ASSERT_TRUE(loaded->Init(&sim));
        for (uint32 day = c.saved + 1; day <= c.until; ++day)
            makeDay(*loaded, sim, c, day);

        const auto want = points(*straight), got = points(*loaded);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(got[i] == want[i]) << "series " << want[i].front().first << ": " << got[i].size() - 1
                                           << " points, against " << want[i].size() - 1;
        straight->Shutdown();
        loaded->Shutdown();
    }
}

TEST(HistoryWarehouseTest, MessagesRecordAndLimitSeriesAndTrendsComeThroughTheWarehouse) {
    cJNAutoRefCount<cVX9HistoryWarehouse> warehouse(new cVX9HistoryWarehouse);
    const auto send = [&](uint32 type, uint32 key, uint32 value) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        message->SetData1(key);
        message->SetData2(value);
        return warehouse->DoMessage(message);
    };
    // Without a message server the record goes straight in; the value is a signed word.
    warehouse->RecordHistoryData(9, -5);
    ASSERT_EQ(warehouse->Series().count(9), 1u);
    EXPECT_EQ(warehouse->Series().at(9).Nodes().back().value, -5);
    EXPECT_TRUE(send(kVX9MsgRecordHistory, 9, uint32(-7)));
    EXPECT_EQ(warehouse->Series().at(9).Nodes().back().value, -7) << "the same day: the value is replaced";

    auto& series = const_cast<cVX9DataHistory&>(warehouse->Series().at(9));
    series.Nodes().clear();
    for (uint32 day : {100u, 110u, 120u})
        series.Store(day, int32(day) - 90);
    float slope = 0, intercept = 0, count = 0;
    ASSERT_TRUE(warehouse->GetTrend(9, 100, 110, slope, intercept));
    EXPECT_FLOAT_EQ(slope, 1.0f);
    EXPECT_FLOAT_EQ(intercept, 10.0f);
    ASSERT_TRUE(warehouse->GetCount(9, 100, 120, count));
    EXPECT_EQ(count, 3.0f);

    // The length message makes a series of a key that had none and trims one that is longer.
    EXPECT_TRUE(send(kVX9MsgSetHistoryLength, 9, 2));
    EXPECT_EQ(warehouse->Series().at(9).GetMaxLength(), 2u);
    ASSERT_EQ(warehouse->Series().at(9).Nodes().size(), 2u);
    EXPECT_EQ(warehouse->Series().at(9).Nodes().front().day, 110u) << "the oldest goes";
    EXPECT_TRUE(send(kVX9MsgSetHistoryLength, 11, 4));
    EXPECT_EQ(warehouse->Series().at(11).GetMaxLength(), 4u);
}

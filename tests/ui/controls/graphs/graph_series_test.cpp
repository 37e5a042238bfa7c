// The series lists the charts share: what each index means for the series and description lists
// (appending, every series, the last one, out of range), the one-series shorthand for data calls,
// and category names that grow and blank in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/graphs/graph_series.h"

namespace {

using nKWGraphs::kLastSeries;

using SeriesLists = std::vector<std::vector<int>>;
using SeriesNotes = std::vector<std::string>;

TEST(GraphSeries, InsertAndRemoveKeepTheTwoListsInStep) {
    SeriesLists data;
    SeriesNotes info;
    const std::string defaults[3] = {"a", "b", "c"};
    nKWGraphs::ResizeSeries(data, info, 4, defaults);
    EXPECT_EQ(info, (SeriesNotes{"a", "b", "c", "a"}));
    ASSERT_EQ(data.size(), 4u);

    data[1] = {7};
    nKWGraphs::InsertSeriesAt(data, info, 1, std::vector<int>{9}, std::string("new"));
    EXPECT_EQ(info, (SeriesNotes{"a", "new", "b", "c", "a"}));
    EXPECT_EQ(data[1], std::vector<int>{9});
    EXPECT_EQ(data[2], std::vector<int>{7});
    nKWGraphs::InsertSeriesAt(data, info, kLastSeries, std::vector<int>(), std::string("end"));
    EXPECT_EQ(info.back(), "end");
    nKWGraphs::InsertSeriesAt(data, info, 99, std::vector<int>(), std::string("past"));
    EXPECT_EQ(data.size(), 6u);
    EXPECT_EQ(info.size(), 6u);

    nKWGraphs::RemoveSeriesAt(data, info, 2); // the series that held 7
    EXPECT_EQ(info, (SeriesNotes{"a", "new", "c", "a", "end"}));
    EXPECT_EQ(data[2], std::vector<int>());
    nKWGraphs::RemoveSeriesAt(data, info, kLastSeries);
    nKWGraphs::RemoveSeriesAt(data, info, 99);
    EXPECT_EQ(info, (SeriesNotes{"a", "new", "c", "a"}));
    EXPECT_EQ(data.size(), 4u);

    // A description list shorter than the data (descriptions removed on their own) is not overrun.
    nKWGraphs::RemoveSeriesInfoAt(info, kLastSeries);
    nKWGraphs::RemoveSeriesInfoAt(info, kLastSeries);
    nKWGraphs::InsertSeriesAt(data, info, 3, std::vector<int>(), std::string("x"));
    EXPECT_EQ(info, (SeriesNotes{"a", "new", "x"}));
    nKWGraphs::RemoveSeriesAt(data, info, 3);
    EXPECT_EQ(data.size(), 4u);
    EXPECT_EQ(info.size(), 3u);
    for (int i = 0; i < 6; ++i)
        nKWGraphs::RemoveSeriesAt(data, info, kLastSeries);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(info.empty());
}

TEST(GraphSeries, DescriptionsByIndex) {
    SeriesNotes info{"a", "b"};
    nKWGraphs::EachSeries(info, 1, [](std::string& s) { s += "!"; });
    nKWGraphs::EachSeries(info, 5, [](std::string& s) { s += "?"; });
    EXPECT_EQ(info, (SeriesNotes{"a", "b!"}));
    nKWGraphs::EachSeries(info, kLastSeries, [](std::string& s) { s += "*"; });
    EXPECT_EQ(info, (SeriesNotes{"a*", "b!*"}));

    EXPECT_TRUE(nKWGraphs::ReplaceSeriesInfo(info, std::string("r"), 0));
    EXPECT_FALSE(nKWGraphs::ReplaceSeriesInfo(info, std::string("r"), 2));
    EXPECT_FALSE(nKWGraphs::ReplaceSeriesInfo(info, std::string("r"), kLastSeries));
    nKWGraphs::InsertSeriesInfoAt(info, std::string("i"), 1);
    nKWGraphs::InsertSeriesInfoAt(info, std::string("z"), kLastSeries);
    nKWGraphs::InsertSeriesInfoAt(info, std::string("no"), 9);
    EXPECT_EQ(info, (SeriesNotes{"r", "i", "b!*", "z"}));
    nKWGraphs::RemoveSeriesInfoAt(info, 0);
    nKWGraphs::RemoveSeriesInfoAt(info, 9);
    EXPECT_EQ(info, (SeriesNotes{"i", "b!*", "z"}));
}

TEST(GraphSeries, DataCallsOnOneSeries) {
    SeriesLists data{{1, 2}};
    // kLastSeries means the only series, and nothing once there are two.
    ASSERT_EQ(nKWGraphs::SeriesData(data, kLastSeries), &data[0]);
    EXPECT_EQ(nKWGraphs::SeriesData(data, 1), nullptr);
    data.emplace_back();
    EXPECT_EQ(nKWGraphs::SeriesData(data, kLastSeries), nullptr);
    EXPECT_EQ(nKWGraphs::SeriesData(data, 1), &data[1]);

    std::vector<int>* s = &data[0];
    EXPECT_TRUE(nKWGraphs::InsertValue(s, 5, 0));
    EXPECT_TRUE(nKWGraphs::InsertValue(s, 6, kLastSeries));
    EXPECT_TRUE(nKWGraphs::InsertValue(s, 7, 4)); // at the end is still a place
    EXPECT_TRUE(nKWGraphs::InsertValue(s, 8, 9)); // past it changes nothing
    EXPECT_EQ(*s, (std::vector<int>{5, 1, 2, 6, 7}));
    EXPECT_TRUE(nKWGraphs::SetValue(s, 0, 1));
    EXPECT_TRUE(nKWGraphs::SetValue(s, 9, kLastSeries));
    EXPECT_TRUE(nKWGraphs::SetValue(s, 3, 6)); // one past the end is no place to set
    EXPECT_EQ(*s, (std::vector<int>{5, 0, 2, 6, 7, 9}));
    EXPECT_TRUE(nKWGraphs::RemoveValue(s, 0));
    EXPECT_FALSE(nKWGraphs::RemoveValue(s, 5));
    EXPECT_EQ(*s, (std::vector<int>{0, 2, 6, 7, 9}));

    // A series appended or assigned to itself doubles or stays as it is.
    EXPECT_TRUE(nKWGraphs::AppendValues(s, *s));
    EXPECT_EQ(*s, (std::vector<int>{0, 2, 6, 7, 9, 0, 2, 6, 7, 9}));
    EXPECT_TRUE(nKWGraphs::ReplaceValues(s, *s));
    EXPECT_EQ(s->size(), 10u);
    EXPECT_TRUE(nKWGraphs::ReplaceValues(s, std::vector<int>{4}));
    EXPECT_EQ(*s, std::vector<int>{4});

    // An unknown series fails every call.
    EXPECT_FALSE(nKWGraphs::InsertValue<int>(nullptr, 1, 0));
    EXPECT_FALSE(nKWGraphs::RemoveValue<int>(nullptr, 0));
    EXPECT_FALSE(nKWGraphs::SetValue<int>(nullptr, 1, 0));
    EXPECT_FALSE(nKWGraphs::ReplaceValues<int>(nullptr, {1}));
    EXPECT_FALSE(nKWGraphs::AppendValues<int>(nullptr, {1}));
}

TEST(GraphSeries, CategoryNamesGrowAndBlankInPlace) {
    std::vector<std::string> names;
    nKWGraphs::BlankCategory(names, kLastSeries); // nothing to blank
    nKWGraphs::NameCategory(names, std::string("Jun"), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "Jun"}));
    nKWGraphs::NameCategory(names, std::string("Jul"), kLastSeries);
    nKWGraphs::NameCategory(names, std::string("Jan"), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Jan", "", "Jun", "Jul"}));
    nKWGraphs::BlankCategory(names, 0);
    nKWGraphs::BlankCategory(names, kLastSeries);
    nKWGraphs::BlankCategory(names, 7);
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "Jun", ""}));
    // A position far past the end is refused rather than growing the list to reach it.
    EXPECT_FALSE(nKWGraphs::NameCategory(names, std::string("Far"), 0xFFFFFFFEu));
    EXPECT_EQ(names.size(), 4u);
}

} // namespace

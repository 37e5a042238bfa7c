// Configuration tables read into components: fields of every kind, ranges, arrays, lists, maps,
// the table cursor and the element guard, with wrong kinds reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/resources/vx_lua_help.h"
#include "script/vx_lua.h"

namespace {

using namespace VXLuaHelp;

class TableReaderTest : public ::testing::Test {
protected:
    TableReaderTest() {
        lua = new cVXLua;
        lua->AddRef();
        EXPECT_TRUE(lua->Open(kLua5LibAll));
        SetTypeWarningHandler([this](const char* text) { warnings.push_back(text); });
        EXPECT_EQ(lua->DoString(R"(
            config = { text = "12", flag = true, negative = -3.7, name = "Harbor", count = 5,
                       nested = {}, empty = {}, one = {2.5}, two = {3.5, -2.5}, plain = 1.5,
                       holes = {1, nil, 3, n = 3}, words = {"a", "b", "c"}, scalar = 2.7, elements = {2.7},
                       levels = {easy = 10.4, hard = 30.6}, tables = { {x = 1}, {x = 2} } }
        )"),
                  kLua5StatusOK);
        lua->GetGlobal("config");
        table = lua->GetTop();
    }
    ~TableReaderTest() override {
        SetTypeWarningHandler(nullptr);
        lua->Close();
        lua->Release();
    }

    // Pushes config[field].
    void Push(const char* field) {
        lua->PushString(field);
        lua->GetTable(table);
    }

    cVXLua* lua;
    int32 table = 0;
    std::vector<std::string> warnings;
};

TEST_F(TableReaderTest, FieldsOfEveryKind) {
    float f = -1;
    EXPECT_TRUE(ReadTableField(lua, "text", f, table));
    EXPECT_FLOAT_EQ(f, 12.0f) << "a numeric string reads as a number";
    bool b = true;
    EXPECT_FALSE(ReadTableField(lua, "text", b, table));
    EXPECT_FALSE(b);
    int32 s = -1;
    EXPECT_TRUE(ReadTableField(lua, "flag", s, table));
    EXPECT_EQ(s, 0);
    uint32 u = 9;
    EXPECT_TRUE(ReadTableField(lua, "negative", u, table));
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(ReadTableField(lua, "negative", s, table));
    EXPECT_EQ(s, -3);
    cJNString text;
    EXPECT_TRUE(ReadTableField(lua, "name", text, table));
    EXPECT_STREQ(text.ToChar(), "Harbor");
    EXPECT_TRUE(ReadTableField(lua, "count", text, table));
    EXPECT_STREQ(text.ToChar(), "5");
    EXPECT_TRUE(ReadTableField(lua, "flag", b, table));
    EXPECT_TRUE(b);
    EXPECT_FALSE(ReadTableField(lua, "missing", f, table));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(ReadTableField(lua, "missing", text, table));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(lua->GetTop(), table) << "the stack is left as found";

    // The wrong kinds were reported: text as boolean, boolean as integer, a table as text.
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(ReadTableField(lua, "nested", text, table));
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings.back().find("'nested' holds a table where text is expected"), std::string::npos);
    // Reading a field of something that is not a table is refused, not a crash.
    lua->PushNumber(3);
    EXPECT_FALSE(ReadTableField(lua, "x", f, lua->GetTop()));
    lua->SetTop(table);
}

TEST_F(TableReaderTest, Ranges) {
    int32 range[2] = {-9, -9};
    EXPECT_TRUE(ReadTableRange(lua, "one", range, table));
    EXPECT_EQ(range[0], 2);
    EXPECT_EQ(range[1], 2);
    EXPECT_TRUE(ReadTableRange(lua, "two", range, table));
    EXPECT_EQ(range[0], 4);
    EXPECT_EQ(range[1], -2);
    EXPECT_TRUE(ReadTableRange(lua, "plain", range, table));
    EXPECT_EQ(range[0], 2);
    EXPECT_EQ(range[1], 2);
    float frange[2] = {7, 7};
    EXPECT_FALSE(ReadTableRange(lua, "missing", frange, table));
    EXPECT_FALSE(ReadTableRange(lua, "empty", frange, table));
    EXPECT_EQ(frange[0], 7.0f) << "an empty table names no range";
    EXPECT_TRUE(ReadTableRange(lua, "two", frange, table));
    EXPECT_FLOAT_EQ(frange[1], -2.5f);
    EXPECT_EQ(lua->GetTop(), table);
}

// The shared counting functions cannot be replaced at all; the game's counts do not go through them
// either.
TEST_F(TableReaderTest, AScriptsOwnGetnDoesNotChangeWhatTheGameCounts) {
    for (const char* replacement :
         {"getn = function() return 1000000 end", "getn = function() return 0 end",
          "getn = function() error('no') end", "getn = nil", "math.floor = function() return 1000000 end",
          "setfenv(table.getn, {})", "rawset(_G, 'getn', print)"}) {
        ASSERT_EQ(lua->DoString(replacement), kLua5StatusRunTime) << replacement;
        std::vector<cJNString> words;
        Push("words");
        EXPECT_EQ(lua->GetN(-1), 3) << replacement;
        EXPECT_TRUE(ReadTableAsArray(lua, words, -1)) << replacement;
        EXPECT_EQ(words.size(), 3u) << replacement;
        lua->Pop(1);
        Push("holes");
        EXPECT_EQ(lua->GetN(-1), 3) << replacement << ": the field \"n\" still counts";
        lua->Pop(1);
    }
    EXPECT_EQ(lua->GetTop(), table);
}

TEST_F(TableReaderTest, Arrays) {
    std::vector<int32> ints = {7, 8, 9, 10};
    Push("holes");
    EXPECT_TRUE(ReadTableAsArray(lua, ints, -1));
    EXPECT_EQ(ints, (std::vector<int32>{1, 8, 3}));
    lua->Pop(1);

    Push("empty");
    EXPECT_FALSE(ReadTableAsArray(lua, ints, -1));
    EXPECT_EQ(ints, (std::vector<int32>{1, 8, 3}));
    lua->Pop(1);

    std::vector<cJNString> texts;
    Push("name");
    EXPECT_TRUE(ReadTableAsArray(lua, texts, -1));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0].ToChar(), "Harbor");
    lua->Pop(1);

    // One value and an element round the same way.
    std::vector<int32> scalar, element;
    Push("scalar");
    ReadTableAsArray(lua, scalar, -1);
    lua->Pop(1);
    Push("elements");
    ReadTableAsArray(lua, element, -1);
    lua->Pop(1);
    EXPECT_EQ(scalar, std::vector<int32>{3});
    EXPECT_EQ(element, std::vector<int32>{3});

    std::vector<float> floats;
    Push("two");
    EXPECT_TRUE(ReadTableAsArray(lua, floats, -1));
    EXPECT_EQ(floats, (std::vector<float>{3.5f, -2.5f}));
    lua->Pop(1);
    EXPECT_EQ(lua->GetTop(), table);
}

TEST_F(TableReaderTest, ArrayCountsPastWhatAReaderTakesAreRefused) {
    // The count comes from the table's "n" field; a script's number must not size the game's vector
    // past reason nor past the integers.
    ASSERT_EQ(lua->DoString("endless = {1, n = 1/0} huge = {1, 2, n = 2147483647}"), kLua5StatusOK);
    for (const char* name : {"endless", "huge"}) {
        std::vector<float> floats = {7};
        lua->GetGlobal(name);
        EXPECT_FALSE(ReadTableAsArray(lua, floats, -1)) << name;
        EXPECT_EQ(floats, std::vector<float>{7}) << name;
        lua->Pop(1);
    }
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(lua->GetTop(), table);
}

TEST_F(TableReaderTest, ListsAndMapsCheckForATable) {
    std::vector<cJNString> words;
    Push("words");
    EXPECT_TRUE(ReadTableAsList(lua, words, -1));
    lua->Pop(1);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_STREQ(words[2].ToChar(), "c");
    Push("name");
    EXPECT_FALSE(ReadTableAsList(lua, words, -1)) << "a string is not walked";
    EXPECT_TRUE(words.empty());
    std::unordered_map<cJNString, int32> map{{cJNString("easy"), 1}};
    EXPECT_FALSE(ReadTableAsMap(lua, map, -1));
    lua->Pop(1);
    Push("levels");
    EXPECT_TRUE(ReadTableAsMap(lua, map, -1));
    lua->Pop(1);
    EXPECT_EQ(map[cJNString("easy")], 1) << "a key already present keeps its value";
    EXPECT_EQ(map[cJNString("hard")], 31);
    EXPECT_EQ(lua->GetTop(), table);
}

// A key that is neither text nor a number has no text to be read under: it is passed over with a
// warning, not read as the empty text.
TEST_F(TableReaderTest, AMapPassesOverKeysThatAreNotText) {
    ASSERT_EQ(lua->DoString("oddKeys = {[true] = 5, [{}] = 6, [print] = 7, named = 8.4, [3] = 9} "
                            "onlyOdd = {[false] = 1}"),
              kLua5StatusOK);
    std::unordered_map<cJNString, int32> map;
    lua->GetGlobal("oddKeys");
    EXPECT_TRUE(ReadTableAsMap(lua, map, -1));
    lua->Pop(1);
    EXPECT_EQ(map, (std::unordered_map<cJNString, int32>{{cJNString("named"), 8}, {cJNString("3"), 9}}));
    EXPECT_EQ(warnings.size(), 3u);
    map.clear();
    lua->GetGlobal("onlyOdd");
    EXPECT_FALSE(ReadTableAsMap(lua, map, -1));
    lua->Pop(1);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(lua->GetTop(), table);
}

TEST_F(TableReaderTest, RoundingConversion) {
    EXPECT_EQ(ToSint32Rounding(2.5), 2);
    EXPECT_EQ(ToSint32Rounding(3.5), 4);
    EXPECT_EQ(ToSint32Rounding(-2.5), -2);
    EXPECT_EQ(ToSint32Rounding(5000001.0), 5000001) << "exact beyond 2^22 too";
    EXPECT_EQ(ToSint32Rounding(1e12), INT32_MAX);
    EXPECT_EQ(ToUint32(5e9), 0xFFFFFFFFu);
    EXPECT_EQ(ToSint32Truncating(-3.9), -3);
}

TEST_F(TableReaderTest, CursorAndElementGuard) {
    lua->SetTop(0);
    {
        VXLuaTableRef levels(lua, "config");
        ASSERT_FALSE(levels.AtEnd());
        int pairs = 0;
        for (bool more = levels.begin(); more; more = levels.next())
            ++pairs;
        EXPECT_EQ(pairs, 16);
        EXPECT_EQ(lua->GetTop(), 1) << "only the table pushed by name stays";
        lua->SetTop(0);
    }
    VXLuaTableRef none(lua, "no_such_table");
    EXPECT_TRUE(none.AtEnd());
    EXPECT_FALSE(none.begin());
    VXLuaTableRef empty(lua, "");
    EXPECT_FALSE(empty.begin());
    EXPECT_EQ(lua->GetTop(), 0);

    ASSERT_EQ(lua->DoString("rows = config.tables"), kLua5StatusOK);
    {
        cTablePropertyReader second(lua, "rows", 2);
        ASSERT_TRUE(second.IsValid());
        int32 x = 0;
        EXPECT_TRUE(ReadTableField(lua, "x", x, lua->GetTop()));
        EXPECT_EQ(x, 2);
    }
    EXPECT_EQ(lua->GetTop(), 0);
    cTablePropertyReader past(lua, "rows", 3);
    EXPECT_FALSE(past.IsValid());
    cTablePropertyReader whole(lua, "rows", 0);
    EXPECT_TRUE(whole.IsValid());
}

} // namespace

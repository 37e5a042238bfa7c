// The common window vocabulary: a table of window tags and what each sets on the window, the flag
// defaults and passes, the caption resource, comments, and the property helpers' value forms.
#include <gtest/gtest.h>

#include <functional>

#include "ui/script/fakes/script_world.h"
#include "ui/script/legacy/common_vocabulary.h"
#include "ui/script/legacy/script_properties.h"
#include "ui/script/legacy/script_scan.h"
#include "util/data/jn_variant.h"

namespace uiscripttest {
namespace {

class CommonVocabularyTest : public ScriptWorld {
protected:
    // Builds one custom window from the tag's words (after "<LEGACY clsid=KWWinCustom ").
    cIKWWin* Build(const std::string& words) {
        last = Run("<LEGACY clsid=KWWinCustom " + words + ">");
        return last.get() != nullptr ? last->GetByIndexAsIKWWin(0) : nullptr;
    }
    cJNAutoRefCount<cIKWScriptableControlSet> last;
};

std::string Caption(cIKWWin* w) {
    cIKWString* c = w->GetCaption();
    return c != nullptr ? std::string(c->Data(), c->Strlen()) : "";
}

TEST_F(CommonVocabularyTest, WordsSetTheirWindowProperties) {
    struct Case {
        const char* words;
        std::function<bool(cIKWWin*)> holds;
    } cases[] = {
        {"id=5", [](cIKWWin* w) { return w->GetID() == 5; }},
        {"id=\"5\"", [](cIKWWin* w) { return w->GetID() == 0; }},
        {"id=-5", [](cIKWWin* w) { return w->GetID() == 0; }},
        {"area=(10,20,110,40)", [](cIKWWin* w) { return *w->GetArea() == cJNRect(10, 20, 110, 40); }},
        {"area=\"( 10, 20, 110, 40)\"", [](cIKWWin* w) { return *w->GetArea() == cJNRect(10, 20, 110, 40); }},
        {"area=\"(10,20,110)\" pos=(5,5)", [](cIKWWin* w) { return *w->GetArea() == cJNRect(0, 0, 0, 0); }},
        {"area=5 pos=(5,6) size=(20,10)", [](cIKWWin* w) { return *w->GetArea() == cJNRect(5, 6, 25, 16); }},
        {"size=(20,10) pos=(5,6)", [](cIKWWin* w) { return *w->GetArea() == cJNRect(5, 6, 25, 16); }},
        {"fillcolor=(300,20,10)", [](cIKWWin* w) { return w->GetFillColorRGB() == 0x2c140au; }},
        {"caption=\"Hello there\"", [](cIKWWin* w) { return Caption(w) == "Hello there"; }},
        {"caption=Word", [](cIKWWin* w) { return Caption(w) == "Word"; }},
        {"caption=\"Mine\" captionres={00000001,00000002}",
         [](cIKWWin* w) { return Caption(w) == "From res"; }},
        {"caption=\"Mine\" captionres={00000001,00000009}", [](cIKWWin* w) { return Caption(w) == "Mine"; }},
        {"winflag_visible=0", [](cIKWWin* w) { return !w->GetFlag(0x1); }},
        {"winflag_visible=no winflag_visible=yes", [](cIKWWin* w) { return !w->GetFlag(0x1); }},
        {"winflag_sortable=yes winflag_moveable=no",
         [](cIKWWin* w) { return w->GetFlag(0x800) && !w->GetFlag(0x100); }},
        {"winflag_alphablend=on winflag_acceptfocus=off",
         [](cIKWWin* w) { return w->GetFlag(0x4) && !w->GetFlag(0x8000); }},
        {"winflag_mousetrans=1 winflag_ignoremouse=1", [](cIKWWin* w) { return w->GetFlag(0x280000); }},
        {"winflag_enabled=no winflag_pbuffvid=yes",
         [](cIKWWin* w) { return !w->GetFlag(0x2) && w->GetFlag(0x100000); }},
        {"winflag_pbuff=no winflag_pbufftrans=no winflag_pbufferase=no",
         [](cIKWWin* w) { return !w->GetFlag(0x70000); }},
        {"winflag_pbufftrans=no transparent=no", [](cIKWWin* w) { return !w->GetFlag(0x20000); }},
    };
    resources.texts[cKWPersistResourceKey(0x2026960b, 1, 2)] = "From res";
    for (const auto& c : cases) {
        cIKWWin* w = Build(c.words);
        ASSERT_NE(w, nullptr) << c.words;
        EXPECT_TRUE(c.holds(w)) << c.words;
    }
}

TEST_F(CommonVocabularyTest, AWindowWithNoCommonKeysGetsTheDefaultFlags) {
    cIKWWin* w = Build("");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->GetFlag(cIKWWin::kWinFlagVisible));
    EXPECT_FALSE(w->GetFlag(cIKWWin::kWinFlagSortable));
    EXPECT_TRUE(w->GetFlag(cIKWWin::kWinFlagAcceptFocus));
    EXPECT_TRUE(w->GetFlag(cIKWWin::kWinFlagPBuff));
    EXPECT_TRUE(w->GetFlag(cIKWWin::kWinFlagPBuffTrans));
    EXPECT_TRUE(w->GetFlag(cIKWWin::kWinFlagPBuffErase));
    EXPECT_FALSE(w->GetFlag(cIKWWin::kWinFlagAlphaBlend));
}

TEST_F(CommonVocabularyTest, TheCaptionKeyAndCommentsStayOnTheWindow) {
    cIKWWin* w = Build("captionres={00000001,00000002} comments=\"a b\" commentskd=kd");
    ASSERT_NE(w, nullptr);
    cKWPersistResourceKey key;
    ASSERT_TRUE(nKWScriptProps::GetResourceKeyParam(w, 0x0b31771a, key));
    EXPECT_EQ(key, cKWPersistResourceKey(0x2026960b, 1, 2));
    uint32 group = 9, instance = 9;
    ASSERT_TRUE(nKWScriptProps::GetGroupInstanceParam(w, 0x3aca6906, group, instance));
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(instance, 2u);
    cIKWVariant* value = nullptr;
    ASSERT_TRUE(w->GetParam(0xbaca6879, &value));
    void* out = nullptr;
    ASSERT_TRUE(value->GetValUnknown(kIKWScriptCommentsIID, &out));
    auto* comments = static_cast<cKWScriptComments*>(out);
    EXPECT_EQ(comments->texts[0].str(), "a b");
    EXPECT_EQ(comments->texts[7].str(), "kd");
    EXPECT_TRUE(comments->texts[3].empty());
    comments->Release();
    value->Release();
    // Without the key, the group and instance are kept as zeros and no key parameter is stored.
    cIKWWin* plain = Build("");
    EXPECT_FALSE(nKWScriptProps::GetResourceKeyParam(plain, 0x0b31771a, key));
    ASSERT_TRUE(nKWScriptProps::GetGroupInstanceParam(plain, 0x3aca6906, group, instance));
    EXPECT_EQ(group + instance, 0u);
}

TEST(ScriptPropertiesTest, ValueFormsReadAsTheirPatternsSay) {
    auto* five = new cJNVariant(uint32(5));
    auto* text = new cJNVariant(cJNString("(300,20,10)"));
    auto* two = new cJNVariant(uint32(2));
    five->AddRef();
    text->AddRef();
    two->AddRef();
    const tKWScriptParams params = {{7, text}, {7, five}, {8, nullptr}, {9, two}, {10, five}};
    uint32 n = 0;
    ASSERT_TRUE(nKWScriptProps::GetPropertyUint32(params, 7, n)); // numbers take the second
    EXPECT_EQ(n, 5u);
    cJNString s;
    ASSERT_TRUE(nKWScriptProps::GetPropertyString(params, 7, s)); // texts take the first
    EXPECT_EQ(s.str(), "(300,20,10)");
    uint8 r, g, b;
    ASSERT_TRUE(nKWScriptProps::GetPropertyColor(params, 7, r, g, b));
    EXPECT_EQ((int(r) << 16) | (int(g) << 8) | b, (44 << 16) | (20 << 8) | 10);
    EXPECT_TRUE(nKWScriptProps::HasProperty(params, 8));
    EXPECT_FALSE(nKWScriptProps::GetPropertyUint32(params, 8, n));
    const nKWScriptProps::tFlagRow table[] = {{9, 0x1}, {10, 0x2}, {11, 0x4}, {0, 0}};
    // Key 9 is 2: cleared (only 1 sets); key 10 is 5: cleared; key 11 absent: kept.
    EXPECT_EQ(nKWScriptProps::DecodeFlagArray(table, params, 0x7), 0x4u);
    five->Release();
    text->Release();
    two->Release();
}

TEST(ScriptScanTest, PatternsReadNumbersSafely) {
    struct Case {
        const char* text;
        const char* pattern;
        int converted;
        std::vector<uint32> values;
    } cases[] = {
        {"(1,2,3)", "(%d,%d,%d)", 3, {1, 2, 3}},
        {"( 1, -2, 3)", "(%d,%d,%d)", 3, {1, uint32(-2), 3}},
        {"(1 ,2)", "(%d,%d)", 1, {1}},
        {"(99999999999,-99999999999)", "(%d,%d)", 2, {0x7fffffff, 0x80000000}},
        {"{0000ABCD,0x10}", "{%x,%x}", 2, {0xabcd, 0x10}},
        {"{fffffffff,1}", "{%x,%x}", 2, {0xffffffff, 1}},
        {"00040000", "%08x", 1, {0x40000}},
        {"(1,2", "(%d,%d)", 2, {1, 2}},
        {"1,2", "(%d,%d)", 0, {}},
        {"(7)", "(%u,%d)", 1, {7}},
    };
    for (const auto& c : cases) {
        uint32 v[4] = {};
        EXPECT_EQ(ScriptScan(c.text, c.pattern, v, 4), c.converted) << c.text;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(v[i], c.values[i]) << c.text << " #" << i;
    }
}

TEST(ScriptPropertiesTest, GridCellDescriptionsSplitIntoTheirFields) {
    int32 column, row;
    uint32 flags, font, format[5];
    cJNString text;
    ASSERT_TRUE(nKWScriptProps::GetCellInfo("2,3,00040000,Hello", column, row, flags, text, font, format));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(flags, 0x40000u);
    EXPECT_EQ(text.str(), "Hello");
    ASSERT_TRUE(nKWScriptProps::GetCellInfo("0x10,1,00011000,0000abcd,00000002,main9,1,2,3,4,5", column, row,
                                            flags, text, font, format));
    EXPECT_EQ(column, 16);
    EXPECT_EQ(text.str(), "0000abcd,00000002");
    EXPECT_EQ(font, 0u); // no control manager: no mapping
    EXPECT_EQ(format[0], 1u);
    EXPECT_EQ(format[4], 5u);
    EXPECT_FALSE(nKWScriptProps::GetCellInfo("1,2,3", column, row, flags, text, font, format));
}

} // namespace
} // namespace uiscripttest

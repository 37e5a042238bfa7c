// The cursor texts: which record shows among priorities, how an existing id is updated, and how
// empty texts clear.
#include "view/vx9_cursor_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    enum Kind { kSet, kClear } kind;
    uint32 id;
    uint32 priority;
    const char* title; // null passes no string
    const char* text;
};

std::string Shown(const cVX9CursorTexts& texts) {
    const sVX9CursorText* shown = texts.Shown();
    return shown == nullptr ? "(none)" : std::string(shown->title.ToChar()) + "|" + shown->text.ToChar();
}

TEST(CursorTexts, PrioritiesUpdatesAndClearsTable) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* shown;
        std::vector<uint32> order;
    };
    const Case cases[] = {
        {"priority 7 over 5", {{Step::kSet, 1, 5, "five", nullptr}, {Step::kSet, 2, 7, "seven", nullptr}}, "seven|",
         {2, 1}},
        {"clearing 7 shows 5",
         {{Step::kSet, 1, 5, "five", nullptr}, {Step::kSet, 2, 7, "seven", nullptr}, {Step::kClear, 2, 0, nullptr, nullptr}},
         "five|", {1}},
        {"an equal priority goes in front",
         {{Step::kSet, 1, 5, "old", nullptr}, {Step::kSet, 2, 5, "new", nullptr}}, "new|", {2, 1}},
        {"a lower priority goes behind, after every higher one",
         {{Step::kSet, 1, 9, "a", nullptr}, {Step::kSet, 2, 7, "b", nullptr}, {Step::kSet, 3, 8, "c", nullptr}}, "a|",
         {1, 3, 2}},
        {"an empty title and no text clear the id",
         {{Step::kSet, 1, 5, "five", "x"}, {Step::kSet, 1, 5, "", nullptr}}, "(none)", {}},
        {"no strings at all clear the id too",
         {{Step::kSet, 1, 5, "five", "x"}, {Step::kSet, 2, 6, "six", nullptr}, {Step::kSet, 2, 6, nullptr, nullptr}},
         "five|x", {1}},
        {"a null text clears the second line but keeps the first",
         {{Step::kSet, 1, 5, "title", "line"}, {Step::kSet, 1, 5, "title", nullptr}}, "title|", {1}},
        {"an update keeps its priority and place",
         {{Step::kSet, 1, 5, "low", nullptr}, {Step::kSet, 2, 7, "high", nullptr}, {Step::kSet, 1, 99, "low again", nullptr}},
         "high|", {2, 1}},
        {"a text alone is shown", {{Step::kSet, 4, 1, nullptr, "only text"}}, "|only text", {4}},
        {"clearing an unknown id changes nothing",
         {{Step::kSet, 1, 5, "five", nullptr}, {Step::kClear, 9, 0, nullptr, nullptr}}, "five|", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVX9CursorTexts texts;
        for (const Step& s : c.steps) {
            if (s.kind == Step::kClear) {
                texts.Clear(s.id);
                continue;
            }
            const cJNString title(s.title != nullptr ? s.title : ""), text(s.text != nullptr ? s.text : "");
            texts.Set(s.id, s.priority, s.title != nullptr ? &title : nullptr, s.text != nullptr ? &text : nullptr,
                      cIVX9View3DWin::kCursorTextNoIcon);
        }
        EXPECT_EQ(Shown(texts), c.shown);
        std::vector<uint32> order;
        for (const sVX9CursorText& t : texts.Texts())
            order.push_back(t.id);
        EXPECT_EQ(order, c.order);
    }
}

TEST(CursorTexts, OneRecordPerIdAndTheIconFollowsTheLatestSet) {
    cVX9CursorTexts texts;
    const cJNString a("a"), b("b");
    texts.Set(3, 1, &a, nullptr, cIVX9View3DWin::kCursorTextIcon);
    texts.Set(3, 1, &b, nullptr, cIVX9View3DWin::kCursorTextNoIcon);
    ASSERT_EQ(texts.Texts().size(), 1u);
    EXPECT_EQ(texts.Shown()->icon, cIVX9View3DWin::kCursorTextNoIcon);
    EXPECT_STREQ(texts.Shown()->title.ToChar(), "b");
    EXPECT_TRUE(texts.Clear(3));
    EXPECT_FALSE(texts.Clear(3));
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/core/jn_language_manager.h"
#include "ui/fonts/font_fixture.h"
#include "ui/fonts/thai_presentation_forms.h"
#include "util/text/jn_string.h"

namespace {

using namespace fonttest;

const char kParagraph[] =
    "The river town grew along the old ferry road. Farmers brought grain to the mill, and the mill "
    "brought the railway; the railway brought everything else. Zoning came late, parks later, and the "
    "mayor still argues about the bridge tolls with anyone who will listen.";

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The textbook greedy wrap over FreeType's advances: a word is the text up to and with the blanks
// after it; it joins the line when the line's width plus the word without its blanks still fits.
std::vector<size_t> ReferenceBreaks(ReferenceFace& face, const std::string& text, int32 width) {
    std::vector<size_t> lines;
    size_t at = 0;
    while (at < text.size()) {
        int32 used = 0;
        size_t end = at;
        while (end < text.size()) {
            size_t word = end;
            while (word < text.size() && text[word] != ' ')
                ++word;
            size_t blanks = word;
            while (blanks < text.size() && text[blanks] == ' ')
                ++blanks;
            const int32 visible = face.Width(Utf16(text.substr(end, word - end)));
            const int32 full = visible + face.Width(Utf16(text.substr(word, blanks - word)));
            if (used + visible > width)
                break;
            used += full;
            end = blanks;
        }
        if (end == at) // one word wider than the line: characters that fit, at least one
            for (int32 w = 0; end < text.size() && (end == at || w + face.Advance(text[end]) <= width); ++end)
                w += face.Advance(text[end]);
        lines.push_back(end - at);
        at = end;
    }
    return lines;
}

TEST(FontText, WidthsAreFreeTypesAdvancesInEveryCodePage) {
    for (uint32 size : {10u, 16u, 31u}) {
        auto font = MakeFont(Sans(), size);
        ReferenceFace face(Sans(), size);
        const std::string text = kParagraph;
        const int32 expected = face.Width(Utf16(text));
        EXPECT_EQ(font->GetStringWidth(text.data(), uint32(text.size())), expected) << size;
        font->SetCodePage(0);
        EXPECT_EQ(font->GetStringWidth(text.data(), uint32(text.size())), expected) << size;
        font->SetCodePage(16);
        const std::u16string wide = Utf16(text);
        EXPECT_EQ(font->GetStringWidth(wide.data(), uint32(wide.size())), expected) << size;
        font->SetCodePage(8);
        EXPECT_EQ(font->GetAdvanceWidth("W", 1), face.Advance('W'));
        font->SetSpacingAdjustment(2, 0);
        EXPECT_EQ(font->GetStringWidth("abc", 3), face.Width(u"abc") + 6);
    }
}

TEST(FontText, LineBreaksMatchAGreedyWrapOverFreeTypesAdvances) {
    for (uint32 size : {10u, 16u, 31u}) {
        auto font = MakeFont(Sans(), size);
        ReferenceFace face(Sans(), size);
        const std::string text = kParagraph;
        for (int32 width : {int32(size) * 3, int32(size) * 12, int32(size) * 30}) {
            const std::vector<size_t> expected = ReferenceBreaks(face, text, width);
            std::vector<size_t> lines;
            for (size_t at = 0; at < text.size();) {
                const uint32 n =
                    font->CalculateWordsToFitInWidth(text.data() + at, uint32(text.size() - at),
                                                     uint32(width), nullptr, cIKWFont::kWrapCharacters);
                ASSERT_GT(n, 0u);
                lines.push_back(n);
                at += n;
            }
            EXPECT_EQ(lines, expected) << size << " at " << width;
            EXPECT_EQ(font->CalculateNumberOfLines(text.data(), uint32(text.size()), uint32(width)),
                      uint32(expected.size()));
        }
    }
}

TEST(FontText, FittingWordsFollowsTheWrapModes) {
    auto font = MakeFont(Sans(), 16);
    const int32 first = font->GetStringWidth("plaza ", 6);
    // The width holds the first word and its blank but not the second word.
    int32 used = -1;
    EXPECT_EQ(font->CalculateWordsToFitInWidth("plaza road", 10, uint32(first + 3), &used,
                                               cIKWFont::kWrapCharacters),
              6u);
    EXPECT_EQ(used, first);
    EXPECT_EQ(font->CalculateNumberOfLines("plaza road", 10, uint32(first + 3)), 2u);
    // One word wider than the width.
    const char word[] = "Metropolitan area";
    const uint32 narrow = uint32(font->GetStringWidth("Metr", 4));
    EXPECT_EQ(font->CalculateWordsToFitInWidth(word, 17, narrow, nullptr, cIKWFont::kWrapNothing), 0u);
    EXPECT_EQ(font->CalculateWordsToFitInWidth(word, 17, narrow, nullptr, cIKWFont::kWrapWholeWord), 13u);
    EXPECT_EQ(font->CalculateWordsToFitInWidth(word, 17, narrow, nullptr, cIKWFont::kWrapCharacters), 4u);
    EXPECT_EQ(font->CalculateWordsToFitInWidth(word, 17, 1, nullptr, cIKWFont::kWrapCharacters), 1u);
    // A line feed ends the line and belongs to it.
    EXPECT_EQ(font->CalculateWordsToFitInWidth("ab\ncd", 5, 1000, nullptr, cIKWFont::kWrapNothing), 3u);
    EXPECT_EQ(font->CalculateNumberOfLines("ab\ncd", 5, 1000), 2u);
    // Width 0 fits nothing; counting lines takes it as 1, a character a line.
    EXPECT_EQ(font->CalculateWordsToFitInWidth("abc", 3, 0, &used, cIKWFont::kWrapCharacters), 0u);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(font->CalculateNumberOfLines("abc", 3, 0), 3u);
    EXPECT_EQ(font->CalculateNumberOfLines("", 0, 10), 0u);
}

TEST(FontText, LinesFittedOneByOneInALongTextAreTheLinesCounted) {
    auto font = MakeFont(Sans(), 12);
    std::string text;
    for (int i = 0; text.size() < 6000; ++i)
        text += i % 40 == 39 ? "\n" : (i % 7 ? "zoning\xC3\xA9 " : "budget ");
    text.insert(3000, std::string(1500, 'x')); // one word far longer than a line
    for (uint32 width : {1u, 90u, 400u}) {
        uint32 lines = 0;
        for (uint32 at = 0; at < text.size(); ++lines) {
            const uint32 n = font->CalculateWordsToFitInWidth(text.data() + at, uint32(text.size() - at),
                                                              width, nullptr, cIKWFont::kWrapCharacters);
            ASSERT_GT(n, 0u);
            ASSERT_LE(n, text.size() - at);
            ASSERT_NE(uint8(text[at + n - 1]) & 0xC0, 0xC0u) << "a line ends inside a character";
            at += n;
        }
        EXPECT_EQ(lines, font->CalculateNumberOfLines(text.data(), uint32(text.size()), width)) << width;
    }
    // Taken whole, the long word runs to its end.
    const std::string word = "go " + std::string(1500, 'x') + " on";
    EXPECT_EQ(font->CalculateWordsToFitInWidth(word.data() + 3, uint32(word.size() - 3), 50, nullptr,
                                               cIKWFont::kWrapWholeWord),
              1501u);
}

// Counts the glyph records the text operations look up.
class CountingFont : public cKWFont {
public:
    const CachedBitmapDataDetail* GetCharData(uint32 code) override {
        ++lookups;
        return cKWFont::GetCharData(code);
    }
    uint64 lookups = 0;
};

TEST(FontText, ALongTextWithoutBreaksIsNotReadToItsEndForEveryLine) {
    // A text with no place to break (a pasted link, a run of letters) is one word: every line it
    // filled summed the advances of the whole rest of it, so measuring it took time in the square
    // of its length (twenty seconds for twenty thousand letters).
    cJNAutoRefCount<CountingFont> font(new CountingFont);
    font->SetFilePath(cJNString(Sans().c_str()));
    font->SetSize(12);
    font->SetCodePage(8);
    ASSERT_TRUE(font->Init());
    const std::string text(4000, 'x');
    const int32 advance = font->GetStringWidth("x", 1);
    ASSERT_GT(advance, 0);
    for (uint32 width : {0u, 100u, 1000u}) {
        const uint32 perLine = std::max<uint32>(1, std::max<uint32>(width, 1) / uint32(advance));
        font->lookups = 0;
        EXPECT_EQ(font->CalculateNumberOfLines(text.data(), uint32(text.size()), width),
                  (uint32(text.size()) + perLine - 1) / perLine)
            << width;
        EXPECT_LE(font->lookups, 16 * text.size()) << width;
        font->lookups = 0;
        int32 used = 0;
        EXPECT_EQ(font->CalculateWordsToFitInWidth(text.data(), uint32(text.size()), width, &used,
                                                   cIKWFont::kWrapCharacters),
                  width == 0 ? 0u : perLine)
            << width;
        EXPECT_LE(font->lookups, 16u * 256) << width;
    }
    // With characters drawn closer than their advances, a word may grow narrower as it goes on:
    // it is then read whole, and fits.
    font->SetSpacingAdjustment(-advance, 0);
    EXPECT_EQ(font->CalculateWordsToFitInWidth(text.data(), uint32(text.size()), 10, nullptr,
                                               cIKWFont::kWrapNothing),
              uint32(text.size()));
}

TEST(FontText, VisibleWidthDropsTrailingBlanksInEveryCodePage) {
    auto font = MakeFont(Sans(), 16);
    const int32 two = font->GetStringWidth("ab", 2);
    for (int32 codePage : {0, 8}) {
        font->SetCodePage(codePage);
        uint32 visible = 99;
        EXPECT_EQ(font->GetStringVisibleWidth("ab  ", 4, visible), two);
        EXPECT_EQ(visible, 2u);
        EXPECT_EQ(font->GetStringVisibleWidth("   ", 3, visible), 0);
        EXPECT_EQ(visible, 0u);
    }
    font->SetCodePage(16);
    uint32 visible = 0;
    EXPECT_EQ(font->GetStringVisibleWidth(u"ab  ", 4, visible), two);
    EXPECT_EQ(visible, 2u);
    font->SetCodePage(8);
    EXPECT_EQ(font->GetStringVisibleWidth("\xC3\xA9t\xC3\xA9 ", 6, visible),
              font->GetStringWidth("\xC3\xA9t\xC3\xA9", 5));
    EXPECT_EQ(visible, 5u); // bytes of UTF-8
}

TEST(FontText, FittingCharactersTakesTheLongestPrefixThatFits) {
    auto font = MakeFont(Sans(), 16);
    const char text[] = "Plaza";
    for (uint32 width = 0; width < 60; ++width) {
        int32 used = -1;
        const uint32 n = font->CalculateCharsToFitInWidth(text, 5, width, &used);
        EXPECT_EQ(used, font->GetStringWidth(text, n));
        EXPECT_LE(used, int32(width));
        if (n < 5)
            EXPECT_GT(font->GetStringWidth(text, n + 1), int32(width)) << width;
    }
}

// A mark that adds no width (a combining accent, a zero-width space) fits where the text before it
// just fits: a caption exactly as wide as its room is whole, not cut before its last accent.
TEST(FontText, CharactersOfNoWidthFitAtTheEdgeOfTheRoom) {
    auto font = MakeFont(Sans(), 16);
    const std::string texts[] = {
        "cafe\xCC\x81",          // e with a combining acute
        "Zoe\xCC\x88\xCC\x81",    // two marks on the last letter
        "plaza\xE2\x80\x8B",      // a zero-width space
        "cafe\xCC\x81 bar",      // the accent at the edge inside the text
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const uint32 n = uint32(text.size());
        // The width of the text up to its last letter before the marks: everything up to the next
        // letter (or the end) fits in it.
        size_t marks = text.find_first_of("\xCC\xE2");
        size_t next = text.find(' ', marks);
        if (next == std::string::npos)
            next = n;
        const int32 edge = font->GetStringWidth(text.data(), uint32(marks));
        ASSERT_EQ(font->GetStringWidth(text.data(), uint32(next)), edge);
        int32 used = -1;
        EXPECT_EQ(font->CalculateCharsToFitInWidth(text.data(), n, uint32(edge), &used), next);
        EXPECT_EQ(used, edge);
        if (next == n) {
            cJNString shortened(text.c_str());
            font->FormatForEllipsis(shortened, cJNString("..."), cJNRect(0, 0, edge, 20), false);
            EXPECT_EQ(shortened.str(), text);
        }
    }
}

TEST(FontText, EllipsisAtEveryCutPoint) {
    auto font = MakeFont(Sans(), 14);
    const std::string text = "City Hall plaza";
    const cJNString ellipsis("...");
    const int32 full = font->GetStringWidth(text.data(), uint32(text.size()));
    const int32 dots = font->GetStringWidth("...", 3);
    for (int32 width = 0; width <= full + 2; ++width) {
        cJNString shortened(text.c_str());
        EXPECT_EQ(font->FormatForEllipsis(shortened, ellipsis, cJNRect(10, 0, 10 + width, 20), false),
                  uint32(text.size()));
        const std::string got = shortened.str();
        if (width >= full) {
            EXPECT_EQ(got, text) << width; // it fits: unchanged
        } else if (dots >= width) {
            EXPECT_EQ(got, "") << width; // not even the ellipsis fits
        } else {
            ASSERT_GE(got.size(), 3u);
            ASSERT_EQ(got.substr(got.size() - 3), "...") << width;
            const std::string kept = got.substr(0, got.size() - 3);
            EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << width;
            EXPECT_TRUE(kept.empty() || kept.back() != ' ') << width; // blanks before it go
            EXPECT_LE(font->GetStringWidth(got.data(), uint32(got.size())), width) << width;
            // One more character would not have fitted (blanks aside).
            size_t next = kept.size();
            while (next < text.size() && text[next] == ' ')
                ++next;
            EXPECT_GT(font->GetStringWidth(text.data(), uint32(next + 1)) + dots, width) << width;
        }
    }
    cJNString skipped("City Hall plaza");
    font->FormatForEllipsis(skipped, ellipsis, cJNRect(0, 0, 5, 5), true);
    EXPECT_EQ(skipped.str(), "City Hall plaza");
}

TEST(FontText, WidthOfLinesIsTheSmallestMultipleOfTenThatHoldsTheText) {
    auto font = MakeFont(Sans(), 12);
    const std::string text = kParagraph;
    const uint32 n = uint32(text.size());
    const int32 lh = font->GetLineHeight();
    for (uint32 lines : {1u, 2u, 3u, 6u, 20u}) {
        const uint32 width = font->CalculateWidthOfLines(text.data(), n, lines * uint32(lh) + uint32(lh) / 2);
        ASSERT_NE(width, 0u) << lines;
        EXPECT_EQ(width % 10, 0u);
        EXPECT_LE(font->CalculateNumberOfLines(text.data(), n, width), lines);
        if (width > 20)
            EXPECT_GT(font->CalculateNumberOfLines(text.data(), n, width - 10), lines);
    }
    // A text too long for one line of 4000 pixels.
    std::string longer;
    while (longer.size() < 2000)
        longer += text;
    EXPECT_EQ(font->CalculateWidthOfLines(longer.data(), uint32(longer.size()), uint32(lh)), 0u);
    font->SetSpacingAdjustment(0, -lh); // a line height of 0: no answer rather than a division by 0
    EXPECT_EQ(font->CalculateWidthOfLines(text.data(), n, 100), 0u);
    cJNRect box;
    EXPECT_FALSE(font->CalculateTextArea(text.data(), n, box, 10, 100, 100));
}

TEST(FontText, TextAreasWrapOrKeepTheWidth) {
    auto font = MakeFont(Sans(), 12);
    const std::string text = kParagraph;
    const uint32 n = uint32(text.size());
    const int32 lh = font->GetLineHeight();
    cJNRect r(5, 7, 205, 7);
    font->CalculateTextArea(text.data(), n, r, true, true);
    EXPECT_EQ(r, cJNRect(5, 7, 205, 7 + lh * int32(font->CalculateNumberOfLines(text.data(), n, 200))));
    cJNRect unwrapped(5, 7, 6, 8);
    font->CalculateTextArea("abc", 3, unwrapped, false, false);
    EXPECT_EQ(unwrapped, cJNRect(5, 7, 5 + font->GetStringWidth("abc", 3), 7 + lh));
    cJNRect empty(5, 7, 99, 99);
    font->CalculateTextArea("", 0, empty, true, true);
    EXPECT_EQ(empty, cJNRect(5, 7, 5, 7 + lh));
    // A box for a tip: short text stays one line; long text takes the fewest lines under the widest.
    cJNRect tip(0, 0, 0, 0);
    ASSERT_TRUE(font->CalculateTextArea("Jobs", 4, tip, -1, -1, 400));
    EXPECT_EQ(tip, cJNRect(0, 0, font->GetStringWidth("Jobs", 4), lh));
    ASSERT_TRUE(font->CalculateTextArea(text.data(), n, tip, 50, 300, 400));
    const int32 lines = tip.Height() / lh;
    EXPECT_LT(tip.Width(), 300);
    EXPECT_LE(font->CalculateNumberOfLines(text.data(), n, uint32(tip.Width())), uint32(lines));
    EXPECT_GT(font->CalculateWidthOfLines(text.data(), n, uint32((lines - 1) * lh)), 299u);
}

// The forms themselves, unit by unit.
TEST(ThaiForms, MarksTakeTheirShiftedAndLoweredForms) {
    struct Case {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"\u0E15\u0E48", u"\u0E15\uF70A"},                   // tone after a low consonant: lowered
        {u"\u0E1B\u0E48", u"\u0E1B\uF705"},                   // after a tall one: lowered and left
        {u"\u0E1B\u0E34\u0E48", u"\u0E1B\uF701\uF713"},       // over a shifted vowel: shifted
        {u"\u0E15\u0E48\u0E33", u"\u0E15\u0E4D\u0E48\u0E32"}, // SARA AM splits, NIKHAHIT first
        {u"\u0E0D\u0E38", u"\uF70F\u0E38"},                   // YO YING loses its foot
        {u"\u0E1B\u0E38", u"\u0E1B\u0E38"},                   // a vowel below stays
        {u"ABC", u"ABC"},
    };
    for (const Case& c : cases) {
        std::vector<uint16> units(c.in.begin(), c.in.end());
        std::vector<uint32> starts, ends;
        for (uint32 i = 0; i < units.size(); ++i) {
            starts.push_back(i);
            ends.push_back(i + 1);
        }
        nKWThai::ApplyPresentationForms(units, starts, ends);
        EXPECT_EQ(std::u16string(units.begin(), units.end()), c.out);
        ASSERT_EQ(starts.size(), units.size());
    }
    // Both halves of a split SARA AM come from it.
    std::vector<uint16> units = {0x0E15, 0x0E48, 0x0E33};
    std::vector<uint32> starts = {0, 1, 2}, ends = {1, 2, 3};
    nKWThai::ApplyPresentationForms(units, starts, ends);
    EXPECT_EQ(starts, (std::vector<uint32>{0, 2, 1, 2}));
}

class ThaiText : public fwtest::FrameworkTest {
protected:
    ThaiText() {
        languages = new cJNLanguageManager;
        fw->AddSystemService(languages);
    }
    void Speak(uint32 language) {
        languages->AddAvailableLanguage(language);
        ASSERT_TRUE(languages->SetCurrentLanguage(language));
    }
    cJNLanguageManager* languages;
};

TEST_F(ThaiText, FormsApplyOnlyWhileTheInterfaceRunsInThai) {
    auto font = MakeFont(Sans(), 16);
    // Thai text with a mark whose forms differ: widths follow the units that are drawn.
    const char text[] = "\xE0\xB8\x95\xE0\xB9\x88\xE0\xB8\xB3"; // U+0E15 U+0E48 U+0E33
    ReferenceFace face(Sans(), 16);
    Speak(1);
    EXPECT_EQ(font->GetStringWidth(text, 9), face.Width(u"\u0E15\u0E48\u0E33"));
    Speak(19);
    EXPECT_EQ(font->GetStringWidth(text, 9), face.Width(u"\u0E15\u0E4D\u0E48\u0E32"));
    // A line never splits the halves of SARA AM, and lengths stay on character boundaries.
    for (uint32 width = 1; width < 40; ++width) {
        const uint32 n = font->CalculateWordsToFitInWidth(text, 9, width, nullptr, cIKWFont::kWrapCharacters);
        EXPECT_TRUE(n == 3 || n == 6 || n == 9) << width << ": " << n;
    }
    EXPECT_GE(font->CalculateNumberOfLines(text, 9, 1), 1u);
    EXPECT_LE(font->CalculateNumberOfLines(text, 9, 1), 3u);
}

TEST_F(ThaiText, MixedScriptLinesMeasureAndBreakByTheirCharacters) {
    Speak(19);
    auto font = MakeFont(Sans(), 16);
    ReferenceFace face(Sans(), 16);
    // Latin, Cyrillic, Greek, Thai and Chinese in one line.
    const std::u16string line =
        u"Port \u041C\u043E\u0441\u0442 \u03B1\u03B2 \u0E01\u0E32\u0E23 \u4E2D\u6587\u5B57";
    font->SetCodePage(16);
    EXPECT_EQ(font->GetStringWidth(line.data(), uint32(line.size())), face.Width(line));
    // Chinese breaks between any two characters; Thai stays one word.
    const uint32 all = uint32(line.size());
    const int32 upToThai = face.Width(line.substr(0, 17)); // "Port Мост αβ การ "
    const uint32 n = font->CalculateWordsToFitInWidth(
        line.data(), all, uint32(upToThai + face.Advance(0x4E2D)), nullptr, cIKWFont::kWrapNothing);
    EXPECT_EQ(n, 18u);
    const int32 thaiVisible = upToThai - face.Advance(' ');
    EXPECT_EQ(font->CalculateWordsToFitInWidth(line.data(), all, uint32(thaiVisible), nullptr,
                                               cIKWFont::kWrapNothing),
              17u);
    EXPECT_EQ(font->CalculateWordsToFitInWidth(line.data(), all, uint32(thaiVisible - 1), nullptr,
                                               cIKWFont::kWrapNothing),
              13u); // the Thai word does not fit: the line ends after "αβ "
    // The same in UTF-8: lengths come back in bytes.
    const cJNString utf8("Port \u041C\u043E\u0441\u0442 \u03B1\u03B2 \u0E01\u0E32\u0E23 \u4E2D\u6587\u5B57");
    ASSERT_EQ(utf8.Strlen(), 38u);
    font->SetCodePage(8);
    EXPECT_EQ(font->GetStringWidth(utf8.Data(), utf8.Strlen()), face.Width(line));
    const uint32 bytes = font->CalculateWordsToFitInWidth(
        utf8.Data(), utf8.Strlen(), uint32(upToThai + face.Advance(0x4E2D)), nullptr, cIKWFont::kWrapNothing);
    EXPECT_EQ(bytes, 5u + 9u + 5u + 10u + 3u); // up to and with the first Chinese character
}

TEST(FontText, CodePagesConvertThroughTheCLibraryAndBadBytesShowAsReplacements) {
    auto font = MakeFont(Sans(), 16);
    ReferenceFace face(Sans(), 16);
    // "Мост" in Windows-1251.
    font->SetCodePage(1251);
    EXPECT_EQ(font->GetStringWidth("\xCC\xEE\xF1\xF2", 4), face.Width(u"\u041C\u043E\u0441\u0442"));
    // Two characters of Shift-JIS: a kana of two bytes and an ASCII letter; lengths stay whole.
    font->SetCodePage(932);
    EXPECT_EQ(font->GetStringWidth("\x82\xA0"
                                   "A",
                                   3),
              face.Width(u"\u3042A"));
    EXPECT_EQ(font->CalculateCharsToFitInWidth("\x82\xA0"
                                               "A",
                                               3, uint32(face.Advance(0x3042)), nullptr),
              2u);
    // A byte that does not decode, a character cut by the end, and a character above U+FFFF.
    font->SetCodePage(8);
    const int32 replacement = face.Advance(0xFFFD);
    EXPECT_EQ(font->GetStringWidth("a\xFF"
                                   "b",
                                   3),
              face.Width(u"ab") + replacement);
    EXPECT_EQ(font->GetStringWidth("a\xE2\x82", 3), face.Advance('a') + 2 * replacement);
    EXPECT_EQ(font->GetStringWidth("\xF0\x9F\x8F\x99x", 5), replacement + face.Advance('x'));
    for (uint32 width = 1; width < 60; ++width) {
        const uint32 n = font->CalculateWordsToFitInWidth("\xF0\x9F\x8F\x99\xF0\x9F\x8F\x99", 8, width,
                                                          nullptr, cIKWFont::kWrapCharacters);
        EXPECT_TRUE(n == 4 || n == 8) << width;
    }
}

// UTF-16 text is read unit by unit; a code page without a converter keeps its ASCII bytes and
// replaces the rest; a lead byte with a follow byte that does not fit is one replacement, and the
// byte after it still reads.
TEST(FontText, UnitsAndBytesOfOtherCodePagesAndTheGlyphsTheFaceHolds) {
    auto font = MakeFont(Sans(), 16);
    ReferenceFace face(Sans(), 16);
    const int32 replacement = face.Advance(0xFFFD);
    font->SetCodePage(16);
    const char16_t wide[] = u"\u041C\u043E A";
    EXPECT_EQ(font->GetStringWidth(wide, 4), face.Width(wide));
    EXPECT_EQ(font->GetAdvanceWidth(wide + 1, 3), face.Advance(0x043E));
    EXPECT_EQ(font->CalculateCharsToFitInWidth(wide, 4, uint32(face.Width(u"\u041C\u043E")), nullptr), 2u);
    struct Case {
        int32 codePage;
        const char* text;
        int32 width;
    } cases[] = {
        {437,
         "a\x80"
         "b",
         face.Advance('a') + replacement + face.Advance('b')},
        {936, "\x81 x", replacement + face.Width(u" x")},
    };
    for (const Case& c : cases) {
        font->SetCodePage(c.codePage);
        EXPECT_EQ(font->GetStringWidth(c.text, uint32(std::char_traits<char>::length(c.text))), c.width)
            << c.codePage;
    }

    // Glyphs the face has and has not (DejaVu Sans holds no CJK ideographs).
    font->SetCodePage(8);
    EXPECT_TRUE(font->IsCharAvailable("Mo", 2));
    EXPECT_TRUE(font->IsCharAvailable(nullptr, 0)) << "no text: nothing missing";
    EXPECT_FALSE(font->IsCharAvailable("a\xE4\xB8\x80", 4));
    EXPECT_TRUE(font->PreloadChars("Mo", 2));
    cJNAutoRefCount<cKWFont> idle(new cKWFont);
    EXPECT_FALSE(idle->PreloadChars("Mo", 2)) << "not initialised";
}

// The C library's Hebrew and Vietnamese converters hold a letter back to see whether a mark
// follows; every letter still comes out once, at its own place, the last one is not lost, and a
// letter joined with its mark is one character of two bytes.
TEST(FontText, CodePagesWhoseConvertersHoldALetterBackKeepEveryLetter) {
    auto font = MakeFont(Sans(), 16);
    ReferenceFace face(Sans(), 16);
    struct Case {
        int32 codePage;
        const char* text; // four letters, a space between the second and the third
        std::u16string units;
    };
    const Case cases[] = {{1255, "\xF9\xE0 \xE1\xE2", u"\u05E9\u05D0 \u05D1\u05D2"},
                          {1258, "ab cd", u"ab cd"}};
    for (const Case& c : cases) {
        font->SetCodePage(c.codePage);
        EXPECT_EQ(font->GetStringWidth(c.text, 5), face.Width(c.units)) << c.codePage;
        EXPECT_EQ(
            font->CalculateCharsToFitInWidth(c.text, 5, uint32(face.Width(c.units.substr(0, 2))), nullptr),
            2u)
            << c.codePage;
        EXPECT_EQ(font->CalculateWordsToFitInWidth(c.text, 5, uint32(face.Width(c.units.substr(0, 4))),
                                                   nullptr, cIKWFont::kWrapNothing),
                  3u)
            << c.codePage;
    }
    // "a" and the combining acute of Windows-1258 are the one character U+00E1.
    font->SetCodePage(1258);
    EXPECT_EQ(font->GetStringWidth("a\xEC"
                                   "b",
                                   3),
              face.Width(u"\u00E1b"));
    EXPECT_EQ(font->CalculateCharsToFitInWidth("a\xEC"
                                               "b",
                                               3, uint32(face.Advance(0xE1)), nullptr),
              2u);
}

} // namespace

// Measuring text two ways: a text is as wide as its pieces put side by side (widths are sums of
// advances, with no pairs kerned), trailing blanks never count as visible, and a wider box never
// needs more lines for the same text, which the width-of-lines search relies on. Seeded texts of
// city words, accented letters, blanks, line feeds and overlong words, in three sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ui/fonts/font_fixture.h"

namespace {

using namespace fonttest;

// A text of the seed and the byte offsets at which a character starts (every place it may be cut).
struct Text {
    std::string bytes;
    std::vector<uint32> starts;
};

Text MakeText(std::mt19937& rng, uint32 words) {
    static const char* const kWords[] = {"zone", "road", "Plaza", "tax", "I", "budget", "Caf\xC3\xA9",
                                         "r\xC3\xA9gion", ("\xC3\x9C" "ber"), "mayor", "sim", "W"};
    Text t;
    auto add = [&](const std::string& piece) {
        for (size_t i = 0; i < piece.size(); ++i)
            if ((uint8(piece[i]) & 0xC0) != 0x80)
                t.starts.push_back(uint32(t.bytes.size() + i));
        t.bytes += piece;
    };
    for (uint32 w = 0; w < words; ++w) {
        const uint32 kind = rng() % 20;
        if (kind == 0)
            add(std::string(5 + rng() % 40, 'm')); // longer than many a line
        else
            add(kWords[rng() % std::size(kWords)]);
        const uint32 gap = rng() % 12;
        add(gap == 0 ? "\n" : gap == 1 ? "  " : gap == 2 ? "" : " ");
    }
    return t;
}

TEST(TextMeasuredInPieces, ATextIsAsWideAsItsPiecesSideBySide) {
    std::mt19937 rng(2611);
    for (const uint32 size : {9u, 14u, 27u}) {
        auto font = MakeFont(Sans(), size);
        for (int i = 0; i < 100; ++i) {
            const Text t = MakeText(rng, 1 + rng() % 12);
            const int32 whole = font->GetStringWidth(t.bytes.data(), uint32(t.bytes.size()));
            ASSERT_GT(whole, 0);
            // Cut at up to three character starts.
            std::vector<uint32> cuts = {0};
            for (int c = 0; c < 3; ++c)
                cuts.push_back(t.starts[rng() % t.starts.size()]);
            cuts.push_back(uint32(t.bytes.size()));
            std::sort(cuts.begin(), cuts.end());
            int32 sum = 0;
            for (size_t c = 0; c + 1 < cuts.size(); ++c)
                sum += font->GetStringWidth(t.bytes.data() + cuts[c], cuts[c + 1] - cuts[c]);
            ASSERT_EQ(sum, whole) << size << " \"" << t.bytes << "\"";
            // Blanks at the end are measured but never visible.
            uint32 visible = 0;
            const std::string padded = t.bytes + "   ";
            EXPECT_EQ(font->GetStringVisibleWidth(padded.data(), uint32(padded.size()), visible),
                      font->GetStringVisibleWidth(t.bytes.data(), uint32(t.bytes.size()), visible));
            EXPECT_EQ(font->GetStringWidth(padded.data(), uint32(padded.size())),
                      whole + font->GetStringWidth("   ", 3));
        }
    }
}

TEST(TextMeasuredInPieces, AWiderBoxNeverNeedsMoreLines) {
    std::mt19937 rng(2612);
    for (const uint32 size : {9u, 14u, 27u}) {
        auto font = MakeFont(Sans(), size);
        const int32 lineHeight = font->GetLineHeight();
        for (int i = 0; i < 100; ++i) {
            const Text t = MakeText(rng, 2 + rng() % 30);
            const uint32 n = uint32(t.bytes.size());
            uint32 before = font->CalculateNumberOfLines(t.bytes.data(), n, 1);
            for (uint32 width = 2; width < 60 * size; width += 1 + rng() % (size / 2 + 1)) {
                const uint32 lines = font->CalculateNumberOfLines(t.bytes.data(), n, width);
                ASSERT_GE(lines, 1u);
                ASSERT_LE(lines, before) << size << " at width " << width << ": \"" << t.bytes << "\"";
                before = lines;
            }
            // The width found for a number of lines holds the text in that many, and 10 less does not.
            const uint32 rows = 1 + rng() % 6;
            const uint32 found = font->CalculateWidthOfLines(t.bytes.data(), n, uint32(lineHeight) * rows);
            if (found == 0)
                continue;
            EXPECT_LE(font->CalculateNumberOfLines(t.bytes.data(), n, found), rows) << t.bytes;
            if (found > 20)
                EXPECT_GT(font->CalculateNumberOfLines(t.bytes.data(), n, found - 10), rows) << t.bytes;
        }
    }
}

} // namespace

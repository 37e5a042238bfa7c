// Text measured against the same text drawn: random paragraphs of words, single and double spaces,
// line feeds (one or two in a row, at the start and the end among them) and words longer than the
// line, in random widths. The lines a paragraph draws are the lines the font counts for that
// width, each line's glyphs sit where the text's widths put them, and a paragraph drawn into the
// box the font measured for it (the box a tool tip or balloon is given) shows every character; a
// text shortened with an ellipsis for a rectangle is drawn within it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ui/fonts/font_fixture.h"

namespace paragraphmeasuredanddrawn {

using namespace fonttest;
using Glyph = cIKWFontRenderer::sGlyphInfo;

// Writes down the glyphs of each line the font draws.
class LineRecorder : public cIKWFontRenderer, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Init(cIKWFont*) override { return true; }
    bool Shutdown(cIKWFont*) override { return true; }
    bool DrawBegin(cIKWFont*, void*, eRenderingMode) override { return true; }
    bool DrawEnd(cIKWFont*, void*, eRenderingMode) override { return true; }
    bool DrawChars(cIKWFont*, void*, const Glyph* glyphs, uint32 count, eRenderingMode, const uint32*,
                   const cJNRect*) override {
        lines.emplace_back(glyphs, glyphs + count);
        return true;
    }
    std::vector<std::vector<Glyph>> lines;
};

std::string RandomParagraph(std::mt19937& rng) {
    static const char* const kWords[] = {"a",
                                         "tax",
                                         "rates",
                                         "rise",
                                         "Oak",
                                         "Hill",
                                         "zoning",
                                         "W",
                                         "mm",
                                         "residential",
                                         "Brevondshiretown",
                                         "industrial-park",
                                         "x",
                                         "of"};
    std::string text;
    const int words = 1 + int(rng() % 12);
    if (rng() % 6 == 0)
        text += '\n';
    for (int i = 0; i < words; ++i) {
        text += kWords[rng() % std::size(kWords)];
        if (i + 1 == words && rng() % 2)
            break;
        switch (rng() % 8) {
        case 0:
            text += '\n';
            break;
        case 1:
            text += "\n\n";
            break;
        case 2:
            text += "  ";
            break;
        default:
            text += ' ';
        }
    }
    return text;
}

class ParagraphMeasuredAndDrawn : public ::testing::Test {
protected:
    ParagraphMeasuredAndDrawn() : screen(cKWBufferColorType::kColorTypeARGB8888) {}

    // The paragraph drawn into the rectangle, line by line.
    std::vector<std::vector<Glyph>> Draw(cKWFont* font, const std::string& text, const cJNRect& rect) {
        recorder->lines.clear();
        EXPECT_TRUE(font->DrawTextParagraph(surface, rect, text.data(), uint32(text.size()),
                                            cIKWFont::kAlignLeft, 0, 0, nullptr, nullptr));
        return recorder->lines;
    }

    // The characters of the text a drawing lists: every one but the line feeds and those whose
    // glyph cell is empty (a space).
    static std::string Listed(cKWFont* font, const std::string& text) {
        std::string listed;
        for (const char c : text) {
            const auto* record = font->GetCharData(uint8(c));
            if (c != '\n' && record && record->cell.Width() > 0 && record->cell.Height() > 0)
                listed += c;
        }
        return listed;
    }
    static std::string Codes(const std::vector<std::vector<Glyph>>& lines) {
        std::string codes;
        for (const auto& line : lines)
            for (const Glyph& g : line)
                codes += char(g.code);
        return codes;
    }

    ScreenType screen;
    cJNAutoRefCount<LineRecorder> recorder{new LineRecorder};
    cJNAutoRefCount<cKWBuffer> surface = MakeBuffer(9, 64, 64);
};

TEST_F(ParagraphMeasuredAndDrawn, ParagraphsDrawTheLinesTheFontCountsWhereItsWidthsPutThem) {
    std::mt19937 rng(11);
    for (const uint32 size : {9u, 16u}) {
        cJNAutoRefCount<cKWFont> font = MakeFont(Sans(), size);
        font->SetRenderer(recorder);
        const int32 lh = font->GetLineHeight();
        for (int trial = 0; trial < 120; ++trial) {
            const std::string text = RandomParagraph(rng);
            const int32 width = 1 + int32(rng() % 160);
            SCOPED_TRACE(testing::Message()
                         << "size " << size << ", width " << width << ", text \"" << text << "\"");
            const uint32 count =
                font->CalculateNumberOfLines(text.data(), uint32(text.size()), uint32(width));

            // Room for exactly the lines counted: all of the text is drawn, line by line as the font
            // breaks it, each glyph at the width of the text before it on its line.
            const auto lines = Draw(font, text, cJNRect(0, 0, width, int32(count) * lh));
            ASSERT_EQ(Codes(lines), Listed(font, text));
            const char* rest = text.data();
            uint32 remaining = uint32(text.size());
            size_t drawn = 0;
            for (uint32 line = 0; line < count; ++line) {
                int32 used = 0;
                const uint32 k = font->CalculateWordsToFitInWidth(rest, remaining, uint32(width), &used,
                                                                  cIKWFont::kWrapCharacters);
                ASSERT_GT(k, 0u) << "line " << line;
                const std::string piece(rest, k);
                if (!Listed(font, piece).empty()) {
                    ASSERT_LT(drawn, lines.size()) << "line " << line;
                    const auto& glyphs = lines[drawn++];
                    ASSERT_EQ(Codes({glyphs}), Listed(font, piece)) << "line " << line;
                    size_t g = 0;
                    for (uint32 i = 0; i < k; ++i) {
                        if (g < glyphs.size() && glyphs[g].code == uint8(piece[i])) {
                            const auto* record = font->GetCharData(uint8(piece[i]));
                            EXPECT_EQ(glyphs[g].dest.left - record->xOffset,
                                      font->GetStringWidth(piece.data(), i))
                                << "line " << line << ", character " << i;
                            EXPECT_EQ(glyphs[g].dest.top - record->yOffset, int32(line) * lh)
                                << "line " << line;
                            ++g;
                        }
                    }
                    // A line holds more than one word only while its words fit.
                    if (piece.find(' ') != std::string::npos &&
                        piece.find_first_not_of(' ', piece.find(' ')) < piece.find_last_not_of(" \n") + 1) {
                        uint32 visible = 0;
                        EXPECT_LE(font->GetStringVisibleWidth(
                                      piece.data(), uint32(piece.find_last_not_of('\n') + 1), visible),
                                  width)
                            << "line " << line;
                    }
                }
                rest += k;
                remaining -= k;
            }
            EXPECT_EQ(remaining, 0u) << "the counted lines use the text up";
            EXPECT_EQ(drawn, lines.size());

            // A rectangle that stops above the last line's top leaves that line (and only it) out.
            if (count > 1) {
                const auto fewer = Draw(font, text, cJNRect(0, 0, width, int32(count - 1) * lh));
                EXPECT_LE(fewer.size(), lines.size());
                EXPECT_EQ(Codes(lines).rfind(Codes(fewer), 0), 0u) << "the lines above it, as they were";
            }
        }
    }
}

TEST_F(ParagraphMeasuredAndDrawn, TextDrawnIntoTheBoxMeasuredForItShowsEveryCharacter) {
    std::mt19937 rng(23);
    cJNAutoRefCount<cKWFont> font = MakeFont(Sans(), 12);
    font->SetRenderer(recorder);
    const int32 lh = font->GetLineHeight();
    int boxes = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const std::string text = RandomParagraph(rng);
        SCOPED_TRACE(testing::Message() << "text \"" << text << "\"");
        // The box of a text that fits on one line, and the box wrapped to a height.
        cJNRect line(3, 4, 3, 4);
        font->CalculateTextArea(text.data(), uint32(text.size()), line, false, false);
        if (text.find('\n') == std::string::npos)
            EXPECT_EQ(Codes(Draw(font, text, line)), Listed(font, text)) << "one line";
        cJNRect wrapped(3, 4, 3, 4 + lh * int32(1 + rng() % 6));
        font->CalculateTextArea(text.data(), uint32(text.size()), wrapped, true, false);
        if (wrapped.right > wrapped.left)
            EXPECT_EQ(Codes(Draw(font, text, wrapped)), Listed(font, text)) << "wrapped to its height";

        // The box shaped for a tool tip or a balloon.
        const int32 minWidth = 10 + int32(rng() % 60);
        const int32 maxWidth = minWidth + 10 + int32(rng() % 200);
        cJNRect box(5, 6, 0, 0);
        if (!font->CalculateTextArea(text.data(), uint32(text.size()), box, minWidth, maxWidth, lh * 8))
            continue;
        ++boxes;
        EXPECT_LE(box.Width(), maxWidth);
        EXPECT_EQ(Codes(Draw(font, text, box)), Listed(font, text))
            << "box " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
    EXPECT_GT(boxes, 50) << "most texts find a box";
}

} // namespace paragraphmeasuredanddrawn

namespace paragraphmeasuredanddrawn {

// A caption shortened for its rectangle is drawn whole inside it: it is the text as it was when
// that fits, else its start (less trailing blanks) and the ellipsis, and never wider than the
// rectangle; a rectangle no wider than the ellipsis leaves nothing.
TEST_F(ParagraphMeasuredAndDrawn, TextShortenedForARectangleIsDrawnWithinIt) {
    std::mt19937 rng(31);
    cJNAutoRefCount<cKWFont> font = MakeFont(Sans(), 12);
    font->SetRenderer(recorder);
    const cJNString ellipsis("...");
    const int32 ellipsisWidth = font->GetStringWidth(ellipsis.Data(), ellipsis.Strlen());
    for (int trial = 0; trial < 200; ++trial) {
        std::string original = RandomParagraph(rng);
        std::replace(original.begin(), original.end(), '\n', ' ');
        const int32 width = int32(rng() % 180);
        SCOPED_TRACE(testing::Message() << "width " << width << ", text \"" << original << "\"");
        cJNString text(original.c_str());
        const cJNRect rect(7, 3, 7 + width, 30);
        EXPECT_EQ(font->FormatForEllipsis(text, ellipsis, rect, false), original.size());
        const std::string shortened(text.Data(), text.Strlen());
        const int32 drawnWidth = font->GetStringWidth(shortened.data(), uint32(shortened.size()));
        EXPECT_LE(drawnWidth, width);
        if (font->GetStringWidth(original.data(), uint32(original.size())) <= width) {
            EXPECT_EQ(shortened, original) << "it fits as it is";
        } else if (ellipsisWidth >= width) {
            EXPECT_EQ(shortened, "");
        } else {
            ASSERT_GE(shortened.size(), 3u);
            const std::string kept = shortened.substr(0, shortened.size() - 3);
            EXPECT_EQ(shortened.substr(kept.size()), "...");
            EXPECT_EQ(original.rfind(kept, 0), 0u) << "the start of the text";
            EXPECT_TRUE(kept.empty() || kept.back() != ' ');
        }
        // Drawn in the rectangle, every glyph lies within its columns.
        cJNPoint pen(rect.left, rect.top);
        recorder->lines.clear();
        font->DrawTextLine(surface, rect.left, rect.top, shortened.data(), uint32(shortened.size()), 0, 0,
                           nullptr, &pen);
        EXPECT_LE(pen.x, rect.right);
    }
}

} // namespace paragraphmeasuredanddrawn

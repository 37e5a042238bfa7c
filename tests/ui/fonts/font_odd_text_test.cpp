// Texts a caller cannot vouch for (bytes of any value, cut anywhere, in each code page) measured,
// fitted, shortened and drawn into small buffers and clips at every edge. Whatever the bytes, the
// answers stay within the text and the pixels outside the buffer and the clip stay untouched.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ui/fonts/font_fixture.h"
#include "util/text/jn_string.h"

namespace fonttest {
namespace {

std::string RandomBytes(std::mt19937& random, size_t n) {
    // Mostly the bytes that make UTF-8 and double-byte code pages awkward: lead bytes, continuation
    // bytes, control characters, blanks and line breaks.
    static const uint8 kAwkward[] = {0x00, 0x01, 0x09, 0x0A, 0x0D, 0x1F, ' ',  '-',  'W',  0x7F,
                                     0x80, 0x81, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE3,
                                     0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF};
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += char(random() % 3 == 0 ? uint8(random()) : kAwkward[random() % sizeof(kAwkward)]);
    return text;
}

TEST(FontOddText, BytesOfAnyValueStayWithinTheTextAndTheBuffer) {
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    std::mt19937 random(20261221);
    for (uint32 size : {1u, 9u, 40u}) {
        auto font = MakeFont(Sans(), size);
        for (int32 codePage : {8, 0, 16, 932, 1251}) {
            font->SetCodePage(codePage);
            const uint32 unit = codePage == 16 ? 2 : 1;
            for (int round = 0; round < 60; ++round) {
                std::string bytes = RandomBytes(random, random() % 48);
                if (unit == 2 && bytes.size() % 2)
                    bytes.pop_back();
                // The text as its own allocation of exactly its length, so a read past it is seen.
                std::vector<char> text(bytes.begin(), bytes.end());
                const uint32 n = uint32(text.size()) / unit;
                const void* t = text.data();
                const uint32 width = random() % 200;
                int32 used = -1;
                EXPECT_LE(font->CalculateCharsToFitInWidth(t, n, width, &used), n);
                for (auto mode :
                     {cIKWFont::kWrapNothing, cIKWFont::kWrapWholeWord, cIKWFont::kWrapCharacters})
                    EXPECT_LE(font->CalculateWordsToFitInWidth(t, n, width, &used, mode), n);
                font->CalculateNumberOfLines(t, n, width);
                font->CalculateWidthOfLines(t, n, width);
                uint32 visible = 0;
                font->GetStringVisibleWidth(t, n, visible);
                EXPECT_LE(visible, n);
                font->GetStringWidth(t, n);
                font->IsCharAvailable(t, n);
                cJNRect area(0, 0, int32(width), 0);
                font->CalculateTextArea(t, n, area, true, false);
                font->CalculateTextArea(t, n, area, 0, int32(width), 50);
                if (unit == 1) {
                    bytes.push_back('\0');
                    cJNString shortened(bytes.c_str());
                    const size_t before = shortened.str().size();
                    font->FormatForEllipsis(shortened, cJNString("..."), cJNRect(0, 0, int32(width), 20),
                                            false);
                    EXPECT_LE(shortened.str().size(), before + 3);
                }

                // Drawn into a buffer framed by a border of a colour the text never has; a clip on
                // one edge of the inner part, and the pen anywhere around the buffer.
                auto buffer = MakeBuffer(9, 24, 20, 0xFF102030);
                const cJNRect clip(4, 4, 20, 16);
                const int32 x = int32(random() % 60) - 30;
                const int32 y = int32(random() % 60) - 30;
                cJNPoint pen(0, 0);
                font->DrawTextLine(buffer, x, y, t, n, 0xFFFFFFFF, 0, &clip, &pen);
                font->DrawTextParagraph(buffer, cJNRect(x, y, x + int32(width % 40), y + 30), t, n,
                                        int32(random() % 3), 0xFFFFFFFF, 0, &clip, nullptr);
                for (int32 py = 0; py < 20; ++py)
                    for (int32 px = 0; px < 24; ++px)
                        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)
                            ASSERT_EQ(buffer->GetPixel(px, py), 0xFF102030u)
                                << px << "," << py << " size " << size << " page " << codePage;
            }
        }
    }
}

} // namespace
} // namespace fonttest

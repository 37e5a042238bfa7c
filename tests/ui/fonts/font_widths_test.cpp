// Texts of tabs, line breaks, right-to-left letters, combining marks and zero-width characters,
// measured, fitted and drawn at the widths a caller can give: nothing, one pixel and the whole range.
// The answers stay within the text, every line takes something, and the pixels outside the clip
// stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ui/fonts/font_fixture.h"

namespace fonttest {
namespace {

TEST(FontWidths, OddCharactersAtWidthsFromNothingToTheWholeRange) {
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    const std::u16string texts[] = {
        U16(u"\ta\tb\t\t"),
        U16(u"one\ntwo\r\nthree\n\n"),
        U16(u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"), // Hebrew
        U16(u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643"),       // Arabic
        U16(u"e\u0301\u0302\u0303 a\u0308\u0308\u0308\u0308"),     // combining marks stacked
        U16(u"\u0301\u0302 starts with marks"),
        U16(u"\u200b\ufeff\u200d\u200e\u200f\u202e\u202c zero width"),
        std::u16string{char16_t(0xd83c), char16_t(0xdfd9), u' ', char16_t(0xd800), u' ', char16_t(0xdc00),
                       u'x'}, // a surrogate pair and lone halves
    };
    const uint32 widths[] = {0, 1, 2, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    for (uint32 size : {1u, 12u, 200u}) {
        auto font = MakeFont(Sans(), size);
        ASSERT_NE(font.get(), nullptr);
        font->SetCodePage(16);
        for (const std::u16string& s : texts) {
            const void* t = s.data();
            const uint32 n = uint32(s.size());
            SCOPED_TRACE(::testing::Message() << "size " << size << " text #" << (&s - texts));
            for (uint32 width : widths) {
                SCOPED_TRACE(::testing::Message() << "width " << width);
                int32 used = -1;
                EXPECT_LE(font->CalculateCharsToFitInWidth(t, n, width, &used), n);
                EXPECT_GE(used, 0);
                for (auto mode :
                     {cIKWFont::kWrapNothing, cIKWFont::kWrapWholeWord, cIKWFont::kWrapCharacters}) {
                    const uint32 fit = font->CalculateWordsToFitInWidth(t, n, width, &used, mode);
                    EXPECT_LE(fit, n);
                    if (mode == cIKWFont::kWrapCharacters && width > 0) // a width of 0 fits nothing
                        EXPECT_GE(fit, 1u) << "a line must take something";
                }
                const uint32 lines = font->CalculateNumberOfLines(t, n, width);
                EXPECT_GE(lines, 1u);
                EXPECT_LE(lines, n);
                for (bool keep : {false, true}) {
                    cJNRect area(0, 0, int32(std::min<uint32>(width, INT32_MAX)), 40);
                    EXPECT_TRUE(font->CalculateTextArea(t, n, area, true, keep));
                    EXPECT_GE(area.right, area.left);
                    EXPECT_GE(area.bottom, area.top);
                }
                cJNRect box(0, 0, 0, 0);
                font->CalculateTextArea(t, n, box, 0, int32(std::min<uint32>(width, INT32_MAX)), INT32_MAX);
                EXPECT_GE(box.right, box.left);

                auto buffer = MakeBuffer(9, 40, 30, 0xFF102030);
                const cJNRect clip(5, 5, 35, 25);
                const int32 right = int32(std::min<int64_t>(int64_t(width) + 5, INT32_MAX));
                for (int32 align : {0, 1, 2})
                    font->DrawTextParagraph(buffer, cJNRect(5, 5, right, 25), t, n, align, 0xFFFFFFFF, 0,
                                            &clip, nullptr);
                cJNPoint pen(0, 0);
                font->DrawTextLine(buffer, 6, 6, t, n, 0xFFFFFFFF, 0, &clip, &pen);
                for (int32 y = 0; y < 30; ++y)
                    for (int32 x = 0; x < 40; ++x)
                        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
                            ASSERT_EQ(buffer->GetPixel(x, y), 0xFF102030u) << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace fonttest

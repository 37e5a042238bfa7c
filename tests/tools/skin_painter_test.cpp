// The control skin's description: the drawing words paint exact pixels, every bitmap is packed as a
// PNG image resource, and a line that does not parse is reported by file and line.
#include <gtest/gtest.h>

#include "props/rules/rules_test_support.h"
#include "tools/data_packer/skin_painter.h"

namespace {

TEST(SkinPainter, DrawingWordsPaintExactPixels) {
    rulestest::ScratchFolder sources;
    sources.Write("skin/a.skin", "# two bitmaps\n"
                                 "bitmap one 0x10 4 3\n"
                                 "fill 0 0 4 3 #102030\n"
                                 "bevel 1 0 3 3 #808080 #FFFFFF #000000\n"
                                 "bitmap two 0x11 3 3\n"
                                 "outline 0 0 3 3 #7F00FF00\n"
                                 "arrow 0 0 3 3 up #FF0000\n"
                                 "bitmap three 0x12 4 4\n"
                                 "disc 0 0 4 4 #0000FF\n"
                                 "bitmap elsewhere 0x10 1 1 0x6A1EED2C\n");
    std::vector<tVXSkinBitmap> bitmaps;
    std::vector<tVXPackError> errors;
    VXPaintSkin(sources / "skin/a.skin", "skin/a.skin", bitmaps, errors);
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    ASSERT_EQ(bitmaps.size(), 4u);
    EXPECT_EQ(bitmaps[0].instance, 0x10u);
    EXPECT_EQ(bitmaps[0].group, kVXSkinImageGroup);
    EXPECT_EQ(bitmaps[3].group, 0x6A1EED2Cu) << "a group of its own: its instance may repeat another group's";
    EXPECT_EQ(bitmaps[0].pixels, (std::vector<uint32>{0xff102030, 0xffffffff, 0xffffffff, 0xff000000,
                                                       0xff102030, 0xffffffff, 0xff808080, 0xff000000,
                                                       0xff102030, 0xff000000, 0xff000000, 0xff000000}));
    EXPECT_EQ(bitmaps[1].pixels[0], 0x7f00ff00u) << "an alpha given in the colour";
    EXPECT_EQ(bitmaps[1].pixels[4], 0xffff0000u) << "the arrow's tip at the centre";
    const uint32 o = 0, b = 0xff0000ff;
    EXPECT_EQ(bitmaps[2].pixels, (std::vector<uint32>{o, b, b, o, b, b, b, b, b, b, b, b, o, b, b, o}))
        << "a disc: the pixels whose centres lie inside the inscribed ellipse";
    std::vector<uint8> png;
    ASSERT_TRUE(VXEncodeSkinPng(bitmaps[0], png));
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST(SkinPainter, BadLinesAreReportedByLine) {
    rulestest::ScratchFolder sources;
    sources.Write("skin/b.skin", "fill 0 0 1 1 #000000\n"
                                 "bitmap big 0x1 5000 2\n"
                                 "bitmap ok 0x2 2 2\n"
                                 "fill 0 0 2 #000000\n"
                                 "fill 0 0 2 2 #00000\n"
                                 "spray 0 0 2 2 #000000\n"
                                 "bitmap again 0x2 2 2\n"
                                 "bitmap grouped 0x3 2 2 group\n");
    std::vector<tVXSkinBitmap> bitmaps;
    std::vector<tVXPackError> errors;
    VXPaintSkin(sources / "skin/b.skin", "skin/b.skin", bitmaps, errors);
    std::vector<uint32> lines;
    for (const tVXPackError& e : errors)
        lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<uint32>{1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(bitmaps.size(), 1u);
}

} // namespace

// The cursors: a painted bitmap becomes a cursor file the game's reader takes back pixel for pixel
// with its click point and transparency; a cursor of the wrong size is refused; and the built data
// folder holds the view's pointer and the nine scroll cursors in every cursor type's group.
#include "tools/data_packer/cursor_files.h"

#include <gtest/gtest.h>

#include <string>

#include "built_data_file.h"
#include "framework/core/qp_pointers.h"
#include "gfx2d/cursors/cursor_file.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "gfx2d/holders/qp_cursor.h"
#include "props/rules/rules_test_support.h"

namespace {

TEST(CursorFiles, APaintedCursorReadsBackWithItsPixelsClickPointAndMask) {
    rulestest::ScratchFolder sources;
    sources.Write("cursors/a.cursors", "bitmap hand 0x1234 32 32\n"
                                       "hotspot 5 7\n"
                                       "fill 0 0 4 2 #102030\n"
                                       "fill 31 31 1 1 #40FFFFFF\n"
                                       "fill 30 31 1 1 #C0FF0000\n");
    std::vector<tVXSkinBitmap> bitmaps;
    std::vector<tVXPackError> errors;
    VXPaintSkin(sources / "cursors/a.cursors", "cursors/a.cursors", bitmaps, errors);
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    ASSERT_EQ(bitmaps.size(), 1u);
    std::vector<uint8> file;
    ASSERT_TRUE(VXEncodeCursorFile(bitmaps[0], file));
    gfx2d::tCursorImage image;
    std::string why;
    ASSERT_TRUE(gfx2d::ReadCursorFile(file.data(), file.size(), image, why)) << why;
    EXPECT_TRUE(image.isCursor);
    EXPECT_EQ(image.clickX, 5);
    EXPECT_EQ(image.clickY, 7);
    EXPECT_EQ(image.pixels[0], 0xFF102030u);
    EXPECT_EQ(image.pixels[32 + 3], 0xFF102030u) << "rows stored bottom first come back top first";
    EXPECT_EQ(image.pixels[4], gfx2d::kCursorKeyColor) << "nothing drawn is transparent";
    EXPECT_EQ(image.pixels[31 * 32 + 31], gfx2d::kCursorKeyColor) << "mostly see-through is transparent";
    EXPECT_EQ(image.pixels[31 * 32 + 30], 0xFFFF0000u) << "mostly opaque is opaque";
}

TEST(CursorFiles, OnlyThirtyTwoSquareBitmapsAndHotSpotsInsideThemAreCursors) {
    tVXSkinBitmap small{"small", 1, 16, 16, std::vector<uint32>(256, 0)};
    std::vector<uint8> file;
    EXPECT_FALSE(VXEncodeCursorFile(small, file));
    EXPECT_TRUE(file.empty());

    rulestest::ScratchFolder sources;
    sources.Write("cursors/b.cursors", "bitmap c 0x1 32 32\nhotspot 32 0\nhotspot 1\n");
    std::vector<tVXSkinBitmap> bitmaps;
    std::vector<tVXPackError> errors;
    VXPaintSkin(sources / "cursors/b.cursors", "cursors/b.cursors", bitmaps, errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].line, 2u);
    EXPECT_EQ(errors[1].line, 3u);
}

TEST(CursorFiles, TheDataFolderHoldsThePointerAndTheScrollCursorsInEveryGroup) {
    cJNAutoRefCount<cKWPersistResourceManager> manager(new cKWPersistResourceManager);
    cBuiltDataFile cursors;
    cursors.Open(*manager, "Cursors.dat");
    cIKWPersistResourceManager* before = QP::spRM;
    QP::spRM = manager.get();
    const struct {
        uint32 id;
        int16 clickX, clickY;
    } table[] = {
        {0xC16C4E1B, 0, 0},   {0xC2A676AC, 16, 16}, {0x62A67606, 16, 16}, {0x62A6769B, 16, 16},
        {0x62A67694, 16, 16}, {0xC2A676A4, 16, 16}, {0x02A67691, 16, 16}, {0x82A676A8, 16, 16},
        {0xA2A67698, 16, 16}, {0x22A676A0, 16, 16},
    };
    for (const auto& row : table)
        for (uint32 group : kVXCursorGroups) {
            cQPCursor cursor(group, row.id);
            ASSERT_NE(cursor.Cursor(), nullptr) << std::hex << group << " " << row.id;
            int32 x = -1, y = -1;
            EXPECT_TRUE(cursor.Cursor()->GetCursorHotSpot(x, y));
            EXPECT_EQ(x, row.clickX) << std::hex << row.id;
            EXPECT_EQ(y, row.clickY) << std::hex << row.id;
        }
    QP::spRM = before;
}

} // namespace

// The packer's shape files: PNG pictures in a "<name>.fsh" folder become the frames of one shape
// file in the data folder, stored as the folder's format asks, with mipmap levels when asked;
// broken sources are reported by file and line.
#include <gtest/gtest.h>

#include "imagelib/dravo_test_support.h"
#include "imagelib/shapes/shape_format.h"
#include "props/rules/rules_test_support.h"
#include "tools/data_packer/data_packer.h"

namespace {

std::string Png(const dravotest::Frame& frame) {
    const std::vector<uint8> bytes = dravotest::Encode(kDravoFormatPNG, frame);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ShapeFiles, PicturesBecomeFramesInTheFolderFormat) {
    rulestest::ScratchFolder sources, out;
    const dravotest::Frame button = dravotest::Pattern32(16, 8, true, 3);
    const dravotest::Frame icon = dravotest::Pattern32(8, 8, false, 4);
    sources.Write("shapes/ui/art.fsh/button.png", Png(button));
    sources.Write("shapes/ui/art.fsh/icon.png", Png(icon));
    sources.Write("shapes/textures/grass.fsh/grass.png", Png(dravotest::Pattern32(32, 32, false, 5)));
    sources.Write("shapes/textures/grass.fsh/format", "# stored as the card shows it\npixels=dxt1\nmipmaps=yes\n");
    std::vector<tVXPackError> errors;
    ASSERT_TRUE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors)) << errors[0].message;

    // 8888 by default: both pictures exactly, named after their files.
    const std::vector<uint8> art = FileBytes(out / "data/ui/art.fsh");
    dravotest::Frame back;
    std::string why;
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, art, back, &why, 0)) << why;
    EXPECT_STREQ(back.info.name, "button");
    EXPECT_EQ(dravotest::FirstDifference(button, back), "");
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, art, back, &why, 1)) << why;
    EXPECT_STREQ(back.info.name, "icon");
    EXPECT_EQ(dravotest::FirstDifference(icon, back), "");

    // DXT1 with every level down to 1 x 1: one shape of six levels, read back as six frames.
    const std::vector<uint8> grass = FileBytes(out / "data/textures/grass.fsh");
    ASSERT_GT(grass.size(), 16u);
    EXPECT_EQ(grass[8], 1);
    const uint32 at = grass[20] | grass[21] << 8;
    EXPECT_EQ(grass[at], 0x60);
    EXPECT_EQ(grass[at + 15] >> 4, 5);
    ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, grass, back, &why, 5)) << why;
    EXPECT_EQ(back.info.width, 1);
    EXPECT_STREQ(back.info.name, "grass_mm05");
}

TEST(ShapeFiles, BrokenSourcesAreReported) {
    rulestest::ScratchFolder sources, out;
    sources.Write("shapes/a.fsh/not.png", "this is no picture");
    sources.Write("shapes/b.fsh/pic.png", Png(dravotest::Pattern32(4, 4, false)));
    sources.Write("shapes/b.fsh/format", "pixels=9999\nsize=big\n");
    sources.Write("shapes/c.fsh/readme.txt", "no pictures here");
    std::vector<tVXPackError> errors;
    EXPECT_FALSE(VXPackDataFolder(sources.Path(), out / "data", out.Path(), errors));
    std::vector<std::string> seen;
    for (const tVXPackError& e : errors)
        seen.push_back(e.file + ":" + std::to_string(e.line));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "shapes/a.fsh/not.png:0"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "shapes/b.fsh/format:1"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "shapes/b.fsh/format:2"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "shapes/c.fsh:0"), seen.end());
}

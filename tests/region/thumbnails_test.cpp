// The region view's thumbnails as stored: both sizes written and read back whole, and a stored form
// that breaks a rule (a size out of range, pixels cut short, an alpha not of its picture's size)
// refused, so that the tile shows its default picture instead.
#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "region/thumbnails/vx9_city_thumbnails.h"

namespace {

TEST(Thumbnails, ThePictureAndItsAlphaReadBackAsWritten) {
    sVX9Thumbnail t = VX9DefaultThumbnail(2, 8);
    ASSERT_TRUE(t.Valid());
    EXPECT_EQ(t.width, 16u);
    t.alpha[5] = 7;
    t.rgb[11] = 200;
    sVX9Thumbnail read;
    std::string error;
    ASSERT_TRUE(VX9ParseThumbnail(VX9ThumbnailPictureBytes(t), VX9ThumbnailAlphaBytes(t), read, error))
        << error;
    EXPECT_EQ(read.width, t.width);
    EXPECT_EQ(read.height, t.height);
    EXPECT_EQ(read.rgb, t.rgb);
    EXPECT_EQ(read.alpha, t.alpha);
}

TEST(Thumbnails, AStoredFormThatBreaksARuleIsRefused) {
    const sVX9Thumbnail t = VX9DefaultThumbnail(1, 4);
    const std::vector<uint8> picture = VX9ThumbnailPictureBytes(t), alpha = VX9ThumbnailAlphaBytes(t);
    sVX9Thumbnail half = VX9DefaultThumbnail(1, 2);
    std::vector<uint8> cut = picture;
    cut.pop_back();
    std::vector<uint8> huge = picture;
    huge[1] = 0x10; // 4096 wide
    std::vector<uint8> zero = alpha;
    zero[0] = 0;
    const struct {
        const char* what;
        std::vector<uint8> picture, alpha;
        const char* reason;
    } cases[] = {
        {"pixels cut short", cut, alpha, "picture"},
        {"wider than any thumbnail", huge, alpha, "picture"},
        {"an empty alpha", picture, zero, "alpha"},
        {"no header", {1, 2, 3}, alpha, "picture"},
        {"an alpha of another size", picture, VX9ThumbnailAlphaBytes(half), "not the size of its picture"},
    };
    for (const auto& c : cases) {
        sVX9Thumbnail kept;
        std::string error;
        EXPECT_FALSE(VX9ParseThumbnail(c.picture, c.alpha, kept, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(kept.Valid()) << c.what;
    }
}

} // namespace

namespace {

// A thumbnail's alpha lets the tile's ground through: the half-seen edge of a terrain picture and
// a pixel seen through whole.
TEST(Thumbnails, LaidOverTheGroundTheAlphaLetsTheGroundThrough) {
    sVX9Thumbnail t = VX9DefaultThumbnail(1, 4);
    t.alpha[0] = 0;
    t.alpha[1] = 128;
    cIKWBuffer* picture = nullptr;
    ASSERT_TRUE(VX9ThumbnailBuffers(t, &picture, nullptr));
    cIKWBuffer* shown = VX9ThumbnailOverGround(picture, 0x204080);
    picture->Release();
    ASSERT_NE(shown, nullptr);
    const auto at = [&](int32 x, int32 y) {
        uint8 r = 0, g = 0, b = 0;
        shown->ConvertNativeValueToRGB(shown->GetPixel(x, y), r, g, b);
        return (uint32(r) << 16) | (uint32(g) << 8) | b;
    };
    EXPECT_EQ(at(0, 0), 0x204080u) << "seen through";
    const uint32 own = (uint32(t.rgb[6]) << 16) | (uint32(t.rgb[7]) << 8) | t.rgb[8];
    EXPECT_EQ(at(2, 0), own) << "opaque";
    const uint32 half = at(1, 0);
    EXPECT_EQ(half >> 16, (uint32(t.rgb[3]) * 128 + 0x20 * 127 + 127) / 255) << "half seen";
    shown->Release();
}

} // namespace

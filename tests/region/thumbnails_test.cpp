// The region view's thumbnails as stored: both sizes written and read back whole, and a stored form
// that breaks a rule (a size out of range, pixels cut short, an alpha not of its picture's size)
// refused, so that the tile shows its default picture instead.
#include <gtest/gtest.h>

#include "framework/object/auto_ref_count.h"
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

// A view of 40 x 30 pixels of sky with the city a block of 10 x 6 at (12, 8).
cJNAutoRefCount<cKWBuffer> View() {
    cJNAutoRefCount<cKWBuffer> view(new cKWBuffer);
    view->Init(40, 30, cKWBufferColorType(cKWBufferColorType::kColorTypeXRGB8888, 32));
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x)
            view->SetPixel(x, y, x >= 12 && x < 22 && y >= 8 && y < 14 ? 0x806040u : 0x6090C0u);
    return view;
}

TEST(ThumbnailFromView, TheSquareAroundTheCityIsTakenWithTheSkySeenThrough) {
    const cJNAutoRefCount<cKWBuffer> view = View();
    const sVX9Thumbnail t = VX9ThumbnailFromView(view.get(), 1, 10);
    ASSERT_TRUE(t.Valid());
    EXPECT_EQ(t.width, 10u);
    EXPECT_EQ(t.height, 10u);
    // The block fills the square's width and its middle six rows; the two rows above and below are
    // sky.
    for (uint32 y = 0; y < 10; ++y)
        EXPECT_EQ(int(t.alpha[size_t(y) * 10 + 5]), y >= 2 && y < 8 ? 255 : 0) << y;
    EXPECT_EQ(t.rgb[(5 * 10 + 5) * 3], 0x80);

    // Only sky: no picture of the city.
    cJNAutoRefCount<cKWBuffer> sky(new cKWBuffer);
    sky->Init(8, 8, cKWBufferColorType(cKWBufferColorType::kColorTypeXRGB8888, 32));
    sky->Fill(0x6090C0u, nullptr);
    EXPECT_FALSE(VX9ThumbnailFromView(sky.get(), 1, 10).Valid());
}

TEST(ThumbnailFromView, LaidOverTheGroundTheSkyShowsTheGround) {
    const sVX9Thumbnail t = VX9ThumbnailFromView(View().get(), 1, 10);
    cIKWBuffer* picture = nullptr;
    ASSERT_TRUE(VX9ThumbnailBuffers(t, &picture, nullptr));
    cIKWBuffer* shown = VX9ThumbnailOverGround(picture, 0x4E6B35);
    picture->Release();
    ASSERT_NE(shown, nullptr);
    uint8 r = 0, g = 0, b = 0;
    shown->ConvertNativeValueToRGB(shown->GetPixel(5, 0), r, g, b);
    EXPECT_EQ((uint32(r) << 16) | (uint32(g) << 8) | b, 0x4E6B35u) << "sky";
    shown->ConvertNativeValueToRGB(shown->GetPixel(5, 5), r, g, b);
    EXPECT_EQ((uint32(r) << 16) | (uint32(g) << 8) | b, 0x806040u) << "city";
    shown->Release();
}

} // namespace

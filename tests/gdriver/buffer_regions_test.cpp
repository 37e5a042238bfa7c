// Buffer regions on the recording GL (handles, the placeholder, the rectangles a copy accepts) and
// the pixel copies that turn frame-buffer layouts into 32-bit buffer pixels.
#include <gtest/gtest.h>

#include "gdriver/driver/pixel_copy.h"
#include "gdriver/driver_fixture.h"

namespace {

using namespace nKGLDX7;

class BufferRegions : public RecordedDriver {
protected:
    void SetUp() override {
        RecordedDriver::SetUp();
        ASSERT_TRUE(driver->QueryInterface(kIKWGBufferRegionExtensionIID, reinterpret_cast<void**>(&regions)));
    }
    void TearDown() override {
        if (regions)
            regions->Release();
        RecordedDriver::TearDown();
    }
    cIKWGBufferRegionExtension* regions = nullptr;
};

TEST_F(BufferRegions, HandlesAndThePlaceholder) {
    EXPECT_FALSE(regions->IsBufferRegion(0));
    const uint32 first = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    const uint32 second = regions->NewBufferRegion(cIKWGBufferRegionExtension::kDepth);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(regions->IsBufferRegion(second));
    EXPECT_FALSE(regions->DeleteBufferRegion(second + 3)) << "no such record";
    EXPECT_TRUE(regions->DeleteBufferRegion(first));
    EXPECT_FALSE(regions->IsBufferRegion(first));
    EXPECT_FALSE(regions->DeleteBufferRegion(first)) << "already free";
    EXPECT_EQ(regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor), first) << "a free record is reused";

    // After deleting them all, handle 1 is a placeholder and new regions start at 2.
    EXPECT_TRUE(impl()->DeleteAllBufferRegions());
    EXPECT_TRUE(regions->IsBufferRegion(1));
    EXPECT_EQ(regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor), 2u);
    // The placeholder has no surface: nothing can be read into it, and deleting it is harmless.
    EXPECT_FALSE(regions->ReadBufferRegion(1, 0, 0, 10, 10, 0, 0));
    EXPECT_TRUE(regions->DeleteBufferRegion(1));
}

TEST_F(BufferRegions, RectanglesMustLieInTheViewportAndTheRegion) {
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_NE(region, 0u);
    const sGDRect viewport = driver->GetViewport();
    const int32 width = viewport.right - viewport.left;
    const int32 height = std::abs(viewport.bottom - viewport.top);
    ASSERT_GT(width, 20);
    struct Case {
        int32 x, y, w, h, dx, dy;
        bool accepted;
        const char* what;
    };
    const Case cases[] = {
        {width - 10, 0, 10, 10, 0, 0, true, "exactly at the right edge"},
        {width - 9, 0, 10, 10, 0, 0, false, "one pixel past the right edge"},
        {0, height - 10, 10, 10, 0, 0, true, "exactly at the bottom"},
        {0, height - 9, 10, 10, 0, 0, false, "one pixel past the bottom"},
        {-1, 0, 10, 10, 0, 0, false, "left of the region"},
        {0, 0, 10, 10, width - 9, 0, false, "the frame-buffer corner one pixel too far right"},
        {0, 0, 10, 10, 0, -1, false, "the frame-buffer corner above the frame"},
        {0, 0, 10, 10, 50, 60, true, "a corner inside both"},
        {0, 0, 0, 10, 0, 0, false, "an empty rectangle"},
        {INT32_MAX - 5, 0, 10, 10, 0, 0, false, "a region corner whose right edge is past any int"},
        {0, INT32_MAX - 5, 10, 10, 0, 0, false, "a region corner whose bottom is past any int"},
        {0, 0, 10, 10, INT32_MAX - 5, 0, false, "a frame-buffer corner whose right edge is past any int"},
        {0, 0, 10, INT32_MAX, 0, 1, false, "a height past any int below the frame-buffer corner"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(regions->ReadBufferRegion(region, c.x, c.y, c.w, c.h, c.dx, c.dy), c.accepted) << c.what;
        EXPECT_EQ(regions->DrawBufferRegion(region, c.x, c.y, c.w, c.h, c.dx, c.dy), c.accepted) << c.what;
    }
    EXPECT_FALSE(regions->ReadBufferRegion(region + 1, 0, 0, 10, 10, 0, 0)) << "not a region";
}

// Frame-buffer objects on top of the recording GL, whose completeness a test chooses.
struct FramebufferObjects {
    static inline GLenum status = GL_FRAMEBUFFER_COMPLETE;
    static inline GLuint nextName = 100;
    static inline int blits = 0;
    static void Install() {
        sGLFunctions table = GL();
        table.GenFramebuffers = table.GenRenderbuffers = [](GLsizei n, GLuint* out) {
            for (GLsizei i = 0; i < n; ++i)
                out[i] = nextName++;
        };
        table.DeleteFramebuffers = table.DeleteRenderbuffers = [](GLsizei, const GLuint*) {};
        table.BindFramebuffer = table.BindRenderbuffer = [](GLenum, GLuint) {};
        table.FramebufferRenderbuffer = [](GLenum, GLenum, GLenum, GLuint) {};
        table.RenderbufferStorage = [](GLenum, GLenum, GLsizei, GLsizei) {};
        table.CheckFramebufferStatus = [](GLenum) { return status; };
        table.BlitFramebuffer = [](GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) {
            ++blits;
        };
        SetGLFunctions(table);
    }
};

// A copy on the GPU whose frame-buffer object the GL calls incomplete fails, and goes on failing
// while it stays so: the object is made and checked again at the next copy, not taken as made.
TEST_F(BufferRegions, ACopyWhoseFramebufferIsIncompleteFailsEachTime) {
    FramebufferObjects::Install();
    const uint32 method = MacOpenGL::GetFrameBufferBltTransferMethod();
    MacOpenGL::SetFrameBufferBltTransferMethod(MacOpenGL::kCopyThroughFramebuffers);
    const uint32 region = regions->NewBufferRegion(cIKWGBufferRegionExtension::kColor);
    ASSERT_NE(region, 0u);
    FramebufferObjects::status = GL_FRAMEBUFFER_UNSUPPORTED;
    FramebufferObjects::blits = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(regions->ReadBufferRegion(region, 0, 0, 16, 16, 0, 0)) << "attempt " << attempt;
        EXPECT_FALSE(regions->DrawBufferRegion(region, 0, 0, 16, 16, 0, 0)) << "attempt " << attempt;
    }
    EXPECT_EQ(FramebufferObjects::blits, 0);
    FramebufferObjects::status = GL_FRAMEBUFFER_COMPLETE;
    EXPECT_TRUE(regions->ReadBufferRegion(region, 0, 0, 16, 16, 0, 0));
    EXPECT_TRUE(regions->DrawBufferRegion(region, 0, 0, 16, 16, 0, 0));
    EXPECT_EQ(FramebufferObjects::blits, 2);
    MacOpenGL::SetFrameBufferBltTransferMethod(method);
}

TEST(PixelCopy, FrameBufferLayoutsBecomeOpaqueOrAlphaWords) {
    struct Case {
        tPixelCopy copy;
        uint16 in;
        uint32 out;
    };
    const Case cases[] = {
        {&PixelCopy16_32_565_8888, 0xffff, 0xffffffff},  {&PixelCopy16_32_565_8888, 0x0000, 0xff000000},
        {&PixelCopy16_32_565_8888, 0x8410, 0xff838183},  {&PixelCopy16_32_555_8888, 0xffff, 0xffffffff},
        {&PixelCopy16_32_555_8888, 0x4210, 0xff838383},  {&PixelCopy16_32_1555_8888, 0x8000, 0xff000000},
        {&PixelCopy16_32_1555_8888, 0x7fff, 0x00ffffff}, {&PixelCopy16_32_5551_8888, 0x0001, 0xff000000},
        {&PixelCopy16_32_5551_8888, 0xf800, 0x00ff0000},
    };
    for (const Case& c : cases) {
        uint32 out = 0;
        c.copy(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << std::hex << c.in;
    }
    const uint8 bytes[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    uint32 words[2] = {};
    PixelCopy24_32_888_8888(bytes, words, 2);
    EXPECT_EQ(words[0], 0xff332211u) << "blue first in memory";
    EXPECT_EQ(words[1], 0xff665544u);

    // The copy chosen by the render target's masks.
    EXPECT_EQ(FindPixelCopy(16, 0xf800, 0x7e0, 0x1f, 0), &PixelCopy16_32_565_8888);
    EXPECT_EQ(FindPixelCopy(16, 0x7c00, 0x3e0, 0x1f, 0), &PixelCopy16_32_555_8888);
    EXPECT_EQ(FindPixelCopy(16, 0x7c00, 0x3e0, 0x1f, 0x8000), &PixelCopy16_32_1555_8888);
    EXPECT_EQ(FindPixelCopy(16, 0xf800, 0x7c0, 0x3e, 0x1), &PixelCopy16_32_5551_8888);
    EXPECT_EQ(FindPixelCopy(16, 0xf00, 0xf0, 0xf, 0xf000), nullptr);
    EXPECT_EQ(FindPixelCopy(32, 0xff0000, 0xff00, 0xff, 0), &PixelCopy32_32_8888_8888);
    EXPECT_EQ(FindPixelCopy(8, 0, 0, 0, 0), nullptr);
}

} // namespace

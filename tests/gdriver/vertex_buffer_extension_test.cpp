// The driver's dynamic vertex buffer lent to callers that write vertices in place: locks that refuse
// what does not fit, continued blocks drawn with the block they follow, the wrap to the first vertex,
// and buffers that are not there or went away while locked.
#include <gtest/gtest.h>

#include <cstring>

#include "gdriver/driver_fixture.h"

namespace {

class VertexBufferExtension : public RecordedDriver {
protected:
    void SetUp() override {
        RecordedDriver::SetUp();
        ASSERT_TRUE(
            driver->QueryInterface(kIKWGDriverVertexBufferExtensionIID, reinterpret_cast<void**>(&vb)));
        driver->Flush(); // the first frame end makes the buffer
        gl().Clear();
    }
    void TearDown() override {
        if (vb)
            vb->Release();
        RecordedDriver::TearDown();
    }
    // Writes `count` vertices of the buffer's 32-byte layout.
    static void Fill(void* at, uint32 count) { std::memset(at, 0, size_t(count) * 32); }
    // A lock of `count` written vertices after `skipped` others; its address, or null.
    void* WrittenLockAfter(uint32 skipped, uint32 count) {
        if (vb->GetVertices(0, skipped) == nullptr)
            return nullptr;
        vb->ReleaseVertices(0);
        void* at = vb->GetVertices(0, count);
        if (at != nullptr)
            Fill(at, count);
        vb->ReleaseVertices(0);
        return at;
    }
    cIKWGDriverVertexBufferExtension* vb = nullptr;
};

TEST_F(VertexBufferExtension, LocksRefuseWhatDoesNotFitAndAnOpenLock) {
    ASSERT_EQ(vb->MaxVertices(0), 8192u);
    EXPECT_EQ(vb->VertexBufferType(0), kGDVertexFormatV3F_C4UB_2T2F);
    EXPECT_EQ(vb->GetVertices(0, 8193), nullptr) << "more than the buffer holds";
    EXPECT_EQ(vb->ContinueVertices(0, 4), nullptr) << "nothing is locked";

    void* first = vb->GetVertices(0, 100);
    ASSERT_NE(first, nullptr);
    Fill(first, 100);
    EXPECT_EQ(vb->GetVertices(0, 10), nullptr) << "already locked";
    EXPECT_EQ(vb->ContinueVertices(0, 8192), nullptr) << "past the end while locked";
    EXPECT_EQ(vb->ContinueVertices(0, 0xffffffffu - 50), nullptr) << "a count whose sum with the lock wraps";
    void* more = vb->ContinueVertices(0, 20);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(static_cast<uint8*>(more) - static_cast<uint8*>(first), 100 * 32);
    Fill(more, 20);
    vb->ReleaseVertices(0);
    vb->ReleaseVertices(0); // a second release of a closed lock does nothing

    // The draw covers the lock and its continuation.
    EXPECT_TRUE(vb->DrawPrims(0, kGDPrimTriangleList, first, 120 * 32));
    const auto draws = gl().Named("DrawArrays");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Arg(0), GL_TRIANGLES);
    EXPECT_EQ(draws[0].Arg(2), 120);
}

TEST_F(VertexBufferExtension, ALockThatNoLongerFitsStartsAgainAtTheFirstVertex) {
    void* start = vb->GetVertices(0, 8000);
    ASSERT_NE(start, nullptr);
    Fill(start, 8000);
    vb->ReleaseVertices(0);
    void* wrapped = vb->GetVertices(0, 500);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(vb->ContinueVertices(0, 8192 - 500 + 1), nullptr);
    Fill(wrapped, 500);
    vb->ReleaseVertices(0);
    EXPECT_TRUE(vb->DrawPrims(0, kGDPrimPoints, wrapped, 500 * 32));
    const auto draws = gl().Named("DrawArrays");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Arg(1), 0) << "drawn from the first vertex";
    EXPECT_EQ(draws[0].Arg(2), 500);
}

TEST_F(VertexBufferExtension, IndexedDrawsCountFromTheLocksFirstVertex) {
    void* at = WrittenLockAfter(10, 4);
    ASSERT_NE(at, nullptr);
    uint16 indices[] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(vb->DrawPrimsIndexed(0, kGDPrimTriangleList, 6, indices, at, 4 * 32));
    const auto draws = gl().Named("DrawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Arg(1), 6);
}

// The buffer's vertices are drawn as the kind given; quads and quad strips, which only the driver's
// own draws turn into triangles, are refused rather than drawn as a list of other triangles.
TEST_F(VertexBufferExtension, EachKindDrawsAsItselfAndQuadsAreRefused) {
    void* at = WrittenLockAfter(0, 4);
    ASSERT_NE(at, nullptr);
    uint16 indices[] = {0, 1, 2, 3};
    const struct {
        eGDPrimType type;
        int glType; // -1: refused
    } cases[] = {
        {kGDPrimTriangleList, GL_TRIANGLES},
        {kGDPrimTriangleStrip, GL_TRIANGLE_STRIP},
        {kGDPrimTriangleFan, GL_TRIANGLE_FAN},
        {kGDPrimPoints, GL_POINTS},
        {kGDPrimLines, GL_LINES},
        {kGDPrimLineStrip, GL_LINE_STRIP},
        {kGDPrimQuads, -1},
        {kGDPrimQuadStrip, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.type);
        gl().Clear();
        EXPECT_EQ(vb->DrawPrims(0, c.type, at, 4 * 32), c.glType >= 0);
        EXPECT_EQ(vb->DrawPrimsIndexed(0, c.type, 4, indices, at, 4 * 32), c.glType >= 0);
        const auto arrays = gl().Named("DrawArrays");
        const auto elements = gl().Named("DrawElements");
        if (c.glType < 0) {
            EXPECT_EQ(arrays.size() + elements.size(), 0u);
            continue;
        }
        ASSERT_EQ(arrays.size(), 1u);
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(arrays[0].Arg(0), c.glType);
        EXPECT_EQ(arrays[0].Arg(2), 4);
        EXPECT_EQ(elements[0].Arg(0), c.glType);
        EXPECT_EQ(elements[0].Arg(1), 4);
    }
}

TEST_F(VertexBufferExtension, IndexedDrawsNamingVerticesPastTheLockAreRefused) {
    // The lock ends at the buffer's last vertex: an index past it would have GL read the vertex
    // memory's neighbour; one past the lock but inside the buffer, vertices this lock never wrote.
    void* at = WrittenLockAfter(8192 - 4, 4);
    ASSERT_NE(at, nullptr);
    uint16 pastTheBuffer[] = {0, 1, 2, 2, 3, 60000};
    uint16 pastTheLock[] = {0, 1, 4};
    uint16 lastVertex[] = {1, 2, 3};
    EXPECT_FALSE(vb->DrawPrimsIndexed(0, kGDPrimTriangleList, 6, pastTheBuffer, at, 4 * 32));
    EXPECT_FALSE(vb->DrawPrimsIndexed(0, kGDPrimTriangleList, 3, pastTheLock, at, 4 * 32));
    EXPECT_EQ(gl().Count("DrawElements"), 0u);
    EXPECT_TRUE(vb->DrawPrimsIndexed(0, kGDPrimTriangleList, 3, lastVertex, at, 4 * 32));
    EXPECT_EQ(gl().Count("DrawElements"), 1u);
}

TEST_F(VertexBufferExtension, BuffersThatAreNotThereOrWentAwayAreRefused) {
    // A buffer number the driver never made.
    EXPECT_EQ(vb->MaxVertices(7), 0u);
    EXPECT_EQ(vb->GetVertices(7, 4), nullptr);
    EXPECT_EQ(vb->ContinueVertices(7, 4), nullptr);
    vb->ReleaseVertices(7);
    uint16 indices[] = {0, 1, 2};
    EXPECT_FALSE(vb->DrawPrims(7, kGDPrimTriangleList, nullptr, 0));
    EXPECT_FALSE(vb->DrawPrimsIndexed(7, kGDPrimTriangleList, 3, indices, nullptr, 0));
    EXPECT_EQ(gl().Count("DrawArrays") + gl().Count("DrawElements"), 0u);

    // The display goes away while a caller holds a lock: the buffer is released, the lock with it,
    // and nothing the caller does next reaches the freed memory or the device.
    uint32 level = kD3DOk;
    CDirectDraw7::SetCooperativeLevelProbe([&level] { return level; });
    void* held = vb->GetVertices(0, 30);
    ASSERT_NE(held, nullptr);
    level = kDDErrSurfaceLost;
    driver->Flush();
    ASSERT_FALSE(driver->IsDeviceReady());
    EXPECT_EQ(vb->ContinueVertices(0, 4), nullptr);
    vb->ReleaseVertices(0);
    EXPECT_FALSE(vb->DrawPrims(0, kGDPrimTriangleList, held, 30 * 32));
    EXPECT_EQ(vb->GetVertices(0, 4), nullptr);
    EXPECT_EQ(vb->MaxVertices(0), 0u);
    vb->Reset(); // nothing to make the buffer with while the display is away
    EXPECT_EQ(vb->MaxVertices(0), 0u);
    EXPECT_EQ(vb->GetVertices(0, 4), nullptr);

    // Back again, the buffer is whole and unlocked.
    level = kD3DOk;
    driver->Flush();
    ASSERT_TRUE(driver->IsDeviceReady());
    EXPECT_EQ(vb->MaxVertices(0), 8192u);
    void* again = vb->GetVertices(0, 3);
    ASSERT_NE(again, nullptr);
    Fill(again, 3);
    vb->ReleaseVertices(0);
    gl().Clear();
    EXPECT_TRUE(vb->DrawPrims(0, kGDPrimTriangleList, again, 3 * 32));
    EXPECT_EQ(gl().Count("DrawArrays"), 1u);
}

TEST_F(VertexBufferExtension, TakingRoomDrawsTheDriversQueueFirst) {
    const sVF_V3F v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    driver->InterleavedArrays(kGDVertexFormatV3F, 0, v);
    driver->DrawArrays(kGDPrimTriangleList, 0, 3);
    EXPECT_EQ(gl().Count("DrawArrays"), 0u) << "queued";
    void* at = vb->GetVertices(0, 3);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(gl().Count("DrawArrays"), 1u) << "the queue lives in the same buffer";
    vb->ReleaseVertices(0);
}

} // namespace

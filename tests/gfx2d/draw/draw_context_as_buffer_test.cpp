#include <gtest/gtest.h>

#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/recording_engine.h"

namespace {

using namespace gfx2dtest;

// A draw context over a plain buffer of the given type, seen as a buffer; drawing goes through
// the software engine.
class AsBuffer : public fwtest::FrameworkTest {
protected:
    AsBuffer() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
    }
    ~AsBuffer() override {
        object = nullptr;
        system->Shutdown();
    }
    void Make(uint32 type) {
        buffer = new cKWBuffer;
        buffer->Init(16, 16, MakeColorType(type));
        context = new cKWDrawContext;
        object = new cKWDrawContextAsBuffer;
        object->Init(context, buffer);
    }

    cKWDrawSystem* system;
    cJNAutoRefCount<cKWBuffer> buffer;
    cJNAutoRefCount<cKWDrawContext> context;
    cJNAutoRefCount<cKWDrawContextAsBuffer> object;
};

TEST_F(AsBuffer, LockingResumesTheContextAndTheLastUnlockSuspendsIt) {
    Make(9);
    EXPECT_FALSE(context->IsTargetAttached()); // Init detaches
    ASSERT_TRUE(object->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill));
    EXPECT_TRUE(context->IsTargetAttached());
    EXPECT_FALSE(context->IsSuspended());
    EXPECT_EQ(object->GetColorSurfaceBits(), buffer->GetColorSurfaceBits());
    ASSERT_TRUE(object->Lock(cIKWBuffer::kLockRead));
    EXPECT_TRUE(object->Unlock(cIKWBuffer::kLockRead));
    EXPECT_FALSE(context->IsSuspended()); // still locked once
    EXPECT_TRUE(object->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill));
    EXPECT_TRUE(context->IsTargetAttached());
    EXPECT_TRUE(context->IsSuspended());
    EXPECT_FALSE(object->Unlock(0)); // never below zero
}

// An engine without pixel access (one that draws through the 3D driver): the lock fails instead
// of succeeding with a null pixel pointer, and the context is suspended again as it was.
TEST_F(AsBuffer, ALockWithoutPixelAccessFails) {
    cJNAutoRefCount<RecordingFactory> noPixels(new RecordingFactory);
    system->AddEngine(noPixels);
    Make(9);
    EXPECT_FALSE(object->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill));
    EXPECT_EQ(noPixels->asked, 1);
    EXPECT_TRUE(context->IsSuspended());
    EXPECT_FALSE(object->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill)) << "nothing was locked";
}

TEST_F(AsBuffer, PixelsGoThroughTheContextAndComeBackUnchanged) {
    Make(5);
    object->SetPixel(3, 4, 0x8410);
    EXPECT_EQ(object->GetPixel(3, 4), 0x8410u);
    EXPECT_EQ(buffer->GetPixel(3, 4), 0x8410u);
    EXPECT_EQ(object->ConvertRGBValueToNative(0, 0, 0), 0u);
    Make(6);
    object->SetPixel(1, 1, 0x1234); // bit 15 clear: opaque through the packed colour
    EXPECT_EQ(object->GetPixel(1, 1), 0x9234u);
    EXPECT_EQ(object->ConvertRGBValueToNative(0, 0, 0), 0x8000u);
    EXPECT_EQ(object->GetPixel(16, 0), 0u); // outside
}

TEST_F(AsBuffer, FillsAndLinesLeaveTheContextStateAlone) {
    Make(9);
    const cJNRect clip(2, 2, 6, 6);
    EXPECT_TRUE(object->Fill(0xFFFF0000, cJNRect(0, 0, 16, 16), &clip));
    EXPECT_EQ(buffer->GetPixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(buffer->GetPixel(6, 6), 0u);
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 16, 16));
    EXPECT_EQ(context->GetTransformStackDepth(), 0u);
    // A thick line is as thick as asked, in software too: (0, 10)-(10, 10) 3 thick covers rows
    // 10 to 12.
    EXPECT_TRUE(object->DrawLine(0, 10, 10, 10, int32(0xFF00FF00), 3));
    for (int32 y = 9; y <= 13; ++y)
        EXPECT_EQ(buffer->GetPixel(5, y), (y >= 10 && y <= 12) ? 0xFF00FF00u : 0u) << y;
    EXPECT_EQ(context->GetState().lineWidth, 3); // the thickness stays set
}

TEST_F(AsBuffer, BlitsAndOtherInterfacesReachTheWrappedBuffer) {
    Make(9);
    cJNAutoRefCount<cIKWBufferShader> shader;
    ASSERT_TRUE(object->QueryInterface(kIKWBufferShaderIID, shader.AsPPVoidParam()));
    EXPECT_EQ(static_cast<void*>(shader.get()),
              static_cast<void*>(static_cast<cIKWBufferShader*>(buffer.get())));
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(4, 4, MakeColorType(9));
    image->Fill(0xFF0000FF, nullptr);
    EXPECT_TRUE(object->Blt(image, cJNRect(0, 0, 4, 4), cJNRect(8, 8, 12, 12), nullptr));
    EXPECT_EQ(buffer->GetPixel(8, 8), 0xFF0000FFu);
    EXPECT_EQ(buffer->GetPixel(12, 12), 0u);
    EXPECT_EQ(object->GetChangeCounter(), buffer->GetChangeCounter());
    EXPECT_FALSE(object->Init(4, 4, MakeColorType(9)));
    EXPECT_FALSE(object->Uninitialize());
}

} // namespace

namespace {

uint32 Named(int32 x, int32 y) {
    return 0xFF000000u | uint32(x) << 8 | uint32(y);
}

// A plain buffer copying from a face seen as a buffer over its own pixels reads them as they were,
// whichever way the copy moves; a face whose buffer was made again has no pixels to give.
TEST_F(AsBuffer, APlainBufferReadsItsOwnFaceAsItWasAndAFaceMadeAgainNotAtAll) {
    for (const cJNPoint shift : {cJNPoint(2, 2), cJNPoint(-2, -1), cJNPoint(3, 0)}) {
        Make(9);
        for (int32 y = 0; y < 16; ++y)
            for (int32 x = 0; x < 16; ++x)
                buffer->SetPixel(x, y, Named(x, y));
        if (shift.y == 2) { // a face that showed its pixels before, and one that never did
            ASSERT_TRUE(object->Lock(cIKWBuffer::kLockRead));
            object->Unlock(cIKWBuffer::kLockRead);
        }
        ASSERT_TRUE(buffer->Blt(object, cJNRect(3, 3, 13, 13), cJNRect(3 + shift.x, 3 + shift.y, 0, 0), nullptr));
        for (int32 y = 0; y < 16; ++y)
            for (int32 x = 0; x < 16; ++x) {
                const int32 sx = x - shift.x, sy = y - shift.y;
                const bool copied = sx >= 3 && sx < 13 && sy >= 3 && sy < 13;
                ASSERT_EQ(buffer->GetPixel(x, y), copied ? Named(sx, sy) : Named(x, y))
                    << "shift " << shift.x << "," << shift.y << " at " << x << "," << y;
            }
    }

    Make(9);
    ASSERT_TRUE(object->Lock(cIKWBuffer::kLockRead)); // the face has shown its pixels once
    object->Unlock(cIKWBuffer::kLockRead);
    buffer->Shutdown();
    ASSERT_TRUE(buffer->Init(4, 4, MakeColorType(9)));
    cJNAutoRefCount<cKWBuffer> dest(new cKWBuffer);
    ASSERT_TRUE(dest->Init(16, 16, MakeColorType(9)));
    dest->Fill(0xFF102030u, nullptr);
    EXPECT_FALSE(dest->Blt(object, cJNRect(0, 0, 16, 16), cJNRect(0, 0, 0, 0), nullptr));
    EXPECT_EQ(dest->GetPixel(8, 8), 0xFF102030u);
    EXPECT_FALSE(object->IsLocked());
}

} // namespace

#include <gtest/gtest.h>

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/recording_engine.h"
#include "gfx2d/kw_draw_classes.h"

namespace {

using namespace gfx2dtest;

class AgedCache : public cIKWBufferHardwareCache, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Init(cIKWBuffer*) override { return true; }
    void Invalidate() override {}
    bool IsAllocated() override { return allocated; }
    uint32 GetLastAccess() override { return lastAccess; }
    void ShutdownCache() override {
        allocated = false;
        ++shutdowns;
    }
    void Shutdown() override {}
    bool InitCache(uint32) override { return false; }
    bool IsDirty() override { return false; }
    bool Refresh(uint32) override { return false; }
    bool allocated = true;
    uint32 lastAccess = 0;
    int shutdowns = 0;
};

class DrawSystem : public DrawWorld {};

TEST_F(DrawSystem, FactoriesAreAskedNewestFirst) {
    cJNAutoRefCount<RecordingFactory> newest(new RecordingFactory);
    system->AddEngine(newest);
    cIKWDrawContextEngine* engine = nullptr;
    ASSERT_TRUE(system->CreateEngine(static_cast<cIKWBuffer*>(target.get()), &engine));
    EXPECT_EQ(newest->asked, 1);
    EXPECT_EQ(factory->asked, 0);
    engine->Release();
    newest->accept = false;
    ASSERT_TRUE(system->CreateEngine(static_cast<cIKWBuffer*>(target.get()), &engine));
    EXPECT_EQ(factory->asked, 1);
    engine->Release();
    // With both refusing, the software factory, last in the list, takes any buffer.
    factory->accept = false;
    engine = nullptr;
    ASSERT_TRUE(system->CreateEngine(static_cast<cIKWBuffer*>(target.get()), &engine));
    EXPECT_EQ(factory->asked, 2);
    EXPECT_TRUE(engine->Init(static_cast<cIKWBuffer*>(target.get())));
    engine->Shutdown();
    engine->Release();
    // Nothing takes an object that is not a buffer.
    EXPECT_FALSE(system->CreateEngine(newest.get(), &engine));
}

TEST_F(DrawSystem, CachesUnusedForFiveTicksGiveTheirCopiesUp) {
    AgedCache fresh, old, idle;
    idle.allocated = false;
    system->RegisterBufferCache(&fresh);
    system->RegisterBufferCache(&old);
    system->RegisterBufferCache(&idle);
    system->OnTick(0); // clock 0: the first tick already ages (age 0: nothing to free)
    EXPECT_EQ(fresh.shutdowns + old.shutdowns, 0);
    fresh.allocated = old.allocated = false;
    for (int i = 0; i < 9; ++i)
        system->OnTick(0);
    EXPECT_EQ(system->GetBufferCacheClock(), 10u);
    // Clock 10: last access 6 is 4 ticks old and stays, 5 is shut down; never the unallocated.
    fresh.allocated = old.allocated = true;
    fresh.lastAccess = 6;
    old.lastAccess = 5;
    system->OnTick(0);
    EXPECT_EQ(fresh.shutdowns, 0);
    EXPECT_EQ(old.shutdowns, 1);
    EXPECT_EQ(idle.shutdowns, 0);
    system->UnregisterBufferCache(&old);
    old.allocated = true;
    system->FlushBufferCaches();
    EXPECT_EQ(old.shutdowns, 1);
    EXPECT_EQ(fresh.shutdowns, 1);
    system->UnregisterBufferCache(&fresh);
    system->UnregisterBufferCache(&idle);
}

TEST_F(DrawSystem, PrivateBuffersDrawThroughTheirOwnContext) {
    JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
    ASSERT_TRUE(KWRegisterDrawClasses()); // the framework already has a draw system: not added twice
    cJNAutoRefCount<cIKWBuffer> buffer;
    cIKWBuffer* made = nullptr;
    ASSERT_TRUE(system->CreatePrivateBuffer(&made, 12, 10, cKWBufferColorType::kColorTypeRGB565));
    buffer = made;
    made->Release(); // `buffer` holds its own reference
    EXPECT_EQ(buffer->GetColorType(), cKWBufferColorType(cKWBufferColorType::kColorTypeRGB565, 16));
    EXPECT_EQ(buffer->Width(), 12u);
    cJNAutoRefCount<cIKWDrawContextAsBuffer> asBuffer;
    ASSERT_TRUE(buffer->QueryInterface(kIKWDrawContextAsBufferIID, asBuffer.AsPPVoidParam()));
    cIKWDrawContext* context = asBuffer->GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->IsTargetAttached());
    EXPECT_TRUE(context->IsSuspended());
    EXPECT_FALSE(system->CreatePrivateBuffer(nullptr, 12, 10, cKWBufferColorType::kColorTypeRGB565));
    cIKWBuffer* none = nullptr;
    EXPECT_FALSE(system->CreatePrivateBuffer(&none, 0, 10, cKWBufferColorType::kColorTypeRGB565));
    EXPECT_EQ(none, nullptr);
}

} // namespace

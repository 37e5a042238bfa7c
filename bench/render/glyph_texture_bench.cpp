// The string-texture cache of the glyph texture manager: the hit path (a string drawn again, found
// in the queue and moved to its back) with 1 to 10,000 strings cached, against the miss path that
// renders the string and binds a new texture. Fonts and the binding factory are small stand-ins,
// so the miss figure is the manager's own cost plus a 32-bit picture of the text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "render/glyphs/vx9_glyph_texture_manager.h"
#include "render/glyphs/vx9_text_rasterizer_interface.h"
#include "render/texture_binding_fakes.h"
#include "util/text/jn_string.h"

namespace glyphbench {

class Fonts final : public cIVX9TextRasterizer {
public:
    bool MeasureText(uint32, const char*, uint32 length, int32& w, int32& h) override {
        w = int32(length) * 7;
        h = 12;
        return true;
    }
    bool DrawText(uint32, const char*, uint32 length, uint32* pixels, int32 width, int32 height, int32 x,
                  int32 y) override {
        for (int32 j = y; j < y + 12 && j < height; ++j)
            for (int32 i = x; i < x + int32(length) * 7 && i < width; ++i)
                pixels[size_t(j) * size_t(width) + size_t(i)] = 0xFFFFFFFFu;
        return true;
    }
};

class Binding final : public rendertest::SelfDeletingBinding<Binding> {
public:
    explicit Binding(uint32 id) : texture(id) {}
    uint32 texture;
};

class Factory final : public cIY3DTextureBindingFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding** out) override { return *out = nullptr, false; }
    bool GetBinding(const cY3DTextureBufferInfo*, cY3DTextureBinding** out) override {
        *out = new Binding(next++);
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->texture;
    }
    uint32 next = 1;
};

struct World {
    World() {
        VX9SetTextRasterizer(&fonts);
        QP::spTextureBindingFactory = &factory;
        manager->Init();
        manager->SetBudget(0xFFFFFFFFu);
    }
    ~World() {
        strings.clear();
        manager->Shutdown();
        manager = nullptr;
        VX9SetTextRasterizer(nullptr);
        QP::spTextureBindingFactory = nullptr;
    }
    void Cache(int count) {
        for (int i = 0; i < count; ++i) {
            cIVX9CachedStringTexture* s = nullptr;
            manager->GetCachedStringTexture(1, cJNString(("Street " + std::to_string(i)).c_str()), &s);
            strings.emplace_back(s);
            s->Release();
            strings.back()->GetTextureId();
        }
    }
    Fonts fonts;
    Factory factory;
    cJNAutoRefCount<cVX9GlyphTextureManager> manager{new cVX9GlyphTextureManager};
    std::vector<cJNAutoRefCount<cIVX9CachedStringTexture>> strings;
};

void BM_StringTextureCacheHit(benchmark::State& state) {
    World world;
    world.Cache(int(state.range(0)));
    uint32 i = 0;
    const uint32 n = uint32(world.strings.size());
    for (auto _ : state) {
        // A stride that visits every string in turn, so each hit moves an entry from the middle.
        i = (i + 7919) % n;
        benchmark::DoNotOptimize(world.strings[i]->GetTextureId());
    }
    state.counters["misses"] = double(world.manager->GetCacheMisses());
}
BENCHMARK(BM_StringTextureCacheHit)->Arg(1)->Arg(1000)->Arg(10000);

void BM_StringTextureCacheMiss(benchmark::State& state) {
    World world;
    world.Cache(1);
    cJNAutoRefCount<cJNMessage2Standard> restored(new cJNMessage2Standard);
    restored->SetType(kGDMessageDeviceRecreateTextures);
    for (auto _ : state) {
        // The string's texture is dropped, as after a device restore, and made again.
        world.manager->DoMessage(restored);
        benchmark::DoNotOptimize(world.strings[0]->GetTextureId());
    }
    state.counters["misses"] = double(world.manager->GetCacheMisses());
}
BENCHMARK(BM_StringTextureCacheMiss);

} // namespace glyphbench

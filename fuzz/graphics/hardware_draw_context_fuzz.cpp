// Drawing coordinates come from UI scripts and window data: every drawing operation of a draw
// context on an engine that draws through the 3D driver, with any points (huge, infinite, not
// numbers), any state and any image rectangles, must end without a fault or an endless loop and
// hand the device only vertex lists of whole primitives. Images are laid out in power-of-two
// textures as the buffer texture cache lays them out.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/fuzz_byte_reader.h"
#include "framework/core/kw_framework.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/hardware/draw_context_render_to_hardware.h"
#include "gfx2d/hardware/tile_setup.h"
#include "ground/auto_ref_count.h"

namespace {

class DeviceEngine : public cKWDrawContextRenderToHardware {
public:
    bool HWInit() override { return true; }
    void HWShutdown() override {}
    void HWUpdateState() override {}
    void HWSetViewport(const cJNRect&) override {}
    void HWSetTransform(const float*) override {}
    bool HWSetImage(cIKWBuffer* image) override {
        mLayout = cJNTileSetup();
        if (image != nullptr)
            mLayout.Init(cJNSize{int32(image->Width()), int32(image->Height())}, 1, 4, 1);
        return image != nullptr;
    }
    void HWGetImageFragments(std::vector<cImageTexture>& textures,
                             std::vector<cImageFragment>& fragments) override {
        for (int32 i = 0; i < mLayout.GetTileCount(); ++i) {
            const cJNTile* tile = mLayout.GetTile(i);
            textures.push_back({uint32(i + 1), uint32(tile->subTiles.size()), tile->width, tile->height});
            for (const cJNSubTile& s : tile->subTiles)
                fragments.push_back(
                    {cJNRect(s.imageX, s.imageY, s.imageX + s.width, s.imageY + s.height),
                     cJNRect(s.textureX, s.textureY, s.textureX + s.width, s.textureY + s.height)});
        }
    }
    void HWSetTexture(uint32, bool, bool) override {}
    void HWDrawTriangleList(cVertex* v, int32 n) override { Take(v, n, 3); }
    void HWDrawQuadList(cVertex* v, int32 n) override { Take(v, n, 4); }

private:
    void Take(cVertex* v, int32 n, int32 per) {
        if (n < 0 || n % per != 0)
            std::abort();
        volatile float sum = 0;
        for (int32 i = 0; i < n; ++i)
            sum = sum + v[i].x + v[i].y + v[i].u + v[i].v;
        sVertices += uint64(n);
        if (sVertices > (uint64(1) << 24))
            std::abort(); // far more than any target of this size could need
    }
    cJNTileSetup mLayout;

public:
    static uint64 sVertices;
};
uint64 DeviceEngine::sVertices = 0;

class DeviceFactory : public cIKWDrawContextEngineFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool CreateEngine(cIKWUnknown*, cIKWDrawContextEngine** engine) override {
        auto* e = new DeviceEngine;
        e->AddRef();
        *engine = e;
        return true;
    }
};

struct World {
    World() {
        cKWFramework::sSetFrameWork(&framework);
        system = new cKWDrawSystem;
        framework.AddSystemService(system);
        system->Init();
        system->AddEngine(&factory);
        target = new cKWBuffer;
        target->Init(48, 32, MakeColorType(9));
        image = new cKWBuffer;
        image->Init(7, 5, MakeColorType(7));
        image->SetTransparency(0x00F0);
    }
    cKWFramework framework;
    cKWDrawSystem* system;
    DeviceFactory factory;
    cJNAutoRefCount<cKWBuffer> target;
    cJNAutoRefCount<cKWBuffer> image;
};

using fuzzbytes::Reader;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    DeviceEngine::sVertices = 0;
    Reader in{data, size};
    cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
    context->SetTarget(world.target);
    while (in.size > 0) {
        const uint8 flags = in.Get<uint8>();
        context->SetAntialiasing(flags & 1);
        context->SetAlphaBlend(flags & 2 ? int32(in.Get<uint8>()) : 0);
        context->SetBltModulate(flags & 4);
        context->SetLineThickness(in.Get<float>());
        context->SetColor(in.Get<uint32>());
        if (flags & 8)
            context->Clip(cJNRect(in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>()));
        if (flags & 16) {
            const float gradient[3][4] = {
                {in.Get<float>(), in.Get<float>(), 0.5f, 1}, {in.Get<float>(), 0, 0, 0}, {0, 0, 0, 0}};
            context->SetGradientTransform(gradient, in.Get<float>(), in.Get<float>());
        }
        if (flags & 32) {
            const cJNRect source(in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>());
            const cJNRect dest(in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>());
            if (flags & 64)
                context->BltTiled(world.image, source, dest, in.Get<int32>(), in.Get<int32>());
            else
                context->Blt(world.image, source, dest);
        }
        if (flags & 128) {
            context->SetBlt(static_cast<cIKWBuffer*>(world.image.get()), in.Get<float>(), in.Get<float>(),
                            in.Get<float>(), in.Get<float>());
            if (in.Get<uint8>() & 1)
                context->SetBltTiling(
                    cJNRect(in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>()));
        }
        const auto op = cIKWDrawContext::eDrawingOp(in.Get<uint8>() % 9);
        std::vector<float> points;
        const uint8 n = in.Get<uint8>() % 17;
        for (uint8 i = 0; i < n && in.size >= 4; ++i)
            points.push_back(in.Get<float>());
        if (points.size() >= 2)
            context->Draw(op, points.data(), int32(points.size() / 2));
        context->ClearBltTiling();
        context->ClearBlt();
    }
    context->SetTarget(nullptr);
    return 0;
}

// Drawing coordinates come from UI scripts and window data: every drawing operation of a draw
// context, with any points (huge, infinite, not numbers), any state and any image rectangles, must
// draw inside its target and nothing else. Draws into small 565 and 32-bit buffers through the
// software engine, some with a transform pushed while a larger buffer was the target.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <vector>

#include "common/fuzz_byte_reader.h"
#include "framework/core/kw_framework.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "ground/auto_ref_count.h"

namespace {

struct World {
    World() {
        cKWFramework::sSetFrameWork(&framework);
        system = new cKWDrawSystem;
        framework.AddSystemService(system);
        system->Init();
        for (uint32 type : {5u, 9u}) {
            targets.emplace_back(new cKWBuffer);
            targets.back()->Init(32, 24, MakeColorType(type));
        }
        larger = new cKWBuffer;
        larger->Init(70, 50, MakeColorType(9));
        image = new cKWBuffer;
        image->Init(5, 3, MakeColorType(7));
        image->Fill(0xF0F0, nullptr);
        image->SetTransparency(0x00F0);
    }
    cKWFramework framework;
    cKWDrawSystem* system;
    std::vector<cJNAutoRefCount<cKWBuffer>> targets;
    cJNAutoRefCount<cKWBuffer> larger;
    cJNAutoRefCount<cKWBuffer> image;
};

using fuzzbytes::Reader;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    for (cKWBuffer* target : {world.targets[0].get(), world.targets[1].get()}) {
        Reader in{data, size};
        cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
        const uint8 flags = in.Get<uint8>();
        if (flags & 128) {
            // The transform outlives the change of target; popping it must not widen the clip.
            context->SetTarget(world.larger);
            context->Offset(cJNPoint(in.Get<int8>(), in.Get<int8>()));
            context->PushTransform();
        }
        context->SetTarget(target);
        if (flags & 128)
            context->PopTransform();
        context->SetAntialiasing(flags & 1);
        context->SetAlphaBlend(flags & 2 ? 1 : 0);
        context->SetBltModulate(flags & 4);
        context->SetLineThickness(in.Get<float>());
        context->SetColor(in.Get<uint32>());
        const cJNRect clip(in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>());
        if (flags & 8)
            context->Clip(clip);
        if (flags & 16) {
            const float gradient[3][4] = {
                {in.Get<float>(), 0.5f, 0.5f, 1}, {in.Get<float>(), 0, 0, 0}, {0, 0, 0, 0}};
            context->SetGradientTransform(gradient, in.Get<float>(), in.Get<float>());
        }
        if (flags & 32) {
            const cJNRect source(in.Get<int32>(), in.Get<int32>(), in.Get<int32>(), in.Get<int32>());
            const cJNRect dest(in.Get<int8>(), in.Get<int8>(), in.Get<int8>(), in.Get<int8>());
            if (flags & 64)
                context->BltTiled(world.image, source, dest, in.Get<int8>(), in.Get<int8>());
            else
                context->Blt(world.image, source, dest);
            target->Blt(world.image, source, dest, (flags & 8) ? &clip : nullptr);
        }
        const auto op = cIKWDrawContext::eDrawingOp(in.Get<uint8>() % 9);
        std::vector<float> points;
        while (in.size >= 4 && points.size() < 64)
            points.push_back(in.Get<float>());
        if (points.size() >= 2)
            context->Draw(op, points.data(), int32(points.size() / 2));
        if (points.size() >= 4)
            target->DrawLine(int32(int8(data[0])), int32(int8(size > 1 ? data[1] : 0)), 40, -7, 1,
                             uint32(points.size() % 5));
        context->SetTarget(nullptr);
    }
    return 0;
}

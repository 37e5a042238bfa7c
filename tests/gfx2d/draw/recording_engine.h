// A draw-context engine for the tests: it answers each operation as told, records what the context
// hands it (operations with their points, span lists, clips, colours, state) and paints span lists
// with colour 0 into a buffer, so rasterised shapes can be looked at. With a real draw system in a
// test framework it is offered through its own factory, ahead of the software one.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "framework/core/framework_fixture.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "ground/auto_ref_count.h"

namespace gfx2dtest {

struct RecordedOp {
    cIKWDrawContext::eDrawingOp op;
    std::vector<float> points;
};

using Pixel = std::pair<int32, int32>; // (x, y)

class RecordingEngine : public cIKWDrawContextEngine, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWDrawContextEngineIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWDrawContextEngine*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    bool Init(cIKWUnknown* t) override {
        void* out = nullptr;
        if (!initResult || t == nullptr || !t->QueryInterface(kIKWBufferIID, &out))
            return false;
        target = static_cast<cIKWBuffer*>(out);
        target->Release(); // the context holds the target
        return true;
    }
    void Shutdown() override { ++shutdowns; }
    void GetCanvasArea(cJNRect& area) override { target->GetBufferArea(area); }
    void SetClipRect(const cJNRect& clip) override { clips.push_back(clip); }
    void SetColorTable(int32 first, int32 count, const uint32* colors) override {
        for (int32 i = 0; i < count; ++i)
            colorTable[first + i] = colors[i];
    }
    void SetAlphaBlend(int32 a) override { calls.push_back("alpha " + std::to_string(a)); }
    void SetBltModulate(bool m) override { calls.push_back(std::string("modulate ") + (m ? "on" : "off")); }
    void SetAntialiasing(bool a) override { calls.push_back(std::string("antialias ") + (a ? "on" : "off")); }
    void SetLineThickness(float t) override { calls.push_back("thickness " + std::to_string(t)); }
    void SetGradientTransform(const float m[3][4], float, float) override { gradient = m != nullptr; }
    bool SetBltSource(cIKWUnknown* source, float x, float y, float sx, float sy, cJNRect& placed) override {
        blt = {x, y, sx, sy};
        hasSource = source != nullptr;
        placed = cJNRect(int32(x), int32(y), int32(x) + 8, int32(y) + 8);
        return hasSource;
    }
    void ClearBltTiling() override {}
    void SetBltTiling(const cJNRect&) override {}
    void Flush() override {}
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    bool LockTarget(cKWBufferSurfaceDesc&, bool) override { return false; }
    void UnlockTarget() override {}
    int32 Draw(cIKWDrawContext::eDrawingOp op, const float* points, int32 count) override {
        ops.push_back({op, std::vector<float>(points, points + 2 * count)});
        auto it = answers.find(op);
        return it == answers.end() ? defaultAnswer : it->second;
    }
    void DrawPreclippedSpanList(const uint32* spans, int32 count) override {
        std::vector<uint32> list(spans, spans + 2 * count);
        spanLists.push_back(list);
        if (paint)
            for (int32 i = 0; i < count; ++i)
                for (uint32 x = spans[2 * i] & 0xFFFF; x < (spans[2 * i + 1] & 0xFFFF); ++x)
                    paint->SetPixel(int32(x), int32(spans[2 * i] >> 16),
                                    paint->ConvertRGBValueToNative(uint8(colorTable[0] >> 16),
                                                                   uint8(colorTable[0] >> 8),
                                                                   uint8(colorTable[0])));
    }

    // Every pixel of every span list, counted.
    std::map<Pixel, int> PixelCounts() const {
        std::map<Pixel, int> counts;
        for (const auto& list : spanLists)
            for (size_t i = 0; i + 1 < list.size(); i += 2)
                for (uint32 x = list[i] & 0xFFFF; x < (list[i + 1] & 0xFFFF); ++x)
                    ++counts[{int32(x), int32(list[i] >> 16)}];
        return counts;
    }
    std::set<Pixel> Pixels() const {
        std::set<Pixel> out;
        for (const auto& [p, n] : PixelCounts())
            out.insert(p);
        return out;
    }
    void Forget() {
        ops.clear();
        spanLists.clear();
        calls.clear();
        clips.clear();
    }

    int32 defaultAnswer = kRasterize;
    std::map<cIKWDrawContext::eDrawingOp, int32> answers;
    bool initResult = true;
    cIKWBuffer* target = nullptr;
    cIKWBuffer* paint = nullptr;
    std::vector<RecordedOp> ops;
    std::vector<std::vector<uint32>> spanLists;
    std::vector<std::string> calls;
    std::vector<cJNRect> clips;
    uint32 colorTable[4] = {};
    bool gradient = false;
    bool hasSource = false;
    std::vector<float> blt;
    int suspends = 0, resumes = 0, shutdowns = 0;
};

class RecordingFactory : public cIKWDrawContextEngineFactory, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool CreateEngine(cIKWUnknown* target, cIKWDrawContextEngine** engine) override {
        ++asked;
        if (!accept)
            return false;
        last = new RecordingEngine;
        last->initResult = engineInit;
        last->AddRef();
        *engine = last;
        return true;
    }
    bool accept = true;
    bool engineInit = true;
    int asked = 0;
    RecordingEngine* last = nullptr; // the newest engine (the context holds it)
};

// A framework with a draw system whose first factory is a recording one, and a 16 x 16 target.
class DrawWorld : public fwtest::FrameworkTest {
protected:
    DrawWorld() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
        system->AddEngine(factory);
        target = new cKWBuffer;
        target->Init(16, 16, MakeColorType(9));
        context = new cKWDrawContext;
    }
    ~DrawWorld() override {
        context = nullptr;
        system->Shutdown();
    }

    RecordingEngine& Attach() {
        context->SetTarget(target);
        return *factory->last;
    }

    cKWDrawSystem* system; // held by the framework
    cJNAutoRefCount<RecordingFactory> factory{new RecordingFactory};
    cJNAutoRefCount<cKWBuffer> target;
    cJNAutoRefCount<cKWDrawContext> context;
};

} // namespace gfx2dtest

// A 3D driver that draws nothing and writes down every call it receives, one line of text per
// call ("Enable(4)", "TexParameter(0,2,3)", "ColorMultiplier(0.5,1,1)"), so that tests can compare
// what reached the driver with what should have. Floats are written with up to six significant
// digits. Calls that answer something (video modes, errors) are recorded too and answer plain
// values: one current video mode with `stages` texture stages.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gdriver/interfaces/kw_gdriver.h"
#include "ground/kw_unknown.h"

namespace rendertest {

class RecordingGDriver : public cIKWGDriver, public cJNRefCount {
public:
    std::vector<std::string> calls;
    uint32 stages = 2;
    sGDRect viewport; // the full-window viewport GetViewport answers (none by default)
    // The last matrix given to LoadMatrix and TexStageMatrix.
    float lastMatrix[16] = {};
    float lastTexMatrix[16] = {};
    // The vertices of the last InterleavedArrays and the indices of the last DrawElements.
    const void* lastVertices = nullptr;
    const void* lastIndices = nullptr;
    // Called at every DrawArrays and DrawElements after it is written down, while the caller's
    // arrays still exist (they may live on the caller's stack).
    std::function<void()> onDraw;
    // Every call is counted; with countOnly set nothing is written down (benchmarks).
    uint64 count = 0;
    bool countOnly = false;

    void Forget() { calls.clear(); }
    // The calls since the last Forget, joined by blanks.
    std::string Text() const {
        std::string s;
        for (const std::string& c : calls) {
            if (!s.empty())
                s += ' ';
            s += c;
        }
        return s;
    }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWGDriverIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWGDriver*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    void DrawArrays(eGDPrimType type, int32 first, int32 count) override {
        Rec("DrawArrays", type, first, count);
        if (onDraw)
            onDraw();
    }
    void DrawElements(eGDPrimType type, int32 count, eGDType indexType, const void* indices) override {
        lastIndices = indices;
        Rec("DrawElements", type, count, indexType);
        if (onDraw)
            onDraw();
    }
    void InterleavedArrays(eGDVertexFormat format, int32 stride, const void* data) override {
        lastVertices = data;
        Rec("InterleavedArrays", format, stride);
    }
    eGDVertexFormat MakeVertexFormat(uint32, const eGDElementType*) override { return kGDVertexFormatNone; }
    eGDVertexFormat MakeVertexFormat(eGDVertexFormat format) override { return format; }
    uint32 VertexFormatStride(eGDVertexFormat) override { return 0; }
    uint32 VertexFormatElementOffset(eGDVertexFormat, eGDElementType, uint32) override { return 0; }
    uint32 VertexFormatNumElements(eGDVertexFormat, eGDElementType) override { return 0; }
    void Clear(uint32 mask) override { Rec("Clear", mask); }
    void ClearColor(float r, float g, float b, float a) override { Rec("ClearColor", r, g, b, a); }
    void ClearDepth(double d) override { Rec("ClearDepth", float(d)); }
    void ClearStencil(int32 v) override { Rec("ClearStencil", v); }
    void ColorMask(bool on) override { Rec("ColorMask", int(on)); }
    void DepthFunc(eGDTestFunc f) override { Rec("DepthFunc", f); }
    void DepthMask(bool on) override { Rec("DepthMask", int(on)); }
    void StencilFunc(eGDTestFunc f, int32 r, uint32 m) override { Rec("StencilFunc", f, r, m); }
    void StencilMask(uint32 m) override { Rec("StencilMask", m); }
    void StencilOp(eGDStencilOp a, eGDStencilOp b, eGDStencilOp c) override { Rec("StencilOp", a, b, c); }
    void BlendFunc(eGDBlend s, eGDBlend d) override { Rec("BlendFunc", s, d); }
    void AlphaFunc(eGDTestFunc f, float r) override { Rec("AlphaFunc", f, r); }
    void ShadeModel(eGDShade s) override { Rec("ShadeModel", s); }
    void BindTexture(eGDTextureTarget t, uint32 id) override { Rec("BindTexture", t, id); }
    void TexImage2D(eGDTextureTarget, int32, eGDInternalTextureFormat, int32, int32, int32, eGDTextureFormat, eGDType,
                    const void*) override {
        Rec("TexImage2D");
    }
    void PixelStore(eGDParameter p, int32 v) override { Rec("PixelStore", p, v); }
    void TexEnv(eGDTextureEnvTarget t, eGDTextureEnvParamType p, eGDTextureEnvModeParam m) override {
        Rec("TexEnv", t, p, m);
    }
    void TexEnv(eGDTextureEnvTarget t, eGDTextureEnvParamType p, const float* c) override {
        Rec("TexEnvColor", t, p, c[0], c[1], c[2], c[3]);
    }
    void TexParameter(eGDTextureTarget t, eGDTextureParamType p, eGDTextureParam v) override {
        Rec("TexParameter", t, p, v);
    }
    void Fog(eGDFogParamType t, eGDFogParam m) override { Rec("Fog", t, m); }
    void Fog(eGDFogParamType t, const float* v) override {
        if (t == kGDFogColor)
            Rec("FogColor", v[0], v[1], v[2]);
        else
            Rec("FogValue", t, v[0]);
    }
    void ColorMultiplier(float r, float g, float b) override { Rec("ColorMultiplier", r, g, b); }
    void AlphaMultiplier(float a) override { Rec("AlphaMultiplier", a); }
    void EnableVertexColors(bool a, bool d) override { Rec("EnableVertexColors", int(a), int(d)); }
    // Hands out texture names 1, 2, 3...
    void GenTextures(int32 n, uint32* ids) override {
        Rec("GenTextures");
        for (int32 i = 0; i < n; ++i)
            ids[i] = ++lastTexture;
    }
    uint32 lastTexture = 0;
    void DeleteTextures(int32, const uint32*) override { Rec("DeleteTextures"); }
    bool IsTexture(uint32) override { return false; }
    void PrioritizeTextures(int32, const uint32*, const float*) override {}
    bool AreTexturesResident(int32, const uint32*, bool*) override { return false; }
    void MatrixMode(eGDMatrixTarget t) override { Rec("MatrixMode", t); }
    void LoadMatrix(const float* m) override {
        for (int i = 0; i < 16; ++i)
            lastMatrix[i] = m[i];
        Rec("LoadMatrix");
    }
    void LoadIdentity() override { Rec("LoadIdentity"); }
    void Flush() override { Rec("Flush"); }
    void Enable(eGDDriverState s) override { Rec("Enable", s); }
    void Disable(eGDDriverState s) override { Rec("Disable", s); }
    bool IsEnabled(eGDDriverState) override { return false; }
    void GetBoolean(eGDParameter, bool*) override {}
    void GetInteger(eGDParameter, int32*) override {}
    void GetFloat(eGDParameter, float*) override {}
    uint32 GetError() override { return 0; }
    void TexStage(uint32 s) override { Rec("TexStage", s); }
    void TexStageCoord(eGDTexCoordSource s) override { Rec("TexStageCoord", s); }
    void TexStageMatrix(const float* m, uint32 size, uint32 count, eGDTexMatFlags f) override {
        if (m != nullptr)
            for (int i = 0; i < 16; ++i)
                lastTexMatrix[i] = m[i];
        Rec(m != nullptr ? "TexStageMatrix" : "TexStageMatrixNull", size, count, f);
    }
    void TexStageCombine(eGDTextureStageCombineParamType, eGDTextureStageCombineModeParam) override {}
    void TexStageCombine(eGDTextureStageCombineSourceParamType, eGDTextureStageCombineSourceParam) override {}
    void TexStageCombine(eGDTextureStageCombineOperandParamType, eGDBlend) override {}
    void TexStageCombine(eGDTextureStageCombineScaleParamType, eGDTextureStageCombineScaleParam) override {}
    void SetTexture(uint32 id, uint32 stage) override { Rec("SetTexture", id, stage); }
    uint32 GetTexture(uint32) override { return 0; }
    uint32 CreateTexture(eGDInternalTextureFormat, uint32, uint32, uint32, eGDTextureHintFlags) override { return 0; }
    bool LoadTextureLevel(uint32, uint32, uint32, uint32, uint32, uint32, eGDTextureFormat, eGDType, uint32,
                          const void*) override {
        return false;
    }
    void SetCombiner(const cGDCombiner& c, uint32 stage) override {
        Rec("SetCombiner", c.colorOp, c.colorArg[0], c.colorArg[1], c.alphaOp, c.alphaArg[0], c.alphaArg[1], stage);
    }
    uint32 CountVideoModes() override { return 1; }
    bool GetVideoModeInfo(uint32, sGDMode& mode) override { return GetVideoModeInfo(mode); }
    bool GetVideoModeInfo(sGDMode& mode) override {
        mode = sGDMode{};
        mode.index = 0;
        mode.textureCount = stages;
        return true;
    }
    bool SetVideoMode(int32, void*, bool, bool) override { return true; }
    void PolygonOffset(uint32 b) override { Rec("PolygonOffset", b); }
    bool BitBlt(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*) override {
        return false;
    }
    bool StretchBlt(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                    const void*) override {
        return false;
    }
    bool BitBltAlpha(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*) override {
        return false;
    }
    bool StretchBltAlpha(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                         const void*) override {
        return false;
    }
    bool BitBltAlphaModulate(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*,
                             uint32) override {
        return false;
    }
    bool StretchBltAlphaModulate(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*,
                                 bool, const void*, uint32) override {
        return false;
    }
    void SetViewport() override { Rec("SetViewport"); }
    void SetViewport(uint32 x, uint32 y, uint32 w, uint32 h) override { Rec("SetViewport", x, y, w, h); }
    sGDRect GetViewport() override { return viewport; }
    const char* GetDriverInfo() override { return "recording"; }
    uint32 GetKWCLSID() override { return 0; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsDeviceReady() override { return true; }
    uint32 Punt(uint32, void*) override { return 0; }

private:
    static std::string Arg(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", double(v));
        return b;
    }
    static std::string Arg(double v) { return Arg(float(v)); }
    template <class T> static std::string Arg(T v) { return std::to_string(static_cast<long long>(v)); }

    template <class... A> void Rec(const char* name, A... args) {
        ++count;
        if (countOnly)
            return;
        std::string s(name);
        s += '(';
        bool first = true;
        ((s += (first ? "" : ","), s += Arg(args), first = false), ...);
        s += ')';
        calls.push_back(std::move(s));
    }
};

} // namespace rendertest

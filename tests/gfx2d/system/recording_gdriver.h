// A 3D driver for the 2D graphics tests: it answers the video-mode and texture questions from a
// small table, keeps the viewport, and writes down the calls the graphic system and the hardware
// engine make, one short text per call ("Enable 4", "DrawArrays 6 2048", "LoadTextureLevel 1 ...").
// Calls that matter to no test are written down by name only.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "ground/kw_unknown.h"

namespace gfx2dtest {

class RecordingDriver : public cIKWGDriver, public cIKWGWindowModeSizeExtension, public cJNRefCount {
public:
    RecordingDriver() {
        for (const auto& [w, h] : {std::pair<uint32, uint32>{1024, 768}, {800, 600}})
            for (const uint8 full : {uint8(1), uint8(0)}) {
                sGDMode mode;
                mode.index = int32(modes.size());
                mode.width = w;
                mode.height = h;
                mode.bitsPerPixel = 32;
                mode.fullScreen = full;
                modes.push_back(mode);
            }
    }

    bool QueryInterface(uint32 iid, void** out) override {
        if (out != nullptr && iid == kIKWGWindowModeSizeExtensionIID && resizable) {
            *out = static_cast<cIKWGWindowModeSizeExtension*>(this);
            AddRef();
            return true;
        }
        if (out == nullptr || (iid != kIKWGDriverIID && iid != kIKWUnknownIID))
            return false;
        *out = static_cast<cIKWGDriver*>(this);
        AddRef();
        return true;
    }
    // The mode in use in a window takes the size (the real driver's smallest size is not kept).
    bool ResizeWindowMode(uint32 width, uint32 height) override {
        Note("ResizeWindowMode " + std::to_string(width) + " " + std::to_string(height));
        if (current < 0 || modes[size_t(current)].fullScreen != 0)
            return false;
        modes[size_t(current)].width = width;
        modes[size_t(current)].height = height;
        viewport = sGDRect(0, 0, int32(width), int32(height));
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // ---- What the tests look at ----
    uint32 CountVideoModes() override { return initialised ? uint32(modes.size()) : 0; }
    bool GetVideoModeInfo(uint32 index, sGDMode& mode) override {
        if (index >= CountVideoModes())
            return false;
        mode = modes[index];
        return true;
    }
    bool GetVideoModeInfo(sGDMode& mode) override {
        if (current < 0)
            return false;
        mode = modes[size_t(current)];
        mode.alphaMask = 0xFF000000u;
        mode.redMask = 0x00FF0000u;
        mode.greenMask = 0x0000FF00u;
        mode.blueMask = 0x000000FFu;
        mode.hardwareAccelerated = 1;
        return true;
    }
    bool SetVideoMode(int32 index, void*, bool, bool) override {
        Note("SetVideoMode " + std::to_string(index));
        if (index == -1) {
            current = -1;
            return true;
        }
        if (failModes || index < 0 || uint32(index) >= modes.size()) {
            error = kGDErrorDisplay;
            return false;
        }
        current = index;
        viewport = sGDRect(0, 0, int32(modes[size_t(index)].width), int32(modes[size_t(index)].height));
        return true;
    }
    uint32 GetError() override {
        const uint32 e = error;
        error = kGDErrorNone;
        return e;
    }
    uint32 CreateTexture(eGDInternalTextureFormat format, uint32 w, uint32 h, uint32 levels,
                         eGDTextureHintFlags hints) override {
        Note("CreateTexture " + std::to_string(format) + " " + std::to_string(w) + "x" + std::to_string(h) +
             " " + std::to_string(levels) + " " + std::to_string(hints));
        ++liveTextures;
        // The real driver hands out the handle of a texture it could not make, with an error.
        if (refuseTextures)
            error = kGDErrorResource;
        return ++lastTexture;
    }
    void DeleteTextures(int32 count, const uint32*) override {
        Note("DeleteTextures " + std::to_string(count));
        liveTextures -= count;
    }
    bool LoadTextureLevel(uint32 id, uint32 level, uint32 x, uint32 y, uint32 w, uint32 h,
                          eGDTextureFormat format, eGDType type, uint32 rowLength,
                          const void* data) override {
        Note("LoadTextureLevel " + std::to_string(id) + " " + std::to_string(level) + " " +
             std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h) +
             " " + std::to_string(format) + "/" + std::to_string(type) + " row " + std::to_string(rowLength));
        uploads.push_back({id, x, y, w, h, rowLength, static_cast<const uint8*>(data)});
        return true;
    }
    sGDRect GetViewport() override { return viewport; }
    void SetViewport() override {
        Note("SetViewport");
        if (current >= 0)
            viewport =
                sGDRect(0, 0, int32(modes[size_t(current)].width), int32(modes[size_t(current)].height));
    }
    void SetViewport(uint32 x, uint32 y, uint32 w, uint32 h) override {
        Note("SetViewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
             std::to_string(h));
        viewport = sGDRect(int32(x), int32(y), int32(x + w), int32(y + h));
    }
    bool IsDeviceReady() override { return deviceReady; }
    uint32 GetKWCLSID() override { return classId; }
    const char* GetDriverInfo() override { return "Recording driver\nline two\nline three\n"; }
    bool Init() override {
        Note("Init");
        initialised = true;
        if (failInit)
            error = kGDErrorFailed;
        return !failInit;
    }
    bool Shutdown() override {
        Note("Shutdown");
        return true;
    }
    void InterleavedArrays(eGDVertexFormat format, int32 stride, const void* data) override {
        Note("InterleavedArrays " + std::to_string(format) + " " + std::to_string(stride));
        arrays = static_cast<const uint8*>(data);
        arrayStride = stride;
    }
    void DrawArrays(eGDPrimType type, int32 first, int32 count) override {
        Note("DrawArrays " + std::to_string(type) + " " + std::to_string(first) + " " +
             std::to_string(count));
        for (int32 i = 0; i < count && arrays; ++i) {
            sVF_V3F_C4UB_T2F v;
            std::memcpy(&v, arrays + size_t(first + i) * size_t(arrayStride), sizeof v);
            vertices.push_back(v);
        }
    }
    void DrawElements(eGDPrimType type, int32 count, eGDType indexType, const void* indices) override {
        Note("DrawElements " + std::to_string(type) + " " + std::to_string(count) + " " +
             std::to_string(indexType));
        const auto* list = static_cast<const uint16*>(indices);
        for (int32 i = 0; i < count && arrays && indexType == kGDTypeUnsignedShort; ++i) {
            sVF_V3F_C4UB_T2F v;
            std::memcpy(&v, arrays + size_t(list[i]) * sizeof v, sizeof v);
            vertices.push_back(v);
        }
    }
    void Enable(eGDDriverState state) override { Note("Enable " + std::to_string(state)); }
    void Disable(eGDDriverState state) override { Note("Disable " + std::to_string(state)); }
    bool IsEnabled(eGDDriverState) override { return false; }
    void AlphaFunc(eGDTestFunc func, float reference) override {
        char text[64];
        std::snprintf(text, sizeof text, "AlphaFunc %u %.3f", uint32(func), double(reference));
        Note(text);
    }
    void BlendFunc(eGDBlend s, eGDBlend d) override {
        Note("BlendFunc " + std::to_string(s) + " " + std::to_string(d));
    }
    void TexEnv(eGDTextureEnvTarget, eGDTextureEnvParamType, eGDTextureEnvModeParam mode) override {
        Note("TexEnv " + std::to_string(mode));
    }
    void TexEnv(eGDTextureEnvTarget, eGDTextureEnvParamType, const float*) override { Note("TexEnv colour"); }
    void SetTexture(uint32 id, uint32 stage) override {
        Note("SetTexture " + std::to_string(id) + " " + std::to_string(stage));
    }
    void TexParameter(eGDTextureTarget, eGDTextureParamType type, eGDTextureParam value) override {
        Note("TexParameter " + std::to_string(type) + " " + std::to_string(value));
    }
    void MatrixMode(eGDMatrixTarget target) override { Note("MatrixMode " + std::to_string(target)); }
    void LoadMatrix(const float* m) override {
        Note("LoadMatrix");
        matrix.assign(m, m + 16);
    }
    void LoadIdentity() override { Note("LoadIdentity"); }
    void Flush() override {
        Note("Flush");
        ++flushes;
    }
    void Clear(uint32 mask) override { Note("Clear " + std::to_string(mask)); }
    void ClearColor(float, float, float, float) override { Note("ClearColor"); }
    void TexStage(uint32 stage) override { Note("TexStage " + std::to_string(stage)); }

    // ---- The rest: their names only ----
    eGDVertexFormat MakeVertexFormat(uint32, const eGDElementType*) override {
        Note("MakeVertexFormat");
        return eGDVertexFormat(0);
    }
    eGDVertexFormat MakeVertexFormat(eGDVertexFormat) override {
        Note("MakeVertexFormat");
        return eGDVertexFormat(0);
    }
    uint32 VertexFormatStride(eGDVertexFormat) override {
        Note("VertexFormatStride");
        return uint32(0);
    }
    uint32 VertexFormatElementOffset(eGDVertexFormat, eGDElementType, uint32) override {
        Note("VertexFormatElementOffset");
        return uint32(0);
    }
    uint32 VertexFormatNumElements(eGDVertexFormat, eGDElementType) override {
        Note("VertexFormatNumElements");
        return uint32(0);
    }
    void ClearDepth(double) override { Note("ClearDepth"); }
    void ClearStencil(int32) override { Note("ClearStencil"); }
    void ColorMask(bool) override { Note("ColorMask"); }
    void DepthFunc(eGDTestFunc) override { Note("DepthFunc"); }
    void DepthMask(bool) override { Note("DepthMask"); }
    void StencilFunc(eGDTestFunc, int32, uint32) override { Note("StencilFunc"); }
    void StencilMask(uint32) override { Note("StencilMask"); }
    void StencilOp(eGDStencilOp, eGDStencilOp, eGDStencilOp) override { Note("StencilOp"); }
    void ShadeModel(eGDShade) override { Note("ShadeModel"); }
    void BindTexture(eGDTextureTarget, uint32) override { Note("BindTexture"); }
    void TexImage2D(eGDTextureTarget, int32, eGDInternalTextureFormat, int32, int32, int32, eGDTextureFormat,
                    eGDType, const void*) override {
        Note("TexImage2D");
    }
    void PixelStore(eGDParameter, int32) override { Note("PixelStore"); }
    void Fog(eGDFogParamType, eGDFogParam) override { Note("Fog"); }
    void Fog(eGDFogParamType, const float*) override { Note("Fog"); }
    void ColorMultiplier(float, float, float) override { Note("ColorMultiplier"); }
    void AlphaMultiplier(float) override { Note("AlphaMultiplier"); }
    void EnableVertexColors(bool, bool) override { Note("EnableVertexColors"); }
    void GenTextures(int32, uint32*) override { Note("GenTextures"); }
    bool IsTexture(uint32) override {
        Note("IsTexture");
        return false;
    }
    void PrioritizeTextures(int32, const uint32*, const float*) override { Note("PrioritizeTextures"); }
    bool AreTexturesResident(int32, const uint32*, bool*) override {
        Note("AreTexturesResident");
        return false;
    }
    void GetBoolean(eGDParameter, bool*) override { Note("GetBoolean"); }
    void GetInteger(eGDParameter, int32*) override { Note("GetInteger"); }
    void GetFloat(eGDParameter, float*) override { Note("GetFloat"); }
    void TexStageCoord(eGDTexCoordSource) override { Note("TexStageCoord"); }
    void TexStageMatrix(const float*, uint32, uint32, eGDTexMatFlags) override { Note("TexStageMatrix"); }
    void TexStageCombine(eGDTextureStageCombineParamType, eGDTextureStageCombineModeParam) override {
        Note("TexStageCombine");
    }
    void TexStageCombine(eGDTextureStageCombineSourceParamType, eGDTextureStageCombineSourceParam) override {
        Note("TexStageCombine");
    }
    void TexStageCombine(eGDTextureStageCombineOperandParamType, eGDBlend) override {
        Note("TexStageCombine");
    }
    void TexStageCombine(eGDTextureStageCombineScaleParamType, eGDTextureStageCombineScaleParam) override {
        Note("TexStageCombine");
    }
    uint32 GetTexture(uint32) override {
        Note("GetTexture");
        return uint32(0);
    }
    void SetCombiner(const cGDCombiner&, uint32) override { Note("SetCombiner"); }
    void PolygonOffset(uint32) override { Note("PolygonOffset"); }
    bool BitBlt(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                const void*) override {
        Note("BitBlt");
        return false;
    }
    bool StretchBlt(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                    const void*) override {
        Note("StretchBlt");
        return false;
    }
    bool BitBltAlpha(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                     const void*) override {
        Note("BitBltAlpha");
        return false;
    }
    bool StretchBltAlpha(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*,
                         bool, const void*) override {
        Note("StretchBltAlpha");
        return false;
    }
    bool BitBltAlphaModulate(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                             const void*, uint32) override {
        Note("BitBltAlphaModulate");
        return false;
    }
    bool StretchBltAlphaModulate(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType,
                                 const void*, bool, const void*, uint32) override {
        Note("StretchBltAlphaModulate");
        return false;
    }
    uint32 Punt(uint32, void*) override {
        Note("Punt");
        return uint32(0);
    }

    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    void Forget() {
        calls.clear();
        vertices.clear();
        uploads.clear();
        flushes = 0;
    }

    struct Upload {
        uint32 id, x, y, w, h, rowLength;
        const uint8* data;
    };

    std::vector<sGDMode> modes;
    std::vector<std::string> calls;
    std::vector<sVF_V3F_C4UB_T2F> vertices; // every vertex drawn, in order
    std::vector<Upload> uploads;
    std::vector<float> matrix;
    sGDRect viewport{0, 0, 1024, 768};
    int32 current = -1;
    uint32 error = kGDErrorNone;
    uint32 classId = 0xbadb6906;
    uint32 lastTexture = 0;
    int32 liveTextures = 0;
    int32 flushes = 0;
    bool deviceReady = true;
    bool initialised = false;
    bool failInit = false;
    bool failModes = false;
    bool refuseTextures = false; // texture creation fails with the resource error
    bool resizable = true; // answers the window-mode size extension
    const uint8* arrays = nullptr;
    int32 arrayStride = 24;

private:
    void Note(const std::string& text) { calls.push_back(text); }
};

} // namespace gfx2dtest

// The one 3D driver of the program: the object behind cIKWGDriver and its extensions. Each call of
// the OpenGL-shaped interface becomes calls on the Direct3D 7 style device and DirectDraw objects
// (gdriver/gl/), which in turn set OpenGL state and draw; the viewport and scissor go to OpenGL
// directly. Draws are queued by the primitive manager and drawn before the next state change that
// the device must see in order, and at the end of the frame (Flush). Texture-stage settings only
// mark the stage dirty and reach the device before the next draw.
//
// The device of this platform is never lost, but the driver keeps the protocol for a display that
// goes away: Flush notices it, swaps in a device that draws nothing, posts kGDMessageDeviceLost, and
// rebuilds the device and posts kGDMessageDeviceRecreateTextures and kGDMessageDeviceRestored once the
// display is back.
//
// The pieces live in several files: gdriver.cpp (state, drawing, lighting, the frame), gdriver_setup.cpp
// (video modes, device set-up, scenes), gdriver_textures.cpp (textures and stages), gdriver_regions.cpp
// (buffer regions and the snapshot).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gdriver/driver/kgl_dx7_d3dx.h"
#include "gdriver/driver/texture_stage_data.h"
#include "gdriver/gl/d3d7_interfaces.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "ground/kw_unknown.h"

namespace nKGLDX7 {

class cPrimitiveManager;
class cTextureManager;
struct cDXTextureFormatInfo;

inline constexpr const char* kDriverInfoPrefix = "Ostrel 3D GDriver\nDirectX\n2.0\n";

// A video mode with the device index the context receives.
struct sGDModeD3D {
    sGDMode mode;
    int32 deviceIndex = -1;
};

// The Direct3D primitive type of an interface primitive type (quads and quad strips become lists).
uint32 LookupPrimitiveType(eGDPrimType type);
// A float colour channel or reference (0 to 1) as a byte: n = round(value x 256), byte = n - (n >> 8).
// Values outside 0 to 1 are clamped first.
uint32 ColorToByte(float value);
// Four channels as the packed colour 0xAARRGGBB.
uint32 PackColor(float red, float green, float blue, float alpha);

class cGDriver final : public cIKWGBufferRegionExtension,
                       public cIKWGSnapshotExtension,
                       public cIKWGWindowModeSizeExtension,
                       public cIKWGDriverLightingExtension,
                       public cIKWGDriver,
                       public cJNRefCount {
public:
    cGDriver();
    cGDriver(const cGDriver&) = delete;
    cGDriver& operator=(const cGDriver&) = delete;

    // ---- cIKWUnknown ----
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override;

    // ---- cIKWGDriver ----
    void DrawArrays(eGDPrimType type, int32 first, int32 count) override;
    void DrawElements(eGDPrimType type, int32 count, eGDType indexType, const void* indices) override;
    void InterleavedArrays(eGDVertexFormat format, int32 stride, const void* data) override;
    eGDVertexFormat MakeVertexFormat(uint32 count, const eGDElementType* elements) override;
    eGDVertexFormat MakeVertexFormat(eGDVertexFormat format) override;
    uint32 VertexFormatStride(eGDVertexFormat format) override;
    uint32 VertexFormatElementOffset(eGDVertexFormat format, eGDElementType element, uint32 index) override;
    uint32 VertexFormatNumElements(eGDVertexFormat format, eGDElementType element) override;
    void Clear(uint32 mask) override;
    void ClearColor(float red, float green, float blue, float alpha) override;
    void ClearDepth(double depth) override;
    void ClearStencil(int32 value) override;
    void ColorMask(bool on) override;
    void DepthFunc(eGDTestFunc func) override;
    void DepthMask(bool on) override;
    void StencilFunc(eGDTestFunc func, int32 reference, uint32 mask) override;
    void StencilMask(uint32 mask) override;
    void StencilOp(eGDStencilOp fail, eGDStencilOp depthFail, eGDStencilOp pass) override;
    void BlendFunc(eGDBlend source, eGDBlend destination) override;
    void AlphaFunc(eGDTestFunc func, float reference) override;
    void ShadeModel(eGDShade shade) override;
    void BindTexture(eGDTextureTarget target, uint32 id) override;
    void TexImage2D(eGDTextureTarget target, int32 level, eGDInternalTextureFormat internalFormat, int32 width,
                    int32 height, int32 border, eGDTextureFormat format, eGDType type, const void* data) override;
    void PixelStore(eGDParameter parameter, int32 value) override;
    void TexEnv(eGDTextureEnvTarget target, eGDTextureEnvParamType type, eGDTextureEnvModeParam mode) override;
    void TexEnv(eGDTextureEnvTarget target, eGDTextureEnvParamType type, const float* rgba) override;
    void TexParameter(eGDTextureTarget target, eGDTextureParamType type, eGDTextureParam value) override;
    void Fog(eGDFogParamType type, eGDFogParam mode) override;
    void Fog(eGDFogParamType type, const float* values) override;
    void ColorMultiplier(float red, float green, float blue) override;
    void AlphaMultiplier(float alpha) override;
    void EnableVertexColors(bool ambient, bool diffuse) override;
    void GenTextures(int32 count, uint32* ids) override;
    void DeleteTextures(int32 count, const uint32* ids) override;
    bool IsTexture(uint32 id) override;
    void PrioritizeTextures(int32 count, const uint32* ids, const float* priorities) override;
    bool AreTexturesResident(int32 count, const uint32* ids, bool* resident) override;
    void MatrixMode(eGDMatrixTarget target) override;
    void LoadMatrix(const float* matrix) override;
    void LoadIdentity() override;
    void Flush() override;
    void Enable(eGDDriverState state) override;
    void Disable(eGDDriverState state) override;
    bool IsEnabled(eGDDriverState state) override;
    void GetBoolean(eGDParameter, bool*) override {}
    void GetInteger(eGDParameter parameter, int32* out) override;
    void GetFloat(eGDParameter, float*) override {}
    uint32 GetError() override;
    void TexStage(uint32 stage) override;
    void TexStageCoord(eGDTexCoordSource source) override;
    void TexStageMatrix(const float* matrix, uint32 unused, uint32 count, eGDTexMatFlags flags) override;
    void TexStageCombine(eGDTextureStageCombineParamType type, eGDTextureStageCombineModeParam mode) override;
    void TexStageCombine(eGDTextureStageCombineSourceParamType type, eGDTextureStageCombineSourceParam source) override;
    void TexStageCombine(eGDTextureStageCombineOperandParamType type, eGDBlend operand) override;
    void TexStageCombine(eGDTextureStageCombineScaleParamType type, eGDTextureStageCombineScaleParam scale) override;
    void SetTexture(uint32 id, uint32 stage) override;
    uint32 GetTexture(uint32 stage) override;
    uint32 CreateTexture(eGDInternalTextureFormat format, uint32 width, uint32 height, uint32 levels,
                         eGDTextureHintFlags hints) override;
    bool LoadTextureLevel(uint32 id, uint32 level, uint32 x, uint32 y, uint32 width, uint32 height,
                          eGDTextureFormat format, eGDType type, uint32 rowLength, const void* data) override;
    void SetCombiner(const cGDCombiner& combiner, uint32 stage) override;
    uint32 CountVideoModes() override;
    bool GetVideoModeInfo(uint32 index, sGDMode& mode) override;
    bool GetVideoModeInfo(sGDMode& mode) override;
    bool SetVideoMode(int32 index, void* windowProcedure, bool unused, bool option) override;
    void PolygonOffset(uint32 bias) override;
    bool BitBlt(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*) override;
    bool StretchBlt(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                    const void*) override;
    bool BitBltAlpha(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*) override;
    bool StretchBltAlpha(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                         const void*) override;
    bool BitBltAlphaModulate(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*,
                             uint32) override;
    bool StretchBltAlphaModulate(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*,
                                 bool, const void*, uint32) override;
    void SetViewport() override;
    void SetViewport(uint32 x, uint32 y, uint32 width, uint32 height) override;
    sGDRect GetViewport() override;
    const char* GetDriverInfo() override { return mDriverInfo.c_str(); }
    uint32 GetKWCLSID() override;
    bool Init() override;
    bool Shutdown() override;
    bool IsDeviceReady() override { return !mDeviceLost; }
    uint32 Punt(uint32, void*) override { return 0; }

    // ---- cIKWGDriverLightingExtension ----
    void EnableLighting(bool on) override;
    void EnableLight(uint32 index, bool on) override;
    void LightModelAmbient(float red, float green, float blue, float alpha) override;
    void LightColor(uint32 light, uint32 which, const float* rgba) override;
    void LightColor(uint32 light, const float* ambient, const float* diffuse, const float* specular) override;
    void LightPosition(uint32, const float*) override {}
    void LightDirection(uint32, const float*) override {}
    void MaterialColor(uint32 which, const float* values) override;
    void MaterialColor(const float* ambient, const float* diffuse, const float* specular, const float* emissive,
                       float power) override;

    // ---- cIKWGBufferRegionExtension ----
    bool BufferRegionEnabled() override { return true; }
    uint32 NewBufferRegion(eGDBufferRegionType type) override;
    bool DeleteBufferRegion(uint32 handle) override;
    bool ReadBufferRegion(uint32 handle, int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) override;
    bool DrawBufferRegion(uint32 handle, int32 x, int32 y, int32 w, int32 h, int32 dx, int32 dy) override;
    bool IsBufferRegion(uint32 handle) const override;
    bool CanDoPartialRegionWrites() const override { return true; }
    bool CanDoOffsetReads() const override { return true; }
    bool DeleteAllBufferRegions();

    // ---- cIKWGSnapshotExtension ----
    cIKWBuffer* CopyColorBuffer(int32 x, int32 y, int32 w, int32 h, cIKWBuffer* buffer) override;

    // ---- cIKWGWindowModeSizeExtension (gdriver_setup.cpp) ----
    bool ResizeWindowMode(uint32 width, uint32 height) override;

    // Applies every dirty texture stage without flushing (the primitive manager's draws call it).
    void ApplyTextureState();
    // Where the lost-device messages go (tests); by default message server 2.
    using MessagePoster = std::function<void(uint32 type)>;
    void SetMessagePoster(MessagePoster poster) { mPostMessage = std::move(poster); }
    // The device in use, and the DirectDraw and Direct3D objects it came from (tests).
    IDirect3DDevice7* Device() const { return mDevice; }
    IDirectDraw7* DirectDraw() const { return mDirectDraw; }
    IDirect3D7* Direct3D() const { return mDirect3D; }

private:
    ~cGDriver() override;

    // The rule for a device result: success changes nothing; a lost surface is no error; any other
    // failure is error 1.
    void RecordResult(uint32 result);
    void SetError(uint32 code) { mError = code; }
    void FlushFirst();
    uint32 FlushPrimitives();
    // The primitive manager's room for `count` indices, with the result of the draw it may make first.
    uint16* TakeIndices(uint32 count);
    void SetRenderState(uint32 state, uint32 value);
    // Enable and Disable in one, written into each (the state calls stay as short as they were).
    template <bool on> [[gnu::always_inline]] void Switch(eGDDriverState state);
    void SetLightingFlag();
    void QueueDraw(eGDPrimType type, uint32 count, const uint8* vertices, uint32 indexCount,
                   const uint16* indices);
    bool HasStencil() const { return mCurrentMode.mode.stencil != 0; }
    void PostMessage(uint32 type);
    void MarkStageDirty(cTextureStageData& stage);

    // Set-up (gdriver_setup.cpp).
    void InitViewport();
    void ShutdownViewport();
    // Makes the mode at `index` the one in use and opens the display and the device for it; false,
    // with no window, when either cannot be had.
    bool OpenMode(uint32 index);
    bool SetupViewport();
    void DestroyViewport();
    bool Initialize3DEnvironment();
    // The device viewport read back, the viewport rectangle and the pixel-space projection set.
    void TakeDeviceViewport();
    uint32 SetupD3DX();
    bool GetDeviceProperties(std::vector<cDXTextureFormatInfo>& formats);
    void Cleanup3DEnvironment();
    void BeginScene();
    void EndScene();
    void SetDefaultD3DDeviceState();
    void BuildDriverInfo(cKGLDX7D3DX* context);

    cTextureManager* mTextures = nullptr;
    cPrimitiveManager* mPrimitives = nullptr;

    IDirectDraw7* mDirectDraw = nullptr;
    IDirect3D7* mDirect3D = nullptr;
    IDirect3DDevice7* mDevice = nullptr;
    IDirectDrawSurface7* mPrimary = nullptr;
    IDirectDrawSurface7* mRenderTarget = nullptr;
    IDirectDrawSurface7* mZBuffer = nullptr;
    IDirectDrawSurface7* mOtherSurface = nullptr;
    cKGLDX7D3DX* mContext = nullptr;

    sD3DDeviceDesc7 mDeviceDesc;
    sD3DViewport7 mDeviceViewport;
    std::vector<sGDModeD3D> mModes;
    uint32 mModeCount = 0;
    uint32 mModeGeneration = 0; // the display's listing the modes were taken from
    sGDModeD3D mCurrentMode;
    bool mHasWindow = false;
    sGDRect mWindowRect;
    sGDRect mViewportRect;
    std::string mDriverInfo = kDriverInfoPrefix;

    uint32 mError = 0;
    uint32 mCurrentStage = 0;
    uint32 mStageCount = 0;
    std::vector<cTextureStageData> mStages;
    bool mTextureStateDirty = false;
    bool mBoundTexture = false;
    int32 mUnpackRowLength = 0;

    uint32 mClearColor = 0;
    float mClearDepth = 1.0f;
    int32 mClearStencil = 0;

    eGDVertexFormat mVertexFormat = kGDVertexFormatNone;
    uint32 mStride = 0;
    uint32 mFormatStride = 0;
    const uint8* mVertexData = nullptr;
    bool mArraysSet = false;
    eGDMatrixTarget mMatrixMode = kGDMatrixModelView;

    bool mInScene = false;
    bool mDeviceLost = false;
    bool mInitialized = false;
    bool mDeviceReady = false;
    bool mWindowed = false;
    bool mContextOption = true;
    int32 mDeviceIndex = -1;

    sD3DMaterial7 mMaterial;
    std::vector<sD3DLight7> mLights;
    bool mLighting = false;
    // The colour multiplier (the ambient light while lighting carries the multipliers); white until
    // ColorMultiplier sets another.
    float mColorMultiplier[3] = {1.0f, 1.0f, 1.0f};
    bool mVertexColorsAmbient = true;
    bool mVertexColorsDiffuse = true;

    // Buffer regions (gdriver_regions.cpp): identifier (-1 free), type, surface, size.
    struct sRegion {
        int32 id = -1;
        eGDBufferRegionType type = kColor;
        IDirectDrawSurface7* surface = nullptr;
        int32 width = 0;
        int32 height = 0;
    };
    std::vector<sRegion> mRegions;
    // The snapshot's probe of the render target: made once per driver.
    bool mRenderTargetProbed = false;
    bool mRenderTargetLockable = false;
    bool LockRenderTarget(sDDSurfaceDesc& desc);

    MessagePoster mPostMessage;
};

// The driver's class factory: a new driver's cIKWGDriver face (no reference added yet).
cIKWGDriver* KWCOM_CreatecKGLDriverDX7();
uint32 KWCOM_cKGLDriverDX7CLSID();

} // namespace nKGLDX7

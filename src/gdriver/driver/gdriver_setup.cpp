// Video modes, device set-up, default device state and scenes of the driver (see gdriver.h).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "framework/object/ref_slot.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/driver/primitive_manager.h"
#include "gdriver/driver/texture_manager.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/gl/mac_opengl.h"
#include "os/alerts.h"

namespace nKGLDX7 {
namespace {

constexpr float kSetupIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Pixel formats that are no plain colour texture: alpha only, palettes, compressed, YUV, depth ...
constexpr uint32 kNotATextureFormat = 0xebe3a;

struct FormatSearch {
    std::vector<cDXTextureFormatInfo>* formats;
    bool dxtFound;
};

uint32 SurfaceFormatEnumerator(const sDDPixelFormat* format, void* context) {
    auto& search = *static_cast<FormatSearch*>(context);
    cDXTextureFormatInfo info;
    info.alphaMask = format->alphaMask;
    info.redMask = format->redMask;
    info.greenMask = format->greenMask;
    info.blueMask = format->blueMask;
    info.flags = format->flags;
    info.fourCC = format->fourCC;
    info.bitsPerPixel = format->bitCount;
    if (format->flags & kDDPFFourCC) {
        const char digit = char(format->fourCC >> 24);
        if ((format->fourCC & 0x00ffffff) != (kFourCCDXT1 & 0x00ffffff) || digit < '1' || digit > '5')
            return 1;
        info.formatIndex = 9 + uint32(digit - '1');
        search.dxtFound = true;
    } else {
        if ((format->flags & kDDPFRGB) == 0 || (format->flags & kNotATextureFormat) != 0 || format->bitCount < 9)
            return 1;
        bool matched = false;
        for (int32 index = 8; index >= 0 && !matched; --index) {
            const cTextureFormatTemplate& t = kTextureFormatTemplates[index];
            if (t.bits == format->bitCount && t.alpha == format->alphaMask && t.red == format->redMask &&
                t.green == format->greenMask && t.blue == format->blueMask) {
                info.formatIndex = uint32(index);
                matched = true;
            }
        }
        if (!matched)
            return 1;
    }
    info.colorBits = uint32(std::popcount(info.redMask | info.greenMask | info.blueMask));
    info.alphaBits = uint32(std::popcount(info.alphaMask));
    search.formats->push_back(info);
    return 1;
}

} // namespace

// ---- Video modes ----

uint32 cGDriver::CountVideoModes() {
    if (mModeCount != 0 && mModeGeneration == MacDisplay::ModeListGeneration())
        return mModeCount;
    // Taken again when the display lists its modes again (a display chosen once the game's window
    // is up): the modes offered are those of the display the game is on.
    mModes.clear();
    mModeGeneration = MacDisplay::ModeListGeneration();
    const int32 displayModes = MacDisplay::GetNumModes();
    for (int32 n = 0; n < displayModes; ++n) {
        int32 width = 0, height = 0, depth = 0;
        if (!MacDisplay::GetNthMode(n, width, height, depth))
            continue;
        // Each display mode gives a full-screen mode and a mode in a window; a size asked for a
        // window that the display has no mode of gives the mode in a window only.
        for (const uint8 fullScreen : {uint8(1), uint8(0)}) {
            if (fullScreen != 0 && MacDisplay::IsWindowOnlyMode(n))
                continue;
            sGDModeD3D record;
            record.mode.index = int32(mModes.size());
            record.mode.width = uint32(width);
            record.mode.height = uint32(height);
            record.mode.bitsPerPixel = uint32(depth);
            record.mode.enumerated = 1;
            record.mode.fullScreen = fullScreen;
            record.deviceIndex = mDeviceIndex;
            mModes.push_back(record);
        }
    }
    // The mode in use keeps an index in the new list: its own entry, or one added for it.
    if (mCurrentMode.mode.index >= 0) {
        const sGDMode& current = mCurrentMode.mode;
        auto same = std::find_if(mModes.begin(), mModes.end(), [&current](const sGDModeD3D& m) {
            return m.mode.width == current.width && m.mode.height == current.height &&
                   m.mode.bitsPerPixel == current.bitsPerPixel && m.mode.fullScreen == current.fullScreen;
        });
        mCurrentMode.mode.index = same != mModes.end() ? same->mode.index : int32(mModes.size());
        if (same == mModes.end())
            mModes.push_back(mCurrentMode);
        else
            *same = mCurrentMode;
    }
    mModeCount = uint32(mModes.size());
    return mModeCount;
}

bool cGDriver::GetVideoModeInfo(uint32 index, sGDMode& mode) {
    if (index >= mModeCount) {
        SetError(kGDErrorBadValue);
        return false;
    }
    mode = mModes[index].mode;
    return true;
}

bool cGDriver::GetVideoModeInfo(sGDMode& mode) {
    mode = mCurrentMode.mode;
    return true;
}

bool cGDriver::SetVideoMode(int32 index, void*, bool, bool option) {
    EndScene();
    if (index == -1) {
        if (mCurrentMode.mode.index != -1 && mHasWindow) {
            DestroyViewport();
            mHasWindow = false;
            mCurrentMode.mode.index = -1;
        }
        return true;
    }
    mContextOption = option;
    if (index < 0 || uint32(index) >= mModeCount) {
        SetError(kGDErrorBadValue);
        return false;
    }
    if (mCurrentMode.mode.index != -1)
        SetVideoMode(-1, nullptr, false, option);
    if (!OpenMode(uint32(index)) && mModes[uint32(index)].mode.fullScreen != 0) {
        // A full screen the display will not switch to (or draw in) falls back to a window of the
        // same size, which every full-screen mode has beside it: the game goes on, and the mode in
        // use says it is a window.
        const sGDMode asked = mModes[uint32(index)].mode;
        const std::string reason = MacDisplay::LastError();
        const auto window = std::find_if(mModes.begin(), mModes.end(), [&asked](const sGDModeD3D& m) {
            return m.mode.fullScreen == 0 && m.mode.width == asked.width && m.mode.height == asked.height &&
                   m.mode.bitsPerPixel == asked.bitsPerPixel;
        });
        if (window != mModes.end() && OpenMode(uint32(window - mModes.begin())))
            MacDebug::MessageToConsole("The display could not be set to %u x %u full screen%s%s%s; the game runs in "
                                       "a window of %u x %u.",
                                       asked.width, asked.height, reason.empty() ? "" : " (", reason.c_str(),
                                       reason.empty() ? "" : ")", asked.width, asked.height);
    }
    if (!mHasWindow) {
        SetError(kGDErrorDisplay);
        mCurrentMode.mode.index = -1;
        return false;
    }
    return true;
}

bool cGDriver::OpenMode(uint32 index) {
    mCurrentMode = mModes[index];
    mWindowed = mCurrentMode.mode.fullScreen == 0;
    if (MacDisplay::SetupDisplay(mWindowed, int32(mCurrentMode.mode.width), int32(mCurrentMode.mode.height)) == 0) {
        mHasWindow = true;
        if (!SetupViewport()) {
            DestroyViewport();
            mHasWindow = false;
        }
    }
    return mHasWindow;
}

// ---- Set-up and tear-down ----

bool cGDriver::Init() {
    mError = kGDErrorNone;
    if (!mInitialized) {
        mInitialized = true;
        mCurrentStage = 0;
        mStageCount = 0;
        mCurrentMode.mode.index = -1;
        InitViewport();
    }
    return true;
}

bool cGDriver::Shutdown() {
    if (!mInitialized)
        return true;
    mInitialized = false;
    ShutdownViewport();
    return true;
}

void cGDriver::BuildDriverInfo(cKGLDX7D3DX* context) {
    mDriverInfo = kDriverInfoPrefix;
    sDDDeviceIdentifier2 id;
    if (!context || context->GetDD()->GetDeviceIdentifier(&id, 0) != kD3DOk)
        return;
    char line[512];
    mDriverInfo += id.driver;
    mDriverInfo += '\n';
    std::snprintf(line, sizeof line, "%u.%u.%u.%u, GUID: %X-%X-%X-%02X%02X-%02X%02X%02X%02X%02X%02X\n",
                  id.driverVersionHigh >> 16, id.driverVersionHigh & 0xffff, id.driverVersionLow >> 16,
                  id.driverVersionLow & 0xffff,
                  unsigned(id.deviceGuid[0] | id.deviceGuid[1] << 8 | id.deviceGuid[2] << 16 |
                           unsigned(id.deviceGuid[3]) << 24),
                  unsigned(id.deviceGuid[4] | id.deviceGuid[5] << 8), unsigned(id.deviceGuid[6] | id.deviceGuid[7] << 8),
                  id.deviceGuid[8], id.deviceGuid[9], id.deviceGuid[10], id.deviceGuid[11], id.deviceGuid[12],
                  id.deviceGuid[13], id.deviceGuid[14], id.deviceGuid[15]);
    mDriverInfo += line;
    mDriverInfo += id.description;
    mDriverInfo += '\n';
    std::snprintf(line, sizeof line, "Vendor: %04x, Device: %04x, Board: %04x, Chipset: %04x\n", id.vendorId,
                  id.deviceId, id.subSysId, id.revision);
    mDriverInfo += line;
}

void cGDriver::InitViewport() {
    mModeCount = 0;
    mModes.clear();
    if (!MacDisplay::IsInitialized())
        MacDisplay::Initialize();
    cKGLDX7D3DX* context = nullptr;
    if (CreateKGLD3DXContextInfoOnly(&context) != kD3DOk) {
        SetError(kGDErrorDisplay);
        return;
    }
    BuildDriverInfo(context);
    context->Release();
}

void cGDriver::ShutdownViewport() {
    SetVideoMode(-1, nullptr, false, mContextOption);
    mModes.clear();
    mModeCount = 0;
    for (IDirectDrawSurface7** surface : {&mPrimary, &mRenderTarget, &mZBuffer})
        JNReleaseSlot(*surface);
    JNReleaseSlot(mDevice);
    JNReleaseSlot(mDirect3D);
    JNReleaseSlot(mDirectDraw);
}

bool cGDriver::SetupViewport() {
    EndScene();
    if (!Initialize3DEnvironment())
        return false;
    std::vector<cDXTextureFormatInfo> formats;
    const bool properties = GetDeviceProperties(formats);
    mModes[uint32(mCurrentMode.mode.index)] = mCurrentMode;
    if (properties) {
        mTextures->Init(mDirectDraw, mDevice, formats);
        mPrimitives->Init(this, mDirectDraw, mDirect3D, mDevice);
        SetDefaultD3DDeviceState();
        int32 left = 0, top = 0, right = 0, bottom = 0;
        MacDisplay::GetWindowRect(left, top, right, bottom);
        mWindowRect = {left, top, right, bottom};
        mDeviceReady = true;
        // The device is a new one, whatever became of the one a lost display took with it: its
        // mode is not waiting for that display to come back (the next frame end asks the display
        // again), and the managers hold this device, not one a return would make in its place.
        mDeviceLost = false;
        // The card's names come from the context that now exists.
        BuildDriverInfo(mContext);
        // The first frame draws at once, without waiting for a frame end to start the queue.
        mPrimitives->Restart(this, mDirect3D, mDevice);
        BeginScene();
    }
    return properties;
}

uint32 cGDriver::SetupD3DX() {
    int32 width = 0;
    int32 height = 0;
    MacDisplay::GetClientRect(width, height);
    int32 currentWidth = 0, currentHeight = 0, depth = 0;
    MacDisplay::GetCurrentMode(currentWidth, currentHeight, depth);
    JNReleaseSlot(mContext);
    // The mode's own size: the window may not have its final size until the mode is set.
    width = int32(mCurrentMode.mode.width);
    height = int32(mCurrentMode.mode.height);
    const uint32 result = CreateKGLD3DXContext(mCurrentMode.deviceIndex, !mWindowed, mContextOption,
                                               int32(mCurrentMode.mode.bitsPerPixel ? mCurrentMode.mode.bitsPerPixel
                                                                                     : uint32(depth)),
                                               mCurrentMode.mode.enumerated ? 2 : 0, width, height, &mContext);
    if (result != kD3DOk)
        return result;
    mContext->GetD3DDevice()->GetCaps(&mDeviceDesc);
    return kD3DOk;
}

bool cGDriver::Initialize3DEnvironment() {
    const uint32 result = SetupD3DX();
    if (result != kD3DOk) {
        RecordResult(result);
        return false;
    }
    if ((mDeviceDesc.devCaps & kD3DDevCapsHWRasterization) == 0 || !mContext)
        return false;
    JNHoldInSlot(mDirectDraw, mContext->GetDD());
    JNHoldInSlot(mDirect3D, mContext->GetD3D());
    JNHoldInSlot(mDevice, mContext->GetD3DDevice());
    JNHoldInSlot(mPrimary, mContext->GetPrimary());
    JNHoldInSlot(mZBuffer, mContext->GetZBuffer());
    JNReleaseSlot(mRenderTarget);
    mDevice->GetRenderTarget(&mRenderTarget);
    TakeDeviceViewport();
    Clear(kGDClearColor | kGDClearDepth | kGDClearStencil);
    return true;
}

void cGDriver::TakeDeviceViewport() {
    mDevice->GetViewport(&mDeviceViewport);
    mViewportRect = {int32(mDeviceViewport.x), int32(mDeviceViewport.y),
                     int32(mDeviceViewport.x + mDeviceViewport.width),
                     int32(mDeviceViewport.y + mDeviceViewport.height)};
    mDevice->SetTransform(kD3DTransformView, kSetupIdentity);
    MatrixMode(kGDMatrixModelView);
    LoadMatrix(kSetupIdentity);
    // Pixel space: the origin at the top left, y downwards.
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    projection[0] = 2.0f / float(mDeviceViewport.width ? mDeviceViewport.width : 1);
    projection[5] = -2.0f / float(mDeviceViewport.height ? mDeviceViewport.height : 1);
    projection[10] = -1.0f;
    projection[12] = -1.0f;
    projection[13] = 1.0f;
    MatrixMode(kGDMatrixProjection);
    LoadMatrix(projection);
    MatrixMode(kGDMatrixModelView);
}

bool cGDriver::ResizeWindowMode(uint32 width, uint32 height) {
    if (!mDeviceReady || mDeviceLost || !mHasWindow || !mWindowed || mCurrentMode.mode.index < 0 || !mContext ||
        !mDevice || width == 0 || height == 0)
        return false;
    // The game's screens are laid out for the smallest mode at least; a smaller window shows the
    // top left part of that picture, drawn aside (MacOpenGL::FrameBufferName).
    width = std::max(width, uint32(MacDisplay::kSmallestModeWidth));
    height = std::max(height, uint32(MacDisplay::kSmallestModeHeight));
    sGDMode& current = mCurrentMode.mode;
    if (current.width == width && current.height == height) {
        // The window may have gone below the picture or come back to it: what is queued is drawn
        // into the frame it was meant for before the frame changes.
        RecordResult(FlushPrimitives());
        MacOpenGL::FitFrameToWindow(width, height);
        return true;
    }
    // What is queued was meant for the old size.
    RecordResult(FlushPrimitives());
    EndScene();
    if (D3DFailed(mContext->ResizeDevice(int32(width), int32(height)))) {
        BeginScene();
        return false;
    }
    MacOpenGL::FitFrameToWindow(width, height);
    // Regions are the size of the viewport they were made for.
    DeleteAllBufferRegions();
    TakeDeviceViewport();
    // The size joins the mode list, where the modes of the display were taken and where a later
    // listing keeps the mode in use.
    CountVideoModes();
    current.width = width;
    current.height = height;
    auto same = std::find_if(mModes.begin(), mModes.end(), [&current](const sGDModeD3D& m) {
        return m.mode.width == current.width && m.mode.height == current.height &&
               m.mode.bitsPerPixel == current.bitsPerPixel && m.mode.fullScreen == current.fullScreen;
    });
    current.index = same != mModes.end() ? same->mode.index : int32(mModes.size());
    if (same == mModes.end())
        mModes.push_back(mCurrentMode);
    else
        *same = mCurrentMode;
    mModeCount = uint32(mModes.size());
    MacDisplay::FollowWindowSize(int32(width), int32(height));
    int32 left = 0, top = 0, right = 0, bottom = 0;
    if (MacDisplay::GetWindowRect(left, top, right, bottom))
        mWindowRect = {left, top, right, bottom};
    BeginScene();
    SetViewport();
    return true;
}

bool cGDriver::GetDeviceProperties(std::vector<cDXTextureFormatInfo>& formats) {
    IDirect3DDevice7* device = mContext->GetD3DDevice();
    device->GetCaps(&mDeviceDesc);
    mStageCount = mDeviceDesc.maxTextureBlendStages;
    mStages.resize(mStageCount);
    if (mCurrentStage >= mStageCount)
        mCurrentStage = 0;
    sDDPixelFormat format;
    if (mRenderTarget)
        RecordResult(mRenderTarget->GetPixelFormat(&format));
    sGDMode& mode = mCurrentMode.mode;
    mode.stencil = mDeviceDesc.stencilCaps != 0;
    mode.textureCount = mDeviceDesc.maxSimultaneousTextures;
    mode.multiTexture = mDeviceDesc.maxSimultaneousTextures > 1;
    mode.combiners = 1;
    mode.capability3 = 0;
    mode.vertexFog = (mDeviceDesc.triangleRasterCaps & kD3DTriRasterCapsFogVertex) != 0;
    mode.compressedTextures = 0;
    mode.directBlit = 0;
    mode.stretchedDirectBlit = 0;
    mode.perspectiveCorrect = (mDeviceDesc.triangleTextureCaps & kD3DTriTextureCapsPerspective) != 0;
    mode.hardwareAccelerated = 1;
    mode.alphaMask = format.alphaMask;
    mode.redMask = format.redMask;
    mode.greenMask = format.greenMask;
    mode.blueMask = format.blueMask;
    FormatSearch search{&formats, false};
    const uint32 result = device->EnumTextureFormats(&SurfaceFormatEnumerator, &search);
    if (D3DFailed(result)) {
        RecordResult(result);
        return false;
    }
    if (search.dxtFound)
        mode.compressedTextures = 1;
    return true;
}

void cGDriver::SetDefaultD3DDeviceState() {
    static constexpr uint32 kStates[][2] = {
        {kRSCullMode, 1},          {kRSDitherEnable, 1},     {kRSColorKeyEnable, 0},   {kRSSpecularEnable, 0},
        {kRSAlphaBlendEnable, 0},  {kRSTexturePerspective, 1}, {kRSZWriteEnable, 1},   {kRSZFunc, 4},
        {kRSAlphaTestEnable, 0},   {kRSFogEnable, 0},        {kRSFillMode, 3},         {kRSStencilEnable, 0},
        {kRSStencilFail, 1},       {kRSStencilZFail, 6},     {kRSStencilPass, 1},      {kRSStencilFunc, 8},
        {kRSStencilRef, 1},        {kRSStencilMask, 1},      {kRSStencilWriteMask, 1}, {kRSTextureFactor, 0xffffffff},
        {kRSAmbient, 0},           {kRSLighting, 0},         {kRSAmbientMaterialSource, 1},
        {kRSDiffuseMaterialSource, 1}, {kRSSpecularMaterialSource, 0}, {kRSColorVertex, 1},
    };
    for (const auto& [state, value] : kStates)
        SetRenderState(state, value);
    mLighting = false;
    mColorMultiplier[0] = mColorMultiplier[1] = mColorMultiplier[2] = 1.0f;
    mVertexColorsAmbient = true;
    mVertexColorsDiffuse = true;
    static constexpr uint32 kStageStates[][3] = {
        {0, kTSSColorOp, kD3DTOPSelectArg1}, {0, kTSSAddress, kD3DTADDRESSWrap}, {0, kTSSTexCoordIndex, 0},
        {0, kTSSMagFilter, kD3DTFGPoint},    {0, kTSSMinFilter, kD3DTFGPoint},   {0, kTSSMipFilter, kD3DTFPNone},
        {0, kTSSColorArg1, kD3DTATexture},   {0, kTSSColorArg2, kD3DTADiffuse},  {0, kTSSAlphaOp, kD3DTOPSelectArg1},
        {0, kTSSAlphaArg1, kD3DTATexture},   {0, kTSSAlphaArg2, kD3DTADiffuse},  {1, kTSSColorOp, kD3DTOPDisable},
    };
    for (const auto& [stage, state, value] : kStageStates)
        RecordResult(mDevice->SetTextureStageState(stage, state, value));
    RecordResult(mDevice->SetTexture(0, nullptr));
    for (cTextureStageData& stage : mStages)
        stage.dirty = true;
    mTextureStateDirty = true;
}

void cGDriver::BeginScene() {
    if (mInScene || !mDevice)
        return;
    mError = kGDErrorNone;
    const uint32 result = mDevice->BeginScene();
    RecordResult(result);
    mInScene = !D3DFailed(result) || result == kD3DErrSceneInScene;
    // Stage settings last one frame; the defaults reach the device before the frame's first draw.
    for (cTextureStageData& stage : mStages) {
        stage = cTextureStageData{};
        stage.dirty = true;
    }
    mTextureStateDirty = !mStages.empty();
}

void cGDriver::EndScene() {
    if (!mInScene || !mDevice)
        return;
    RecordResult(mDevice->EndScene());
    mInScene = false;
}

void cGDriver::DestroyViewport() {
    EndScene();
    if (mDevice)
        for (uint32 i = 0; i < mStageCount; ++i)
            mDevice->SetTexture(i, nullptr);
    mStageCount = 0;
    mStages.clear();
    mCurrentStage = 0;
    mTextures->Shutdown();
    mPrimitives->Shutdown();
    Cleanup3DEnvironment();
    mDeviceReady = false;
    MacDisplay::ReleaseDisplay();
}

void cGDriver::Cleanup3DEnvironment() {
    if (mDevice)
        for (uint32 i = 0; i < mDeviceDesc.maxTextureBlendStages; ++i)
            mDevice->SetTexture(i, nullptr);
    DeleteAllBufferRegions();
    for (IDirectDrawSurface7** surface : {&mRenderTarget, &mPrimary, &mZBuffer, &mOtherSurface})
        JNReleaseSlot(*surface);
    JNReleaseSlot(mDevice);
    JNReleaseSlot(mDirect3D);
    JNReleaseSlot(mDirectDraw);
    JNReleaseSlot(mContext);
}

} // namespace nKGLDX7

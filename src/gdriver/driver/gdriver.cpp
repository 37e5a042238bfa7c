#include "gdriver/driver/gdriver.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "framework/core/jn_service_accessors.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "framework/object/game_class_ids.h"
#include "framework/object/ref_slot.h"
#include "gdriver/driver/device_stub.h"
#include "gdriver/driver/index_generators.h"
#include "gdriver/driver/primitive_manager.h"
#include "gdriver/driver/texture_manager.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/standard_vertex_formats.h"
#include "ground/auto_ref_count.h"

namespace nKGLDX7 {
namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

constexpr uint32 kLookupPrimitiveType[8] = {kD3DTriangleList, kD3DTriangleStrip, kD3DTriangleFan, kD3DPointList,
                                            kD3DLineList,     kD3DLineStrip,     kD3DTriangleList, kD3DTriangleList};
constexpr uint32 kLookupStencilOperation[6] = {2, 1, 3, 4, 5, 6};
constexpr uint32 kLookupDriverMode[6] = {kRSAlphaTestEnable, kRSZEnable,          kRSStencilEnable,
                                         kRSCullMode,        kRSAlphaBlendEnable, 0};
constexpr uint32 kLookupFogMode[3] = {1, 2, 3};
// The most lights a caller may name; a light index past it is refused.
constexpr uint32 kMaxLights = 256;

uint32 BitsOfFloat(float value) {
    uint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

sD3DLight7 DefaultLight() {
    sD3DLight7 light;
    light.type = 1;
    light.direction[2] = 10.0f;
    light.range = std::sqrt(FLT_MAX);
    light.falloff = 1.0f;
    light.theta = 0.78f;
    light.phi = 1.57f;
    return light;
}

void CopyColor(float (&target)[4], const float* source) {
    std::memcpy(target, source, sizeof target);
}

// The vertices (or indices) of a triangle or line list that make whole primitives. The queue merges
// consecutive lists into one draw, so the stray vertices at the end of one would otherwise pair with
// the next list's and shift every triangle or line after them.
uint32 WholeListCount(eGDPrimType type, uint32 count) {
    if (type == kGDPrimTriangleList)
        return count - count % 3;
    if (type == kGDPrimLines)
        return count & ~1u;
    return count;
}

} // namespace

uint32 LookupPrimitiveType(eGDPrimType type) {
    return type <= kGDPrimQuadStrip ? kLookupPrimitiveType[type] : 0;
}

uint32 ColorToByte(float value) {
    // Outside 0 to 1 the byte would wrap; such values are taken at the nearest end.
    value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    const uint32 n = BitsOfFloat(value + 49152.0f) - 0x47400000u;
    return (n - (n >> 8)) & 0xff;
}

uint32 PackColor(float red, float green, float blue, float alpha) {
    return ColorToByte(alpha) << 24 | ColorToByte(red) << 16 | ColorToByte(green) << 8 | ColorToByte(blue);
}

cGDriver::cGDriver() {
    mTextures = new cTextureManager;
    mTextures->AddRef();
    mPrimitives = new cPrimitiveManager;
    mPrimitives->AddRef();
    mCurrentMode.mode.index = -1;
    mPostMessage = [](uint32 type) {
        cIKWMessageServer2* server = JN::MS2();
        if (!server)
            return;
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        server->MessagePost(message, false);
    };
}

cGDriver::~cGDriver() {
    Shutdown();
    mPrimitives->Release();
    mTextures->Release();
    DeleteAllBufferRegions();
    for (sRegion& region : mRegions)
        if (region.surface)
            region.surface->Release();
    mRegions.clear();
    if (mContext)
        mContext->Release();
    for (IDirectDrawSurface7* surface : {mOtherSurface, mZBuffer, mRenderTarget, mPrimary})
        if (surface)
            surface->Release();
    if (mDevice)
        mDevice->Release();
    if (mDirect3D)
        mDirect3D->Release();
    if (mDirectDraw)
        mDirectDraw->Release();
}

uint32 cGDriver::Release() {
    return cJNRefCount::Release();
}

uint32 cGDriver::GetKWCLSID() {
    return kKGLDriverDX7CLSID;
}

bool cGDriver::QueryInterface(uint32 iid, void** out) {
    switch (iid) {
    case kIKWUnknownIID:
    case kIKWGDriverIID: *out = static_cast<cIKWGDriver*>(this); break;
    case kIKWGDriverLightingExtensionIID: *out = static_cast<cIKWGDriverLightingExtension*>(this); break;
    case kIKWGSnapshotExtensionIID: *out = static_cast<cIKWGSnapshotExtension*>(this); break;
    case kIKWGBufferRegionExtensionIID: *out = static_cast<cIKWGBufferRegionExtension*>(this); break;
    case kIKWGWindowModeSizeExtensionIID: *out = static_cast<cIKWGWindowModeSizeExtension*>(this); break;
    case kIKWGDriverVertexBufferExtensionIID: return mPrimitives->QueryInterface(iid, out);
    default: return false;
    }
    AddRef();
    return true;
}

void cGDriver::RecordResult(uint32 result) {
    if (!D3DFailed(result))
        return;
    mError = result == kDDErrSurfaceLost ? kGDErrorNone : kGDErrorFailed;
}

uint32 cGDriver::FlushPrimitives() {
    return mPrimitives->Flush();
}

void cGDriver::FlushFirst() {
    RecordResult(FlushPrimitives());
}

uint16* cGDriver::TakeIndices(uint32 count) {
    // Room for the indices may draw the queue first; a failure of that draw is this call's.
    uint32 flushed = kD3DOk;
    uint16* indices = mPrimitives->GetIndices(count, &flushed);
    RecordResult(flushed);
    return indices;
}

void cGDriver::SetRenderState(uint32 state, uint32 value) {
    if (mDevice)
        RecordResult(mDevice->SetRenderState(state, value));
}

void cGDriver::PostMessage(uint32 type) {
    if (mPostMessage)
        mPostMessage(type);
}

uint32 cGDriver::GetError() {
    const uint32 error = mError;
    mError = kGDErrorNone;
    return error;
}

// ---- Vertex arrays and drawing ----

void cGDriver::InterleavedArrays(eGDVertexFormat format, int32 stride, const void* data) {
    mVertexFormat = format;
    mFormatStride = nJNKorGL::StandardVFStride(format);
    mStride = stride > 0 ? uint32(stride) : mFormatStride;
    mVertexData = static_cast<const uint8*>(data);
    mArraysSet = true;
}

eGDVertexFormat cGDriver::MakeVertexFormat(uint32 count, const eGDElementType* elements) {
    return nJNKorGL::MakeStandardVertexFormat(count, elements);
}

eGDVertexFormat cGDriver::MakeVertexFormat(eGDVertexFormat format) {
    return nJNKorGL::PackStandardVertexFormat(format);
}

uint32 cGDriver::VertexFormatStride(eGDVertexFormat format) {
    return nJNKorGL::StandardVFStride(format);
}

uint32 cGDriver::VertexFormatElementOffset(eGDVertexFormat format, eGDElementType element, uint32 index) {
    return nJNKorGL::StandardVFElementOffset(format, element, index);
}

uint32 cGDriver::VertexFormatNumElements(eGDVertexFormat format, eGDElementType element) {
    return nJNKorGL::StandardVFNumElements(format, element);
}

void cGDriver::ApplyTextureState() {
    for (uint32 i = 0; i < mStageCount && i < mStages.size(); ++i)
        if (mStages[i].dirty)
            mStages[i].ApplyState(i, mDevice, mTextures);
    mTextureStateDirty = false;
}

void cGDriver::QueueDraw(eGDPrimType type, uint32 count, const uint8* vertices, uint32 indexCount,
                         const uint16* indices) {
    // Strips, fans and quads arrive here as indexed triangle lists.
    const bool converted = type == kGDPrimTriangleStrip || type == kGDPrimTriangleFan || type == kGDPrimQuads ||
                           type == kGDPrimQuadStrip;
    RecordResult(mPrimitives->Queue(mVertexFormat, converted ? uint32(kD3DTriangleList) : LookupPrimitiveType(type),
                                    mStride, count, vertices, indexCount, indices));
}

void cGDriver::DrawArrays(eGDPrimType type, int32 first, int32 count) {
    if (!mPrimitives->IsStarted())
        return;
    if (mTextureStateDirty) {
        FlushFirst();
        ApplyTextureState();
    }
    if (count <= 0 || first < 0 || !mArraysSet || !mVertexData || type > kGDPrimQuadStrip)
        return;
    const uint8* data = mVertexData + size_t(first) * mStride;
    const uint32 n = WholeListCount(type, uint32(count));
    if (n == 0)
        return;
    // A draw larger than the vertex buffer goes in parts of whole primitives; strips and quad strips
    // repeat the last two vertices of a part (an even number of vertices in, so the winding holds),
    // line strips the last one. A fan cannot be cut: it is refused.
    const uint32 capacity = kVertexBufferCapacity;
    if (n > capacity) {
        uint32 part = capacity;
        uint32 overlap = 0;
        switch (type) {
        case kGDPrimTriangleList: part = capacity - capacity % 3; break;
        case kGDPrimQuads: part = capacity - capacity % 4; break;
        case kGDPrimLines: part = capacity - capacity % 2; break;
        case kGDPrimLineStrip: overlap = 1; break;
        case kGDPrimTriangleStrip:
        case kGDPrimQuadStrip: overlap = 2; break;
        case kGDPrimPoints: break;
        default: SetError(kGDErrorResource); return;
        }
        const uint8* saved = mVertexData;
        for (uint32 start = 0; start + overlap < n; start += part - overlap) {
            mVertexData = data + size_t(start) * mStride;
            DrawArrays(type, 0, int32(std::min(part, n - start)));
        }
        mVertexData = saved;
        return;
    }
    uint32 indexCount = 0;
    uint16* indices = nullptr;
    switch (type) {
    case kGDPrimTriangleStrip:
    case kGDPrimTriangleFan:
        indexCount = uint32(StripIndexCount(n)); // n is at most the buffer's capacity here
        indices = TakeIndices(indexCount);
        if (indices && type == kGDPrimTriangleStrip)
            GenerateIndexedTriListForTriangleStrip(n, indices);
        else if (indices)
            GenerateIndexedTriListForTriangleFan(n, indices);
        break;
    case kGDPrimQuads:
        indexCount = uint32(QuadIndexCount(n));
        indices = TakeIndices(indexCount);
        if (indices)
            GenerateIndexedTriListForQuads(n, indices);
        break;
    case kGDPrimQuadStrip:
        indexCount = uint32(QuadStripIndexCount(n));
        indices = TakeIndices(indexCount);
        if (indices)
            GenerateIndexedTriListForQuadStrip(n, indices);
        break;
    default: break;
    }
    if (indexCount != 0 && !indices) {
        SetError(kGDErrorResource); // no room for the indices
        return;
    }
    if (indices && indexCount == 0)
        return;
    QueueDraw(type, n, data, indexCount, indices);
}

void cGDriver::DrawElements(eGDPrimType type, int32 count, eGDType indexType, const void* source) {
    if (!mPrimitives->IsStarted())
        return;
    if (mTextureStateDirty) {
        FlushFirst();
        ApplyTextureState();
    }
    if (count <= 0 || !source || !mArraysSet || !mVertexData || type > kGDPrimQuadStrip)
        return;
    if (indexType != kGDTypeUnsignedByte && indexType != kGDTypeUnsignedShort && indexType != kGDTypeUnsignedInt) {
        SetError(kGDErrorFailed);
        return;
    }
    uint32 n = WholeListCount(type, uint32(count));
    // Only whole primitives are read.
    if (type == kGDPrimQuads)
        n -= n % 4;
    else if (type == kGDPrimQuadStrip)
        n = n < 4 ? 0 : n - n % 2;
    if (n == 0)
        return;
    uint64 wanted = n;
    switch (type) {
    case kGDPrimTriangleStrip:
    case kGDPrimTriangleFan: wanted = StripIndexCount(n); break;
    case kGDPrimQuads: wanted = QuadIndexCount(n); break;
    case kGDPrimQuadStrip: wanted = QuadStripIndexCount(n); break;
    default: break;
    }
    if (wanted == 0)
        return;
    // More indices than one draw takes are refused before any is read or room is taken for them:
    // counted in 64 bits, a long strip's triangle indices cannot wrap to a small count either.
    if (wanted > kMaxIndicesPerDraw) {
        SetError(kGDErrorResource);
        return;
    }
    uint32 lowest = 0;
    uint32 highest = 0;
    auto minMax = [&](const auto* indices) { MinMaxIndex(n, indices, lowest, highest); };
    if (indexType == kGDTypeUnsignedByte)
        minMax(static_cast<const uint8*>(source));
    else if (indexType == kGDTypeUnsignedShort)
        minMax(static_cast<const uint16*>(source));
    else
        minMax(static_cast<const uint32*>(source));
    // Counted wide: indices from 0 to 0xffffffff would wrap to an empty range.
    if (uint64(highest) - lowest + 1 > kVertexBufferCapacity) {
        SetError(kGDErrorResource);
        return;
    }
    const uint32 vertexCount = highest - lowest + 1;
    const uint32 indexCount = uint32(wanted);
    uint16* out = TakeIndices(indexCount);
    if (!out) {
        SetError(kGDErrorResource); // no room for the indices
        return;
    }
    auto generate = [&](const auto* indices) {
        switch (type) {
        case kGDPrimTriangleStrip: GenerateIndexedTriListForIndexedTriangleStrip(n, indices, lowest, out); break;
        case kGDPrimTriangleFan: GenerateIndexedTriListForIndexedTriangleFan(n, indices, lowest, out); break;
        case kGDPrimQuads: GenerateIndexedTriListForIndexedQuads(n, indices, lowest, out); break;
        case kGDPrimQuadStrip: GenerateIndexedTriListForIndexedQuadStrip(n, indices, lowest, out); break;
        default: ConvertIndicesToUint16(n, indices, lowest, out); break;
        }
    };
    if (indexType == kGDTypeUnsignedByte)
        generate(static_cast<const uint8*>(source));
    else if (indexType == kGDTypeUnsignedShort)
        generate(static_cast<const uint16*>(source));
    else
        generate(static_cast<const uint32*>(source));
    QueueDraw(type, vertexCount, mVertexData + size_t(lowest) * mStride, indexCount, out);
}

// ---- Frame buffer and fixed-function state ----

void cGDriver::Clear(uint32 mask) {
    FlushFirst();
    uint32 flags = 0;
    if (mask & kGDClearColor)
        flags |= kD3DClearTarget;
    if (mask & kGDClearDepth)
        flags |= kD3DClearZBuffer;
    if ((mask & kGDClearStencil) && HasStencil())
        flags |= kD3DClearStencil;
    if (mDevice)
        RecordResult(mDevice->Clear(0, nullptr, flags, mClearColor, mClearDepth, uint32(mClearStencil)));
}

void cGDriver::ClearColor(float red, float green, float blue, float alpha) {
    mClearColor = PackColor(red, green, blue, alpha);
}

void cGDriver::ClearDepth(double depth) {
    mClearDepth = float(depth);
}

void cGDriver::ClearStencil(int32 value) {
    mClearStencil = value;
}

void cGDriver::ColorMask(bool) {
    FlushFirst();
}

void cGDriver::DepthFunc(eGDTestFunc func) {
    if (func > kGDTestAlways) {
        SetError(kGDErrorFailed);
        return;
    }
    FlushFirst();
    SetRenderState(kRSZFunc, func + 1);
}

void cGDriver::DepthMask(bool on) {
    FlushFirst();
    SetRenderState(kRSZWriteEnable, on ? 1 : 0);
}

void cGDriver::StencilFunc(eGDTestFunc func, int32 reference, uint32 mask) {
    if (!HasStencil()) {
        SetError(kGDErrorResource);
        return;
    }
    if (func > kGDTestAlways) {
        SetError(kGDErrorFailed);
        return;
    }
    FlushFirst();
    SetRenderState(kRSStencilMask, mask);
    SetRenderState(kRSStencilFunc, func + 1);
    SetRenderState(kRSStencilRef, uint32(reference));
}

void cGDriver::StencilMask(uint32 mask) {
    if (!HasStencil()) {
        SetError(kGDErrorResource);
        return;
    }
    FlushFirst();
    SetRenderState(kRSStencilWriteMask, mask);
}

void cGDriver::StencilOp(eGDStencilOp fail, eGDStencilOp depthFail, eGDStencilOp pass) {
    if (!HasStencil()) {
        SetError(kGDErrorResource);
        return;
    }
    if (fail > kGDStencilInvert || depthFail > kGDStencilInvert || pass > kGDStencilInvert) {
        SetError(kGDErrorFailed);
        return;
    }
    FlushFirst();
    SetRenderState(kRSStencilFail, kLookupStencilOperation[fail]);
    SetRenderState(kRSStencilZFail, kLookupStencilOperation[depthFail]);
    SetRenderState(kRSStencilPass, kLookupStencilOperation[pass]);
}

void cGDriver::BlendFunc(eGDBlend source, eGDBlend destination) {
    if (source > kGDBlendSrcAlphaSaturate || destination > kGDBlendSrcAlphaSaturate) {
        SetError(kGDErrorFailed);
        return;
    }
    FlushFirst();
    SetRenderState(kRSSrcBlend, source + 1);
    SetRenderState(kRSDestBlend, destination + 1);
}

void cGDriver::AlphaFunc(eGDTestFunc func, float reference) {
    if (func > kGDTestAlways) {
        SetError(kGDErrorFailed);
        return;
    }
    FlushFirst();
    SetRenderState(kRSAlphaFunc, func + 1);
    SetRenderState(kRSAlphaRef, ColorToByte(reference));
}

void cGDriver::ShadeModel(eGDShade shade) {
    FlushFirst();
    SetRenderState(kRSShadeMode, shade == kGDShadeFlat ? 1 : 2);
}

void cGDriver::Fog(eGDFogParamType type, eGDFogParam mode) {
    FlushFirst();
    if ((mDeviceDesc.vertexProcessingCaps & kD3DVertexProcessingCapsVertexFog) == 0) {
        SetError(kGDErrorResource);
        return;
    }
    if (type != kGDFogMode || mode > kGDFogLinear) {
        SetError(kGDErrorFailed);
        return;
    }
    SetRenderState(kRSFogVertexMode, kLookupFogMode[mode]);
}

void cGDriver::Fog(eGDFogParamType type, const float* values) {
    FlushFirst();
    if (!values) {
        SetError(kGDErrorBadValue);
        return;
    }
    switch (type) {
    case kGDFogColor: SetRenderState(kRSFogColor, PackColor(values[0], values[1], values[2], values[3])); break;
    case kGDFogDensity: SetRenderState(kRSFogDensity, BitsOfFloat(values[0])); break;
    case kGDFogStart: SetRenderState(kRSFogStart, BitsOfFloat(values[0])); break;
    case kGDFogEnd: SetRenderState(kRSFogEnd, BitsOfFloat(values[0])); break;
    default: SetError(kGDErrorFailed); break;
    }
}

void cGDriver::SetLightingFlag() {
    if (!mLighting) {
        mLighting = true;
        SetRenderState(kRSLighting, 1);
    }
}

void cGDriver::ColorMultiplier(float red, float green, float blue) {
    FlushFirst();
    SetLightingFlag();
    mColorMultiplier[0] = red;
    mColorMultiplier[1] = green;
    mColorMultiplier[2] = blue;
    mMaterial.ambient[0] = mMaterial.ambient[1] = mMaterial.ambient[2] = 1.0f;
    if (mDevice)
        RecordResult(mDevice->SetMaterial(&mMaterial));
    SetRenderState(kRSAmbient, PackColor(red, green, blue, 1.0f));
}

void cGDriver::AlphaMultiplier(float alpha) {
    FlushFirst();
    if (!mLighting) {
        // The multipliers ride on lighting with no light on, so what is drawn takes the ambient
        // colour: that must be the colour multiplier before lighting goes on, or everything drawn
        // afterwards takes the ambient that the device's defaults left, black.
        mMaterial.ambient[0] = mMaterial.ambient[1] = mMaterial.ambient[2] = 1.0f;
        SetRenderState(kRSAmbient, PackColor(mColorMultiplier[0], mColorMultiplier[1], mColorMultiplier[2], 1.0f));
    }
    SetLightingFlag();
    mMaterial.diffuse[3] = alpha;
    if (mDevice)
        RecordResult(mDevice->SetMaterial(&mMaterial));
    if (alpha < 1.0f)
        SetRenderState(kRSDiffuseMaterialSource, 0);
    else if (mVertexColorsDiffuse)
        SetRenderState(kRSDiffuseMaterialSource, 1);
}

void cGDriver::EnableVertexColors(bool ambient, bool diffuse) {
    FlushFirst();
    mVertexColorsAmbient = ambient;
    mVertexColorsDiffuse = diffuse;
    SetRenderState(kRSColorVertex, 1);
    SetRenderState(kRSAmbientMaterialSource, ambient ? 1 : 0);
    SetRenderState(kRSDiffuseMaterialSource, diffuse ? 1 : 0);
}

void cGDriver::MatrixMode(eGDMatrixTarget target) {
    mMatrixMode = target;
}

void cGDriver::LoadMatrix(const float* matrix) {
    FlushFirst();
    if (!matrix || !mDevice)
        return;
    if (mMatrixMode == kGDMatrixModelView)
        RecordResult(mDevice->SetTransform(kD3DTransformWorld, matrix));
    else if (mMatrixMode == kGDMatrixProjection)
        RecordResult(mDevice->SetTransform(kD3DTransformProjection, matrix));
}

void cGDriver::LoadIdentity() {
    LoadMatrix(kIdentity);
}

// Culling on is clockwise culling (2), off is none (1).
template <bool on> void cGDriver::Switch(eGDDriverState state) {
    switch (state) {
    case kGDStateAlphaTest:
    case kGDStateDepthTest:
    case kGDStateStencilTest:
    case kGDStateBlending:
        FlushFirst();
        SetRenderState(kLookupDriverMode[state], on ? 1 : 0);
        break;
    case kGDStateCulling:
        FlushFirst();
        SetRenderState(kRSCullMode, on ? 2 : 1);
        break;
    case kGDStateTexturing:
        if (mCurrentStage < mStages.size()) {
            mStages[mCurrentStage].enabled = on;
            MarkStageDirty(mStages[mCurrentStage]);
        }
        break;
    case kGDStateFog:
        if (mDeviceDesc.vertexProcessingCaps & kD3DVertexProcessingCapsVertexFog) {
            FlushFirst();
            SetRenderState(kRSFogEnable, on ? 1 : 0);
        }
        break;
    case kGDStateAlwaysOn: break;
    default: SetError(kGDErrorFailed); break;
    }
}

void cGDriver::Enable(eGDDriverState state) {
    Switch<true>(state);
}

void cGDriver::Disable(eGDDriverState state) {
    Switch<false>(state);
}

bool cGDriver::IsEnabled(eGDDriverState state) {
    if (mDeviceLost || !mDevice)
        return false;
    uint32 value = 0;
    switch (state) {
    case kGDStateTexturing: return mCurrentStage < mStages.size() && mStages[mCurrentStage].enabled;
    case kGDStateCulling: mDevice->GetRenderState(kRSCullMode, &value); return value == 1;
    case kGDStateFog: mDevice->GetRenderState(kRSFogEnable, &value); return value == 1;
    case kGDStateAlwaysOn: return true;
    case kGDStateAlphaTest:
    case kGDStateDepthTest:
    case kGDStateStencilTest:
    case kGDStateBlending: mDevice->GetRenderState(kLookupDriverMode[state], &value); return value == 1;
    default: return false;
    }
}

void cGDriver::PolygonOffset(uint32 bias) {
    FlushFirst();
    SetRenderState(kRSZBias, bias);
}

bool cGDriver::BitBlt(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*) {
    SetError(kGDErrorResource);
    return false;
}

bool cGDriver::StretchBlt(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                          const void*) {
    SetError(kGDErrorResource);
    return false;
}

bool cGDriver::BitBltAlpha(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool, const void*) {
    SetError(kGDErrorResource);
    return false;
}

bool cGDriver::StretchBltAlpha(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*,
                               bool, const void*) {
    SetError(kGDErrorResource);
    return false;
}

bool cGDriver::BitBltAlphaModulate(int32, int32, int32, int32, eGDTextureFormat, eGDType, const void*, bool,
                                   const void*, uint32) {
    SetError(kGDErrorResource);
    return false;
}

bool cGDriver::StretchBltAlphaModulate(int32, int32, int32, int32, int32, int32, eGDTextureFormat, eGDType,
                                       const void*, bool, const void*, uint32) {
    SetError(kGDErrorResource);
    return false;
}

void cGDriver::SetViewport() {
    FlushFirst();
    if (!mDeviceReady || mDeviceLost)
        return;
    GL().Viewport(0, 0, GLsizei(mDeviceViewport.width), GLsizei(mDeviceViewport.height));
    GL().Disable(GL_SCISSOR_TEST);
}

void cGDriver::SetViewport(uint32 x, uint32 y, uint32 width, uint32 height) {
    FlushFirst();
    if (!mDeviceReady || mDeviceLost)
        return;
    const sGLFunctions& gl = GL();
    gl.Viewport(GLint(x), GLint(y), GLsizei(width), GLsizei(height));
    gl.Scissor(GLint(x), GLint(y), GLsizei(width), GLsizei(height));
    gl.Enable(GL_SCISSOR_TEST);
}

sGDRect cGDriver::GetViewport() {
    if (!mDeviceReady || mDeviceLost)
        return {};
    GLint v[4] = {};
    GL().GetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

// ---- Lighting ----

void cGDriver::EnableLighting(bool on) {
    if (on == mLighting)
        return;
    mLighting = on;
    FlushFirst();
    SetRenderState(kRSLighting, on ? 1 : 0);
}

void cGDriver::EnableLight(uint32 index, bool on) {
    FlushFirst();
    if (mDevice)
        RecordResult(mDevice->LightEnable(index, on));
}

void cGDriver::LightModelAmbient(float red, float green, float blue, float) {
    FlushFirst();
    SetRenderState(kRSAmbient, PackColor(red, green, blue, 1.0f));
}

void cGDriver::LightColor(uint32 light, uint32 which, const float* rgba) {
    if (light >= kMaxLights || which > 2 || !rgba) {
        SetError(kGDErrorBadValue);
        return;
    }
    if (mLights.size() <= light)
        mLights.resize(light + 1, DefaultLight());
    sD3DLight7& record = mLights[light];
    CopyColor(which == 0 ? record.ambient : which == 1 ? record.diffuse : record.specular, rgba);
    FlushFirst();
    if (mDevice)
        RecordResult(mDevice->SetLight(light, &record));
}

void cGDriver::LightColor(uint32 light, const float* ambient, const float* diffuse, const float* specular) {
    if (light >= kMaxLights) {
        SetError(kGDErrorBadValue);
        return;
    }
    if (mLights.size() <= light)
        mLights.resize(light + 1, DefaultLight());
    sD3DLight7& record = mLights[light];
    if (ambient)
        CopyColor(record.ambient, ambient);
    if (diffuse)
        CopyColor(record.diffuse, diffuse);
    if (specular)
        CopyColor(record.specular, specular);
    FlushFirst();
    if (mDevice)
        RecordResult(mDevice->SetLight(light, &record));
}

void cGDriver::MaterialColor(uint32 which, const float* values) {
    if (which > 4 || !values) {
        SetError(kGDErrorBadValue);
        return;
    }
    switch (which) {
    case 0: CopyColor(mMaterial.ambient, values); break;
    case 1: CopyColor(mMaterial.diffuse, values); break;
    case 2: CopyColor(mMaterial.specular, values); break;
    case 3: CopyColor(mMaterial.emissive, values); break;
    default: mMaterial.power = values[0]; break;
    }
    FlushFirst();
    if (mDevice)
        RecordResult(mDevice->SetMaterial(&mMaterial));
}

void cGDriver::MaterialColor(const float* ambient, const float* diffuse, const float* specular,
                             const float* emissive, float power) {
    if (ambient)
        CopyColor(mMaterial.ambient, ambient);
    if (diffuse)
        CopyColor(mMaterial.diffuse, diffuse);
    if (specular)
        CopyColor(mMaterial.specular, specular);
    if (emissive)
        CopyColor(mMaterial.emissive, emissive);
    if (power >= 0.0f)
        mMaterial.power = power;
    FlushFirst();
    if (mDevice)
        RecordResult(mDevice->SetMaterial(&mMaterial));
}

// ---- The frame and a lost display ----

void cGDriver::Flush() {
    if (!mDirectDraw || !mContext)
        return;
    const uint32 level = mDirectDraw->TestCooperativeLevel();
    if (!D3DFailed(level) && mDeviceLost) {
        // The display is back: make the device again and tell the listeners.
        if (D3DFailed(mContext->ReinitDevice())) {
            EndScene();
            mContext->ShutdownDevice();
            return;
        }
        mDeviceLost = false;
        JNHoldInSlot(mDevice, mContext->GetD3DDevice());
        JNHoldInSlot(mZBuffer, mContext->GetZBuffer());
        JNHoldInSlot(mPrimary, mContext->GetPrimary());
        JNReleaseSlot(mRenderTarget);
        mDevice->GetRenderTarget(&mRenderTarget);
        SetDefaultD3DDeviceState();
        if (!mPrimitives->IsStarted())
            mPrimitives->Restart(this, mDirect3D, mDevice);
        mTextures->InitDevice(mDevice);
        PostMessage(kGDMessageDeviceRecreateTextures);
        PostMessage(kGDMessageDeviceRestored);
        return;
    }
    if (!D3DFailed(level)) {
        RecordResult(mPrimitives->FlushScene());
        EndScene();
        RecordResult(mContext->UpdateFrame(0));
        // Started again, or once more when its buffer could not be made (a mode opened while the
        // display was away).
        if ((!mPrimitives->IsStarted() || mPrimitives->MaxVertices(0) == 0) && mDevice)
            mPrimitives->Restart(this, mDirect3D, mDevice);
        BeginScene();
        return;
    }
    if (mDeviceLost)
        return;
    // The display is gone: everything drawn from now on goes nowhere until it is back.
    mDeviceLost = true;
    PostMessage(kGDMessageDeviceLost);
    mTextures->ShutdownDevice();
    mPrimitives->Stop();
    IDirect3DDevice7* stub = CreateDeviceStub();
    JNHoldInSlot(mDevice, stub);
    stub->Release();
    for (IDirectDrawSurface7** surface : {&mZBuffer, &mPrimary, &mRenderTarget})
        JNReleaseSlot(*surface);
    mContext->ShutdownDevice();
}

uint32 KWCOM_cKGLDriverDX7CLSID() {
    return kKGLDriverDX7CLSID;
}

cIKWGDriver* KWCOM_CreatecKGLDriverDX7() {
    return static_cast<cIKWGDriver*>(new cGDriver);
}

} // namespace nKGLDX7

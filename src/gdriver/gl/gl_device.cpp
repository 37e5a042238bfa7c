#include "gdriver/gl/gl_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gdriver/gl/gl_functions.h"
#include "gdriver/gl/gl_vertex_buffer.h"
#include "gdriver/gl/mac_opengl.h"

namespace {

constexpr float kDeviceIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// GL enums by Direct3D value.
constexpr GLenum kOpenGLCmpFuncs[10] = {0,          GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS, 0};
constexpr GLenum kOpenGLBlends[14] = {GL_ZERO,
                                      GL_ZERO,
                                      GL_ONE,
                                      GL_SRC_COLOR,
                                      GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA_SATURATE,
                                      GL_ZERO,
                                      GL_ZERO};
constexpr GLenum kOpenGLPrimitives[7] = {0,           GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                         GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

GLenum CmpFunc(uint32 value) {
    return value < 10 ? kOpenGLCmpFuncs[value] : 0;
}
GLenum Blend(uint32 value) {
    return value < 14 ? kOpenGLBlends[value] : GL_ZERO;
}

float FloatBits(uint32 value) {
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

uint32 BitsOf(float value) {
    uint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The GL source of a combiner argument; 0 for none (specular and above).
GLenum ArgumentSource(uint32 value) {
    switch (value & 0xf) {
    case kD3DTADiffuse: return GL_PRIMARY_COLOR;
    case kD3DTACurrent: return GL_PREVIOUS;
    case kD3DTATexture: return GL_TEXTURE;
    case kD3DTATFactor: return GL_CONSTANT;
    default: return 0;
    }
}

// The operand of an argument from its modifier bits: complement (0x10) takes one minus the value,
// alpha replicate (0x20) the alpha in place of the colour. Alpha arguments read alpha either way.
GLenum ArgumentOperand(uint32 value, bool alpha) {
    const bool complement = (value & 0x10) != 0;
    if (alpha || (value & 0x20) != 0)
        return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// The third argument of an interpolation: whose alpha weighs the first argument against the second.
GLenum BlendWeightSource(uint32 operation) {
    switch (operation) {
    case kD3DTOPBlendDiffuseAlpha: return GL_PRIMARY_COLOR;
    case kD3DTOPBlendTextureAlpha: return GL_TEXTURE;
    case kD3DTOPBlendFactorAlpha: return GL_CONSTANT;
    case kD3DTOPBlendCurrentAlpha: return GL_PREVIOUS;
    default: return 0;
    }
}

// GL_TEXTURE_MIN_FILTER from the minification and mip filters; 0 for a pair without one.
GLenum MinFilter(uint32 minFilter, uint32 mipFilter) {
    if (mipFilter == kGLUnknown)
        mipFilter = kD3DTFPNone;
    const bool linear = minFilter == kD3DTFGLinear;
    if (minFilter != kD3DTFGPoint && !linear)
        return 0;
    switch (mipFilter) {
    case kD3DTFPNone: return linear ? GL_LINEAR : GL_NEAREST;
    case kD3DTFPPoint: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case kD3DTFPLinear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default: return 0;
    }
}

// Direct3D addressing to GL wrapping: wrap repeats, every other mode clamps to the edge texels.
GLint Wrap(uint32 address) {
    return address == kD3DTADDRESSWrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

bool IsCompressed(GLenum internalFormat) {
    return internalFormat >= GL_COMPRESSED_RGB_S3TC_DXT1_EXT && internalFormat <= GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// The internal format the GL levels are made with. A 32-bit texture with alpha is asked for as plain
// GL_RGBA: the GL then keeps it in the layout its uploads come in (B, G, R, A bytes, still 8 bits a
// channel), so an upload is a copy. Asked for as GL_RGBA8, Mesa stores R, G, B, A and swaps every
// texel of every upload, which costs more than converting and sampling together.
GLenum StorageFormat(const MacOpenGL::OpenGLTextureFormat& format) {
    if (format.internalFormat == GL_RGBA8 && format.externalFormat == GL_BGRA &&
        format.type == GL_UNSIGNED_INT_8_8_8_8_REV)
        return GL_RGBA;
    return format.internalFormat;
}

// The names of one half of the texture combiner, the colour's or the alpha's: both halves take the
// same operations to the same combine functions and scales.
struct sCombinerNames {
    GLenum function;
    GLenum scale;
    GLenum weightSource; // an interpolation's third argument
    GLenum weightOperand;
    GLint dotProduct; // 0: the half has none
};
constexpr sCombinerNames kColorCombiner{GL_COMBINE_RGB, GL_RGB_SCALE, GL_SOURCE2_RGB, GL_OPERAND2_RGB,
                                        GL_DOT3_RGB};
// A dot product has no alpha form in GL (the colour's dot product is not repeated into alpha), and
// GL_DOT3_RGB is not a valid alpha function: the alpha function is left as it was.
constexpr sCombinerNames kAlphaCombiner{GL_COMBINE_ALPHA, GL_ALPHA_SCALE, GL_SOURCE2_ALPHA, GL_OPERAND2_ALPHA,
                                        0};

void SetScale(float& shadow, GLenum name, float value) {
    if (shadow != value) {
        shadow = value;
        GL().TexEnvf(GL_TEXTURE_ENV, name, value);
    }
}

// One half's combine function and scale for a Direct3D texture operation; an operation the half
// has no function for leaves the function as it was. (A copy for each half: the names are
// constants in the calls, as when each half was written out.)
template <const sCombinerNames& names>
void ApplyCombinerOp(const sGLFunctions& gl, float& scale, uint32 value) {
    SetScale(scale, names.scale, 1.0f);
    if (value > 24)
        return;
    auto combine = [&gl](GLint mode) { gl.TexEnvi(GL_TEXTURE_ENV, names.function, mode); };
    switch (value) {
    case kD3DTOPSelectArg1: combine(GL_REPLACE); break;
    case kD3DTOPModulate: combine(GL_MODULATE); break;
    case kD3DTOPModulate2X:
        combine(GL_MODULATE);
        SetScale(scale, names.scale, 2.0f);
        break;
    case kD3DTOPModulate4X:
        combine(GL_MODULATE);
        SetScale(scale, names.scale, 4.0f);
        break;
    case kD3DTOPAdd: combine(GL_ADD); break;
    case kD3DTOPAddSigned: combine(GL_ADD_SIGNED); break;
    case kD3DTOPAddSigned2X:
        combine(GL_ADD_SIGNED);
        SetScale(scale, names.scale, 2.0f);
        break;
    case kD3DTOPBlendDiffuseAlpha:
    case kD3DTOPBlendTextureAlpha:
    case kD3DTOPBlendFactorAlpha:
    case kD3DTOPBlendCurrentAlpha:
        // Every blend names its weight: left as it was, a blend by the vertex alpha after one by
        // the texture's alpha would still weigh by the texture.
        combine(GL_INTERPOLATE);
        gl.TexEnvi(GL_TEXTURE_ENV, names.weightSource, GLint(BlendWeightSource(value)));
        gl.TexEnvi(GL_TEXTURE_ENV, names.weightOperand, GL_SRC_ALPHA);
        break;
    case kD3DTOPDotProduct3:
        if constexpr (names.dotProduct != 0)
            combine(names.dotProduct);
        break;
    default: break;
    }
}
} // namespace

void ARGBToFloats(uint32 color, float out[4]) {
    out[0] = float((color >> 16) & 0xff) / 255.0f;
    out[1] = float((color >> 8) & 0xff) / 255.0f;
    out[2] = float(color & 0xff) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

bool GetOpenGLTextureObjectData(OpenGLTextureState& state, IDirectDrawSurface7* surface) {
    state = OpenGLTextureState{};
    uint32 size = sizeof state;
    return surface && surface->GetPrivateData(&state, &size) == kD3DOk && size == sizeof state;
}

void SetOpenGLTextureObjectData(const OpenGLTextureState& state, IDirectDrawSurface7* surface) {
    if (surface)
        surface->SetPrivateData(&state, sizeof state);
}

// ---- Client arrays ----

void CClientArray::SetEnable(GLenum array, bool enable) {
    const uint32 value = enable ? 1 : 0;
    if (enabled == value)
        return;
    enabled = value;
    if (enable)
        GL().EnableClientState(array);
    else
        GL().DisableClientState(array);
}

bool CClientArray::Same(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    if (mKnown && mSize == size && mType == type && mStride == stride && mPointer == pointer)
        return true;
    mKnown = true;
    mSize = size;
    mType = type;
    mStride = stride;
    mPointer = pointer;
    return false;
}

void CClientArray::SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    Same(size, type, stride, pointer);
}

void CVertexArray::SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    if (!Same(size, type, stride, pointer))
        GL().VertexPointer(size, type, stride, pointer);
}

void CColorArray::SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    if (!Same(size, type, stride, pointer))
        GL().ColorPointer(size, type, stride, pointer);
}

void CTextureCoordArray::SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    if (!Same(size, type, stride, pointer))
        GL().TexCoordPointer(size, type, stride, pointer);
}

// ---- Texture stages ----

CTextureStage::CTextureStage() {
    std::memcpy(matrix, kDeviceIdentity, sizeof matrix);
    for (uint32& value : state)
        value = kGLUnknown;
}

void CTextureStage::SetTexture(const OpenGLTextureState& textureState, IDirectDrawSurface7* newSurface) {
    surface = newSurface;
    if (!newSurface)
        return;
    const sGLFunctions& gl = GL();
    gl.BindTexture(GL_TEXTURE_2D, textureState.name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, state[kTSSMagFilter] == kD3DTFGPoint ? GL_NEAREST : GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(state[kTSSAddressU]));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(state[kTSSAddressV]));
    if (const GLenum filter = MinFilter(state[kTSSMinFilter], state[kTSSMipFilter]))
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
}

// ---- The device ----

CDirect3DDevice7::CDirect3DDevice7(IDirectDrawSurface7* renderTarget, IDirectDrawSurface7* depthBuffer,
                                   const sD3DDeviceDesc7& desc, const std::vector<sDDPixelFormat>& textureFormats)
    : mRenderTarget(renderTarget), mDepthBuffer(depthBuffer), mDesc(desc), mTextureFormats(textureFormats) {
    for (uint32& value : mRenderStates)
        value = kGLUnknown;
    // The material's colours and the matrices start as values no caller sends, so the first ones
    // always reach GL.
    for (int i = 0; i < 4; ++i)
        mMaterial.ambient[i] = mMaterial.diffuse[i] = -1.0f;
    for (int i = 0; i < 16; ++i)
        mWorld[i] = mProjection[i] = FloatBits(kGLUnknown);

    const sGLFunctions& gl = GL();
    mMatrixMode = GL_MODELVIEW;
    gl.MatrixMode(GL_MODELVIEW);
    SetTransform(kD3DTransformWorld, kDeviceIdentity);
    SetTransform(kD3DTransformProjection, kDeviceIdentity);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

    for (int unit = 1; unit >= 0; --unit) {
        CTextureStage& stage = SetTextureStage(uint32(unit));
        std::memcpy(stage.matrix, kDeviceIdentity, sizeof stage.matrix);
        stage.matrixDirty = true;
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        const uint32 u = uint32(unit);
        SetTextureStageState(u, kTSSColorOp, unit == 1 ? kD3DTOPDisable : kD3DTOPModulate);
        SetTextureStageState(u, kTSSColorArg1, kD3DTATexture);
        SetTextureStageState(u, kTSSColorArg2, kD3DTACurrent);
        SetTextureStageState(u, kTSSAlphaOp, unit == 1 ? kD3DTOPDisable : kD3DTOPSelectArg1);
        SetTextureStageState(u, kTSSAlphaArg1, kD3DTATexture);
        SetTextureStageState(u, kTSSAlphaArg2, kD3DTACurrent);
        SetTextureStageState(u, kTSSTexCoordIndex, 0);
        SetTextureStageState(u, kTSSAddress, kD3DTADDRESSWrap);
        SetTextureStageState(u, kTSSMagFilter, kD3DTFGPoint);
        SetTextureStageState(u, kTSSMinFilter, kD3DTFGPoint);
        SetTextureStageState(u, kTSSMipFilter, kD3DTFPNone);
        SetTextureStageState(u, kTSSTextureTransformFlags, 0);
        // A new device draws untextured until a texture is set.
        if (stage.enabled != 0) {
            stage.enabled = 0;
            gl.Disable(GL_TEXTURE_2D);
        }
    }

    SetRenderState(kRSZFunc, 4);
    SetRenderState(kRSSrcBlend, 2);
    SetRenderState(kRSDestBlend, 1);
    SetRenderState(kRSZWriteEnable, 1);
    SetRenderState(kRSAlphaFunc, 8);
    SetRenderState(kRSAlphaRef, 128);
    SetRenderState(kRSShadeMode, 2);
    SetRenderState(kRSTextureFactor, 0xffffffff);
    SetRenderState(kRSFogVertexMode, 3);
    SetRenderState(kRSFogColor, 0);
    SetRenderState(kRSFogDensity, BitsOf(1.0f));
    SetRenderState(kRSFogStart, BitsOf(0.0f));
    SetRenderState(kRSFogEnd, BitsOf(1.0f));
    SetRenderState(kRSLighting, 1);
    SetRenderState(kRSAmbient, 0);
    SetRenderState(kRSDiffuseMaterialSource, 1);
    SetRenderState(kRSAmbientMaterialSource, 1);
    SetRenderState(kRSCullMode, 3);
    SetRenderState(kRSFogEnable, 0);
    SetRenderState(kRSZEnable, 1);
    SetRenderState(kRSZBias, 0);
    SetRenderState(kRSDitherEnable, 0);
    SetRenderState(kRSAlphaBlendEnable, 0);
    SetRenderState(kRSAlphaTestEnable, 0);
    SetRenderState(kRSFillMode, 3);
    AddRef();
}

CDirect3DDevice7::~CDirect3DDevice7() {
    for (CTextureStage& stage : mStages) {
        if (stage.surface) {
            stage.surface->Release();
            stage.surface = nullptr;
        }
    }
}

uint32 CDirect3DDevice7::AddRef() {
    return ++mRefCount;
}

uint32 CDirect3DDevice7::Release() {
    if (--mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

uint32 CDirect3DDevice7::GetCaps(sD3DDeviceDesc7* desc) {
    if (desc)
        *desc = mDesc;
    return kD3DOk;
}

uint32 CDirect3DDevice7::EnumTextureFormats(tD3DTextureFormatCallback callback, void* context) {
    // Every format is visited, whatever the callback answers.
    for (const sDDPixelFormat& format : mTextureFormats)
        if (callback)
            callback(&format, context);
    return kD3DOk;
}

uint32 CDirect3DDevice7::GetRenderTarget(IDirectDrawSurface7** out) {
    if (out) {
        *out = mRenderTarget;
        if (mRenderTarget)
            mRenderTarget->AddRef();
    }
    return kD3DOk;
}

uint32 CDirect3DDevice7::Clear(uint32, const sGDRect*, uint32 flags, uint32 color, float z, uint32 stencil) {
    const sGLFunctions& gl = GL();
    gl.PushAttrib(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLbitfield mask = 0;
    if (flags & kD3DClearTarget) {
        gl.ColorMask(1, 1, 1, 1);
        mask |= GL_COLOR_BUFFER_BIT;
        gl.Disable(GL_DITHER);
        float rgba[4];
        ARGBToFloats(color, rgba);
        gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (flags & kD3DClearZBuffer) {
        gl.DepthMask(1);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_ALWAYS);
        mask |= GL_DEPTH_BUFFER_BIT;
        gl.ClearDepth(double(z));
    }
    if (flags & kD3DClearStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl.StencilMask(0xffffffffu);
        gl.ClearStencil(GLint(stencil));
    }
    gl.Clear(mask);
    gl.PopAttrib();
    return kD3DOk;
}

uint32 CDirect3DDevice7::SetTransform(uint32 type, const float* matrix) {
    if (!matrix)
        return kD3DOk;
    float* target = nullptr;
    bool* dirty = nullptr;
    if (type == kD3DTransformWorld) {
        target = mWorld;
        dirty = &mWorldDirty;
    } else if (type == kD3DTransformProjection) {
        target = mProjection;
        dirty = &mProjectionDirty;
    } else if (type == kD3DTransformTexture0 || type == kD3DTransformTexture0 + 1) {
        CTextureStage& stage = mStages[type - kD3DTransformTexture0];
        target = stage.matrix;
        dirty = &stage.matrixDirty;
    } else {
        return kD3DOk; // the view matrix is part of the world matrix the caller passes
    }
    if (std::memcmp(target, matrix, 16 * sizeof(float)) != 0) {
        std::memcpy(target, matrix, 16 * sizeof(float));
        *dirty = true;
    }
    return kD3DOk;
}

uint32 CDirect3DDevice7::SetViewport(const sD3DViewport7* viewport) {
    if (viewport)
        mViewport = *viewport;
    return kD3DOk;
}

uint32 CDirect3DDevice7::GetViewport(sD3DViewport7* viewport) {
    if (viewport)
        *viewport = mViewport;
    return kD3DOk;
}

uint32 CDirect3DDevice7::SetMaterial(const sD3DMaterial7* material) {
    if (!material)
        return kD3DOk;
    if (std::memcmp(mMaterial.ambient, material->ambient, sizeof mMaterial.ambient) != 0) {
        std::memcpy(mMaterial.ambient, material->ambient, sizeof mMaterial.ambient);
        GL().Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, mMaterial.ambient);
    }
    if (std::memcmp(mMaterial.diffuse, material->diffuse, sizeof mMaterial.diffuse) != 0) {
        std::memcpy(mMaterial.diffuse, material->diffuse, sizeof mMaterial.diffuse);
        GL().Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mMaterial.diffuse);
    }
    return kD3DOk;
}

void CDirect3DDevice7::ApplyColorMaterial(uint32 state, uint32 value) {
    const sGLFunctions& gl = GL();
    const bool diffuse = state == kRSDiffuseMaterialSource;
    const GLenum own = diffuse ? GL_DIFFUSE : GL_AMBIENT;
    const GLenum partners = diffuse ? GL_AMBIENT : GL_DIFFUSE;
    const uint32 partner = mRenderStates[diffuse ? kRSAmbientMaterialSource : kRSDiffuseMaterialSource];
    const bool partnerOff = partner == 0 || partner == kGLUnknown;
    if (value == 1) {
        if (partner == 1)
            gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        else if (partnerOff)
            gl.ColorMaterial(GL_FRONT_AND_BACK, own);
        gl.Enable(GL_COLOR_MATERIAL);
    } else if (partnerOff) {
        gl.Disable(GL_COLOR_MATERIAL);
    } else if (partner == 1) {
        gl.ColorMaterial(GL_FRONT_AND_BACK, partners);
        gl.Enable(GL_COLOR_MATERIAL);
    }
}

uint32 CDirect3DDevice7::SetRenderState(uint32 state, uint32 value) {
    if (state >= kRSCount || mRenderStates[state] == value)
        return kD3DOk;
    // A comparison outside never .. always names no GL function: GL would refuse it and keep the
    // error pending for whatever asks GL for one next. The state keeps the function it had.
    if ((state == kRSZFunc || state == kRSAlphaFunc) && CmpFunc(value) == 0)
        return kEInvalidArg;
    mRenderStates[state] = value;
    const sGLFunctions& gl = GL();
    auto toggle = [&gl](GLenum cap, uint32 v) { v != 0 ? gl.Enable(cap) : gl.Disable(cap); };
    switch (state) {
    case kRSZEnable: toggle(GL_DEPTH_TEST, value); break;
    case kRSFillMode: gl.PolygonMode(GL_FRONT_AND_BACK, value == 3 ? GL_FILL : value == 2 ? GL_LINE : GL_POINT); break;
    case kRSShadeMode: gl.ShadeModel(value == 1 ? GL_FLAT : GL_SMOOTH); break;
    case kRSZWriteEnable: gl.DepthMask(value != 0); break;
    case kRSAlphaTestEnable: toggle(GL_ALPHA_TEST, value); break;
    case kRSSrcBlend:
        gl.BlendFunc(Blend(value), mRenderStates[kRSDestBlend] == kGLUnknown ? GL_ZERO : Blend(mRenderStates[kRSDestBlend]));
        break;
    case kRSDestBlend: gl.BlendFunc(Blend(mRenderStates[kRSSrcBlend]), Blend(value)); break;
    case kRSCullMode:
        if (value == 1) {
            gl.Disable(GL_CULL_FACE);
        } else {
            gl.Enable(GL_CULL_FACE);
            gl.FrontFace(value == 2 ? GL_CCW : GL_CW);
            gl.CullFace(GL_BACK);
        }
        break;
    case kRSZFunc: gl.DepthFunc(CmpFunc(value)); break;
    case kRSAlphaRef: gl.AlphaFunc(CmpFunc(mRenderStates[kRSAlphaFunc]), float(value) / 255.0f); break;
    case kRSAlphaFunc: {
        const uint32 reference = mRenderStates[kRSAlphaRef];
        gl.AlphaFunc(CmpFunc(value), reference == kGLUnknown ? 0.0f : float(reference) / 255.0f);
        break;
    }
    case kRSDitherEnable: toggle(GL_DITHER, value); break;
    case kRSAlphaBlendEnable: toggle(GL_BLEND, value); break;
    case kRSFogEnable: toggle(GL_FOG, value); break;
    case kRSFogColor: {
        float rgba[4];
        ARGBToFloats(value, rgba);
        gl.Fogfv(GL_FOG_COLOR, rgba);
        break;
    }
    case kRSFogStart:
    case kRSFogEnd:
    case kRSFogDensity: {
        const float f = FloatBits(value);
        gl.Fogfv(state == kRSFogStart ? GL_FOG_START : state == kRSFogEnd ? GL_FOG_END : GL_FOG_DENSITY, &f);
        break;
    }
    case kRSZBias:
        // A bias pulls the polygons it applies to towards the viewer by that many depth steps.
        if (value == 0) {
            gl.Disable(GL_POLYGON_OFFSET_FILL);
        } else {
            gl.PolygonOffset(-1.0f, -float(value));
            gl.Enable(GL_POLYGON_OFFSET_FILL);
        }
        break;
    case kRSTextureFactor: {
        float rgba[4];
        ARGBToFloats(value, rgba);
        for (int unit = 1; unit >= 0; --unit) {
            SetTextureStage(uint32(unit));
            gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, rgba);
        }
        break;
    }
    case kRSLighting: toggle(GL_LIGHTING, value); break;
    case kRSAmbient: {
        float rgba[4];
        ARGBToFloats(value, rgba);
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);
        break;
    }
    case kRSFogVertexMode:
        gl.Fogi(GL_FOG_MODE, value == 1 ? GL_EXP : value == 2 ? GL_EXP2 : GL_LINEAR);
        break;
    case kRSDiffuseMaterialSource:
    case kRSAmbientMaterialSource: ApplyColorMaterial(state, value); break;
    default: break;
    }
    return kD3DOk;
}

uint32 CDirect3DDevice7::GetRenderState(uint32 state, uint32* value) {
    if (!value || state >= kRSCount)
        return kD3DOk;
    const uint32 shadow = mRenderStates[state];
    switch (state) {
    case kRSZEnable:
    case kRSAlphaTestEnable:
    case kRSAlphaBlendEnable:
    case kRSFogEnable: *value = shadow != 0 ? 1 : 0; break;
    case kRSCullMode: *value = shadow != 1 ? 1 : 0; break;
    default: break;
    }
    return kD3DOk;
}

CTextureStage& CDirect3DDevice7::SetTextureStage(uint32 unit) {
    if (mActiveUnit != unit) {
        mActiveUnit = unit;
        GL().ActiveTexture(GL_TEXTURE0 + unit);
    }
    return mStages[unit];
}

void CDirect3DDevice7::SetTextureClientStage(uint32 unit) {
    if (mClientActiveUnit != unit) {
        mClientActiveUnit = unit;
        GL().ClientActiveTexture(GL_TEXTURE0 + unit);
    }
}

void CDirect3DDevice7::ApplyColorOp(CTextureStage& stage, uint32 value) {
    const sGLFunctions& gl = GL();
    const uint32 enabled = value != kD3DTOPDisable ? 1 : 0;
    if (stage.enabled != enabled) {
        stage.enabled = enabled;
        enabled ? gl.Enable(GL_TEXTURE_2D) : gl.Disable(GL_TEXTURE_2D);
    }
    ApplyCombinerOp<kColorCombiner>(gl, stage.rgbScale, value);
}

void CDirect3DDevice7::ApplyAlphaOp(CTextureStage& stage, uint32 value) {
    ApplyCombinerOp<kAlphaCombiner>(GL(), stage.alphaScale, value);
}

uint32 CDirect3DDevice7::SetTextureStageState(uint32 stageIndex, uint32 type, uint32 value) {
    if (stageIndex >= 2 || type >= kTSSCount || mStages[stageIndex].state[type] == value)
        return kD3DOk;
    CTextureStage& stage = SetTextureStage(stageIndex);
    stage.state[type] = value;
    if (type > kTSSTextureTransformFlags)
        return kD3DOk;
    const sGLFunctions& gl = GL();
    switch (type) {
    case kTSSColorOp: ApplyColorOp(stage, value); break;
    case kTSSColorArg1:
    case kTSSColorArg2:
    case kTSSAlphaArg1:
    case kTSSAlphaArg2:
        if (const GLenum source = ArgumentSource(value)) {
            static constexpr GLenum kNames[7] = {0, 0, GL_SOURCE0_RGB, GL_SOURCE1_RGB, 0, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA};
            static constexpr GLenum kOperands[7] = {0, 0, GL_OPERAND0_RGB, GL_OPERAND1_RGB, 0, GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA};
            gl.TexEnvi(GL_TEXTURE_ENV, kNames[type], GLint(source));
            gl.TexEnvi(GL_TEXTURE_ENV, kOperands[type],
                       GLint(ArgumentOperand(value, type == kTSSAlphaArg1 || type == kTSSAlphaArg2)));
        }
        break;
    case kTSSAlphaOp: ApplyAlphaOp(stage, value); break;
    case kTSSTexCoordIndex: {
        const uint32 generation = value >> 16;
        if (generation == 0) {
            stage.cameraSpace = false;
            stage.matrixDirty = true;
        } else if (generation == 2) {
            stage.cameraSpace = true;
            stage.matrixDirty = true;
        }
        break;
    }
    case kTSSAddress:
        SetTextureStageState(stageIndex, kTSSAddressU, value);
        SetTextureStageState(stageIndex, kTSSAddressV, value);
        break;
    case kTSSAddressU: gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(value)); break;
    case kTSSAddressV: gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(value)); break;
    case kTSSMagFilter:
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, value == kD3DTFGPoint ? GL_NEAREST : GL_LINEAR);
        break;
    case kTSSMinFilter:
    case kTSSMipFilter:
        if (const GLenum filter = MinFilter(stage.state[kTSSMinFilter], stage.state[kTSSMipFilter]))
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
        break;
    case kTSSTextureTransformFlags:
        if (value == 0) {
            std::memcpy(stage.matrix, kDeviceIdentity, sizeof stage.matrix);
            stage.matrixDirty = true;
        }
        break;
    default: break;
    }
    return kD3DOk;
}

uint32 CDirect3DDevice7::GetTextureStageState(uint32 stageIndex, uint32 type, uint32* value) {
    if (value)
        *value = stageIndex < 2 && type < kTSSCount ? mStages[stageIndex].state[type] : 0;
    return kD3DOk;
}

uint32 CDirect3DDevice7::SetTexture(uint32 stageIndex, IDirectDrawSurface7* surface) {
    if (stageIndex >= 2)
        return kD3DOk;
    CTextureStage& stage = SetTextureStage(stageIndex);
    OpenGLTextureState state;
    if (surface)
        surface->AddRef();
    if (stage.surface)
        stage.surface->Release();
    stage.surface = nullptr;
    const sGLFunctions& gl = GL();
    if (!surface) {
        if (stage.enabled != 0) {
            stage.enabled = 0;
            gl.Disable(GL_TEXTURE_2D);
        }
    } else {
        if (stage.enabled != 1) {
            stage.enabled = 1;
            gl.Enable(GL_TEXTURE_2D);
        }
        GetOpenGLTextureObjectData(state, surface);
        if (state.name == 0) {
            gl.GenTextures(1, &state.name);
            state.needsUpload = 1;
            state.storageCreated = 0;
            gl.BindTexture(GL_TEXTURE_2D, state.name);
            sDDSurfaceDesc desc;
            surface->GetSurfaceDesc(&desc);
            state.internalFormat = MacOpenGL::GetOpenGLFormat(desc.pixelFormat).internalFormat;
            SetOpenGLTextureObjectData(state, surface);
        }
    }
    stage.SetTexture(state, surface);
    return kD3DOk;
}

void CDirect3DDevice7::SetMatrixMode(GLenum mode) {
    if (mMatrixMode != mode) {
        mMatrixMode = mode;
        GL().MatrixMode(mode);
    }
}

void CDirect3DDevice7::UploadTexture(CTextureStage& stage, OpenGLTextureState& state) {
    const sGLFunctions& gl = GL();
    sDDSurfaceDesc desc;
    stage.surface->Lock(nullptr, &desc, 0);
    const MacOpenGL::OpenGLTextureFormat format = MacOpenGL::GetOpenGLFormat(desc.pixelFormat);
    const bool compressed = IsCompressed(format.internalFormat);
    const uint32 pixelSize = format.GetExternalFormatPixelSizeInBytes();
    // Every level the surface holds, so a mip-mapping filter always finds a complete texture.
    // (never more than the chain down to 1 x 1 that the surface's memory holds).
    const uint32 chain = uint32(std::bit_width(std::max<uint32>(std::max(desc.width, desc.height), 1)));
    const uint32 levels = std::min(
        (desc.flags & kDDSDMipMapCount) != 0 && desc.mipMapCount > 0 ? desc.mipMapCount : 1, chain);
    const auto* data = static_cast<const uint8*>(desc.surface);
    if (data && (compressed || pixelSize != 0)) {
        uint32 w = desc.width;
        uint32 h = desc.height;
        for (uint32 level = 0; level < levels; ++level) {
            w = w ? w : 1;
            h = h ? h : 1;
            const GLint l = GLint(level);
            if (compressed) {
                const bool dxt1 = format.internalFormat <= GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
                const uint32 size = ((w + 3) / 4) * ((h + 3) / 4) * (dxt1 ? 8 : 16);
                if (state.storageCreated)
                    gl.CompressedTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, GLsizei(w), GLsizei(h), format.internalFormat,
                                               GLsizei(size), data);
                else
                    gl.CompressedTexImage2D(GL_TEXTURE_2D, l, format.internalFormat, GLsizei(w), GLsizei(h), 0,
                                            GLsizei(size), data);
                data += size;
            } else {
                if (state.storageCreated)
                    gl.TexSubImage2D(GL_TEXTURE_2D, l, 0, 0, GLsizei(w), GLsizei(h), format.externalFormat,
                                     format.type, data);
                else
                    gl.TexImage2D(GL_TEXTURE_2D, l, GLint(StorageFormat(format)), GLsizei(w), GLsizei(h), 0,
                                  format.externalFormat, format.type, data);
                data += size_t(w) * h * pixelSize;
            }
            w /= 2;
            h /= 2;
        }
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
        state.storageCreated = 1;
    }
    stage.surface->Unlock(nullptr);
    state.needsUpload = 0;
    SetOpenGLTextureObjectData(state, stage.surface);
}

void CDirect3DDevice7::UpdateRenderingState() {
    const sGLFunctions& gl = GL();
    // Colour-material tracking changes GL's material while drawing: send it again before each draw.
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, mMaterial.ambient);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mMaterial.diffuse);
    if (mWorldDirty) {
        SetMatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(mWorld);
        mWorldDirty = false;
        // Coordinates from the camera-space position reach GL as the object-space position, so a
        // stage's texture matrix holds this world: a new world needs the product made again.
        for (CTextureStage& stage : mStages)
            if (stage.cameraSpace)
                stage.matrixDirty = true;
    }
    if (mProjectionDirty) {
        SetMatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(mProjection);
        mProjectionDirty = false;
    }
    for (uint32 unit = 0; unit < 2; ++unit) {
        CTextureStage& stage = mStages[unit];
        if (stage.enabled == 0 || !stage.surface)
            continue;
        OpenGLTextureState state;
        GetOpenGLTextureObjectData(state, stage.surface);
        if (!stage.matrixDirty && !state.needsUpload)
            continue;
        SetTextureStage(unit);
        if (stage.matrixDirty) {
            SetMatrixMode(GL_TEXTURE);
            gl.LoadMatrixf(stage.matrix);
            stage.matrixDirty = false;
            if (stage.cameraSpace)
                gl.MultMatrixf(mWorld);
        }
        if (state.needsUpload)
            UploadTexture(stage, state);
    }
}

void CDirect3DDevice7::UpdateClientArrays(IDirect3DVertexBuffer7* buffer, uint32 stride, const uint8* base) {
    auto* vb = static_cast<CDirect3DVertexBuffer7*>(buffer);
    const GLsizei s = GLsizei(stride);
    mVertexArray.SetEnable(GL_VERTEX_ARRAY, true);
    mVertexArray.SetPointer(3, GL_FLOAT, s, base);
    if (vb->colorOffset < 0) {
        mColorArray.SetEnable(GL_COLOR_ARRAY, false);
    } else {
        mColorArray.SetEnable(GL_COLOR_ARRAY, true);
        mColorArray.SetPointer(4, GL_UNSIGNED_BYTE, s, base + vb->colorOffset);
    }
    for (uint32 unit = 0; unit < 2; ++unit) {
        CTextureStage& stage = mStages[unit];
        bool on = stage.enabled != 0;
        const uint8* pointer = base;
        GLint size = 3;
        if (on && !stage.cameraSpace) {
            const uint32 set = stage.state[kTSSTexCoordIndex] & 0xffff;
            if (set < 2 && vb->texCoordOffset[set] >= 0) {
                pointer = base + vb->texCoordOffset[set];
                size = GLint(vb->texCoordSize[set]);
            } else {
                on = false; // the vertices have no such coordinates
            }
        }
        if (stage.texCoordArray.enabled != (on ? 1u : 0u)) {
            SetTextureClientStage(unit);
            stage.texCoordArray.SetEnable(GL_TEXTURE_COORD_ARRAY, on);
        }
        if (!on)
            continue;
        SetTextureClientStage(unit);
        stage.texCoordArray.SetPointer(size, GL_FLOAT, s, pointer);
    }
}

uint32 CDirect3DDevice7::DrawPrimitiveVB(uint32 type, IDirect3DVertexBuffer7* buffer, uint32 start, uint32 count,
                                         uint32) {
    if (!buffer || type == 0 || type > 6)
        return kD3DOk;
    UpdateRenderingState();
    auto* vb = static_cast<CDirect3DVertexBuffer7*>(buffer);
    const uint32 stride = CDirect3DVertexBuffer7::GetFVFSize(vb->Fvf());
    UpdateClientArrays(buffer, stride, vb->Data() + size_t(stride) * start);
    GL().DrawArrays(kOpenGLPrimitives[type], 0, GLsizei(count));
    return kD3DOk;
}

uint32 CDirect3DDevice7::DrawIndexedPrimitiveVB(uint32 type, IDirect3DVertexBuffer7* buffer, uint32 start, uint32,
                                                const uint16* indices, uint32 indexCount, uint32) {
    if (!buffer || !indices || type == 0 || type > 6)
        return kD3DOk;
    UpdateRenderingState();
    auto* vb = static_cast<CDirect3DVertexBuffer7*>(buffer);
    const uint32 stride = CDirect3DVertexBuffer7::GetFVFSize(vb->Fvf());
    UpdateClientArrays(buffer, stride, vb->Data() + size_t(stride) * start);
    GL().DrawElements(kOpenGLPrimitives[type], GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    return kD3DOk;
}

// ---- The Direct3D object ----

uint32 CDirect3D7::Release() {
    if (--mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

uint32 CDirect3D7::CreateVertexBuffer(const sD3DVertexBufferDesc* desc, IDirect3DVertexBuffer7** out, uint32) {
    if (!out)
        return kD3DOk;
    *out = nullptr;
    if (!desc)
        return kD3DOk;
    try {
        *out = new CDirect3DVertexBuffer7(*desc);
    } catch (const std::bad_alloc&) {
        return kEOutOfMemory;
    }
    return kD3DOk;
}

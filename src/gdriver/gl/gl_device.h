// The Direct3D 7 style device carried out on fixed-function OpenGL in the current context: render
// states, texture stage states, transforms, material, clears, draws from vertex buffers and the lazy
// upload of texture images. The device keeps a shadow of every GL state it touches and calls GL only
// when a value changes; a shadow starts unknown (kGLUnknown), and a setter that finds it unknown
// always calls GL. The shadows assume that nothing else changes that GL state, except the
// save-and-restore pairs around frame-buffer copies, which put back what they change.
//
// Lights are not set through the device: the driver lights through the ambient term (the colour
// multiplier), and vertex colours carry the rest.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "gdriver/gl/d3d7_interfaces.h"
#include "ground/types.h"

inline constexpr uint32 kGLUnknown = 0xcccccccc;

// What a texture surface carries for the device, as the surface's private data: the GL texture
// name (0 before its first use), whether the image must be uploaded before the next draw, whether
// the GL levels exist (later uploads replace their texels), and the GL internal format.
struct OpenGLTextureState {
    GLuint name = 0;
    uint8 needsUpload = 0;
    uint8 storageCreated = 0;
    uint16 unused = 0;
    GLenum internalFormat = 0;
    uint32 unused2 = 0;
};
static_assert(sizeof(OpenGLTextureState) == 16);

bool GetOpenGLTextureObjectData(OpenGLTextureState& state, IDirectDrawSurface7* surface);
void SetOpenGLTextureObjectData(const OpenGLTextureState& state, IDirectDrawSurface7* surface);

// A client vertex array's shadow: enable, then size, type, stride and pointer.
class CClientArray {
public:
    virtual ~CClientArray() = default;
    // Enables or disables the array unless the shadow already holds that.
    void SetEnable(GLenum array, bool enable);
    // Stores the pointer description; the arrays below also hand it to GL when it changed.
    virtual void SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
    uint32 enabled = kGLUnknown;

protected:
    // True when the four equal the shadow (the shadow is then left alone), else stores them.
    bool Same(GLint size, GLenum type, GLsizei stride, const void* pointer);

private:
    bool mKnown = false;
    GLint mSize = 0;
    GLenum mType = 0;
    GLsizei mStride = 0;
    const void* mPointer = nullptr;
};

class CVertexArray : public CClientArray {
public:
    void SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) override;
};
class CColorArray : public CClientArray {
public:
    void SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) override;
};
class CTextureCoordArray : public CClientArray {
public:
    void SetPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) override;
};

// One texture unit of the device.
class CTextureStage {
public:
    CTextureStage();
    // Records the surface as the unit's and binds its GL texture with the unit's filters and wrap.
    void SetTexture(const OpenGLTextureState& state, IDirectDrawSurface7* surface);

    uint32 enabled = kGLUnknown; // shadow of GL_TEXTURE_2D on the unit
    IDirectDrawSurface7* surface = nullptr; // held with one reference
    bool cameraSpace = false; // coordinates come from the vertex position
    bool matrixDirty = false;
    float matrix[16];
    CTextureCoordArray texCoordArray;
    float rgbScale = 0.0f;
    float alphaScale = 0.0f;
    uint32 state[kTSSCount];
};

class CDirect3DDevice7 final : public IDirect3DDevice7 {
public:
    CDirect3DDevice7(IDirectDrawSurface7* renderTarget, IDirectDrawSurface7* depthBuffer,
                     const sD3DDeviceDesc7& desc, const std::vector<sDDPixelFormat>& textureFormats);
    CDirect3DDevice7(const CDirect3DDevice7&) = delete;
    CDirect3DDevice7& operator=(const CDirect3DDevice7&) = delete;

    uint32 AddRef() override;
    uint32 Release() override;
    uint32 GetCaps(sD3DDeviceDesc7* desc) override;
    uint32 EnumTextureFormats(tD3DTextureFormatCallback callback, void* context) override;
    uint32 BeginScene() override { return kD3DOk; }
    uint32 EndScene() override { return kD3DOk; }
    uint32 GetRenderTarget(IDirectDrawSurface7** out) override;
    uint32 Clear(uint32 count, const sGDRect* rects, uint32 flags, uint32 color, float z, uint32 stencil) override;
    uint32 SetTransform(uint32 type, const float* matrix) override;
    uint32 SetViewport(const sD3DViewport7* viewport) override;
    uint32 GetViewport(sD3DViewport7* viewport) override;
    uint32 SetMaterial(const sD3DMaterial7* material) override;
    uint32 GetMaterial(sD3DMaterial7*) override { return kD3DOk; }
    uint32 SetLight(uint32, const sD3DLight7*) override { return kD3DOk; }
    uint32 GetLight(uint32, sD3DLight7*) override { return kD3DOk; }
    uint32 LightEnable(uint32, bool) override { return kD3DOk; }
    uint32 SetRenderState(uint32 state, uint32 value) override;
    uint32 GetRenderState(uint32 state, uint32* value) override;
    uint32 DrawPrimitiveVB(uint32 type, IDirect3DVertexBuffer7* buffer, uint32 start, uint32 count,
                           uint32 flags) override;
    uint32 DrawIndexedPrimitiveVB(uint32 type, IDirect3DVertexBuffer7* buffer, uint32 start, uint32 vertexCount,
                                  const uint16* indices, uint32 indexCount, uint32 flags) override;
    uint32 SetTexture(uint32 stage, IDirectDrawSurface7* surface) override;
    uint32 GetTexture(uint32, IDirectDrawSurface7**) override { return kD3DOk; }
    uint32 SetTextureStageState(uint32 stage, uint32 type, uint32 value) override;
    // The last value given for the state (the shadow); units 2 and above answer 0.
    uint32 GetTextureStageState(uint32 stage, uint32 type, uint32* value) override;

    // Selects the (client) active unit through its shadow and answers the unit.
    CTextureStage& SetTextureStage(uint32 unit);
    void SetTextureClientStage(uint32 unit);

    // For tests and the pixel copies: the render-state shadow.
    uint32 RenderStateShadow(uint32 state) const { return state < kRSCount ? mRenderStates[state] : kGLUnknown; }

private:
    ~CDirect3DDevice7();

    void ApplyColorMaterial(uint32 state, uint32 value);
    void ApplyColorOp(CTextureStage& stage, uint32 value);
    void ApplyAlphaOp(CTextureStage& stage, uint32 value);
    void UpdateRenderingState();
    void UploadTexture(CTextureStage& stage, OpenGLTextureState& state);
    void UpdateClientArrays(IDirect3DVertexBuffer7* buffer, uint32 stride, const uint8* base);
    void SetMatrixMode(GLenum mode);

    uint32 mRefCount = 0;
    IDirectDrawSurface7* mRenderTarget;
    [[maybe_unused]] IDirectDrawSurface7* mDepthBuffer;
    sD3DDeviceDesc7 mDesc;
    GLenum mMatrixMode = kGLUnknown;
    sD3DViewport7 mViewport;
    sD3DMaterial7 mMaterial;
    bool mWorldDirty = false;
    float mWorld[16];
    bool mProjectionDirty = false;
    float mProjection[16];
    uint32 mActiveUnit = kGLUnknown;
    uint32 mClientActiveUnit = kGLUnknown;
    CTextureStage mStages[2];
    CVertexArray mVertexArray;
    CColorArray mColorArray;
    std::vector<sDDPixelFormat> mTextureFormats;
    uint32 mRenderStates[kRSCount];
};

class CDirect3D7 final : public IDirect3D7 {
public:
    CDirect3D7() { AddRef(); }
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    uint32 CreateVertexBuffer(const sD3DVertexBufferDesc* desc, IDirect3DVertexBuffer7** out, uint32 flags) override;
    uint32 EvictManagedTextures() override { return kD3DOk; }

private:
    ~CDirect3D7() = default;
    uint32 mRefCount = 0;
};

// The four float channels of a 0xAARRGGBB colour, each divided by 255: red, green, blue, alpha.
void ARGBToFloats(uint32 color, float out[4]);

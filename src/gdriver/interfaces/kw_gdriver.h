// The 3D driver interface: one immediate-mode interface shaped like OpenGL 1.x (matrix modes,
// interleaved vertex arrays, enable/disable states, texture objects, texture environment, fog, an
// error code that is read and cleared), through which everything the player sees reaches the
// screen. The renderer, the draw contexts, the texture bindings and the 2D engine that draws
// through the 3D layer hold a cIKWGDriver and nothing below it.
//
// The driver is made through the object model: class kKGLDriverDX7CLSID (0xBADB6906) of the 3D
// driver director, asked for kIKWGDriverIID. Four extension interfaces come from its
// QueryInterface (gdriver/interfaces/kw_gdriver_extensions.h).
//
// Failures are error codes that GetError returns and clears, never exceptions: 1 a device call
// failed or the driver refuses the operation or parameter, 2 a bad value, 3 an unsupported or failed
// resource, 6 the display could not be opened. A lost surface is not an error.
#pragma once

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/kw_unknown.h"
#include "ground/types.h"

inline constexpr uint32 kIKWGDriverIID = 0xa4554849;

// Error codes of GetError.
inline constexpr uint32 kGDErrorNone = 0;
inline constexpr uint32 kGDErrorFailed = 1;
inline constexpr uint32 kGDErrorBadValue = 2;
inline constexpr uint32 kGDErrorResource = 3;
inline constexpr uint32 kGDErrorDisplay = 6;

// Messages the driver posts through message server 2: the display was lost; textures must be made
// again (the device is back); the device is back and the picture must be drawn anew.
inline constexpr uint32 kGDMessageDeviceLost = 0xaacb92a3;
inline constexpr uint32 kGDMessageDeviceRecreateTextures = 0x8acaa95f;
inline constexpr uint32 kGDMessageDeviceRestored = 0x6acb92a9;

class cIKWGDriver : public cIKWUnknown {
public:
    // ---- Drawing from the vertex array set by InterleavedArrays ----
    virtual void DrawArrays(eGDPrimType type, int32 first, int32 count) = 0;
    // Indices of type kGDTypeUnsignedByte, kGDTypeUnsignedShort or kGDTypeUnsignedInt.
    virtual void DrawElements(eGDPrimType type, int32 count, eGDType indexType, const void* indices) = 0;
    // A stride of 0 means the format's own stride. The data must stay valid until the draws that
    // use it are flushed (the next state change or frame end).
    virtual void InterleavedArrays(eGDVertexFormat format, int32 stride, const void* data) = 0;

    // ---- Vertex formats (gdriver/standard_vertex_formats.h) ----
    virtual eGDVertexFormat MakeVertexFormat(uint32 count, const eGDElementType* elements) = 0;
    virtual eGDVertexFormat MakeVertexFormat(eGDVertexFormat format) = 0;
    virtual uint32 VertexFormatStride(eGDVertexFormat format) = 0;
    virtual uint32 VertexFormatElementOffset(eGDVertexFormat format, eGDElementType element, uint32 index) = 0;
    virtual uint32 VertexFormatNumElements(eGDVertexFormat format, eGDElementType element) = 0;

    // ---- Frame buffer ----
    // kGDClearColor, kGDClearDepth, kGDClearStencil.
    virtual void Clear(uint32 mask) = 0;
    virtual void ClearColor(float red, float green, float blue, float alpha) = 0;
    virtual void ClearDepth(double depth) = 0;
    virtual void ClearStencil(int32 value) = 0;
    virtual void ColorMask(bool on) = 0;
    virtual void DepthFunc(eGDTestFunc func) = 0;
    virtual void DepthMask(bool on) = 0;
    virtual void StencilFunc(eGDTestFunc func, int32 reference, uint32 mask) = 0;
    virtual void StencilMask(uint32 mask) = 0;
    virtual void StencilOp(eGDStencilOp fail, eGDStencilOp depthFail, eGDStencilOp pass) = 0;
    virtual void BlendFunc(eGDBlend source, eGDBlend destination) = 0;
    // The reference is 0 to 1.
    virtual void AlphaFunc(eGDTestFunc func, float reference) = 0;
    virtual void ShadeModel(eGDShade shade) = 0;

    // ---- Textures ----
    virtual void BindTexture(eGDTextureTarget target, uint32 id) = 0;
    virtual void TexImage2D(eGDTextureTarget target, int32 level, eGDInternalTextureFormat internalFormat,
                            int32 width, int32 height, int32 border, eGDTextureFormat format, eGDType type,
                            const void* data) = 0;
    virtual void PixelStore(eGDParameter parameter, int32 value) = 0;
    virtual void TexEnv(eGDTextureEnvTarget target, eGDTextureEnvParamType type, eGDTextureEnvModeParam mode) = 0;
    // The environment colour: four floats red, green, blue, alpha.
    virtual void TexEnv(eGDTextureEnvTarget target, eGDTextureEnvParamType type, const float* rgba) = 0;
    virtual void TexParameter(eGDTextureTarget target, eGDTextureParamType type, eGDTextureParam value) = 0;

    // ---- Fog, colour and lighting multipliers ----
    virtual void Fog(eGDFogParamType type, eGDFogParam mode) = 0;
    virtual void Fog(eGDFogParamType type, const float* values) = 0;
    // Scales the colour of the following primitives (through the ambient light).
    virtual void ColorMultiplier(float red, float green, float blue) = 0;
    virtual void AlphaMultiplier(float alpha) = 0;
    // Whether vertex colours feed the ambient and the diffuse material.
    virtual void EnableVertexColors(bool ambient, bool diffuse) = 0;

    // ---- Texture objects ----
    virtual void GenTextures(int32 count, uint32* ids) = 0;
    virtual void DeleteTextures(int32 count, const uint32* ids) = 0;
    virtual bool IsTexture(uint32 id) = 0;
    virtual void PrioritizeTextures(int32 count, const uint32* ids, const float* priorities) = 0;
    virtual bool AreTexturesResident(int32 count, const uint32* ids, bool* resident) = 0;

    // ---- Matrices: 16 floats, element 4c + r is row r of column c ----
    virtual void MatrixMode(eGDMatrixTarget target) = 0;
    virtual void LoadMatrix(const float* matrix) = 0;
    virtual void LoadIdentity() = 0;

    // Ends the frame: draws what is queued and presents it.
    virtual void Flush() = 0;

    virtual void Enable(eGDDriverState state) = 0;
    virtual void Disable(eGDDriverState state) = 0;
    virtual bool IsEnabled(eGDDriverState state) = 0;
    virtual void GetBoolean(eGDParameter parameter, bool* out) = 0;
    virtual void GetInteger(eGDParameter parameter, int32* out) = 0;
    virtual void GetFloat(eGDParameter parameter, float* out) = 0;
    // The error state, which is cleared.
    virtual uint32 GetError() = 0;

    // ---- Texture stages ----
    // Makes the stage current for the stage calls that follow.
    virtual void TexStage(uint32 stage) = 0;
    virtual void TexStageCoord(eGDTexCoordSource source) = 0;
    // A null or identity matrix switches the stage's coordinate transform off.
    virtual void TexStageMatrix(const float* matrix, uint32 unused, uint32 count, eGDTexMatFlags flags) = 0;
    virtual void TexStageCombine(eGDTextureStageCombineParamType type, eGDTextureStageCombineModeParam mode) = 0;
    virtual void TexStageCombine(eGDTextureStageCombineSourceParamType type,
                                 eGDTextureStageCombineSourceParam source) = 0;
    virtual void TexStageCombine(eGDTextureStageCombineOperandParamType type, eGDBlend operand) = 0;
    virtual void TexStageCombine(eGDTextureStageCombineScaleParamType type,
                                 eGDTextureStageCombineScaleParam scale) = 0;
    virtual void SetTexture(uint32 id, uint32 stage) = 0;
    virtual uint32 GetTexture(uint32 stage) = 0;
    // A new texture of the nearest format the device offers (sides up to 4096); the handle is
    // returned even when the texture could not be made (error 3).
    virtual uint32 CreateTexture(eGDInternalTextureFormat format, uint32 width, uint32 height, uint32 levels,
                                 eGDTextureHintFlags hints) = 0;
    // Converts a rectangle of caller texels into a level of the texture. A row length of 0 means
    // rows as wide as the rectangle.
    virtual bool LoadTextureLevel(uint32 id, uint32 level, uint32 x, uint32 y, uint32 width, uint32 height,
                                  eGDTextureFormat format, eGDType type, uint32 rowLength, const void* data) = 0;
    // Loads a combiner on the stage and switches its environment to kGDTexEnvCombine.
    virtual void SetCombiner(const cGDCombiner& combiner, uint32 stage) = 0;

    // ---- Video modes ----
    virtual uint32 CountVideoModes() = 0;
    virtual bool GetVideoModeInfo(uint32 index, sGDMode& mode) = 0;
    // The current mode (index -1 when none is set).
    virtual bool GetVideoModeInfo(sGDMode& mode) = 0;
    // Opens the mode (index -1 returns to the desktop); GetError tells whether it worked. The window
    // procedure and the first flag are not used.
    virtual bool SetVideoMode(int32 index, void* windowProcedure, bool unused, bool pageFlipping) = 0;

    virtual void PolygonOffset(uint32 bias) = 0;

    // ---- Direct pixel copies to the frame buffer: not supported by this driver (error 3) ----
    virtual bool BitBlt(int32 x, int32 y, int32 width, int32 height, eGDTextureFormat format, eGDType type,
                        const void* pixels, bool keyOn, const void* key) = 0;
    virtual bool StretchBlt(int32 x, int32 y, int32 width, int32 height, int32 sourceWidth, int32 sourceHeight,
                            eGDTextureFormat format, eGDType type, const void* pixels, bool keyOn,
                            const void* key) = 0;
    virtual bool BitBltAlpha(int32 x, int32 y, int32 width, int32 height, eGDTextureFormat format, eGDType type,
                             const void* pixels, bool keyOn, const void* key) = 0;
    virtual bool StretchBltAlpha(int32 x, int32 y, int32 width, int32 height, int32 sourceWidth,
                                 int32 sourceHeight, eGDTextureFormat format, eGDType type, const void* pixels,
                                 bool keyOn, const void* key) = 0;
    virtual bool BitBltAlphaModulate(int32 x, int32 y, int32 width, int32 height, eGDTextureFormat format,
                                     eGDType type, const void* pixels, bool keyOn, const void* key,
                                     uint32 color) = 0;
    virtual bool StretchBltAlphaModulate(int32 x, int32 y, int32 width, int32 height, int32 sourceWidth,
                                         int32 sourceHeight, eGDTextureFormat format, eGDType type,
                                         const void* pixels, bool keyOn, const void* key, uint32 color) = 0;

    // ---- Viewport: y counts upwards from the bottom edge of the target ----
    // The whole target, without a scissor.
    virtual void SetViewport() = 0;
    // The rectangle, with the scissor test on it.
    virtual void SetViewport(uint32 x, uint32 y, uint32 width, uint32 height) = 0;
    // The viewport as (x, y, x + width, y + height).
    virtual sGDRect GetViewport() = 0;

    // The driver description: newline-separated lines (driver, version, card, ids).
    virtual const char* GetDriverInfo() = 0;
    virtual uint32 GetKWCLSID() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // False while the device is lost.
    virtual bool IsDeviceReady() = 0;
    virtual uint32 Punt(uint32 code, void* data) = 0;

protected:
    ~cIKWGDriver() = default;
};

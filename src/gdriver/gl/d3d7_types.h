// The records, codes and state numbers of the Direct3D 7 style device layer the driver is written
// against: surface and pixel-format descriptions, the device description, materials, lights,
// viewports, vertex-buffer descriptions, the device identifier, result codes and the render-state
// and texture-stage-state numbers. Only the members and values this driver uses are declared; the
// layer below (gdriver/gl/) carries them out on OpenGL.
#pragma once

#include "ground/types.h"

// ---- Results: 0 is success ----
inline constexpr uint32 kD3DOk = 0;
inline constexpr uint32 kDDErrSurfaceLost = 0x887601c2;
inline constexpr uint32 kDDErrWasStillDrawing = 0x8876021c;
inline constexpr uint32 kDDErrOutOfVideoMemory = 0x8876017c;
inline constexpr uint32 kD3DErrSceneInScene = 0x887602f8;
inline constexpr uint32 kENotImplemented = 0x80000001;
inline constexpr uint32 kEOutOfMemory = 0x80000002;
inline constexpr uint32 kENoInterface = 0x80000004;
inline constexpr uint32 kEFail = 0x80000008;
inline constexpr uint32 kEInvalidArg = 0x80070057;

inline bool D3DFailed(uint32 result) {
    return (result & 0x80000000u) != 0;
}

// ---- Pixel formats ----
inline constexpr uint32 kDDPFAlphaPixels = 0x1;
inline constexpr uint32 kDDPFAlpha = 0x2;
inline constexpr uint32 kDDPFFourCC = 0x4;
inline constexpr uint32 kDDPFRGB = 0x40;
inline constexpr uint32 kDDPFZBuffer = 0x400;

inline constexpr uint32 MakeFourCC(char a, char b, char c, char d) {
    return uint32(uint8(a)) | uint32(uint8(b)) << 8 | uint32(uint8(c)) << 16 | uint32(uint8(d)) << 24;
}
inline constexpr uint32 kFourCCDXT1 = MakeFourCC('D', 'X', 'T', '1');
inline constexpr uint32 kFourCCDXT2 = MakeFourCC('D', 'X', 'T', '2');
inline constexpr uint32 kFourCCDXT3 = MakeFourCC('D', 'X', 'T', '3');
inline constexpr uint32 kFourCCDXT5 = MakeFourCC('D', 'X', 'T', '5');

struct sDDPixelFormat {
    uint32 size = 32;
    uint32 flags = 0;
    uint32 fourCC = 0;
    uint32 bitCount = 0;
    uint32 redMask = 0; // the depth mask for depth formats
    uint32 greenMask = 0;
    uint32 blueMask = 0;
    uint32 alphaMask = 0;
};

// ---- Surfaces ----
inline constexpr uint32 kDDSDCaps = 0x1;
inline constexpr uint32 kDDSDHeight = 0x2;
inline constexpr uint32 kDDSDWidth = 0x4;
inline constexpr uint32 kDDSDPitch = 0x8;
inline constexpr uint32 kDDSDBackBufferCount = 0x20;
inline constexpr uint32 kDDSDSurfacePointer = 0x800;
inline constexpr uint32 kDDSDPixelFormat = 0x1000;
inline constexpr uint32 kDDSDMipMapCount = 0x20000;
inline constexpr uint32 kDDSDLinearSize = 0x80000;

inline constexpr uint32 kDDSCapsBackBuffer = 0x4;
inline constexpr uint32 kDDSCapsComplex = 0x8;
inline constexpr uint32 kDDSCapsOffscreenPlain = 0x40;
inline constexpr uint32 kDDSCapsPrimarySurface = 0x200;
inline constexpr uint32 kDDSCapsSystemMemory = 0x800;
inline constexpr uint32 kDDSCapsTexture = 0x1000;
inline constexpr uint32 kDDSCaps3DDevice = 0x2000;
inline constexpr uint32 kDDSCapsVideoMemory = 0x4000;
inline constexpr uint32 kDDSCapsZBuffer = 0x20000;
inline constexpr uint32 kDDSCapsMipMap = 0x400000;

struct sDDSurfaceDesc {
    uint32 size = 124;
    uint32 flags = 0;
    uint32 height = 0;
    uint32 width = 0;
    uint32 pitch = 0; // bytes per row, or the level's size for compressed formats
    uint32 backBufferCount = 0;
    uint32 mipMapCount = 0;
    void* surface = nullptr; // set by Lock
    sDDPixelFormat pixelFormat;
    uint32 caps = 0;
    uint32 caps2 = 0;
};

// ---- Device description ----
inline constexpr uint32 kD3DDevCapsHWTransformAndLight = 0x10000;
inline constexpr uint32 kD3DDevCapsHWRasterization = 0x80000;
inline constexpr uint32 kD3DTriRasterCapsFogVertex = 0x80;
inline constexpr uint32 kD3DTriTextureCapsPerspective = 0x1;
inline constexpr uint32 kD3DVertexProcessingCapsVertexFog = 0x4;

struct sD3DDeviceDesc7 {
    uint32 devCaps = 0;
    uint32 triangleRasterCaps = 0;
    uint32 triangleTextureCaps = 0;
    uint32 renderBitDepth = 0;
    uint32 zBufferBitDepth = 0;
    uint32 stencilCaps = 0;
    uint32 maxTextureBlendStages = 0;
    uint32 maxSimultaneousTextures = 0;
    uint32 vertexProcessingCaps = 0;
};

struct sD3DMaterial7 {
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0.0f;
};

struct sD3DLight7 {
    uint32 type = 1; // point light
    float diffuse[4] = {};
    float specular[4] = {};
    float ambient[4] = {};
    float position[3] = {};
    float direction[3] = {};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

struct sD3DViewport7 {
    uint32 x = 0;
    uint32 y = 0;
    uint32 width = 0;
    uint32 height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct sD3DVertexBufferDesc {
    uint32 size = 16;
    uint32 caps = 0;
    uint32 fvf = 0;
    uint32 vertexCount = 0;
};
inline constexpr uint32 kD3DVBCapsSystemMemory = 0x800;
inline constexpr uint32 kD3DVBCapsWriteOnly = 0x10000;

struct sDDDeviceIdentifier2 {
    char driver[512] = {};
    char description[512] = {};
    uint32 driverVersionLow = 0;
    uint32 driverVersionHigh = 0;
    uint32 vendorId = 0;
    uint32 deviceId = 0;
    uint32 subSysId = 0;
    uint32 revision = 0;
    uint8 deviceGuid[16] = {};
    uint32 certificationLevel = 0;
};

// ---- Flexible vertex formats ----
inline constexpr uint32 kFVFPositionMask = 0x00e;
inline constexpr uint32 kFVFXYZ = 0x002;
inline constexpr uint32 kFVFXYZRHW = 0x004;
inline constexpr uint32 kFVFNormal = 0x010;
inline constexpr uint32 kFVFDiffuse = 0x040;
inline constexpr uint32 kFVFSpecular = 0x080;
inline constexpr uint32 kFVFTexCountMask = 0xf00;
inline constexpr uint32 kFVFTexCountShift = 8;
inline constexpr uint32 kFVFTex1 = 0x100;
inline constexpr uint32 kFVFTex2 = 0x200;

// ---- Primitive types ----
enum eD3DPrimitiveType : uint32 {
    kD3DPointList = 1,
    kD3DLineList = 2,
    kD3DLineStrip = 3,
    kD3DTriangleList = 4,
    kD3DTriangleStrip = 5,
    kD3DTriangleFan = 6,
};

// ---- Transforms ----
inline constexpr uint32 kD3DTransformWorld = 1;
inline constexpr uint32 kD3DTransformView = 2;
inline constexpr uint32 kD3DTransformProjection = 3;
inline constexpr uint32 kD3DTransformTexture0 = 16;

// ---- Clear flags ----
inline constexpr uint32 kD3DClearTarget = 0x1;
inline constexpr uint32 kD3DClearZBuffer = 0x2;
inline constexpr uint32 kD3DClearStencil = 0x4;

// ---- Render states ----
enum eD3DRenderState : uint32 {
    kRSTexturePerspective = 4,
    kRSZEnable = 7,
    kRSFillMode = 8,
    kRSShadeMode = 9,
    kRSZWriteEnable = 14,
    kRSAlphaTestEnable = 15,
    kRSSrcBlend = 19,
    kRSDestBlend = 20,
    kRSCullMode = 22,
    kRSZFunc = 23,
    kRSAlphaRef = 24,
    kRSAlphaFunc = 25,
    kRSDitherEnable = 26,
    kRSAlphaBlendEnable = 27,
    kRSFogEnable = 28,
    kRSSpecularEnable = 29,
    kRSFogColor = 34,
    kRSFogStart = 36,
    kRSFogEnd = 37,
    kRSFogDensity = 38,
    kRSColorKeyEnable = 41,
    kRSZBias = 47,
    kRSStencilEnable = 52,
    kRSStencilFail = 53,
    kRSStencilZFail = 54,
    kRSStencilPass = 55,
    kRSStencilFunc = 56,
    kRSStencilRef = 57,
    kRSStencilMask = 58,
    kRSStencilWriteMask = 59,
    kRSTextureFactor = 60,
    kRSLighting = 137,
    kRSAmbient = 139,
    kRSFogVertexMode = 140,
    kRSColorVertex = 141,
    kRSDiffuseMaterialSource = 145,
    kRSSpecularMaterialSource = 146,
    kRSAmbientMaterialSource = 147,
    kRSCount = 256,
};

// ---- Texture stage states ----
enum eD3DTextureStageState : uint32 {
    kTSSColorOp = 1,
    kTSSColorArg1 = 2,
    kTSSColorArg2 = 3,
    kTSSAlphaOp = 4,
    kTSSAlphaArg1 = 5,
    kTSSAlphaArg2 = 6,
    kTSSTexCoordIndex = 11,
    kTSSAddress = 12,
    kTSSAddressU = 13,
    kTSSAddressV = 14,
    kTSSMagFilter = 16,
    kTSSMinFilter = 17,
    kTSSMipFilter = 18,
    kTSSTextureTransformFlags = 24,
    kTSSCount = 32,
};

// Texture operations and arguments.
inline constexpr uint32 kD3DTOPDisable = 1;
inline constexpr uint32 kD3DTOPSelectArg1 = 2;
inline constexpr uint32 kD3DTOPSelectArg2 = 3;
inline constexpr uint32 kD3DTOPModulate = 4;
inline constexpr uint32 kD3DTOPModulate2X = 5;
inline constexpr uint32 kD3DTOPModulate4X = 6;
inline constexpr uint32 kD3DTOPAdd = 7;
inline constexpr uint32 kD3DTOPAddSigned = 8;
inline constexpr uint32 kD3DTOPAddSigned2X = 9;
inline constexpr uint32 kD3DTOPBlendDiffuseAlpha = 12;
inline constexpr uint32 kD3DTOPBlendTextureAlpha = 13;
inline constexpr uint32 kD3DTOPBlendFactorAlpha = 14;
inline constexpr uint32 kD3DTOPBlendCurrentAlpha = 16;
inline constexpr uint32 kD3DTOPDotProduct3 = 24;
inline constexpr uint32 kD3DTADiffuse = 0;
inline constexpr uint32 kD3DTACurrent = 1;
inline constexpr uint32 kD3DTATexture = 2;
inline constexpr uint32 kD3DTATFactor = 3;

// Filters and addressing.
inline constexpr uint32 kD3DTFGPoint = 1;
inline constexpr uint32 kD3DTFGLinear = 2;
inline constexpr uint32 kD3DTFPNone = 1;
inline constexpr uint32 kD3DTFPPoint = 2;
inline constexpr uint32 kD3DTFPLinear = 3;
inline constexpr uint32 kD3DTADDRESSWrap = 1;
inline constexpr uint32 kD3DTADDRESSClamp = 3;

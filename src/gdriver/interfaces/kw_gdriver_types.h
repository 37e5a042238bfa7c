// The codes and small records of the 3D driver interface: primitive types, vertex formats and
// their element kinds, test and blend functions, driver states, texture formats and parameters,
// texture-stage combiner settings, the video-mode record and the standard vertex records.
//
// Every code is passed as a 32-bit number, as the callers have always passed it; the enumerations
// therefore have a fixed underlying type, so that a code outside the named ones is still a valid
// value that the driver can refuse.
#pragma once

#include "ground/types.h"

// A rectangle: left, top, right, bottom (right and bottom outside it).
struct sGDRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    constexpr sGDRect() = default;
    constexpr sGDRect(int32 l, int32 t, int32 r, int32 b) : left(l), top(t), right(r), bottom(b) {}
    constexpr int32 Width() const { return right - left; }
    constexpr int32 Height() const { return bottom - top; }
    friend constexpr bool operator==(const sGDRect&, const sGDRect&) = default;
};

// ---- Drawing ----

enum eGDPrimType : uint32 {
    kGDPrimTriangleList = 0,
    kGDPrimTriangleStrip = 1,
    kGDPrimTriangleFan = 2,
    kGDPrimPoints = 3,
    kGDPrimLines = 4,
    kGDPrimLineStrip = 5,
    kGDPrimQuads = 6,
    kGDPrimQuadStrip = 7,
};

// A vertex layout: a standard code (bit 31 clear, one of the codes below) or a packed value (bit 31
// set) that counts the elements of each kind (see gdriver/standard_vertex_formats.h).
enum eGDVertexFormat : uint32 {
    kGDVertexFormatNone = 0,
    kGDVertexFormatV3F_C4UB = 1,
    kGDVertexFormatV3F_T2F = 2,
    kGDVertexFormatV3F_2T2F = 3,
    kGDVertexFormatV3F_C4UB_T2F = 10,
    kGDVertexFormatV3F_C4UB_2T2F = 11,
    kGDVertexFormatV3F = 32,
    kGDVertexFormatV3F_N3F = 33,
    kGDVertexFormatV3F_N3F_C4UB = 34,
    kGDVertexFormatV3F_N3F_T2F = 35,
    kGDVertexFormatV3F_N3F_2T2F = 36,
    kGDVertexFormatV3F_N3F_C4UB_T2F = 37,
    kGDVertexFormatV3F_N3F_C4UB_2T2F = 38,
    kGDVertexFormatPacked = 0x80000000u,
};

// The kinds of vertex elements, in the order they lie within a vertex.
enum eGDElementType : uint32 {
    kGDElementPosition = 0, // three float32: x, y, z
    kGDElement1 = 1,
    kGDElement2 = 2,
    kGDElementNormal = 3, // three float32
    kGDElement4 = 4,
    kGDElementColor = 5, // four bytes red, green, blue, alpha in memory order
    kGDElement6 = 6,
    kGDElementTexCoord = 7, // two float32: u, v
    kGDElement8 = 8,
    kGDElement9 = 9,
    kGDElementKindCount = 10,
};

// Index arrays and texel components.
enum eGDType : uint32 {
    kGDTypeByte = 0,
    kGDTypeUnsignedByte = 1,
    kGDTypeShort = 2,
    kGDTypeUnsignedShort = 3,
    kGDTypeInt = 4,
    kGDTypeUnsignedInt = 5,
    kGDTypeFloat = 6,
    kGDTypeUnsignedShort1555Rev = 10, // packed 16-bit: A 15, then three 5-bit channels
    kGDTypeUnsignedShort4444Rev = 13, // packed 16-bit: A 15-12, then three 4-bit channels
    kGDTypeUnsignedShort565Rev = 14,  // packed 16-bit: 5, 6 and 5 bits
};

// ---- Fixed-function state ----

enum eGDTestFunc : uint32 {
    kGDTestNever = 0,
    kGDTestLess = 1,
    kGDTestEqual = 2,
    kGDTestLessEqual = 3,
    kGDTestGreater = 4,
    kGDTestNotEqual = 5,
    kGDTestGreaterEqual = 6,
    kGDTestAlways = 7,
};

enum eGDStencilOp : uint32 {
    kGDStencilZero = 0,
    kGDStencilKeep = 1,
    kGDStencilReplace = 2,
    kGDStencilIncrement = 3, // saturating
    kGDStencilDecrement = 4, // saturating
    kGDStencilInvert = 5,
};

enum eGDBlend : uint32 {
    kGDBlendZero = 0,
    kGDBlendOne = 1,
    kGDBlendSrcColor = 2,
    kGDBlendOneMinusSrcColor = 3,
    kGDBlendSrcAlpha = 4,
    kGDBlendOneMinusSrcAlpha = 5,
    kGDBlendDstAlpha = 6,
    kGDBlendOneMinusDstAlpha = 7,
    kGDBlendDstColor = 8,
    kGDBlendOneMinusDstColor = 9,
    kGDBlendSrcAlphaSaturate = 10,
};

enum eGDShade : uint32 {
    kGDShadeFlat = 0,
    kGDShadeSmooth = 1,
};

enum eGDDriverState : uint32 {
    kGDStateAlphaTest = 0,
    kGDStateDepthTest = 1,
    kGDStateStencilTest = 2,
    kGDStateCulling = 3,
    kGDStateBlending = 4,
    kGDStateTexturing = 5, // of the current texture stage
    kGDStateFog = 6,
    kGDStateAlwaysOn = 7,
};

enum eGDMatrixTarget : uint32 {
    kGDMatrixModelView = 0,
    kGDMatrixProjection = 1,
};

enum eGDFogParamType : uint32 {
    kGDFogMode = 0,
    kGDFogColor = 1,
    kGDFogDensity = 2,
    kGDFogStart = 3,
    kGDFogEnd = 4,
};

enum eGDFogParam : uint32 {
    kGDFogExp = 0,
    kGDFogExp2 = 1,
    kGDFogLinear = 2,
};

enum eGDParameter : uint32 {
    kGDUnpackRowLength = 0,
    kGDMaxTextureSize = 1, // the largest side of a texture the driver makes (GetInteger; read only)
};

// Clear masks.
inline constexpr uint32 kGDClearColor = 0x4000;
inline constexpr uint32 kGDClearDepth = 0x1000;
inline constexpr uint32 kGDClearStencil = 0x2000;

// ---- Textures ----

enum eGDTextureTarget : uint32 {
    kGDTexture2D = 0,
};

// The layout of caller texels, read together with an eGDType.
enum eGDTextureFormat : uint32 {
    kGDTexFormatRGB = 0,  // bytes R, G, B
    kGDTexFormatRGBA = 1, // with unsigned bytes: the 32-bit word 0xAABBGGRR
    kGDTexFormatBGR = 2,  // bytes B, G, R
    kGDTexFormatBGRA = 3, // with unsigned bytes: the 32-bit word 0xAARRGGBB
    kGDTexFormatDXT1 = 7,
    kGDTexFormatDXT1A = 8,
    kGDTexFormatDXT3 = 9,
    kGDTexFormatDXT5 = 10,
};

// What a texture should hold; the driver picks the nearest format the device offers.
enum eGDInternalTextureFormat : uint32 {
    kGDInternalRGB16 = 0,    // 16 colour bits, no alpha
    kGDInternalRGB24 = 1,    // 24 colour bits, no alpha
    kGDInternalRGBA4 = 2,    // 16 colour bits, 4 alpha bits
    kGDInternalRGB5A1 = 3,   // 16 colour bits, 1 alpha bit
    kGDInternalRGBA8 = 4,    // 32 bits with 8 alpha bits
    kGDInternalDXT1 = 5,     // as 3, compressed when the device can
    kGDInternalDXT3 = 6,     // as 2, compressed when the device can
    kGDInternalDXT5 = 7,     // as 2, compressed when the device can
    kGDInternalFormatCount = 8,
};

// Bits 0 and 1 choose how the texture's surface is kept (dynamic, opaque).
enum eGDTextureHintFlags : uint32 {
    kGDTextureHintNone = 0,
    kGDTextureHintDynamic = 1,
    kGDTextureHintOpaque = 2,
};

enum eGDTextureParamType : uint32 {
    kGDTexParamMagFilter = 0,
    kGDTexParamMinFilter = 1,
    kGDTexParamWrapS = 2,
    kGDTexParamWrapT = 3,
};

// Filter and wrap values.
enum eGDTextureParam : uint32 {
    kGDTexNearest = 0,
    kGDTexLinear = 1,
    kGDTexClamp = 2,
    kGDTexRepeat = 3,
    kGDTexNearestMipmapNearest = 4, // nearest texel within the nearest mip level
    kGDTexLinearMipmapNearest = 5,  // linear within the nearest mip level
    kGDTexNearestMipmapLinear = 6,  // nearest texel, blended between two levels
    kGDTexLinearMipmapLinear = 7,
};

enum eGDTextureEnvTarget : uint32 {
    kGDTextureEnv = 0,
};

enum eGDTextureEnvParamType : uint32 {
    kGDTextureEnvMode = 0,
    kGDTextureEnvColor = 1,
};

enum eGDTextureEnvModeParam : uint32 {
    kGDTexEnvReplace = 0,
    kGDTexEnvModulate = 1,
    kGDTexEnvDecal = 2,
    kGDTexEnvOff = 3, // turns the stage off
    kGDTexEnvCombine = 4,
    kGDTexEnvCombine2 = 5,
};

enum eGDTextureStageCombineParamType : uint32 {
    kGDCombineColorMode = 0,
    kGDCombineAlphaMode = 1,
};

enum eGDTextureStageCombineModeParam : uint32 {
    kGDCombineReplace = 0, // argument 1
    kGDCombineModulate = 1,
    kGDCombineAdd = 2,
    kGDCombineAddSigned = 3,
    kGDCombineInterpolate = 4,
    kGDCombineDot3 = 5,
};

// 0 to 2 colour sources 0 to 2; 4 to 6 alpha sources 0 to 2.
enum eGDTextureStageCombineSourceParamType : uint32 {
    kGDCombineColorSource0 = 0,
    kGDCombineColorSource1 = 1,
    kGDCombineColorSource2 = 2,
    kGDCombineAlphaSource0 = 4,
    kGDCombineAlphaSource1 = 5,
    kGDCombineAlphaSource2 = 6,
};

enum eGDTextureStageCombineSourceParam : uint32 {
    kGDCombineSourceTexture = 0,
    kGDCombineSourcePrevious = 1,
    kGDCombineSourceConstant = 2, // the texture factor
    kGDCombineSourcePrimaryColor = 3,
};

// 0 to 2 colour operands 0 to 2; 4 to 6 alpha operands 0 to 2. The operand values are eGDBlend
// codes 2 to 5 (source colour, one minus source colour, source alpha, one minus source alpha).
enum eGDTextureStageCombineOperandParamType : uint32 {
    kGDCombineColorOperand0 = 0,
    kGDCombineColorOperand1 = 1,
    kGDCombineColorOperand2 = 2,
    kGDCombineAlphaOperand0 = 4,
    kGDCombineAlphaOperand1 = 5,
    kGDCombineAlphaOperand2 = 6,
};

enum eGDTextureStageCombineScaleParamType : uint32 {
    kGDCombineColorScale = 0,
    kGDCombineAlphaScale = 1,
};

enum eGDTextureStageCombineScaleParam : uint32 {
    kGDCombineScale1 = 0,
    kGDCombineScale2 = 1,
    kGDCombineScale4 = 2,
};

// 0-7: vertex coordinate set n; 16-23: camera-space position; 32-39: camera-space normal; 48-55:
// camera-space reflection vector (the low three bits name the set).
enum eGDTexCoordSource : uint32 {
    kGDTexCoordSet0 = 0,
    kGDTexCoordSet1 = 1,
    kGDTexCoordCameraSpacePosition = 16,
    kGDTexCoordCameraSpaceNormal = 32,
    kGDTexCoordCameraSpaceReflection = 48,
};

// Bit 1: the texture coordinates are projected.
enum eGDTexMatFlags : uint32 {
    kGDTexMatNone = 0,
    kGDTexMatProjected = 2,
};

// A stage's texture combiner as one record: colour operation and its three arguments, alpha
// operation and its three arguments, colour and alpha scale. In an argument the low four bits are
// the source (eGDTextureStageCombineSourceParam) and the high four bits the operand index 0-3
// (source colour, one minus source colour, source alpha, one minus source alpha; for alpha
// arguments the colour forms read as the alpha ones). A colour operation of 255 leaves the
// stage's combiner settings as they are. The last field is not read by the driver.
struct cGDCombiner {
    enum tOp : uint8 {
        kSelectArg1 = 0,
        kModulate = 1, // scale 0, 1, 2: x1, x2, x4
        kAdd = 2,
        kAddSigned = 3, // scale 0 or 1: x1 or x2
        kBlendAlpha = 4, // by the alpha of the source named by argument 3
        kDot3 = 5,
        kNoChange = 255,
    };
    uint8 colorOp = kModulate;
    uint8 colorArg[3] = {0, 3, 1};
    uint8 alphaOp = kModulate;
    uint8 alphaArg[3] = {0, 3, 1};
    uint8 colorScale = 0;
    uint8 alphaScale = 0;
    uint16 unused = 0;
};
static_assert(sizeof(cGDCombiner) == 12);

// ---- Video modes ----

// One video mode of the driver. Display mode n of the display gives modes 2n (full screen) and
// 2n + 1 (in a window).
struct sGDMode {
    int32 index = -1; // -1: no mode
    uint32 width = 0;
    uint32 height = 0;
    uint32 bitsPerPixel = 0;
    // Channel masks of the render target; zero until the mode has been opened once.
    uint32 alphaMask = 0;
    uint32 redMask = 0;
    uint32 greenMask = 0;
    uint32 blueMask = 0;
    uint8 fullScreen = 0;
    uint8 stencil = 0;    // the device has a stencil buffer
    uint8 enumerated = 0; // set on every listed mode
    uint32 textureCount = 0; // simultaneous textures
    // Capabilities.
    uint8 multiTexture = 0;
    uint8 combiners = 0;
    uint8 capability3 = 0;
    uint8 vertexFog = 0;
    uint8 compressedTextures = 0; // DXT formats
    uint8 directBlit = 0;
    uint8 stretchedDirectBlit = 0;
    uint8 perspectiveCorrect = 0;
    uint8 hardwareAccelerated = 0;
};
static_assert(offsetof(sGDMode, fullScreen) == 32 && offsetof(sGDMode, textureCount) == 36);
static_assert(offsetof(sGDMode, directBlit) == 45 && offsetof(sGDMode, stretchedDirectBlit) == 46);

// ---- Standard vertex records ----
// Colours are four bytes in memory order red, green, blue, alpha.

struct sVF_V3F {
    float x, y, z;
};
struct sVF_V3F_C4UB {
    float x, y, z;
    uint32 color;
};
struct sVF_V3F_T2F {
    float x, y, z;
    float u, v;
};
struct sVF_V3F_2T2F {
    float x, y, z;
    float u0, v0;
    float u1, v1;
};
struct sVF_V3F_C4UB_T2F {
    float x, y, z;
    uint32 color;
    float u, v;
};
struct sVF_V3F_C4UB_2T2F {
    float x, y, z;
    uint32 color;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(sVF_V3F_C4UB_T2F) == 24 && sizeof(sVF_V3F_C4UB_2T2F) == 32);

// A material: how a mesh is drawn. Its render switches, depth and alpha test functions, alpha
// reference, blend factors and up to two texture stages, each naming a texture and how it is
// wrapped, filtered, combined and addressed. The draw context applies it when it draws a mesh; the
// material manager makes materials from the records of model files.
//
// A material made by the manager is shared through reference counts (the count is atomic: models
// are read, and their materials made, on the background loader's thread); at the last release the
// stages let go of their texture bindings and the material is freed. Frame data and instances
// keep materials by value: copying a material copies every field, the bindings with a reference
// of their own, and starts the copy's count at 0.
#pragma once

#include <atomic>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/types.h"

class cY3DTextureBinding;

// Render flags as the draw context applies them.
enum eY3DMaterialFlags : uint16 {
    kY3DMaterialAlphaTest = 0x01,
    kY3DMaterialDepthTest = 0x02,
    kY3DMaterialCulling = 0x08,
    kY3DMaterialBlending = 0x10,
    kY3DMaterialTextured = 0x20, // apply the texture stages
    kY3DMaterialDepthWrites = 0x80,
    kY3DMaterialColorWrites = 0x100,
};

class cY3DTexStageInfo {
public:
    // The environment mode of a stage beyond the material's stage count.
    static constexpr uint8 kEnvModeUnused = 0xFF;
    // The environment mode that selects the draw context's combiner.
    static constexpr uint8 kEnvModeCombiner = 4;
    // Flag bit 0: the texture coordinates are scaled by 1 / the texture scale.
    static constexpr uint8 kFlagScale = 0x01;

    cY3DTexStageInfo() = default;
    cY3DTexStageInfo(const cY3DTexStageInfo& other);
    cY3DTexStageInfo& operator=(const cY3DTexStageInfo& other);
    ~cY3DTexStageInfo();

    cY3DTextureBinding* GetBinding() const { return mBinding; }
    // Holds the binding (a reference added) and releases the one held before.
    void SetBinding(cY3DTextureBinding* binding);

    uint32 textureId = 0; // instance of a texture resource
    uint8 wrapS = kGDTexRepeat;
    uint8 wrapT = kGDTexRepeat;
    uint8 magFilter = kGDTexLinear;
    uint8 minFilter = kGDTexLinear;
    uint8 envMode = kGDTexEnvModulate;
    uint8 coordSource = kGDTexCoordSet0;
    uint8 flags = 0;
    float scale = 1.0f;

private:
    cY3DTextureBinding* mBinding = nullptr; // one reference
};

class cY3DMaterial {
public:
    static constexpr uint32 kMaxStages = 2;

    cY3DMaterial() = default;
    cY3DMaterial(const cY3DMaterial& other);
    cY3DMaterial& operator=(const cY3DMaterial& other);
    ~cY3DMaterial() = default;

    uint32 AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // At the last reference (or none) the material is deleted; it must then have been made with new
    // (as the manager makes it).
    uint32 Release();
    uint32 RefCount() const { return mRefCount.load(std::memory_order_relaxed); }

    bool IsTextured() const { return stageCount != 0; }

    // 1 for a material made by the manager; 0 marks an absent material in frame data.
    uint8 valid = 0;
    uint16 renderFlags = 0;
    uint8 depthFunc = kGDTestLessEqual;
    uint8 alphaFunc = kGDTestAlways;
    uint8 alphaRef = 0; // 0 to 255, applied as value / 255
    uint8 blendSource = kGDBlendOne;
    uint8 blendDest = kGDBlendZero;
    uint8 stageCount = 0; // 0 to 2
    cY3DTexStageInfo stages[kMaxStages];

private:
    std::atomic<uint32> mRefCount{0};
};

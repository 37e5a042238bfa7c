// Brushes are data: an exemplar (type 0x6534284a, group 0x6a01fc2a, instance = brush id) names up to
// four components, each one of twelve per-vertex brush functions with a falloff texture and per-zoom
// sizes and strengths. The descriptions are read once when the terrain class is set up and kept for
// the whole run, keyed by brush id (the first exemplar read of an id wins).
//
// A description is refused (with the exemplar named) when a component has a function type of 12 or
// more, lacks a required property, has fewer than five sizes or strengths, or a size that is not
// above 0 (the falloff texture is spread over the size, which would divide by zero).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "ground/types.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"

inline constexpr uint32 kLNDBrushGroup = 0x6A01FC2A;

enum eLNDBrushFunction : uint32 {
    kBrushFnRaiseLower = 0,
    kBrushFnFlora = 1,
    kBrushFnSmoothen = 2,
    kBrushFnPaint = 3,
    kBrushFnPlaceEffect = 4,
    kBrushFnLevel = 5,
    kBrushFnWaterErosion = 6,
    kBrushFnVolcanoAsh = 7,
    kBrushFnLakeBed = 8,
    kBrushFnRain = 9,
    kBrushFnSpring = 10,
    kBrushFnNothing = 11,
    kBrushFunctionCount = 12,
};

struct tLNDBrushComponent {
    uint32 textureInstance = 0;
    uint32 functionType = 0;
    // Loaded on the component's first use; null until then (and after a failed load).
    std::shared_ptr<tLNDFalloffTexture> texture;
    bool textureFailed = false;
    bool useDragDirection = false;
    std::vector<float> sizes;     // by zoom, world units
    std::vector<float> strengths; // by zoom
    uint8 referenceValue = 0;
    uint32 maxPerVertex = 0;
    uint32 decalTexture = 0;
    float maxRotation = 6.2831855f; // turns once read (the property is in degrees)
    uint32 effectId[2] = {0, 0};
};

struct tLNDBrushDescription {
    uint32 id = 0;
    bool rotates = false;
    float rotationStep = 0.5f * 0.017453292f;
    std::array<float, kLNDZoomCount> footprintSize{};
    std::vector<tLNDBrushComponent> components;
    std::array<float, kLNDZoomCount> costs{};
    uint32 uiElements[4][2] = {};
    uint32 uiIds[2] = {};
    uint32 scrubSound = 0;
    uint32 endSound = 0;
    float rotationAngle = 0.0f;
    float dragAngle = 0.0f;
};

using tLNDBrushDescriptionMap = std::map<uint32, tLNDBrushDescription>;

// The descriptions of the run.
tLNDBrushDescriptionMap& LNDBrushDescriptions();
// Reads every brush exemplar the resource manager offers (the existing descriptions go first).
void LNDReadBrushDescriptions();
void LNDReleaseBrushDescriptions();
// The brush id (exemplar instance) of each kind of brush the tools use.
uint32 LNDBrushExemplarID(int32 type);

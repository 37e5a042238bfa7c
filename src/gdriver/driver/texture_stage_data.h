// The driver's record of one texture stage: which texture it samples and how, and how its colour
// and alpha combine with the stage before (a texture environment mode or an explicit combiner).
// Setting these only changes the record and marks it dirty; the record is turned into the device's
// texture-stage states right before the next draw, and only when dirty. Every scene starts the stages
// from their defaults again.
#pragma once

#include "gdriver/gl/d3d7_interfaces.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/types.h"

namespace nKGLDX7 {

class cTextureManager;

struct cTextureStageData {
    bool dirty = false;
    bool enabled = false;
    bool alpha = true; // the texture has alpha
    uint32 texture = 0;
    eGDTextureParam magFilter = kGDTexNearest;
    eGDTextureParam minFilter = kGDTexNearest;
    eGDTextureParam wrapS = kGDTexRepeat;
    eGDTextureParam wrapT = kGDTexRepeat;
    eGDTextureEnvModeParam envMode = kGDTexEnvReplace;
    int32 lastEnvMode = -1; // the mode last sent to the device; -1 none
    eGDTextureStageCombineModeParam colorMode = kGDCombineReplace;
    eGDTextureStageCombineModeParam alphaMode = kGDCombineReplace;
    eGDTextureStageCombineSourceParam colorSource[3] = {kGDCombineSourcePrimaryColor, kGDCombineSourcePrimaryColor,
                                                        kGDCombineSourcePrimaryColor};
    eGDTextureStageCombineSourceParam alphaSource[3] = {kGDCombineSourcePrimaryColor, kGDCombineSourcePrimaryColor,
                                                        kGDCombineSourcePrimaryColor};
    eGDBlend colorOperand[3] = {kGDBlendSrcColor, kGDBlendSrcColor, kGDBlendSrcColor};
    eGDBlend alphaOperand[3] = {kGDBlendSrcAlpha, kGDBlendSrcAlpha, kGDBlendSrcAlpha};
    eGDTextureStageCombineScaleParam colorScale = kGDCombineScale1;
    eGDTextureStageCombineScaleParam alphaScale = kGDCombineScale1;

    // Clears the dirty mark and sends the record to the device's stage.
    void ApplyState(uint32 stage, IDirect3DDevice7* device, cTextureManager* textures);
    // The texture and its sampling; false (and the stage switched off) when there is no usable texture.
    bool ApplyTextureState(uint32 stage, IDirect3DDevice7* device, cTextureManager* textures);
    void ApplyEnvModeState(uint32 stage, IDirect3DDevice7* device);
    void ApplyColorCombinerState(uint32 stage, IDirect3DDevice7* device);
    void ApplyAlphaCombinerState(uint32 stage, IDirect3DDevice7* device);
};

} // namespace nKGLDX7

// The material record of a model file as the reader hands it to the material manager: the render
// flags (low 16 bits used), test functions, blend factors, a 16-bit alpha reference of which the
// material keeps the high byte, and up to two texture stages.
#pragma once

#include <string>

#include "ground/types.h"

struct cY3DResTexInfo {
    uint32 textureId = 0;
    std::string name; // kept, not used for lookup
    uint16 unused0 = 0;
    uint16 unused1 = 0;
    uint8 wrapS = 0;
    uint8 wrapT = 0;
    uint8 magFilter = 0;
    uint8 minFilter = 0;
};

struct cY3DResMaterial {
    uint32 renderFlags = 0;
    uint8 alphaFunc = 0;
    uint8 depthFunc = 0;
    uint8 blendSource = 0;
    uint8 blendDest = 0;
    uint16 alphaRef = 0; // 0 to 65535
    uint32 unused = 0;
    uint32 stageCount = 0; // 0 to 2
    cY3DResTexInfo stages[2];
};

// Where prebuilt network pieces get their models: the renderer makes each one a private copy of
// the model the piece's model key names for a view, places it, bends it to the piece's shear
// planes or cuts it off at the ground, lights and mirrors it. The renderer installs its source at
// start (VX9SetNetworkModelSource); while none is installed no model is made, and a prebuilt piece
// shows only its flat quad.
#pragma once

#include "ground/types.h"

class cIVX9Occupant;
class cIY3DModelInstance;

struct tVX9NetworkModelRequest {
    // The piece, whose model key chooses the model (by the view's zoom and rotation and the piece's
    // turn), or a model instance of its own (a support's) when `instance` is not 0.
    cIVX9Occupant* occupant = nullptr;
    int32 zoom = 0;
    int32 rotation = 0;
    int32 pieceRotation = 0;
    bool facing = false; // the model turns with the camera, not with the piece
    uint32 instance = 0;
    // Placement: a turn about the vertical axis (radians), mirrored across x, and where it stands.
    float angle = 0;
    bool mirrored = false;
    float translation[3] = {0, 0, 0};
    // Bent by the two planes of the split diagonal (slope along u, along w, height), the model's
    // own point less `offset` giving u and w; or cut off below `clipBelow` (model space) instead.
    bool bend = false;
    float planeA[3] = {0, 0, 0};
    float planeB[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    bool otherDiagonal = false;
    float bendDrop = 0; // the most the bending lowers a point (0 or below)
    bool clip = false;
    float clipBelow = 0;
    // Lit (and mirrored) as it stands; false for a model used as it was made.
    bool light = true;
    uint8 alpha = 255; // below 255: drawn translucent
};

class cIVX9NetworkModelSource {
public:
    // The model made as asked, one reference for the caller, its owner the occupant; null when the
    // key names no model or the model is missing.
    virtual cIY3DModelInstance* MakeModel(const tVX9NetworkModelRequest& request) = 0;
    // The world box the model made as asked would fill, found without making it: its model's box
    // placed as asked, lowered by the bending's drop or cut at the clip. False when the key names
    // no model (or the source cannot tell).
    virtual bool MeasureModel(const tVX9NetworkModelRequest& request, float min[3], float max[3]) { return false; }

protected:
    ~cIVX9NetworkModelSource() = default;
};

inline cIVX9NetworkModelSource*& VX9NetworkModelSourceSlot() {
    static cIVX9NetworkModelSource* source = nullptr;
    return source;
}
inline void VX9SetNetworkModelSource(cIVX9NetworkModelSource* source) { VX9NetworkModelSourceSlot() = source; }
inline cIVX9NetworkModelSource* VX9GetNetworkModelSource() { return VX9NetworkModelSourceSlot(); }

// What signs and ground labels need of the city view: its rotation (0-3), its zoom level (0
// farthest to 4 nearest), the world length of one viewport pixel at the sign and the camera's
// viewing direction on the ground. The view installs the source once; while none is installed the
// view is taken as rotation 0, zoom 2, one world unit a pixel, looking along +z.
#pragma once

#include "ground/types.h"

struct VX9SignView {
    uint32 rotation = 0;
    uint32 zoom = 2;
    float worldUnitsPerPixel = 1.0f;
    float directionX = 0.0f;
    float directionZ = 1.0f;
};

using tVX9SignViewSource = VX9SignView (*)();

void VX9SetSignViewSource(tVX9SignViewSource source);
// Rotation and zoom are kept to their ranges.
VX9SignView VX9CurrentSignView();
inline uint32 VX9SignViewRotation() {
    return VX9CurrentSignView().rotation;
}

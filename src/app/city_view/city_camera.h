// The city view's camera as the game's commands and scripts reach it: the camera control of the
// running city renderer (QP::spRenderer) and the renderer's view utilities, which project world
// points into the viewport. Both are null while no renderer runs (no city view, or no video mode).
// Main thread only.
#pragma once

class cVX9CameraControl;

// No reference added.
cVX9CameraControl* VX9CityCameraControl();
// Overwrites p[0] and p[1] with the viewport pixels of the world point p; false (p unchanged)
// without a renderer.
bool VX9ProjectToViewport2D(float p[3]);

// Registers the city renderer's classes that are made by id (the camera control, the 3D renderer, the animation tick manager and the city detail manager) in the
// game's director, in place of the placeholders that director was filled with.
#pragma once

// True when the director took every class over.
bool VX9RegisterRenderClasses();

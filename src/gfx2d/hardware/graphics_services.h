// The two services the hardware engine and its texture caches work with, looked up in the running
// framework each time they are needed (a cache outlives nothing, but may outlive a test's
// framework): the graphic system's second face, which holds the 3D driver, and the draw system,
// which keeps the caches and their clock.
#pragma once

#include "ground/auto_ref_count.h"

class cIKWDrawSystem;
class cIKWGDriver;
class cIKWGraphicSystem2;

namespace gfx2d {

// Null when there is no framework or no such service.
cJNAutoRefCount<cIKWGraphicSystem2> FindGraphicSystem2();
cJNAutoRefCount<cIKWDrawSystem> FindDrawSystem();
// The graphic system's current driver with a reference for the caller, or null.
cJNAutoRefCount<cIKWGDriver> FindGDriver();

} // namespace gfx2d

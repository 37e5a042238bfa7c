// The device that stands in for a lost one: every call goes nowhere. Setters, draws and the like
// succeed without effect; the getters answer "not implemented".
#pragma once

#include "gdriver/gl/d3d7_interfaces.h"

namespace nKGLDX7 {

// A new stub holding one reference.
IDirect3DDevice7* CreateDeviceStub();

} // namespace nKGLDX7

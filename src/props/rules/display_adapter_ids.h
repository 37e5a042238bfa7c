// The PCI vendor and device ids of the display adapter, which the graphics rules' vendor and card
// blocks are written against. On Linux they are read from the kernel's DRM class folder; a machine
// without one (a software renderer, a container) has none, and the rules then see ids 0 and fall
// back on the GL vendor and renderer strings.
#pragma once

#include "ground/types.h"

// Reads <drmRoot>/card<N>/device/vendor and .../device of the lowest-numbered card that has both.
// False, with both ids 0, when no card has them or the folder cannot be read for want of memory.
bool VX9ReadDisplayAdapterIds(uint32& vendorId, uint32& deviceId, const char* drmRoot = "/sys/class/drm");

// The resource manager's service id and interface id. The resource manager's interface and the
// resource library's director both name them; this header lets the interface do so without the
// director's class machinery.
#pragma once

#include "ground/types.h"

inline constexpr uint32 kKWPersistResourceManagerServiceID = 0x056b906e;
inline constexpr uint32 kIKWPersistResourceManagerIID = 0x656b8efc;

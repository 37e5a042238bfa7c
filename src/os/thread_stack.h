// Where the calling thread's machine stack lies, for code that must stop before it runs out (an
// interpreter that nests itself, say).
#pragma once

#include <cstddef>

namespace platform {

// The lowest address of the calling thread's stack and its size in bytes. False when the system
// cannot tell; `base` and `size` are then left as they were.
bool CurrentThreadStack(void*& base, std::size_t& size);

} // namespace platform

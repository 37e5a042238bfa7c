// Random bytes from the system's own source, fit for salts and names that must not be guessed.
#pragma once

#include <cstddef>

namespace platform {

// Fills all `n` bytes at `out`, going on after short reads and interrupted calls. False with errno
// set when the system gives none.
bool FillWithSystemRandom(void* out, std::size_t n);

} // namespace platform

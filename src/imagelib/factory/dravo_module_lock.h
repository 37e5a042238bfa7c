// The one lock around the image library's current module: choosing a module and calling through it
// happen under it, so readers and writers on several threads may interleave their frames. It is
// recursive, so a caller that holds it may begin a read or write, which takes it again.
#pragma once

#include <mutex>

// The process-wide lock, made on first use.
std::recursive_mutex& DravoModuleLock();

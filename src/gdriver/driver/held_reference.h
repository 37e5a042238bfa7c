// The driver's device objects (the DirectDraw and Direct3D objects, the device, its surfaces and
// buffers) are held as plain pointers that each own one reference. These two steps are all that is
// ever done to such a pointer: let go of what it holds, or make it hold another object.
#pragma once

namespace nKGLDX7 {

// Releases the held object, if any, and leaves the pointer null.
template <typename T> void ReleaseHeld(T*& held) {
    if (held) {
        held->Release();
        held = nullptr;
    }
}

// Makes `held` hold `fresh` (which may be null or the object already held): `fresh` gains a
// reference before the old object loses its own.
template <typename T> void Hold(T*& held, T* fresh) {
    if (fresh)
        fresh->AddRef();
    if (held)
        held->Release();
    held = fresh;
}

} // namespace nKGLDX7

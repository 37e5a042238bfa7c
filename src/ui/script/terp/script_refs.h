// Two small helpers for the reference-counted pointers the script classes hold.
#pragma once

namespace nKWScriptRefs {

// Adds a reference when there is an object.
template <class T> void Hold(T* p) {
    if (p != nullptr)
        p->AddRef();
}

// Lets go of the reference and clears the pointer.
template <class T> void Drop(T*& p) {
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

} // namespace nKWScriptRefs

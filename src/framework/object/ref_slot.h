// A raw pointer that holds one reference to what it points at, and the two ways to change it: the
// new object's reference is taken before the slot changes and the old one is let go after, so that
// handing a slot the object it already holds is harmless, and whatever the old object's release
// sets off already finds the slot as it is to be.
#pragma once

#include <type_traits>

// The slot's type alone decides T, so nullptr and pointers to derived faces need no spelling out.
template <class T> void JNHoldInSlot(T*& slot, std::type_identity_t<T>* value) {
    if (value != nullptr)
        value->AddRef();
    T* old = slot;
    slot = value;
    if (old != nullptr)
        old->Release();
}

// Empties the slot, then lets go of what it held (if anything).
template <class T> void JNReleaseSlot(T*& slot) {
    T* old = slot;
    slot = nullptr;
    if (old != nullptr)
        old->Release();
}

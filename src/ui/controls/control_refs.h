// Reference exchange for the objects a control holds (fonts, images, scroll bars): the new one is
// taken before the old one is let go, so handing a control what it already holds is harmless.
#pragma once

namespace nKWControls {

template <class T> void ExchangeRef(T*& held, T* next) {
    if (next != nullptr)
        next->AddRef();
    if (held != nullptr)
        held->Release();
    held = next;
}

template <class T> void DropRef(T*& held) {
    if (held != nullptr)
        held->Release();
    held = nullptr;
}

} // namespace nKWControls

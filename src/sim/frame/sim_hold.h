// The simulators' cached service pointers hold one reference each: VX9SimHold puts a new value in a
// slot, taking a reference to it and letting go of the old one (null clears the slot).
#pragma once

template <typename tFace> void VX9SimHold(tFace*& slot, tFace* value) {
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

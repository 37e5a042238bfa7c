// A control's table of colour slots (normal, dimmed and selected text, outline sides and the like),
// read and written by index. An index past the table is refused; a write that changes a slot redraws
// the control, one that does not leaves it alone; a slot that still holds the control's own unset
// marker reads as absent, so that the caller keeps its default. The bound is the table's own size,
// so it cannot drift from the declaration.
#pragma once

#include <cstddef>

#include "ground/types.h"

namespace nKWControls {

template <class Control, std::size_t N>
bool SetColorSlot(Control& control, uint32 (&slots)[N], uint32 index, uint32 color) {
    if (index >= N)
        return false;
    if (slots[index] != color) {
        slots[index] = color;
        control.InvalidateSelfAndParents();
    }
    return true;
}

template <std::size_t N>
bool GetColorSlot(const uint32 (&slots)[N], uint32 index, uint32 unset, uint32& color) {
    if (index >= N || slots[index] == unset)
        return false;
    color = slots[index];
    return true;
}

} // namespace nKWControls

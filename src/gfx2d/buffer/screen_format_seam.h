// What a buffer asks of the graphic system when its colour type is "resolved from the screen"
// (types 1 and 3): the screen's pixel format. The graphic system installs its answer when it
// starts and removes it when it shuts down; until then there is no graphic system and such
// buffers become RGB565.
//
// The answer is the first word of the screen pixel format: its top byte holds the screen's bits
// per pixel in its upper six bits (byte value = bits x 4). A graphic system that only knows the
// screen's colour type answers through the second slot instead.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"

namespace gfx2d {

struct tScreenFormatSource {
    // The screen pixel format's first word; false when the graphic system cannot tell it.
    bool (*pixelFormatWord)(uint32& word) = nullptr;
    // The screen buffer's colour type, asked when `pixelFormatWord` is absent or answers false.
    bool (*screenColorType)(cKWBufferColorType& type) = nullptr;
};

inline tScreenFormatSource& ScreenFormatSourceSlot() {
    static tScreenFormatSource source;
    return source;
}

// Installs the graphic system's answers; an empty source means "no graphic system".
inline void SetScreenFormatSource(const tScreenFormatSource& source) {
    ScreenFormatSourceSlot() = source;
}

} // namespace gfx2d

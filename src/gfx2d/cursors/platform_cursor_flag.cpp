#include "gfx2d/cursors/platform_cursor_flag.h"

namespace gfx2d {

namespace {
bool gPlatformCursorShown = false;
} // namespace

bool IsPlatformCursorShown() {
    return gPlatformCursorShown;
}

void SetPlatformCursorShown(bool shown) {
    gPlatformCursorShown = shown;
}

} // namespace gfx2d

// Windows cursor and icon files, as files and as the bytes of cursor records, on arbitrary bytes:
// the reader refuses them or reads one 32 x 32 picture whose click point lies inside it, and a
// cursor loads them or keeps no picture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx2d/cursors/cursor_file.h"
#include "gfx2d/cursors/jn_cursor.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx2d::tCursorImage image;
    std::string why;
    const bool read = gfx2d::ReadCursorFile(data, size, image, why);
    if (read && (image.clickX < 0 || image.clickX >= 32 || image.clickY < 0 || image.clickY >= 32))
        __builtin_trap();
    if (!read && why.empty())
        __builtin_trap();
    auto* cursor = new cJNCursor;
    cursor->AddRef();
    if (cursor->LoadFromMemory(data, size) != read || (read && cursor->GetCursorBuffer()->Width() != 32))
        __builtin_trap();
    cursor->Release();
    return 0;
}

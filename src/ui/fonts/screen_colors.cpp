#include "ui/fonts/screen_colors.h"

#include "gfx2d/buffer/native_color.h"
#include "gfx2d/buffer/screen_format_seam.h"

namespace nKWFontColors {

cKWBufferColorType::eColorType ScreenColorType() {
    const gfx2d::tScreenFormatSource& screen = gfx2d::ScreenFormatSourceSlot();
    uint32 word = 0;
    cKWBufferColorType type;
    if (screen.pixelFormatWord && screen.pixelFormatWord(word))
        return ((word >> 24) >> 2) > 16 ? cKWBufferColorType::kColorTypeARGB8888
                                        : cKWBufferColorType::kColorTypeARGB4444;
    if (screen.screenColorType && screen.screenColorType(type))
        return type.type;
    return cKWBufferColorType::kColorTypeRGB565;
}

uint32 RGBToNative(uint8 r, uint8 g, uint8 b) {
    return gfx2d::RGBToNative(ScreenColorType(), r, g, b);
}

bool NativeToRGB(uint32 value, uint8& r, uint8& g, uint8& b) {
    uint8 a = 0;
    return gfx2d::NativeToRGBA(ScreenColorType(), value, r, g, b, a);
}

} // namespace nKWFontColors

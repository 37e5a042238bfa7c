#include "imagelib/shapes/shape_format.h"

#include "imagelib/core/dravo_host.h"

int32 SHPRGetShapetype(uint8 code) {
    switch (code & 0x7F) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
    case 0x18: case 0x19: case 0x1A: case 0x1C: case 0x1E:
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44:
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E:
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67: case 0x68:
    case 0x6A: case 0x6C: case 0x6D:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7D: case 0x7E: case 0x7F: return kShapeBitmap;
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x27: case 0x28: case 0x29: case 0x2A:
    case 0x2C: case 0x2D: case 0x2E: case 0x30: case 0x31: case 0x32: case 0x33: case 0x38: case 0x39:
        return kShapePalette;
    case 0x7C: return kShapeHotSpots;
    case 0x6F: return kShapeComment;
    case 0x6E: return kShapeAnimation;
    case 0x6B: return kShapeTexturePage;
    case 0x70: return kShapeName;
    case 0x69: return kShapeMetalBin;
    default: return kShapeUnknown;
    }
}

int32 SHPRGetBpp(uint8 code) {
    switch (code & 0x7F) {
    case 0x44: return 1;
    case 0x79: case 0x7A: case 0x10: case 0x18: case 0x58: case 0x01: case 0x40: return 4;
    case 0x7B: case 0x64: case 0x02: case 0x11: case 0x12: case 0x19: case 0x41: case 0x59: return 8;
    case 0x6C: case 0x1C: return 12;
    case 0x7E: case 0x03: case 0x15: case 0x5A: return 15;
    case 0x78: case 0x6D: case 0x67: case 0x65: case 0x60: case 0x1E: case 0x68: case 0x63:
    case 0x42: case 0x13: case 0x14: case 0x5B: case 0x5C: case 0x1A: return 16;
    case 0x7F: case 0x66: case 0x04: case 0x43: case 0x5D: return 24;
    case 0x7D: case 0x6A: case 0x61: case 0x62: case 0x05: case 0x16: case 0x5E: return 32;
    default: return 0;
    }
}

int64 SHPRCalcRowBytes(int64 width, int32 bpp) {
    if (bpp == 15)
        bpp = 16;
    return (width * bpp + 7) / 8;
}

bool ShapeIsDxtCode(uint8 code) {
    const uint8 c = code & 0x7F;
    return c == 0x60 || c == 0x61 || c == 0x62 || c == 0x1E;
}

int32 ShapeDxtBlockBytes(uint8 code) {
    const uint8 c = code & 0x7F;
    return c == 0x61 || c == 0x62 ? 16 : 8;
}

int64 ShapeDxtLevelBytes(int64 width, int64 height, int32 blockBytes) {
    return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

int64 ShapeLevelBytes(uint8 code, int64 width, int64 height) {
    const uint8 c = code & 0x7F;
    switch (c) {
    case 0x60: case 0x61: case 0x62: return ShapeDxtLevelBytes(width, height, ShapeDxtBlockBytes(c));
    case 0x1E: return ((width + 7) / 8) * ((height + 7) / 8) * 4 * 8;
    case 0x6C: case 0x1C: return width * height * 3 / 2;
    case 0x68: case 0x63: return (width + 1) / 2 * 4 * height;
    default: return SHPRCalcRowBytes(width, SHPRGetBpp(c)) * height;
    }
}

tShapeBitmapHeader ShapeReadBitmapHeader(const uint8* record) {
    tShapeBitmapHeader h;
    h.code = record[0];
    h.width = int32(ggeti(record + 4, 2));
    h.height = int32(ggeti(record + 6, 2));
    h.centerX = int16(ggeti(record + 8, 2));
    h.centerY = int16(ggeti(record + 10, 2));
    h.xWord = ggeti(record + 12, 2);
    const uint32 yWord = ggeti(record + 14, 2);
    h.xPosition = int32(h.xWord & 0xFFF) - ((h.xWord & 0x800) != 0 ? 0x1000 : 0);
    h.yPosition = int32(yWord & 0xFFF) - ((yWord & 0x800) != 0 ? 0x1000 : 0);
    h.mipmaps = int32(yWord >> 12);
    return h;
}

int32 SHPRGetMipmapLevels(const tShapeBitmapHeader& h) {
    if (h.mipmaps == 0 || h.mipmaps == 15 || (int64(1) << h.mipmaps) > h.width)
        return 1;
    return h.mipmaps + 1;
}

int32 ShapePaletteEntryBytes(uint8 code) {
    switch (code & 0x7F) {
    case 0x24: case 0x22: return 3;
    case 0x2A: case 0x2C: case 0x2E: case 0x21: case 0x33: case 0x38: return 4;
    case 0x2D: case 0x39: case 0x29: case 0x31: case 0x23: case 0x20: case 0x30: case 0x32: case 0x27: case 0x28:
        return 2;
    default: return 0;
    }
}

int32 ShapeNextOffset(const uint8* record) {
    const uint32 v = ggeti(record + 1, 3);
    return (v & 0x800000) != 0 ? int32(v) - 0x1000000 : int32(v);
}

void ShapeSetNextOffset(uint8* record, int32 offset) {
    gputi(record + 1, uint32(offset) & 0xFFFFFF, 3);
}

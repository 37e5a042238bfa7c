// The reader of shape records that textures are made from: a header ("SHPI", the record size, the
// entry count), a directory of entries (a four-byte name and an offset each) and the entries, each
// a 16-byte header (code, offset of the next attached block, size, centre, offset field, mip count)
// followed by its pixels. Paletted entries carry their palette in an attached block.
//
// The whole record is copied in on opening and every offset is checked there: the header's size
// against the record, the directory, every entry header and every attached block against the size.
// Fields are read little-endian from the copy when asked for, so the copy itself is never rewritten.
#pragma once

#include <vector>

#include "ground/types.h"

class cIKWPersistDBSerialRecord;

class cY3DShapeFile {
public:
    struct cFrameInfo {
        uint32 code = 0;
        int32 width = 0;
        int32 height = 0;
        uint32 name = 0; // the four directory bytes as they stand
        bool flag = false;
        const uint8* pixels = nullptr; // the first pixel, 16 bytes into the entry
        int16 offsetField = 0;         // low 12 bits of the word at 12, signed
        uint32 mipCount = 0;           // levels below the top: the top 4 bits of the word at 14
    };
    struct cPaletteInfo {
        uint32 code = 0;
        uint32 width = 0;
        uint32 height = 0;
        uint32 field10 = 0;
        const uint8* colors = nullptr;
    };

    // False for a null record, a reader already open, or a record that is not a whole shape record.
    bool Open(cIKWPersistDBSerialRecord* record);
    // Always true; the reader is then closed.
    bool Close();
    bool IsOpen() const { return !mCopy.empty(); }

    uint32 GetNumFrames() const { return mCount; }
    bool SetCurrentFrameByIndex(uint32 index);
    bool IsFrameValid(uint32 index) const { return IsOpen() && index < mCount; }
    bool GetCurrentFrameInfo(cFrameInfo& info) const;
    // False when no entry is current or it has no palette.
    bool GetCurrentFramePaletteInfo(cPaletteInfo& info) const;

    // The bytes of the record after the current entry's first pixel.
    uint32 BytesAfterCurrentPixels() const;

    static bool IsPalette(uint32 code) {
        return code == 0x24 || code == 0x29 || code == 0x2A || code == 0x2D;
    }
    // Twice the bytes per pixel of an entry code (0 for a code that is not an image).
    static uint32 PixelWidthMul2(uint32 code);

private:
    uint32 EntryOffset(uint32 index) const;

    std::vector<uint8> mCopy;
    uint32 mCount = 0;
    int32 mCurrent = -1;
    int64 mPalette = -1;          // offset of the current entry's palette block
    std::vector<int64> mPalettes; // each entry's palette block, -1 for none
};

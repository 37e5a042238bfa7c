// The program's side of FreeType: the one FreeType library the fonts open their faces on (made
// with the C allocator as its memory record), and the stream FreeType reads every font through,
// from a file or from bytes in memory. The stream recognises the game's font records
// (font_record_format.h) and skips their header, so FreeType sees the plain font file; a record
// whose header is damaged or whose length does not match is refused before FreeType reads it.
//
// The library is shared: every open face holds it, so it is done only when the last face is
// closed, whatever order the program's static objects go away in. FreeType is used from the main
// thread only.
#pragma once

#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ground/types.h"

namespace nKWFontGlue {

class cLibrary;

// An open face and the library it lives on; closing it (or destroying it) closes the face.
class cFace {
public:
    cFace() = default;
    ~cFace() { Close(); }
    cFace(const cFace&) = delete;
    cFace& operator=(const cFace&) = delete;

    FT_Face get() const { return mFace; }
    explicit operator bool() const { return mFace != nullptr; }
    void Close();

private:
    friend FT_Error OpenFace(const char* path, FT_Long index, cFace& face);
    friend FT_Error OpenFaceFromMemory(const uint8* bytes, uint64 size, FT_Long index, cFace& face);
    FT_Face mFace = nullptr;
    std::shared_ptr<cLibrary> mLibrary;
};

// Faces open now (opened by OpenFace or OpenFaceFromMemory and not yet closed).
uint32 OpenFaceCount();

// The shared library, made on first use; null when FreeType cannot start.
std::shared_ptr<cLibrary> Library();
FT_Library Handle(const cLibrary& library);

// FreeType error codes of the stream (unchanged since FreeType's first releases).
inline constexpr FT_Error kErrorCannotOpenResource = 0x01;
inline constexpr FT_Error kErrorUnknownFileFormat = 0x02;
inline constexpr FT_Error kErrorInvalidFileFormat = 0x03;
inline constexpr FT_Error kErrorInvalidStreamHandle = 0x28;

// Opens face `index` of a font file (plain or a font record) into `face`, closing what it held.
// 0 on success, else a FreeType error: cannot open resource for a file that cannot be opened,
// invalid file format for a damaged record, FreeType's own errors for the rest.
FT_Error OpenFace(const char* path, FT_Long index, cFace& face);
// The same over `size` bytes in memory, which must stay unchanged while the face is open.
FT_Error OpenFaceFromMemory(const uint8* bytes, uint64 size, FT_Long index, cFace& face);

// A Type 1 font (".pfb" or ".pfa") gets its metrics file attached: the ".afm" beside it when
// one exists, and only when that one fails to attach, the ".pfm". Other files are left alone.
void AttachMetricsFile(FT_Face face, const char* path);

// Style bits of a face: bold (0x1) for FreeType's bold flag or a style name holding "bold",
// italic (0x2) for its italic flag or a style name holding "italic" (letter case ignored).
int32 FaceStyleFlags(FT_Face face);

} // namespace nKWFontGlue

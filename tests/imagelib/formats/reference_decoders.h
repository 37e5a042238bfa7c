// The Debian image libraries as an independent reference for the image library's tests: files
// decoded by libpng, libjpeg and giflib themselves.
#pragma once

#include <gif_lib.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "ground/types.h"

namespace dravoreference {

// ---- libpng ---------------------------------------------------------------------------------------

struct PngPicture {
    uint32 width = 0, height = 0;
    int colourType = 0, depth = 0;
    std::vector<uint8> argb; // expanded, 4 bytes a r g b per pixel
};

// The file decoded by libpng, every colour type expanded to ARGB bytes; false when libpng refuses it.
bool LibpngDecode(const std::vector<uint8>& bytes, PngPicture& out);

// ---- libjpeg --------------------------------------------------------------------------------------

// libjpeg's error handler, which jumps back to the caller's setjmp.
struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

struct JpegPicture {
    uint32 width = 0, height = 0;
    int components = 0;
    bool marker = false;
    std::vector<uint8> samples; // components per pixel, as libjpeg delivers them
};

// The file decoded by libjpeg (YCbCr as RGB); `marker` tells whether it carries the library's
// alpha marker. False when libjpeg refuses it.
bool LibjpegDecode(const std::vector<uint8>& bytes, JpegPicture& out);

// ---- giflib ---------------------------------------------------------------------------------------

// giflib's input function over the bytes in a GifReader (the file's UserData).
struct GifReader {
    const std::vector<uint8>* bytes;
    size_t at;
};

int GifReadFromVector(GifFileType* gif, GifByteType* data, int length);

} // namespace dravoreference

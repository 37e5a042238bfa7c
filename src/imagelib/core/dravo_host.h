// The host callbacks of the image library: memory, and stream input and output over the file
// objects the framework's reader and writer bind (a file on disk, or a database record seen as a
// file). The library never touches a file itself; every module goes through these.
//
// Positions and lengths are signed 64-bit. The file interface below is 32-bit, so a position it
// cannot reach is refused rather than wrapped. Streams are never opened by name in this system.
#pragma once

#include "imagelib/core/dravo_types.h"

// size bytes, or null (also for a size of 0 or below). Never throws.
void* galloc(int64 size);
// Frees what galloc returned (null is fine); returns 1.
int32 gfree(void* pointer);
// Streams are not opened by name here: always null.
GSTREAM gopen(const char* name);
// Closes the stream's file; 1 when it closed.
int32 gclose(GSTREAM stream);
// Reads up to count bytes; returns the number read. A negative count reads nothing and returns 0.
int64 gread(GSTREAM stream, void* buffer, int64 count);
// Writes count bytes; returns the number written. A negative count writes nothing and returns 0.
int64 gwrite(GSTREAM stream, const void* buffer, int64 count);
// Moves to an absolute position; 1 when the stream then stands there, else 0.
int32 gseek(GSTREAM stream, int64 position);
// Total length in bytes; -1 when the stream cannot tell.
int64 glen(GSTREAM stream);
// Current position; -1 when the stream cannot tell.
int64 gtell(GSTREAM stream);

// Reads exactly count bytes; false on a short read.
inline bool greadall(GSTREAM stream, void* buffer, int64 count) {
    return count >= 0 && gread(stream, buffer, count) == count;
}
// Writes exactly count bytes; false on a short write.
inline bool gwriteall(GSTREAM stream, const void* buffer, int64 count) {
    return count >= 0 && gwrite(stream, buffer, count) == count;
}

// Little-endian fields of 1 to 4 bytes (the big-endian ggetm/gputm live with the REF coder); any
// other width reads nothing and gives 0, or writes nothing.
inline uint32 ggeti(const void* p, int n) {
    if (n < 1 || n > 4)
        return 0;
    const auto* b = static_cast<const uint8*>(p);
    uint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}
inline void gputi(void* p, uint32 value, int n) {
    if (n < 1 || n > 4)
        return;
    auto* b = static_cast<uint8*>(p);
    for (int i = 0; i < n; ++i, value >>= 8)
        b[i] = uint8(value);
}

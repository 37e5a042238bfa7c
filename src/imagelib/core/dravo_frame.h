// What every format module shares around a frame: the size limits every decoder applies before it
// allocates or writes anything, the per-thread text of the last failure, and the making of the
// library's records.
//
// The entry points report failure only by their result (0 or null), as the format table defines.
// So that a refused picture is not a mystery, the module that refuses it also leaves one line
// saying why, which DRAVO_lasterror gives back until the next library call on the same thread.
#pragma once

#include "imagelib/core/dravo_types.h"

// No picture wider or taller than this is decoded.
inline constexpr int64 kDravoMaxSide = 16384;
// Nor one whose pixels, at four bytes each, would take more than this.
inline constexpr int64 kDravoMaxDecodedBytes = int64(256) << 20;

// The reason for the last failure on this thread, or "" when none was given.
const char* DRAVO_lasterror();
// Forgets the reason (every dispatch function does this first).
void DravoClearError();
// Records "<module>: <text>" as the reason and returns 0, for `return DravoFail(...)`.
int32 DravoFail(const char* module, const char* text);
// The same for a failure that carries a number (a size, a count, an offset).
int32 DravoFail(const char* module, const char* text, int64 value);

// True when a frame of width x height lies within the limits (both sides at least 1); otherwise
// records why and returns false.
bool DravoCheckFrameSize(const char* module, int64 width, int64 height);

// A zero-filled frame description with the module's code, the standard size and version; null
// when memory runs out.
GINFO* DravoNewInfo(const char (&code)[4]);
// A zero-filled instance with the module's code, frame count and state; null when memory runs out.
GINSTANCE* DravoNewInstance(const char (&code)[4], GSTREAM stream, int32 frames, int32 state);
// A write instance: no code, the stream and a state word.
GINSTANCE* DravoNewWriteInstance(GSTREAM stream, int32 state);

// The entry points of a module whose instances hold nothing of their own, for its format table:
// the close (read or write) that frees the instance, and the write open of one frame, a write
// instance with state 0 (1, or 0 when memory runs out).
int32 DravoFreeInstance(GINSTANCE* instance);
int32 DravoOpenPlainWriteInstance(GINSTANCE** instance, GSTREAM stream, const char* options, int32 frames);
// The write of a format whose file holds one picture: the first frame goes to `writeFrame` (its
// answer), any later one is refused with "<module>: <text>" before anything of it is written.
using tDravoFrameWriter = int32 (*)(GINSTANCE* instance, const GINFO* info, const void* pixels,
                                    int32 rowBytes);
int32 DravoWriteOnlyFrame(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes,
                          const char* module, const char* text, tDravoFrameWriter writeFrame);
// The close of such a format's write instance: frees it, and answers 0 when no picture was
// written, since the file then holds nothing a reader could open. A write that failed has said
// why; a close with no write at all says "no picture was written".
int32 DravoCloseOnePictureWriteInstance(GINSTANCE* instance);

// Checks a caller's frame description against what the stream holds before pixels are written
// into the caller's rows: same width, height and delivered bits. False (with the reason) otherwise.
bool DravoFrameMatches(const char* module, const GINFO* info, int32 width, int32 height, int32 bitsPerPixel);

// The fewest bytes the pixels of a frame take in its stream, for the frames whose modules store them
// unpacked, every pixel in its stored bits (BMP and Targa frames without run-length coding); 0 for
// any other frame, which a short stream may still fill.
int64 DravoLeastStoredBytes(const GINFO& info);
// False (with the reason, under `module`) when the stream tells its length and that is shorter than
// the frame's least stored bytes: its pixels cannot all be there, so the caller need not make room
// for them to find that out. True when the stream cannot tell.
bool DravoStreamCanHoldFrame(const char* module, GSTREAM stream, const GINFO& info);

// Bytes of one row of the frame as exchanged with the library.
inline int64 DravoRowBytes(const GINFO& info) {
    return int64(info.width) * (info.bitsPerPixel / 8);
}

// Sets all 256 palette entries to opaque black, what a decoder gives an index its file's palette
// does not reach (as libpng does); the decoder then fills in the entries the file holds.
void DravoBlackPalette(GINFO& info);

// True when the 256-entry palette's entries below `count` are all grey (red = green = blue).
bool DravoPaletteIsGrey(const GINFO& info, int32 count);

// A float from a caller's record as an integer, truncated toward zero and clamped; NaN gives low.
int64 DravoClampedInt(double value, int64 low, int64 high);

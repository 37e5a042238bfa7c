// The image library's format table and the functions that choose a module and call through it.
//
// The table has 49 rows of nine entry points; the row index is the format number the framework
// passes around (1 shape files, 2 JPEG, 3 PNG, 4 BMP, 5 Targa, 6 GIF). Row 0 and the spare rows
// hold the NULL module, which fails every request, and the last row is all null. The library keeps
// one process-wide current row that every dispatch function calls through, so choosing a row and
// calling through it must happen under one lock (the framework's reader and writer hold it).
//
// The dispatch functions forget the last failure's reason before they call the module (close and
// wclose, which end every read and write, keep it); after a failed call DRAVO_lasterror says why
// when the module gave a reason.
#pragma once

#include "imagelib/core/dravo_types.h"

inline constexpr int32 kDravoTableRows = 49;
// Format numbers of the rows of the real modules.
inline constexpr int32 kDravoFormatFSH = 1;
inline constexpr int32 kDravoFormatJPEG = 2;
inline constexpr int32 kDravoFormatPNG = 3;
inline constexpr int32 kDravoFormatBMP = 4;
inline constexpr int32 kDravoFormatTGA = 5;
inline constexpr int32 kDravoFormatGIF = 6;

// The rows before the first row without an about entry point (48).
int32 DRAVO_modulecount();
// Values outside 0..count-1 select row 0.
void DRAVO_setmodule(int32 index);
int32 DRAVO_getmodule();

// Through the current row; results as the row's entry point gives them.
GMODULEDESC* DRAVO_about();
int32 DRAVO_is(GSTREAM stream);
int32 DRAVO_open(GINSTANCE** instance, GSTREAM stream, const char* name, int32 flag);
GINFO* DRAVO_info(GINSTANCE* instance, int32 frame);
int32 DRAVO_wopen(GINSTANCE** instance, GSTREAM stream, const char* name, int32 frames);
// These four give 1 when the entry point's result is nonzero, else 0. read and write first check
// what they are handed: a frame description of a picture within the size limits, 8 or 32 bits per
// pixel, pixels, and rows of at least width x bits / 8 bytes; anything else fails without a call.
int32 DRAVO_read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes);
int32 DRAVO_close(GINSTANCE* instance);
int32 DRAVO_write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes);
int32 DRAVO_wclose(GINSTANCE* instance);

// Chooses a module by the file-name extension in `text` (one leading '-', '+' or '.' skipped; the
// key runs to the first blank, control character or '?'); sets and returns the row, 0 when none
// matches, and stores the matching extension slot when `slot` is not null. Case is ignored (A-Z).
int32 DRAVO_findbyextension(const char* text, int32* slot);
// Chooses a module for the stream by probing with each module's is and checking the name's
// extension; sets the current row and returns 1 when a row other than 0 was chosen.
int32 DRAVO_gopenstream(const char* name, GSTREAM stream);
// Opens a stream by name through gopen and chooses its module; null when nothing was opened or
// chosen. Streams are never opened by name in this system, so this always gives null here.
GSTREAM DRAVO_gopenfile(const char* name, char* nameOut);
// Opens, reads one frame and closes, by name; null on any failure (always here, see above).
GIMAGE* DRAVO_loadfile(const char* name, int32 frame);
void DRAVO_freeimage(GIMAGE* image);

// The fields of a module description that differ from module to module; about makes a fresh
// description from them.
struct tDravoModuleFacts {
    char code[4];
    uint32 flags;
    int32 moduleCount;
    int32 defaultQuality;
    const char* typeCodes[8];  // four characters each
    const char* extensions[8];
    const char* moduleVersion;
    const char* shortName;
    const char* name;
    const char* longName;
    uint8 channelDepths[4];
};
// A description allocated with galloc; null when memory runs out.
GMODULEDESC* DravoMakeModuleDesc(const tDravoModuleFacts& facts);

// The NULL module's row.
extern const GMODULE kDravoNullModule;

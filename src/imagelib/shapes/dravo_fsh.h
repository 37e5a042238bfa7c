// The shape-file module (row 1 of the format table): ".fsh" files of any number of shapes, read
// whole into frames (one per shape and mipmap level) and written from frames, with every pixel
// code of the format; the read-only "FNTF" container form is read too.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoFSHModule;

// The module's entry points, the columns of its row.
GMODULEDESC* FSH_about();
int32 FSH_is(GSTREAM stream);
int32 FSH_open(GINSTANCE** instance, GSTREAM stream, const char* name, int32 flag);
GINFO* FSH_info(GINSTANCE* instance, int32 frame);
int32 FSH_read(GINSTANCE* instance, GINFO* info, void* pixels, int32 rowBytes);
int32 FSH_close(GINSTANCE* instance);
int32 FSH_wopen(GINSTANCE** instance, GSTREAM stream, const char* name, int32 frames);
int32 FSH_write(GINSTANCE* instance, const GINFO* info, const void* pixels, int32 rowBytes);
int32 FSH_wclose(GINSTANCE* instance);

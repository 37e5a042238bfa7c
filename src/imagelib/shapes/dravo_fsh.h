// The shape-file module (row 1 of the format table): ".fsh" files of any number of shapes, read
// whole into frames (one per shape and mipmap level) and written from frames, with every pixel
// code of the format; the read-only "FNTF" container form is read too.
#pragma once

#include "imagelib/core/dravo_types.h"

extern const GMODULE kDravoFSHModule;

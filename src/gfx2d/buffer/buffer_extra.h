// Drawing helpers that work on a buffer directly, without a draw context: conversion of a whole
// buffer to another colour type, 3D-look raised and sunken rectangles, rectangle outlines, and
// ellipses and triangles filled through a span list. Colours are the buffer's native values,
// except DrawRaisedRect's, which takes 8-bit channels and converts them itself.
#pragma once

#include "gfx2d/interfaces/kw_buffer_color_type.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;

namespace gfx2d {

// Re-creates `b` in colour type `t`, keeping its pixels (converted) and its colour key. On any
// failure `b` keeps its type, pixels and key and the answer is false.
bool ConvertBufferFromFormatToFormat(cIKWBuffer* b, cKWBufferColorType::eColorType t);

// A frame lit on its top and left edges and shaded on the right and bottom (the other way round
// when sunken), optionally filled with the base colour. False when a fill or line failed.
bool DrawRaisedRect(cIKWBuffer* b, const cJNRect& r, uint8 red, uint8 green, uint8 blue, bool raised,
                    bool fill);

// Four lines of the given thickness inside r; false at the first line that failed.
bool DrawRectangleOutline(cIKWBuffer* b, const cJNRect& r, uint32 color, uint32 thickness);

// Fills the ellipse inscribed in the pixels x1..x2, y1..y2 (both ends included).
void FillEllipse(cIKWBuffer* b, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color);

void DrawTriangle(cIKWBuffer* b, float x1, float y1, float x2, float y2, float x3, float y3, uint32 color);

} // namespace gfx2d

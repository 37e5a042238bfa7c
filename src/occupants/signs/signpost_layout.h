// The geometry of a signpost, made from its glyphs: a board with the text in the middle, a frame
// of ten textured pieces around it (four corners, four edges, the post and its foot) and, while
// the player types, a caret after the last character. Lengths are given in viewport pixels and
// scaled by the zoom level's factor (0.5 farthest to 2.0 nearest), so a sign reads the same at
// every zoom; the result is in model space (x across the board, y up, z = 0), the post's foot on
// the ground at y = 0.
#pragma once

#include <vector>

#include "ground/types.h"

inline constexpr float kVX9SignScaleByZoom[5] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};

struct VX9SignVertex {
    float x, y, z, u, v;
};

struct VX9SignGlyph {
    uint32 width = 0, height = 0; // pixels
    float uv[4] = {0, 0, 0, 0};   // left, top, right, bottom in its texture
};

struct VX9SignpostLayout {
    // Vertical lines from the ground up and horizontal lines about the sign's origin.
    float postBottom = 0, boardBottom = 0, textBottom = 0, textTop = 0, boardTop = 0;
    float boardLeft = 0, textLeft = 0, textRight = 0, boardRight = 0, postLeft = 0, postRight = 0;
    VX9SignVertex frame[10][4] = {};
    VX9SignVertex background[4] = {};
    std::vector<VX9SignVertex> glyphs; // four a glyph
    bool hasCaret = false;
    float caretLeft = 0, caretRight = 0;
};

// Lays the sign out for `zoom` (0-4) with `worldPerPixel` world units a viewport pixel. The glyph
// array keeps its capacity between calls.
void VX9LayOutSignpost(const std::vector<VX9SignGlyph>& glyphs, bool editMode, uint32 zoom, float worldPerPixel,
                       VX9SignpostLayout& out);

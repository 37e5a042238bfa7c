#include "occupants/signs/signpost_layout.h"

#include <algorithm>

namespace {

void Piece(VX9SignVertex (&q)[4], float x0, float x1, float y0, float y1, bool quarterTurn) {
    // Top-left, bottom-left, bottom-right, top-right.
    static constexpr float kStraight[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr float kTurned[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    const float (&uv)[4][2] = quarterTurn ? kTurned : kStraight;
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y1, y0, y0, y1};
    for (int i = 0; i < 4; ++i)
        q[i] = {xs[i], ys[i], 0.0f, uv[i][0], uv[i][1]};
}

} // namespace

void VX9LayOutSignpost(const std::vector<VX9SignGlyph>& glyphs, bool editMode, uint32 zoom, float worldPerPixel,
                       VX9SignpostLayout& out) {
    const float s = kVX9SignScaleByZoom[std::min<uint32>(zoom, 4)];
    const auto world = [&](float pixels) { return pixels * s * worldPerPixel; };
    uint32 w = 0, h = 0;
    for (const VX9SignGlyph& g : glyphs) {
        w += g.width;
        h = std::max(h, g.height);
    }
    if (editMode) {
        w += 4;
        if (h == 0)
            h = 24;
    } else if (w == 0) {
        w = 1;
        h = 24;
    }
    const float W = world(static_cast<float>(w)), H = world(static_cast<float>(h));
    const float b = world(8), P = world(64), t = world(8);
    out.postBottom = t;
    out.boardBottom = t + P;
    out.textBottom = out.boardBottom + b;
    out.textTop = out.textBottom + H;
    out.boardTop = out.textTop + b;
    out.boardLeft = -(W / 2 + b);
    out.textLeft = -W / 2;
    out.textRight = W / 2;
    out.boardRight = W / 2 + b;
    out.postLeft = -t / 2;
    out.postRight = t / 2;

    const VX9SignpostLayout& l = out;
    Piece(out.background, l.textLeft, l.textRight, l.textBottom, l.textTop, false);
    Piece(out.frame[0], l.boardLeft, l.textLeft, l.textTop, l.boardTop, false);
    Piece(out.frame[1], l.textRight, l.boardRight, l.textTop, l.boardTop, false);
    Piece(out.frame[2], l.boardLeft, l.textLeft, l.boardBottom, l.textBottom, false);
    Piece(out.frame[3], l.textRight, l.boardRight, l.boardBottom, l.textBottom, false);
    Piece(out.frame[4], l.textLeft, l.textRight, l.textTop, l.boardTop, false);
    Piece(out.frame[5], l.textLeft, l.textRight, l.boardBottom, l.textBottom, false);
    Piece(out.frame[6], l.boardLeft, l.textLeft, l.textBottom, l.textTop, true);
    Piece(out.frame[7], l.textRight, l.boardRight, l.textBottom, l.textTop, true);
    Piece(out.frame[8], l.postLeft, l.postRight, l.postBottom, l.boardBottom, false);
    Piece(out.frame[9], l.postLeft, l.postRight, 0.0f, l.postBottom, false);

    out.glyphs.resize(glyphs.size() * 4);
    float x0 = l.textLeft;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const VX9SignGlyph& g = glyphs[i];
        const float x1 = x0 + world(static_cast<float>(g.width));
        VX9SignVertex* q = &out.glyphs[i * 4];
        q[0] = {x0, l.textTop, 0, g.uv[0], g.uv[1]};
        q[1] = {x0, l.textBottom, 0, g.uv[0], g.uv[3]};
        q[2] = {x1, l.textBottom, 0, g.uv[2], g.uv[3]};
        q[3] = {x1, l.textTop, 0, g.uv[2], g.uv[1]};
        x0 = x1;
    }
    out.hasCaret = editMode;
    if (editMode) {
        // The gap is 2 pixels at every zoom; the caret's own width scales.
        const float gap = 2.0f * worldPerPixel;
        out.caretLeft = x0 + gap;
        out.caretRight = x0 + gap + world(2);
    }
}

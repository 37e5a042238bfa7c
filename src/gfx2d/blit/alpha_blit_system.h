// The alpha-blit system: blends, shades and tints of pixel buffers through tables built once for
// the screen's 16-bit layout. Blits of an image through an alpha map, at a constant alpha, through
// the image's own blue channel, of a constant colour through an alpha map; shade blits that scale
// each channel by a per-pixel shade value (optionally weakened by a constant alpha, optionally
// doubled in size); mask blits that swap pixels for a bright or shadow variant.
//
// Alpha levels run 0 to 31: level z moves a channel z/32 of the way from the destination toward the
// source, rounding down. Shade values run 0 to 31 and pick a channel factor from 0.25 to 4, 15
// being neutral. The 16-bit blits read every channel through the 5-bit tables; 32-bit buffers
// (types 8 and 9) get the same rules on their 8-bit channels, computed directly, and keep their
// destination alpha byte, as a 5-5-5 destination keeps its top bit (ARGB1555's alpha, and
// RGB555's, whose native values carry 0x8000 and are uploaded as 1555). A 565 destination is
// written as the tables pack it (its lowest green bit 0).
//
// Each blit has a clipping form and a worker (NoClip). The clipping form clips the destination to
// the buffer and the optional clip rectangle, moving the source rectangle along, and returns false
// when nothing is left; the worker locks its buffers, returns false when a lock fails, draws
// nothing (and returns true) on destinations it has no layout for. Maps (alpha, shade, mask) are
// 8-bit buffers addressed with the source rectangle's coordinates; reading past a map or source is
// refused by drawing nothing.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
struct cKWBufferColorType;

namespace gfx2d {

constexpr uint32 kAlphaLevelCount = 32;

// The tables of one 16-bit layout.
struct cAlphaTables {
    uint8 blendTable5Bit[32 * 32 * 32];         // [s × 1024 + d × 32 + z]
    uint8 shadeTable5Bit[32 * 32];              // [c × 32 + v]
    uint8 shadeAlphaModificationTable[32 * 32]; // [v × 32 + a]
    uint16 defaultBrightTable[65536];
    uint16 defaultShadowTable[65536];
};

// Builds the tables for a colour type: every type with a pixel layout (4 to 9) gets them, the
// default bright and shadow tables in 5-6-5 for type 5 and in 5-5-5 for the others (a 32-bit
// screen still has 16-bit buffers of its own types to blend and shade, and the mask blits take
// each destination's own layout anyway). False for the types without a layout (0 to 3, above 9),
// whose shade, bright and shadow tables then stay zero (the blend and alpha-modification tables do
// not depend on the type).
bool BuildAlphaTables(const cKWBufferColorType& type, cAlphaTables& tables);

// The first call that succeeds builds the system's tables for its colour type and decides them for
// the rest of the run; every later call returns true and changes nothing. A call refused for its
// type (false) decides nothing; the start-up that made it fails, naming the type.
bool InitAlphaSystem(const cKWBufferColorType& type);
const cAlphaTables& AlphaTables();
inline uint32 GetAlphaLevelCount() {
    return kAlphaLevelCount;
}

// The alpha family: source first, destination second.
bool AlphaBlt(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* alphaMap, const cJNRect& sourceRect,
              const cJNPoint& destPoint, const cJNRect* clip);
bool AlphaBltNoClip(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* alphaMap, const cJNRect& sourceRect,
                    const cJNPoint& destPoint);
// alpha below 1; the level is trunc(alpha × 32), limited to 0..31.
bool AlphaBltConstAlpha(cIKWBuffer* source, cIKWBuffer* dest, float alpha, const cJNRect& sourceRect,
                        const cJNPoint& destPoint, const cJNRect* clip);
bool AlphaBltConstAlphaNoClip(cIKWBuffer* source, cIKWBuffer* dest, float alpha, const cJNRect& sourceRect,
                              const cJNPoint& destPoint);
// color: a native pixel value of the destination.
bool AlphaBltConstSource(uint32 color, cIKWBuffer* dest, cIKWBuffer* alphaMap, const cJNRect& sourceRect,
                         const cJNPoint& destPoint, const cJNRect* clip);
bool AlphaBltConstSourceNoClip(uint32 color, cIKWBuffer* dest, cIKWBuffer* alphaMap,
                               const cJNRect& sourceRect, const cJNPoint& destPoint);
// The level of each pixel is the source's own blue channel (5 bits; the top 5 of 8 on 32 bits).
bool AlphaBltSelfAlpha(cIKWBuffer* source, cIKWBuffer* dest, const cJNRect& sourceRect,
                       const cJNPoint& destPoint, const cJNRect* clip);
bool AlphaBltSelfAlphaNoClip(cIKWBuffer* source, cIKWBuffer* dest, const cJNRect& sourceRect,
                             const cJNPoint& destPoint);
// Each destination pixel becomes the half-and-half mix of the source pixel and the colour.
bool AlphaBltHalfAlphaVariableSource1ConstSource2(cIKWBuffer* source, cIKWBuffer* dest, uint32 color,
                                                  const cJNRect& sourceRect, const cJNPoint& destPoint,
                                                  const cJNRect* clip);
bool AlphaBltHalfAlphaVariableSource1ConstSource2NoClip(cIKWBuffer* source, cIKWBuffer* dest, uint32 color,
                                                        const cJNRect& sourceRect, const cJNPoint& destPoint);

// The shade family: destination first, map second. Where the mask byte is non-zero the pixel is
// replaced by table[pixel] (16-bit destinations). The default shadow and bright variants follow
// the destination's own layout (5-6-5, 5-5-5, ARGB1555 keeping its alpha bit, ARGB4444 keeping its
// alpha nibble, and 32 bits) whatever layout the tables were built for.
bool ShadeBltConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                        const cJNPoint& destPoint, const uint16* table, const cJNRect* clip);
bool ShadeBltConstAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                              const cJNPoint& destPoint, const uint16* table);
bool ShadowBlitConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                          const cJNPoint& destPoint, const cJNRect* clip);
bool BrightBlitConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                          const cJNPoint& destPoint, const cJNRect* clip);
bool ShadeBlt(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect, const cJNPoint& destPoint,
              const cJNRect* clip);
bool ShadeBltNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                    const cJNPoint& destPoint);
bool ShadeBltWithAdditionalAlpha(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                 const cJNRect& sourceRect, const cJNPoint& destPoint, const cJNRect* clip);
bool ShadeBltWithAdditionalAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                       const cJNRect& sourceRect, const cJNPoint& destPoint);
// Each shade value covers a 2 × 2 block; the destination must be exactly twice as wide as the
// source (else nothing is drawn), and block rows stop at the source's height.
bool ShadeBltStretch(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                     const cJNRect& destRect, const cJNRect* clip);
bool ShadeBltStretchNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                           const cJNRect& destRect);
bool ShadeBltStretchWithAdditionalAlpha(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                        const cJNRect& sourceRect, const cJNRect& destRect,
                                        const cJNRect* clip);
bool ShadeBltStretchWithAdditionalAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                              const cJNRect& sourceRect, const cJNRect& destRect);

// Per-channel rules the blits and the antialiased line share.
// blend(s, d, z) of one channel of `bits` (5 or 8) bits at level z (0..31).
inline uint32 BlendChannel(uint32 s, uint32 d, uint32 z) {
    return uint32(int32(32 * d) + int32(z) * (int32(s) - int32(d))) >> 5;
}

} // namespace gfx2d

// The faces of the glyph texture manager's records: the key of a glyph in a font, a glyph rendered
// into a texture and a whole string rendered into a texture. Keys order by the glyph text first
// (byte by byte, case-sensitive) and then by the font value, unsigned. The records themselves are
// the renderer's (render/glyphs/vx9_glyph_texture_records.h); the floors beneath it hold them only
// through these faces.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "util/text/jn_string.h"

class cY3DTextureBinding;

struct VX9GlyphAndFontInfo {
    cJNString glyph;
    uint32 font = 0;

    friend bool operator<(const VX9GlyphAndFontInfo& a, const VX9GlyphAndFontInfo& b) {
        const int32 byText = a.glyph.CompareTo(b.glyph, true);
        if (byText != 0)
            return byText < 0;
        return a.font < b.font;
    }
    friend bool operator==(const VX9GlyphAndFontInfo& a, const VX9GlyphAndFontInfo& b) {
        return a.font == b.font && a.glyph.CompareTo(b.glyph, true) == 0;
    }
};

class cIVX9GlyphTextureInfo : public cIKWUnknown {
public:
    // Assigns the glyph text to `out`.
    virtual void GetGlyph(cIKWString& out) const = 0;
    virtual void GetTextureSize(uint32& width, uint32& height) const = 0;
    virtual void GetGlyphSize(uint32& width, uint32& height) const = 0;
    // The glyph's corners in the texture: left, top, right, bottom.
    virtual void GetGlyphTextureCoordinates(float out[4]) const = 0;
    virtual cY3DTextureBinding* GetTextureBinding() const = 0;

protected:
    ~cIVX9GlyphTextureInfo() = default;
};

class cIVX9CachedStringTexture : public cIKWUnknown {
public:
    virtual void GetTextureSize(uint32& width, uint32& height) const = 0;
    virtual uint32 GetTextureId() const = 0;

protected:
    ~cIVX9CachedStringTexture() = default;
};

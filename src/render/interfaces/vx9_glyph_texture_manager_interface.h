// The face of the glyph texture manager: text made into textures for the 3D view, for the signs,
// labels and ground texts that occupants draw. The renderer's `cVX9GlyphTextureManager`
// (render/glyphs/) answers it as a system service.
#pragma once

#include <vector>

#include "ground/auto_ref_count.h"
#include "render/interfaces/vx9_glyph_texture_records.h"

inline constexpr uint32 kVX9GlyphTextureManagerServiceID = 0xABEB5E37;
inline constexpr uint32 kIVX9GlyphTextureManagerIID = 0x0B54C519;

class cIVX9GlyphTextureManager : public cIKWUnknown {
public:
    // The shared glyph of the key's text in the key's font, with a reference for the caller; false
    // (and null) when the font is missing or the text cannot be rendered.
    virtual bool GetGlyphTexture(const VX9GlyphAndFontInfo& key, cIVX9GlyphTextureInfo** out) = 0;
    // The glyphs of the text's characters in info's font, in order; characters whose glyph cannot be
    // made are left out.
    virtual void StringToGlyphTextureArray(VX9GlyphAndFontInfo& info, const cIKWString& text,
                                           std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>>& out) = 0;
    // A string texture (not rendered yet) with a reference for the caller; false without the font.
    virtual bool GetCachedStringTexture(uint32 fontId, const cIKWString& text, cIVX9CachedStringTexture** out) = 0;

protected:
    ~cIVX9GlyphTextureManager() = default;
};

// The records of the glyph texture manager and its string cache: a glyph rendered into a texture and
// a whole string rendered into a texture.
//
// Both are reference counted through their faces; the binding a glyph record answers is the
// record's own (no reference is added for the caller). While a glyph texture manager holds them they
// know it (one counted reference): a glyph that only the manager's table still holds leaves the
// table and goes, and a string texture asks the manager for its texture.
#pragma once

#include "render/interfaces/vx9_glyph_texture_records.h"
#include "ground/kw_unknown.h"

class cVX9GlyphTextureManager;

class cVX9GlyphTextureInfo final : public cIVX9GlyphTextureInfo, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9GlyphTextureInfo*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    // Once only the manager's table holds the glyph, the manager lets go of it (see above).
    uint32 Release() override;
    ~cVX9GlyphTextureInfo() override;
    // Holds one reference to the manager (null lets go).
    void SetManager(cVX9GlyphTextureManager* manager);
    cVX9GlyphTextureManager* GetManager() const { return manager; }

    void GetGlyph(cIKWString& out) const override { out.FromChar(glyph.ToChar(), glyph.Strlen()); }
    void GetTextureSize(uint32& width, uint32& height) const override {
        width = textureWidth;
        height = textureHeight;
    }
    void GetGlyphSize(uint32& width, uint32& height) const override {
        width = glyphWidth;
        height = glyphHeight;
    }
    void GetGlyphTextureCoordinates(float out[4]) const override {
        for (int i = 0; i < 4; ++i)
            out[i] = coordinates[i];
    }
    cY3DTextureBinding* GetTextureBinding() const override { return binding; }

    cJNString glyph;
    uint32 font = 0;
    uint16 textureWidth = 0;
    uint16 textureHeight = 0;
    uint16 glyphWidth = 0;
    uint16 glyphHeight = 0;
    float coordinates[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    cY3DTextureBinding* binding = nullptr; // one reference, let go on destruction

private:
    cVX9GlyphTextureManager* manager = nullptr;
};

class cVX9CachedStringTexture final : public cIVX9CachedStringTexture, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9CachedStringTexture*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    void GetTextureSize(uint32& w, uint32& h) const override {
        w = width;
        h = height;
    }
    // With a manager: the driver texture of the string, made (and cached) on demand; 0 when it
    // cannot be made. Without one: the id stored here.
    uint32 GetTextureId() const override;
    ~cVX9CachedStringTexture() override;
    // Holds one reference to the manager (null lets go).
    void SetManager(cVX9GlyphTextureManager* manager);

    uint16 width = 0;
    uint16 height = 0;
    uint32 textureId = 0;
    cJNString text;
    uint32 font = 0;

private:
    cVX9GlyphTextureManager* manager = nullptr;
};

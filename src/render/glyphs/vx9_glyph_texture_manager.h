// The glyph texture manager: text made into textures for the 3D view. Single characters ("glyphs",
// for text drawn character by character on signs and labels) are shared: the texture of a character
// in a font exists once and lives exactly as long as someone holds it. Whole strings are rendered
// lazily, when first drawn, and kept in a least-recently-used queue within a memory budget; entries
// drawn since the last trim get a second chance, and the framework tick trims at most every 50 ms
// and at most a tenth of the budget at a time, so no frame pays for a large purge. When the 3D device
// comes back, string textures are dropped (made again when next drawn) and glyphs rendered anew.
//
// A string texture in the queue is found by a hash of its address, so a hit costs the same however
// many strings are cached. Fonts are reached by id through the text rasterizer the fonts install.
//
// Main thread only (drawing code, the framework tick and message server 2).
#pragma once

#include <list>
#include <map>
#include <unordered_map>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "render/interfaces/vx9_glyph_texture_manager_interface.h"
#include "render/glyphs/vx9_glyph_texture_records.h"

class cY3DTextureBinding;

class cVX9GlyphTextureManager final : public cIVX9GlyphTextureManager,
                                      public cIKWMessageTarget2,
                                      public cJNSystemService {
public:
    static constexpr uint32 kTrimIntervalMs = 50;

    cVX9GlyphTextureManager();
    ~cVX9GlyphTextureManager() override;
    cVX9GlyphTextureManager(const cVX9GlyphTextureManager&) = delete;
    cVX9GlyphTextureManager& operator=(const cVX9GlyphTextureManager&) = delete;

    // Only 0x0B54C519 (and the system-service ids).
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // Budget from the render property "kStringTextureCacheSize" (kilobytes); registers for ticks and
    // for the device-restored message.
    bool Init() override;
    // Lets every glyph and every cached string texture go (each holds the manager, so this breaks
    // the cycles); until Init again string textures answer texture 0.
    bool Shutdown() override;
    // `now` in milliseconds: trims the string cache (see above).
    bool OnTick(uint32 now) override;
    // 0x8ACAA95F, the device is back: every texture is made again.
    bool DoMessage(cIKWMessage2* message) override;

    bool GetGlyphTexture(const VX9GlyphAndFontInfo& key, cIVX9GlyphTextureInfo** out) override;
    void StringToGlyphTextureArray(VX9GlyphAndFontInfo& info, const cIKWString& text,
                                   std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>>& out) override;
    bool GetCachedStringTexture(uint32 fontId, const cIKWString& text, cIVX9CachedStringTexture** out) override;

    // For the records: a glyph only the table holds; a string texture's driver texture.
    void SignalUnused(cVX9GlyphTextureInfo* glyph);
    uint32 GetBoundIdForTexture(cVX9CachedStringTexture* texture);

    // ---- Inspection and settings ----
    void SetBudget(uint32 bytes) { mBudget = bytes; }
    uint32 GetBudget() const { return mBudget; }
    uint64 GetBytesUsed() const { return mBytesUsed; }
    uint32 GetEntryCount() const { return mEntryCount; }
    uint32 GetGlyphCount() const { return static_cast<uint32>(mGlyphs.size()); }
    uint64 GetCacheMisses() const { return mCacheMisses; }
    bool IsCached(cVX9CachedStringTexture* texture) const { return mQueueIndex.count(texture) != 0; }

private:
    struct TextureQueueEntry {
        cY3DTextureBinding* binding;           // one reference
        cVX9CachedStringTexture* texture;      // one reference
        uint64 size;                           // width x height x 4
        bool recentlyUsed;
    };
    using tQueue = std::list<TextureQueueEntry>;

    void ReleaseEntry(TextureQueueEntry& entry);
    void EmptyQueue();
    bool RenderGlyph(cVX9GlyphTextureInfo* glyph, uint32 fontId);

    bool mInitialized = false;
    std::map<VX9GlyphAndFontInfo, cVX9GlyphTextureInfo*> mGlyphs; // one reference each
    tQueue mQueue; // front: least recently used
    std::unordered_map<const cVX9CachedStringTexture*, tQueue::iterator> mQueueIndex;
    uint32 mBudget = 0x100000;
    uint64 mBytesUsed = 0;
    uint32 mLastTrim = 0;
    uint32 mEntryCount = 0;
    uint64 mCacheMisses = 0;
};

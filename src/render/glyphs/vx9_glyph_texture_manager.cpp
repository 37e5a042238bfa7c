#include "render/glyphs/vx9_glyph_texture_manager.h"

#include <algorithm>

#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "props/rules/vx9_render_properties.h"
#include "render/glyphs/vx9_text_texture.h"
#include "render/properties/vx9_render_property_ids.h"
#include "util/text/jn_encoding.h"

// ---- The records' manager side ----

cVX9GlyphTextureInfo::~cVX9GlyphTextureInfo() {
    if (binding)
        binding->Release();
    if (manager)
        manager->Release();
}

void cVX9GlyphTextureInfo::SetManager(cVX9GlyphTextureManager* m) {
    if (m)
        m->AddRef();
    if (manager)
        manager->Release();
    manager = m;
}

uint32 cVX9GlyphTextureInfo::Release() {
    if (RefCount() <= 1) {
        delete this;
        return 0;
    }
    const uint32 left = RemoveRef();
    // Only the manager's table holds it now: the table lets go, which ends the glyph.
    if (left == 1 && manager)
        manager->SignalUnused(this);
    return left;
}

cVX9CachedStringTexture::~cVX9CachedStringTexture() {
    if (manager)
        manager->Release();
}

void cVX9CachedStringTexture::SetManager(cVX9GlyphTextureManager* m) {
    if (m)
        m->AddRef();
    if (manager)
        manager->Release();
    manager = m;
}

uint32 cVX9CachedStringTexture::GetTextureId() const {
    return manager ? manager->GetBoundIdForTexture(const_cast<cVX9CachedStringTexture*>(this)) : textureId;
}

// ---- The manager ----

namespace {

uint32 GlyphDriverTexture(const cY3DTextureBinding* binding) {
    return binding && QP::spTextureBindingFactory ? QP::spTextureBindingFactory->GetBindingSortValue(binding) : 0;
}

} // namespace

cVX9GlyphTextureManager::cVX9GlyphTextureManager()
    : cJNSystemService(kVX9GlyphTextureManagerServiceID, -2000000) {}

cVX9GlyphTextureManager::~cVX9GlyphTextureManager() {
    EmptyQueue();
    // Glyphs still in the table after a missing Shutdown: they hold this manager, so reaching here
    // means they were let go of already; nothing of theirs is touched.
}

bool cVX9GlyphTextureManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9GlyphTextureManagerIID) {
        *out = static_cast<cIVX9GlyphTextureManager*>(this);
        AddRef();
        return true;
    }
    if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cVX9GlyphTextureManager::Init() {
    if (mInitialized)
        return true;
    mInitialized = true;
    if (QP::spRenderProperties) {
        const int32 kilobytes = QP::spRenderProperties->IntValue(kRPStringTextureCacheSize);
        mBudget = kilobytes > 0 ? static_cast<uint32>(std::min<int64>(int64(kilobytes) * 1024, 0xFFFFFFFFll)) : 0;
    }
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->AddSystemService(this);
        framework->AddToTick(this);
    }
    if (QP::spMS2) {
        QP::spMS2->AddNotification(this, kGDMessageDeviceRecreateTextures);
        QP::spMS2->AddNotification(this, kKWCanvasMessageType);
    }
    return true;
}

bool cVX9GlyphTextureManager::Shutdown() {
    if (!mInitialized)
        return true;
    std::map<VX9GlyphAndFontInfo, cVX9GlyphTextureInfo*> glyphs;
    glyphs.swap(mGlyphs);
    for (auto& [key, glyph] : glyphs) {
        glyph->SetManager(nullptr);
        glyph->Release();
    }
    // The queue's string textures hold the manager: emptied here, or neither would ever go.
    EmptyQueue();
    if (QP::spMS2) {
        QP::spMS2->RemoveNotification(this, kGDMessageDeviceRecreateTextures);
        QP::spMS2->RemoveNotification(this, kKWCanvasMessageType);
    }
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->RemoveFromTick(this);
        framework->RemoveSystemService(this);
    }
    mInitialized = false;
    return true;
}

bool cVX9GlyphTextureManager::RenderGlyph(cVX9GlyphTextureInfo* glyph, uint32 fontId) {
    cY3DTextureBinding* binding = nullptr;
    VX9TextTexture shape;
    if (!VX9CreateTextureFromText(fontId, glyph->glyph.ToChar(), glyph->glyph.Strlen(), false, &binding, &shape))
        return false;
    if (glyph->binding)
        glyph->binding->Release();
    glyph->binding = binding;
    glyph->textureWidth = static_cast<uint16>(shape.width);
    glyph->textureHeight = static_cast<uint16>(shape.height);
    const float x = shape.textRect[2], y = shape.textRect[3];
    const float w = shape.textRect[0] - x, h = shape.textRect[1] - y;
    glyph->glyphWidth = static_cast<uint16>(w);
    glyph->glyphHeight = static_cast<uint16>(h);
    glyph->coordinates[0] = x / float(shape.width);
    glyph->coordinates[1] = y / float(shape.height);
    glyph->coordinates[2] = (x + w) / float(shape.width);
    glyph->coordinates[3] = (y + h) / float(shape.height);
    return true;
}

bool cVX9GlyphTextureManager::GetGlyphTexture(const VX9GlyphAndFontInfo& key, cIVX9GlyphTextureInfo** out) {
    if (!out)
        return false;
    *out = nullptr;
    const auto found = mGlyphs.find(key);
    if (found != mGlyphs.end()) {
        found->second->AddRef();
        *out = found->second;
        return true;
    }
    auto* glyph = new cVX9GlyphTextureInfo;
    glyph->AddRef(); // the table's reference
    glyph->glyph = key.glyph;
    glyph->font = key.font;
    if (!RenderGlyph(glyph, key.font)) {
        glyph->Release();
        return false;
    }
    glyph->SetManager(this);
    mGlyphs.emplace(key, glyph);
    glyph->AddRef();
    *out = glyph;
    return true;
}

void cVX9GlyphTextureManager::SignalUnused(cVX9GlyphTextureInfo* glyph) {
    const auto found = mGlyphs.find(VX9GlyphAndFontInfo{glyph->glyph, glyph->font});
    if (found == mGlyphs.end() || found->second != glyph)
        return;
    mGlyphs.erase(found);
    glyph->SetManager(nullptr);
    glyph->Release(); // the table's reference, the last one
}

void cVX9GlyphTextureManager::StringToGlyphTextureArray(VX9GlyphAndFontInfo& info, const cIKWString& text,
                                                        std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>>& out) {
    out.clear();
    const int32 codePage = GetCurrentFrameworkCodePage();
    const char* p = text.ToChar();
    uint32 left = text.Strlen();
    while (left > 0) {
        uint32 n = GetCharLength(p, left, codePage);
        n = std::clamp<uint32>(n, 1, left); // a broken sequence still moves on
        info.glyph.FromChar(p, n);
        cIVX9GlyphTextureInfo* glyph = nullptr;
        if (GetGlyphTexture(info, &glyph)) {
            out.emplace_back(glyph);
            glyph->Release(); // the holder keeps one
        }
        p += n;
        left -= n;
    }
}

bool cVX9GlyphTextureManager::GetCachedStringTexture(uint32 fontId, const cIKWString& text,
                                                     cIVX9CachedStringTexture** out) {
    if (!out)
        return false;
    *out = nullptr;
    int32 width = 0, height = 0;
    if (!VX9GetTextTextureSize(fontId, text.ToChar(), text.Strlen(), width, height))
        return false;
    auto* string = new cVX9CachedStringTexture;
    string->AddRef();
    string->SetManager(this);
    string->text.FromChar(text.ToChar(), text.Strlen());
    string->font = fontId;
    string->width = static_cast<uint16>(std::min(width, 0xFFFF));
    string->height = static_cast<uint16>(std::min(height, 0xFFFF));
    *out = string;
    return true;
}

uint32 cVX9GlyphTextureManager::GetBoundIdForTexture(cVX9CachedStringTexture* texture) {
    if (!mInitialized)
        return 0;
    const auto found = mQueueIndex.find(texture);
    if (found != mQueueIndex.end()) {
        const tQueue::iterator entry = found->second;
        entry->recentlyUsed = true;
        mQueue.splice(mQueue.end(), mQueue, entry); // most recently used: the back
        return GlyphDriverTexture(entry->binding);
    }
    ++mCacheMisses;
    cY3DTextureBinding* binding = nullptr;
    VX9TextTexture shape;
    if (!VX9CreateTextureFromText(texture->font, texture->text.ToChar(), texture->text.Strlen(), false, &binding,
                                  &shape))
        return 0;
    texture->AddRef();
    const uint64 size = uint64(shape.width) * shape.height * 4;
    mQueue.push_back({binding, texture, size, true});
    mQueueIndex.emplace(texture, std::prev(mQueue.end()));
    mBytesUsed += size;
    ++mEntryCount;
    return GlyphDriverTexture(binding);
}

void cVX9GlyphTextureManager::ReleaseEntry(TextureQueueEntry& entry) {
    mQueueIndex.erase(entry.texture);
    mBytesUsed -= entry.size;
    --mEntryCount;
    if (entry.binding)
        entry.binding->Release();
    entry.texture->Release();
}

void cVX9GlyphTextureManager::EmptyQueue() {
    tQueue queue;
    queue.swap(mQueue);
    for (TextureQueueEntry& entry : queue)
        ReleaseEntry(entry);
    mQueueIndex.clear();
    mBytesUsed = 0;
    mEntryCount = 0;
}

bool cVX9GlyphTextureManager::OnTick(uint32 now) {
    if (mLastTrim > now)
        mLastTrim = now;
    if (now - mLastTrim <= kTrimIntervalMs)
        return true;
    mLastTrim = now;
    if (mBytesUsed <= mBudget)
        return true;
    // Over by more than a tenth: free a tenth of the budget this time; otherwise down to the budget.
    // With no budget at all nothing is kept past its second chance (a tenth of nothing would free
    // nothing, and the cache would grow without end).
    uint64 target = mBudget;
    if (mBudget != 0 && double(mBytesUsed) / double(mBudget) > 1.1)
        target = static_cast<uint64>(double(mBytesUsed) - 0.1 * double(mBudget));
    for (auto it = mQueue.begin(); it != mQueue.end() && mBytesUsed > target;) {
        if (it->recentlyUsed) {
            it->recentlyUsed = false;
            ++it;
            continue;
        }
        ReleaseEntry(*it);
        it = mQueue.erase(it);
    }
    return true;
}

bool cVX9GlyphTextureManager::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    if (message->GetType() == kKWCanvasMessageType) {
        // A new display mode: the texture factory made the textures again, empty.
        cJNAutoRefCount<cIKWCanvasMessage> canvas;
        if (!message->QueryInterface(kIKWCanvasMessageIID, canvas.AsPPVoidParam()) || !canvas ||
            canvas->EventType() != cIKWCanvasMessage::kCanvasEventWindowCreated)
            return true;
    } else if (message->GetType() != kGDMessageDeviceRecreateTextures) {
        return true;
    }
    EmptyQueue();
    if (!QP::spTextureBindingFactory)
        return true;
    // Glyphs are rendered again as they were first made (uncompressed): a compressed texture needs
    // sides that are multiples of 4, which a narrow glyph's texture does not have, and would lose it.
    for (auto& [key, glyph] : mGlyphs) {
        cY3DTextureBinding* binding = nullptr;
        if (VX9CreateTextureFromText(key.font, key.glyph.ToChar(), key.glyph.Strlen(), false, &binding, nullptr)) {
            if (glyph->binding)
                glyph->binding->Release();
            glyph->binding = binding;
        }
    }
    return true;
}

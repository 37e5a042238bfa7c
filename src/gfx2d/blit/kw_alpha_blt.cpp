#include "gfx2d/blit/kw_alpha_blt.h"

#include "gfx2d/blit/alpha_blit_system.h"
#include "gfx2d/blit/alpha_surface_file.h"
#include "gfx2d/buffer/buffer_clip.h"

namespace {

class cKWAlphaBlt final : public cJNSystemService, public cIKWAlphaBlt {
public:
    cKWAlphaBlt() : cJNSystemService(kKWAlphaBltServiceID, kKWAlphaBltServicePriority) {}

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWAlphaBltIID) {
            *out = static_cast<cIKWAlphaBlt*>(this);
            AddRef();
            return true;
        }
        return cJNSystemService::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool GenericBufferClip(cIKWBuffer* buffer, cJNRect& src, cJNRect& dst, const cJNRect* clip) override {
        return gfx2d::GenericBufferClip(buffer, src, dst, clip);
    }
    bool InitAlphaSystem(const cKWBufferColorType& type) override { return gfx2d::InitAlphaSystem(type); }
    uint32 GetAlphaLevelCount() override { return gfx2d::GetAlphaLevelCount(); }
    cIKWBuffer* AlphaSurfaceFromFile(const char* path, uint32 levels) override {
        return gfx2d::AlphaSurfaceFromFile(path, levels);
    }
    cIKWBuffer* MaskSurfaceFromFile(const char* path) override { return gfx2d::MaskSurfaceFromFile(path); }
    bool AlphaBlt(cIKWBuffer* s, cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                  const cJNRect* c) override {
        return gfx2d::AlphaBlt(s, d, m, r, p, c);
    }
    bool AlphaBltNoClip(cIKWBuffer* s, cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r,
                        const cJNPoint& p) override {
        return gfx2d::AlphaBltNoClip(s, d, m, r, p);
    }
    bool AlphaBltConstAlpha(cIKWBuffer* s, cIKWBuffer* d, float a, const cJNRect& r, const cJNPoint& p,
                            const cJNRect* c) override {
        return gfx2d::AlphaBltConstAlpha(s, d, a, r, p, c);
    }
    bool AlphaBltConstAlphaNoClip(cIKWBuffer* s, cIKWBuffer* d, float a, const cJNRect& r,
                                  const cJNPoint& p) override {
        return gfx2d::AlphaBltConstAlphaNoClip(s, d, a, r, p);
    }
    bool AlphaBltConstSource(uint32 color, cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                             const cJNRect* c) override {
        return gfx2d::AlphaBltConstSource(color, d, m, r, p, c);
    }
    bool AlphaBltConstSourceNoClip(uint32 color, cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r,
                                   const cJNPoint& p) override {
        return gfx2d::AlphaBltConstSourceNoClip(color, d, m, r, p);
    }
    bool ShadeBltConstAlpha(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                            const uint16* t, const cJNRect* c) override {
        return gfx2d::ShadeBltConstAlpha(d, m, r, p, t, c);
    }
    bool ShadeBltConstAlphaNoClip(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                                  const uint16* t) override {
        return gfx2d::ShadeBltConstAlphaNoClip(d, m, r, p, t);
    }
    bool ShadowBlitConstAlpha(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                              const cJNRect* c) override {
        return gfx2d::ShadeBltConstAlpha(d, m, r, p, gfx2d::AlphaTables().defaultShadowTable, c);
    }
    bool ShadowBlitConstAlphaNoClip(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r,
                                    const cJNPoint& p) override {
        return gfx2d::ShadeBltConstAlphaNoClip(d, m, r, p, gfx2d::AlphaTables().defaultShadowTable);
    }
    bool BrightBlitConstAlpha(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                              const cJNRect* c) override {
        return gfx2d::ShadeBltConstAlpha(d, m, r, p, gfx2d::AlphaTables().defaultBrightTable, c);
    }
    bool BrightBlitConstAlphaNoClip(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r,
                                    const cJNPoint& p) override {
        return gfx2d::ShadeBltConstAlphaNoClip(d, m, r, p, gfx2d::AlphaTables().defaultBrightTable);
    }
    bool ShadeBlt(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p,
                  const cJNRect* c) override {
        return gfx2d::ShadeBlt(d, m, r, p, c);
    }
    bool ShadeBltNoClip(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNPoint& p) override {
        return gfx2d::ShadeBltNoClip(d, m, r, p);
    }
    bool ShadeBltStretch(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNRect& to,
                         const cJNRect* c) override {
        return gfx2d::ShadeBltStretch(d, m, r, to, c);
    }
    bool ShadeBltStretchNoClip(cIKWBuffer* d, cIKWBuffer* m, const cJNRect& r, const cJNRect& to) override {
        return gfx2d::ShadeBltStretchNoClip(d, m, r, to);
    }
    bool ShadeBltWithAdditionalAlpha(cIKWBuffer* d, cIKWBuffer* m, float a, const cJNRect& r,
                                     const cJNPoint& p, const cJNRect* c) override {
        return gfx2d::ShadeBltWithAdditionalAlpha(d, m, a, r, p, c);
    }
    bool ShadeBltWithAdditionalAlphaNoClip(cIKWBuffer* d, cIKWBuffer* m, float a, const cJNRect& r,
                                           const cJNPoint& p) override {
        return gfx2d::ShadeBltWithAdditionalAlphaNoClip(d, m, a, r, p);
    }
    bool ShadeBltStretchWithAdditionalAlpha(cIKWBuffer* d, cIKWBuffer* m, float a, const cJNRect& r,
                                            const cJNRect& to, const cJNRect* c) override {
        return gfx2d::ShadeBltStretchWithAdditionalAlpha(d, m, a, r, to, c);
    }
    bool ShadeBltStretchWithAdditionalAlphaNoClip(cIKWBuffer* d, cIKWBuffer* m, float a, const cJNRect& r,
                                                  const cJNRect& to) override {
        return gfx2d::ShadeBltStretchWithAdditionalAlphaNoClip(d, m, a, r, to);
    }
    bool AlphaBltSelfAlpha(cIKWBuffer* s, cIKWBuffer* d, const cJNRect& r, const cJNPoint& p,
                           const cJNRect* c) override {
        return gfx2d::AlphaBltSelfAlpha(s, d, r, p, c);
    }
    bool AlphaBltSelfAlphaNoClip(cIKWBuffer* s, cIKWBuffer* d, const cJNRect& r, const cJNPoint& p) override {
        return gfx2d::AlphaBltSelfAlphaNoClip(s, d, r, p);
    }
    bool AlphaBltHalfAlphaVariableSource1ConstSource2(cIKWBuffer* s, cIKWBuffer* d, uint32 color,
                                                      const cJNRect& r, const cJNPoint& p,
                                                      const cJNRect* c) override {
        return gfx2d::AlphaBltHalfAlphaVariableSource1ConstSource2(s, d, color, r, p, c);
    }
    bool AlphaBltHalfAlphaVariableSource1ConstSource2NoClip(cIKWBuffer* s, cIKWBuffer* d, uint32 color,
                                                            const cJNRect& r, const cJNPoint& p) override {
        return gfx2d::AlphaBltHalfAlphaVariableSource1ConstSource2NoClip(s, d, color, r, p);
    }
};

} // namespace

cJNSystemService* NewKWAlphaBlt() {
    return new cKWAlphaBlt;
}

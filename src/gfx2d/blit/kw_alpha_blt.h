// The alpha-blit system as a system service (`cKWAlphaBlt`, interface `cIKWAlphaBlt`): each member
// forwards to the free function of the same name (alpha_blit_system.h, alpha_surface_file.h). The
// service holds nothing of its own; the tables are the system's. The game calls the free functions
// directly; the service is there for code that reaches the system through an interface.
#pragma once

#include "framework/core/jn_system_service.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
struct cKWBufferColorType;

inline constexpr uint32 kIKWAlphaBltIID = 0xe3260321;
inline constexpr uint32 kKWAlphaBltServiceID = 0x44136fdc;
inline constexpr int32 kKWAlphaBltServicePriority = -1000000;

class cIKWAlphaBlt : public cIKWUnknown {
public:
    virtual bool GenericBufferClip(cIKWBuffer* buffer, cJNRect& sourceRect, cJNRect& destRect,
                                   const cJNRect* clip) = 0;
    virtual bool InitAlphaSystem(const cKWBufferColorType& type) = 0;
    virtual uint32 GetAlphaLevelCount() = 0;
    virtual cIKWBuffer* AlphaSurfaceFromFile(const char* path, uint32 levels) = 0;
    virtual cIKWBuffer* MaskSurfaceFromFile(const char* path) = 0;
    virtual bool AlphaBlt(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* alphaMap,
                          const cJNRect& sourceRect, const cJNPoint& destPoint, const cJNRect* clip) = 0;
    virtual bool AlphaBltNoClip(cIKWBuffer* source, cIKWBuffer* dest, cIKWBuffer* alphaMap,
                                const cJNRect& sourceRect, const cJNPoint& destPoint) = 0;
    virtual bool AlphaBltConstAlpha(cIKWBuffer* source, cIKWBuffer* dest, float alpha,
                                    const cJNRect& sourceRect, const cJNPoint& destPoint,
                                    const cJNRect* clip) = 0;
    virtual bool AlphaBltConstAlphaNoClip(cIKWBuffer* source, cIKWBuffer* dest, float alpha,
                                          const cJNRect& sourceRect, const cJNPoint& destPoint) = 0;
    virtual bool AlphaBltConstSource(uint32 color, cIKWBuffer* dest, cIKWBuffer* alphaMap,
                                     const cJNRect& sourceRect, const cJNPoint& destPoint,
                                     const cJNRect* clip) = 0;
    virtual bool AlphaBltConstSourceNoClip(uint32 color, cIKWBuffer* dest, cIKWBuffer* alphaMap,
                                           const cJNRect& sourceRect, const cJNPoint& destPoint) = 0;
    virtual bool ShadeBltConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                                    const cJNPoint& destPoint, const uint16* table, const cJNRect* clip) = 0;
    virtual bool ShadeBltConstAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                                          const cJNPoint& destPoint, const uint16* table) = 0;
    virtual bool ShadowBlitConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                                      const cJNPoint& destPoint, const cJNRect* clip) = 0;
    virtual bool ShadowBlitConstAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                                            const cJNPoint& destPoint) = 0;
    virtual bool BrightBlitConstAlpha(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                                      const cJNPoint& destPoint, const cJNRect* clip) = 0;
    virtual bool BrightBlitConstAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* mask, const cJNRect& sourceRect,
                                            const cJNPoint& destPoint) = 0;
    virtual bool ShadeBlt(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                          const cJNPoint& destPoint, const cJNRect* clip) = 0;
    virtual bool ShadeBltNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                                const cJNPoint& destPoint) = 0;
    virtual bool ShadeBltStretch(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                                 const cJNRect& destRect, const cJNRect* clip) = 0;
    virtual bool ShadeBltStretchNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, const cJNRect& sourceRect,
                                       const cJNRect& destRect) = 0;
    virtual bool ShadeBltWithAdditionalAlpha(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                             const cJNRect& sourceRect, const cJNPoint& destPoint,
                                             const cJNRect* clip) = 0;
    virtual bool ShadeBltWithAdditionalAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                                   const cJNRect& sourceRect, const cJNPoint& destPoint) = 0;
    virtual bool ShadeBltStretchWithAdditionalAlpha(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                                    const cJNRect& sourceRect, const cJNRect& destRect,
                                                    const cJNRect* clip) = 0;
    virtual bool ShadeBltStretchWithAdditionalAlphaNoClip(cIKWBuffer* dest, cIKWBuffer* shadeMap, float alpha,
                                                          const cJNRect& sourceRect,
                                                          const cJNRect& destRect) = 0;
    virtual bool AlphaBltSelfAlpha(cIKWBuffer* source, cIKWBuffer* dest, const cJNRect& sourceRect,
                                   const cJNPoint& destPoint, const cJNRect* clip) = 0;
    virtual bool AlphaBltSelfAlphaNoClip(cIKWBuffer* source, cIKWBuffer* dest, const cJNRect& sourceRect,
                                         const cJNPoint& destPoint) = 0;
    virtual bool AlphaBltHalfAlphaVariableSource1ConstSource2(cIKWBuffer* source, cIKWBuffer* dest,
                                                              uint32 color, const cJNRect& sourceRect,
                                                              const cJNPoint& destPoint,
                                                              const cJNRect* clip) = 0;
    virtual bool AlphaBltHalfAlphaVariableSource1ConstSource2NoClip(cIKWBuffer* source, cIKWBuffer* dest,
                                                                    uint32 color, const cJNRect& sourceRect,
                                                                    const cJNPoint& destPoint) = 0;

protected:
    ~cIKWAlphaBlt() = default;
};

// A new service object with no reference held.
cJNSystemService* NewKWAlphaBlt();

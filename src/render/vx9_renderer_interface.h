// The city renderer as the occupants reach it: the model instances it draws (any model held in a
// placeable object) and its current zoom level.
//
// The renderer installs itself with VX9SetRenderer when it starts and removes itself (null) when it
// stops. While there is no renderer VX9GetRenderer answers null: no model is ever inserted, and
// callers read the zoom as 0 (the farthest level).
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIVX93DRender : public cIKWUnknown {
public:
    virtual bool IsModelInserted(cIKWUnknown* model) const = 0;
    virtual bool InsertModel(cIKWUnknown* model) = 0;
    virtual bool RemoveModel(cIKWUnknown* model) = 0;
    virtual bool MoveModel(cIKWUnknown* model) = 0;
    virtual bool ChangeModel(cIKWUnknown* model, int32 what) = 0;
    // 0-4, nearest last.
    virtual int32 GetZoom() const = 0;

protected:
    ~cIVX93DRender() = default;
};

namespace vx9render_detail {
inline cIVX93DRender*& Renderer() {
    static cIVX93DRender* renderer = nullptr;
    return renderer;
}
} // namespace vx9render_detail

// No reference is held.
inline void VX9SetRenderer(cIVX93DRender* renderer) {
    vx9render_detail::Renderer() = renderer;
}
inline cIVX93DRender* VX9GetRenderer() {
    return vx9render_detail::Renderer();
}

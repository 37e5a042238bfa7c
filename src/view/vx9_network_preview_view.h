// The network tool's preview drawn over the city: every selection of the tool's preview as one quad
// over its cell, textured with the preview texture of its piece (turned and mirrored as the piece
// would be, so that it shows as the road it will build) or plain, in its colour added to the
// texture, at the cell's solved corner heights where those lie above the ground (the ground, or
// the water while it shows, elsewhere) and raised by the selection's altitude.
//
// Two passes: the quads in front of everything else, then the parts that the ground or models hide,
// faintly (at a fifth of their opacity). A selection whose texture is missing is drawn plain. The
// textures are kept by instance until the view is destroyed. Main thread only, inside the
// renderer's frame.
#pragma once

#include <map>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "render/context/vx9_packed_render_state.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/interfaces/vx9_view_object_interface.h"

class cILNDTerrain;
class cVX9NetworkPreview;
class cY3DTextureBinding;
struct tVX9PreviewSelection;

class cVX9NetworkPreviewView final : public cVX9ViewObject3D {
public:
    // The preview drawn (one reference); null draws nothing.
    explicit cVX9NetworkPreviewView(cVX9NetworkPreview* preview);

    const cVX9NetworkPreview* Preview() const { return mPreview; }
    bool Update(VX9DrawContext* context) override;
    bool GetPictureStamp(uint32& stamp) override;

    // The quad of a selection as drawn, in drawing order (corners 0-3, or 1, 2, 3, 0 where the
    // ground splits the cell the other way); false when its cell lies outside the terrain.
    static bool MakeQuad(const tVX9PreviewSelection& selection, const cILNDTerrain* terrain, VX9ColouredVertex (&quad)[4]);
    // How many quads the last frame drew textured and plain.
    uint32 TexturedDrawn() const { return mTexturedDrawn; }
    uint32 PlainDrawn() const { return mPlainDrawn; }

protected:
    ~cVX9NetworkPreviewView() override;

private:
    // The binding of a preview texture (borrowed; null when missing).
    cY3DTextureBinding* Texture(uint32 instance);
    void DrawPass(VX9DrawContext* context, bool hidden);

    cVX9NetworkPreview* mPreview = nullptr;
    std::map<uint32, cY3DTextureBinding*> mTextures; // one reference each; null: missing
    bool mStatesMade = false;
    cVX9PackedRenderState mPlainFront, mTexturedFront, mPlainHidden, mTexturedHidden;
    uint32 mTexturedDrawn = 0, mPlainDrawn = 0;
};

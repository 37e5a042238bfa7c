// The city's zones drawn over the ground: every zoned cell (zone types 1 to 9) as a translucent
// quad in its zone's colour, greens for homes, blues for shops and offices, yellows and oranges
// for farms and industry, lying on the ground or, where it shows, the water over it. The view is
// made once by the city view and drawn every frame while a zone manager runs; nothing without one.
// Main thread only, inside the renderer's frame.
#pragma once

#include <vector>

#include "render/context/vx9_packed_render_state.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "render/interfaces/vx9_view_object_interface.h"

class cILNDTerrain;
class cIVX9ZoneManager;

class cVX9ZoneOverlayView final : public cVX9ViewObject3D {
public:
    cVX9ZoneOverlayView() = default;

    bool Update(VX9DrawContext* context) override;
    // Nothing zoned: the picture stays; zoned cells: it cannot tell.
    bool GetPictureStamp(uint32& stamp) override;

    // The colour a zone type's cells are drawn in (red, green, blue, alpha); alpha 0 for the types
    // not drawn (none, and the special lots).
    static void ZoneColour(uint32 zoneType, uint8 (&rgba)[4]);
    // The quads of every zoned cell, four corners each, in row order.
    static void MakeQuads(const cIVX9ZoneManager& zones, const cILNDTerrain& terrain,
                          std::vector<VX9ColouredVertex>& out);
    // How many cells the last frame drew.
    size_t CellsDrawn() const { return mCellsDrawn; }

protected:
    ~cVX9ZoneOverlayView() override = default;

private:
    bool mStateMade = false;
    cVX9PackedRenderState mState;
    std::vector<VX9ColouredVertex> mQuads;
    std::vector<uint16> mIndices;
    size_t mCellsDrawn = 0;
};

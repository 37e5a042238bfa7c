// The selection highlight: the marks tools and the view's cell cursor put on terrain cells, drawn
// over the ground every frame. A mark is untextured (a translucent quad in one of five highlight
// colours) or textured (a texture from the resource database, turned by quarter turns, mirrored,
// tinted and combined with a chosen combiner operation). A cell holds one mark, the newest; the
// quads lie on the terrain or, where it stands higher, on the water surface.
//
// Marks are kept in maps ordered by cell key (x + z x (cells X + 1)), so they draw in row order.
// The render states and the textured combiner are shared by every instance and made again when the
// "prefer opaque" render option changes. Main thread only.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/view/lnd_terrain_view_frame.h"
#include "util/data/jn_geometry.h"

class cIY3DTextureBindingFactory;

class cLNDSelectedTerrainArea final : public cVX9ViewObject3D,
                                      public cILNDTerrainViewPart,
                                      public cILNDSelectionArea {
public:
    using eHilightColorType = eLNDHilightColorType;
    static constexpr eHilightColorType kRed = kLNDHilightRed, kGreen = kLNDHilightGreen,
                                       kBlue = kLNDHilightBlue, kYellow = kLNDHilightYellow,
                                       kBlack = kLNDHilightBlack;
    static constexpr int32 kHilightColorCount = 5;

    struct tUntexturedSelectionInfo {
        eHilightColorType color = kRed;
    };
    struct tTexturedSelectionInfo {
        cKWPersistResourceKey key;
        uint8 rotation = 0; // quarter turns
        bool mirror = false;
        uint8 opacity = 255;
        float tint[4] = {1, 1, 1, 1};
        uint32 op = cGDCombiner::kAdd;
    };

    cLNDSelectedTerrainArea() = default;
    ~cLNDSelectedTerrainArea();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    // Holds the terrain (no reference: the terrain view that owns this outlives it).
    bool Init(cILNDTerrain* terrain);
    // As the view's part: the view's terrain.
    bool Init(cLNDTerrainView3D* view, eLNDTerrainViewPart kind) override;
    void Shutdown() override;
    // The view's marks: cells (x, z) in a colour type; `clear` first takes every mark away.
    bool MarkSelected(const std::vector<std::pair<int32, int32>>& cells, int32 colorType,
                      bool clear) override;

    // The clear flag first takes every mark away. Colour types beyond black are refused.
    bool MarkSelected(const std::vector<VX9Point<int32>>& cells, eHilightColorType color,
                      bool clear) override;
    // Every cell with left <= x <= right and top <= z <= bottom.
    bool MarkSelected(const VX9Rect<int32>& rect, eHilightColorType color, bool clear) override;
    bool MarkSelected(const VX9Point<int32>& cell, eHilightColorType color, bool clear) override;
    // A textured mark tinted with the colour type's add-on colour, combined by operation 2 (add).
    bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture, uint8 rotation,
                      bool mirror, eHilightColorType color, uint8 opacity, bool clear) override;
    // A textured mark whose colour word 0xRRGGBBAA gives the tint and the opacity. Operation 3 (add
    // signed) becomes 1 (modulate) with half the tint's alpha while "NoAddSigned" is on.
    bool MarkSelected(const VX9Point<int32>& cell, const cKWPersistResourceKey& texture, uint8 rotation,
                      bool mirror, uint32 colour, uint32 op, bool clear) override;
    void ClearCurrentSelections() override;

    void AddUntexturedSelection(int32 x, int32 z, const tUntexturedSelectionInfo& mark);
    void AddTexturedSelection(int32 x, int32 z, const tTexturedSelectionInfo& mark);

    bool Update(VX9DrawContext* context) override;
    // Without a selection nothing is drawn, and the picture stays (stamp 0); with one, it cannot tell.
    bool GetPictureStamp(uint32& stamp) override {
        stamp = 0;
        return mTerrain == nullptr || (mTextured.empty() && mUntextured.empty());
    }

    // ---- For tests ----
    const std::map<uint32, tUntexturedSelectionInfo>& Untextured() const { return mUntextured; }
    const std::map<uint32, tTexturedSelectionInfo>& Textured() const { return mTextured; }
    // The byte of a colour component: the nearest integer to 256 c, 255 at most.
    static uint8 ColorByte(float c);
    // The texture coordinates of the four textured corners ((x, z), (x, z+1), (x+1, z+1), (x+1, z)).
    static void AssignTextureCoordinates(uint8 rotation, bool mirror, float u[4], float v[4]);

private:
    bool CellInGrid(int32 x, int32 z) const { return x >= 0 && z >= 0 && x < mCellsX && z < mCellsZ; }
    uint32 Key(int32 x, int32 z) const { return uint32(x) + uint32(z) * uint32(mVertsPerRow); }
    float CornerHeight(int32 x, int32 z) const;
    bool Flipped(uint32 key) const;

    std::map<uint32, tTexturedSelectionInfo> mTextured;
    std::map<uint32, tUntexturedSelectionInfo> mUntextured;
    cILNDTerrain* mTerrain = nullptr;
    int32 mCellsX = 0, mCellsZ = 0, mVertsPerRow = 1;
};

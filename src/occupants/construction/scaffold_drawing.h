// How a building site's scaffold is drawn through the city renderer (QP::spRenderer): the four
// walls in the order the view rotation asks for (the two far walls first), each with the wall
// texture of its drawing position, then the roof layer, the planks, the corner posts and the crane's
// tower. Textures are bound by zoom from the shared group (VX9ScaffoldTexture: groups 0-3 the walls
// by drawing position, 1 and 3 sharing one, 4 the planks, 5 the roof and the tower); a group whose
// texture cannot be had is left out of the picture.
//
// The walls and the roof repeat their textures over world space (one repeat per 1 / scale units),
// so the net of the walls keeps its size as the scaffold rises. The posts and the tower are lit by
// the five light directions (the four sides and up) at half strength, once per view rotation.
//
// Every array is fixed in size and kept by the drawing: a draw allocates nothing.
#pragma once

#include "ground/types.h"
#include "render/interfaces/vx9_renderer_interface.h"

class cIVX9LightingManager;
class cVX9ScaffoldModel;
class cY3DTextureBinding;
struct VX9ConstructionTuning;

inline constexpr int32 kVX9ScaffoldTextureGroups = 6;

// The texture instance of a group (0-5) at a zoom (0-4).
uint32 VX9ScaffoldTexture(int32 group, int32 zoom);
// The face drawn at drawing position i (0-3) for view rotation r.
int32 VX9ScaffoldFaceForDrawing(int32 rotation, int32 position);

class cVX9ScaffoldDrawing {
public:
    static constexpr int32 kTowerVertices = 16;

    cVX9ScaffoldDrawing() = default;
    ~cVX9ScaffoldDrawing();
    cVX9ScaffoldDrawing(const cVX9ScaffoldDrawing&) = delete;
    cVX9ScaffoldDrawing& operator=(const cVX9ScaffoldDrawing&) = delete;

    // The crane's tower: a square post of side `width` around (x, z) from `ground` up to `top`.
    void SetTower(float x, float z, float width, float ground, float top);
    void SetTowerTop(float top);
    void ClearTower() { mHasTower = false; }
    bool HasTower() const { return mHasTower; }
    const VX9ColouredVertex* Tower() const { return mTower; }

    // The colours are made again at the next draw (the shape was built again).
    void SetLightingStale() { mLitRotation = -1; }
    // Lets the textures go (they are bound again at the next draw).
    void ReleaseTextures();

    // Draws the scaffold (and the tower when `withTower`). Nothing without a renderer, in the
    // highlight pass, or before the scaffold is built. The number of triangle calls made.
    uint32 Draw(VX9DrawContext* context, bool highlightPass, const cVX9ScaffoldModel& scaffold,
                const VX9ConstructionTuning& tuning, bool withTower);

    // For inspection: the texture id bound for a group (0: none), the zoom they are for.
    uint32 TextureId(int32 group) const { return mTextureIds[group]; }
    int32 TextureZoom() const { return mZoom; }
    // The first word of the wall texture's binding for the renderer's sort; 0 without.
    uint32 SortValue() const;

private:
    void BindTextures(int32 zoom);
    void Light(int32 rotation, cIVX9LightingManager* lighting);

    int32 mZoom = -1;
    int32 mLitRotation = -1;
    cY3DTextureBinding* mBindings[kVX9ScaffoldTextureGroups] = {};
    uint32 mTextureIds[kVX9ScaffoldTextureGroups] = {};
    // The light on each of the five directions, halved (red, green, blue).
    uint8 mLight[5][3] = {};
    bool mHasTower = false;
    VX9ColouredVertex mTower[kTowerVertices] = {};
    // What one draw hands to the renderer: a quad's or the posts' vertices.
    VX9ColouredVertex mScratch[80] = {};
};

// The path view: polylines drawn as flat ribbons of one thickness above the city, each in its own
// colour, optionally textured along its length and with arrowheads at either end. The query tool
// shows the routes of the trips through a queried place with it, the network layout view a
// textured ribbon along a dragged network path. It is drawn on top of everything (no depth test).
//
// A ribbon keeps the heights of its points; only its sideways offset is horizontal. At an inner
// point the two edges meet in a miter that keeps them the thickness away from the centre line; a
// path that turns back on itself gets a joint one unit wide there. An arrowhead is 4.5 thicknesses
// long at most and four thicknesses wide at its base, and the ribbon starts or ends at its base; a
// first or last segment too short for one gets none. Paths are drawn in ascending order of their
// order value, so later paths lie over earlier ones; a new path goes before those of equal order.
//
// A point within a hundredth of a unit (horizontally) of the last one is dropped, so no segment is
// without a horizontal direction. Vertices and textures go to the current path, the one made last;
// with none they are ignored.
#pragma once

#include <deque>
#include <list>

#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/math/y3d_vector.h"
#include "render/context/vx9_packed_render_state.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "util/data/jn_geometry.h"

class cY3DTextureBinding;

class cVX9PathView : public cVX9ViewObject3D {
public:
    // Path flags.
    enum : uint32 {
        kArrowAtStart = 0x1,
        kArrowAtEnd = 0x2,
    };
    struct PathInfo {
        PathInfo() = default;
        PathInfo(const PathInfo& other);
        PathInfo& operator=(const PathInfo& other);
        ~PathInfo();

        cJNColor colour;     // 0xAARRGGBB
        uint32 flags = 0;
        float order = 0.0f;
        std::deque<cY3DVector3> vertices;
        cY3DTextureBinding* texture = nullptr; // one reference held
        float textureRepeat = 1.0f;            // repeats per ribbon width of length
    };

    cVX9PathView() = default;

    // Packs the two render states (blending unless "kPreferOpaque" is on); once.
    bool Init();
    void Shutdown() { mInitialized = false; }
    bool IsInitialized() const { return mInitialized; }

    // Half the ribbon's width, for every path.
    void SetThickness(float thickness) { mThickness = thickness; }
    float GetThickness() const { return mThickness; }
    void ClearPaths();
    void NewPath(cJNColor colour, float order, uint32 flags);
    void AddPathVertex(const cY3DVector3& v);
    // Textures the current path with the texture of that instance id; without a current path, a
    // binding factory or that texture the path stays untextured. False when it got no texture.
    bool SetPathTexture(uint32 textureId, float repeat);

    bool Update(VX9DrawContext* context) override;

    const std::list<PathInfo>& Paths() const { return mPaths; }
    const cVX9PackedRenderState& GetPlainState() const { return mPlainState; }
    const cVX9PackedRenderState& GetTexturedState() const { return mTexturedState; }

    // (v.z, v.y, -v.x).
    static cY3DVector3 Rotate90(const cY3DVector3& v) { return cY3DVector3(v.z, v.y, -v.x); }
    // (b.x - a.x, 0, b.z - a.z).
    static cY3DVector3 VecDiffHorizontalOnly(const cY3DVector3& a, const cY3DVector3& b) {
        return cY3DVector3(b.x - a.x, 0.0f, b.z - a.z);
    }
    // A path colour (0xAARRGGBB) as a vertex colour (bytes red, green, blue, alpha in memory).
    static uint32 VertexColor(cJNColor colour);

protected:
    ~cVX9PathView() override;

private:
    void DrawPath(VX9DrawContext* context, const PathInfo& path);
    // Draws an arrowhead at `tip` pointing away from `toward` and moves the tip to its base; false
    // (tip unchanged) when the segment is too short for one.
    bool DrawArrowhead(VX9DrawContext* context, cY3DVector3& tip, const cY3DVector3& toward, uint32 colour);
    void ButtEnds(const cY3DVector3& a, const cY3DVector3& b, cY3DVector3& left, cY3DVector3& right) const;
    void Miter(const cY3DVector3& a, const cY3DVector3& b, const cY3DVector3& c, cY3DVector3& left,
               cY3DVector3& right) const;

    bool mInitialized = false;
    float mThickness = 2.0f;
    std::list<PathInfo> mPaths;
    std::list<PathInfo>::iterator mCurrent = mPaths.end();
    cVX9PackedRenderState mPlainState;
    cVX9PackedRenderState mTexturedState;
};

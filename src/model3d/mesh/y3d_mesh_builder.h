// Builds simple coloured, flat-shaded meshes in code, vertex by vertex, in the manner of an
// immediate-mode drawing interface: choose a primitive type, set the current normal and colour,
// emit points, close the primitive, take the mesh. The draw context draws bounding boxes with it
// and the effect maps build their geometry with it; MakeBoxCorners and AddBoxMesh build a box.
//
// Vertices are of format 1 (position, then the colour as the bytes red, green, blue, alpha), not
// indexed. Each vertex takes the current colour shaded by the directional light: red, green and
// blue times 0.7·(light · normal) + 0.3 (with the default zero light, 0.3 of the colour); alpha
// unshaded.
#pragma once

#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_color.h"
#include "model3d/mesh/y3d_mesh.h"

class cY3DMeshBuilder {
public:
    cY3DMeshBuilder() = default;
    cY3DMeshBuilder(const cY3DMeshBuilder&) = delete;
    cY3DMeshBuilder& operator=(const cY3DMeshBuilder&) = delete;

    // Empties the vertices, the primitives and the bounds; the arrays keep their capacity.
    void Clear();
    // Starts a primitive of the type at the current vertex count.
    void Begin(eGDPrimType type);
    // Closes the last primitive: its count becomes the vertices emitted since its Begin.
    void End();
    void N(const cY3DVector3& n) { mNormal = n; }
    void C(const cY3DVector3& rgb) { mColor = {rgb.x, rgb.y, rgb.z, 1.0f}; }
    void C(const cY3DVector4& rgba) { mColor = rgba; }
    void SetDirLight(const cY3DVector3& d) { mLight = d; }
    // Appends a vertex at p in the shaded current colour (after a first Begin); a mesh holds at most
    // 65,535 vertices, and points past that are not added.
    void P(const cY3DVector3& p);
    // The mesh built so far, its vertex array's box brought up to date.
    const cY3DMesh& Mesh();

private:
    cY3DMesh mMesh;
    cY3DVector3 mLight;
    cY3DVector3 mNormal;
    cY3DVector4 mColor;
    bool mBoundsPending = false;
};

namespace nY3D {

// Corner k takes x from the maximum when bit 0 of k is set, y when bit 1 is, z when bit 2 is: corner
// 0 is the minimum corner, corner 7 the maximum.
void MakeBoxCorners(const cY3DBoundingBox& box, cY3DVector3 corners[8]);
// The six faces of the box as one quad primitive, each face with its outward normal.
void AddBoxMesh(cY3DMeshBuilder& builder, const cY3DVector3 corners[8]);

} // namespace nY3D

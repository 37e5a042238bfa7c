// Direction utilities: a triangle's area-weighted normal, random unit directions, and the
// rotations that turn an axis onto a direction (or back) keeping Y up, which automata, effects and
// the renderer use to orient models along their heading.
//
// In the Align functions the axis that the direction defines is stored as given, not normalised;
// the other two axes are unit vectors.
#pragma once

#include "model3d/math/y3d_matrix.h"

class cJNRandom;

namespace nY3D {

// Newell's formula over the edges a→b, b→c, c→a: perpendicular to the triangle (right-hand normal
// for counter-clockwise order), twice its area long, not normalised.
void TriangleDoubleAreaNormal(const cY3DVector3& a, const cY3DVector3& b, const cY3DVector3& c, cY3DVector3& n);

// Unit directions by rejection sampling: components drawn in order from [-1, 1), drawn again while
// the squared length is above 1 or below 0.0001.
cY3DVector2 RandomDirection2(cJNRandom& random);
cY3DVector3 RandomDirection3(cJNRandom& random);

// Column 2 = d; column 0 = the normalised up × d; column 1 = column 2 × column 0. A vertical or
// zero d takes the fixed X axis (0, 0, 1) and Y axis (1, 0, 0).
void AlignZToDirWithYUp(const cY3DVector3& d, cY3DMatrix3& m);
// Column 0 = d; column 2 = the normalised d × up; column 1 = column 2 × column 0. A vertical or
// zero d takes column 1 = (0, 0, 1) and column 2 = (1, 0, 0).
void AlignXToDirWithYUp(const cY3DVector3& d, cY3DMatrix3& m);
// Column 1 = d; the other two from d × Z or X × d, whichever is better conditioned. A zero d would
// divide by zero: it gives the identity.
void AlignYToDir(const cY3DVector3& d, cY3DMatrix3& m);
// The inverse rotations (transposes) of AlignZToDirWithYUp and AlignXToDirWithYUp.
void AlignDirToZWithYUp(const cY3DVector3& d, cY3DMatrix3& m);
void AlignDirToXWithYUp(const cY3DVector3& d, cY3DMatrix3& m);

} // namespace nY3D

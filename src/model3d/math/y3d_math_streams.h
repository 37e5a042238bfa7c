// The stored forms of the math types on the binary streams: a 2-D vector is two float32, a 3-D
// vector three (x, y, z), a box six (minimum, maximum), a 3×3 matrix nine and a 4×4 matrix sixteen
// row by row, every value little-endian as the streams store them. A list of 3-D vectors (read
// only) is a u32 count and then the vectors; a count the stream cannot hold is refused.
//
// A transform is one byte of part flags (1 translation, 2 scale, 4 rotation) and then only the
// parts present, in the order rotation (nine float32 row by row), translation (three), scale
// (one). The older form always holds all three parts and then the change counter as a u32; a
// transform read from it has its rotation and translation present, and its scale unless it is 1.
// Reading sets the target through its setters, starting from the identity, so that its change
// counter moves (a stored counter is not taken); a read that fails part-way leaves the target as
// it was. Flag bits beyond the three parts carry no data and are ignored.
//
// The Write and Read functions answer whether every value went through; the operators return the
// stream, whose GetError then tells.
#pragma once

#include <vector>

#include "model3d/math/y3d_bounding_box.h"
#include "util/io/kw_stream.h"

bool Y3DWrite(cIKWOStream& s, const cY3DVector2& v);
bool Y3DWrite(cIKWOStream& s, const cY3DVector3& v);
bool Y3DWrite(cIKWOStream& s, const cY3DBoundingBox& b);
bool Y3DWrite(cIKWOStream& s, const cY3DMatrix3& m);
bool Y3DWrite(cIKWOStream& s, const cY3DMatrix4& m);
bool Y3DWrite(cIKWOStream& s, const cY3DTransform& t);
bool Y3DRead(cIKWIStream& s, cY3DVector2& v);
bool Y3DRead(cIKWIStream& s, cY3DVector3& v);
bool Y3DRead(cIKWIStream& s, cY3DBoundingBox& b);
bool Y3DRead(cIKWIStream& s, cY3DMatrix3& m);
bool Y3DRead(cIKWIStream& s, cY3DMatrix4& m);
// A failed read leaves the list as it was.
bool Y3DRead(cIKWIStream& s, std::vector<cY3DVector3>& list);
bool Y3DRead(cIKWIStream& s, cY3DTransform& t);

// The older transform form.
bool Y3DTransformLegacySave(cIKWOStream& s, const cY3DTransform& t);
bool Y3DTransformLegacyLoad(cIKWIStream& s, cY3DTransform& t);

template <class T> cIKWOStream& operator<<(cIKWOStream& s, const T& value)
    requires requires { Y3DWrite(s, value); }
{
    Y3DWrite(s, value);
    return s;
}
template <class T> cIKWIStream& operator>>(cIKWIStream& s, T& value)
    requires requires { Y3DRead(s, value); }
{
    Y3DRead(s, value);
    return s;
}

// The stored forms of the 3-D values in a building site's record, written and read here since the
// site's library sits below the 3-D library: a vector is three float32, a box six (minimum, then
// maximum), a transform one byte of part flags (1 translation, 2 scale, 4 rotation) and then only
// the parts present, rotation (nine float32 row by row), translation (three), scale (one). The
// older transform form always holds all three parts and then a u32 change counter, which is read
// past. Reads change nothing when they fail.
#pragma once

#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_transform.h"
#include "util/io/kw_stream.h"

bool VX9WriteSiteVector(cIKWOStream& s, const cY3DVector3& v);
bool VX9ReadSiteVector(cIKWIStream& s, cY3DVector3& v);
bool VX9WriteSiteBox(cIKWOStream& s, const cY3DBoundingBox& b);
bool VX9ReadSiteBox(cIKWIStream& s, cY3DBoundingBox& b);
bool VX9WriteSiteTransform(cIKWOStream& s, const cY3DTransform& t);
// `legacy` reads the older form.
bool VX9ReadSiteTransform(cIKWIStream& s, cY3DTransform& t, bool legacy);
// The older form, for records made by older builds.
bool VX9WriteSiteTransformLegacy(cIKWOStream& s, const cY3DTransform& t);

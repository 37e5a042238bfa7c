// Moving a point inside the camera's scroll bounds: a polygon in camera-plane coordinates. A move
// that would leave the polygon stops at the edge it crosses first and slides along it with what is
// left of the motion; a slide that meets an edge turning against the direction of the move (a
// corner) stops there. The scroll keeps the view over the city while still letting the player glide
// along the bounds.
#pragma once

#include <vector>

#include "model3d/math/y3d_vector.h"

// Where a move from `from` to `to` ends inside the polygon: `to` itself when the polygon is empty or
// the move stays inside; `from` when the slides do not settle within one round per vertex.
cY3DVector2 VX9ClampScrollToBounds(const std::vector<cY3DVector2>& polygon, const cY3DVector2& from,
                                   const cY3DVector2& to);

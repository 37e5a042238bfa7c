// Stateless single-precision geometry shared across the game: ray tests against boxes, triangles
// and planes, plane equations, distances, 2-D line and segment crossings, side-of-line tests,
// bounding boxes, cross products, normals, rotations and clipping of a 2-D polygon against a convex
// polygon.
//
// A 3-D point or vector is three consecutive floats (x, y, z), a 2-D one two floats (x, y); a plane
// is (a, b, c, d) with a·x + b·y + c·z + d = 0 and an unnormalised normal. Square roots, sines and
// cosines are taken in double and rounded to float. Nothing allocates; outputs marked optional may
// be null. 0.01 is the tolerance for plane denominators, 2-D determinants and vector lengths; the
// ray-triangle test scales its tolerance with the ray and the triangle instead, so that small
// triangles stay pickable.
#pragma once

#include "ground/types.h"

namespace VX9GeometryUtilities {

// The first point where the ray (parameter >= 0) meets the box, by the candidate planes; a ray that
// starts inside or on the box meets it at its origin. `where` optional.
bool RayIntersectsBoundingBox(const float* origin, const float* direction, const float* boxMin,
                              const float* boxMax, float* where);

// Whether the ray meets the triangle a, b, c (either face) at or ahead of its origin; a crossing
// behind the origin is no hit. A triangle seen edge-on, or one without area, is missed. `where`
// (optional) receives the crossing point.
bool RayIntersectsTriangle(const float* origin, const float* direction, const float* a, const float* b,
                           const float* c, float* where);

// The plane through three points: (a, b, c) = (p2 - p1) x (p3 - p1), d = -(a, b, c)·p1.
void TriangleToPlaneEquation(const float* p1, const float* p2, const float* p3, float* plane);

// Distance from the point to the whole line through origin along direction.
float PointDistanceToRay(const float* point, const float* origin, const float* direction);

// 2-D distance to the rectangle: 0 inside or on its border.
float PointDistanceToRectangle(const float* point, const float* rectMin, const float* rectMax);

// Where the ray meets the plane at or ahead of its origin. A ray parallel to the plane meets it at
// its origin when the origin lies within 0.01 of it (in units of the equation), else not. When there
// is no hit, `where` (optional) is set to (0, 0, 0).
bool RayIntersectsPlane(const float* origin, const float* direction, const float* plane, float* where);

// Crossing of the lines p1 + t·d1 and p2 + s·d2, with no sign condition; false, leaving `where`
// untouched, when they are within 0.01 (determinant) of parallel.
bool RaysIntersect2D(const float* p1, const float* d1, const float* p2, const float* d2, float* where);

// Crossing of the segments a1-a2 and b1-b2, end points included. `where` optional.
bool LinesIntersect2D(const float* a1, const float* a2, const float* b1, const float* b2, float* where);

// (point - origin) x direction in 2-D: positive on the right of the ray (x right, y up).
float PointRelativeToRay2D(const float* point, const float* origin, const float* direction);
// The same against the line a -> b.
float PointRelativeToLine2D(const float* point, const float* a, const float* b);

// Low edges inside, high edges outside.
bool PointInRectangle2D(const float* point, const float* rectMin, const float* rectMax);

// Bounding boxes of `count` (at least 1) vertices.
void GetBoundingBoxOfVertices(const float* vertices, uint32 count, float* boxMin, float* boxMax);
void GetBoundingBoxOfVertices2D(const float* vertices, uint32 count, float* boxMin, float* boxMax);

// Whether two boxes overlap (boxes that only touch do not); when `outMin` is given, `outMin` and
// `outMax` receive the overlap.
bool BoundingBoxesIntersect(const float* minA, const float* maxA, const float* minB, const float* maxB,
                            float* outMin, float* outMax);

// (c - b) x (a - b), not normalised.
void GetNormalToTriangle(const float* a, const float* b, const float* c, float* normal);
void CrossProduct(const float* u, const float* w, float* out);

// The length of (a - b) x (c - b): TWICE the triangle's area, which is what every caller weighs and
// compares. Halve it for the area itself.
float GetAreaOfTriangle(const float* a, const float* b, const float* c);

// The plane through `point` with the given normal.
void PointAndVectorToPlaneEquation(const float* point, const float* normal, float* plane);

float LengthOfLine(const float* a, const float* b);
float LengthOfLine2D(const float* a, const float* b);
float LengthOfLineSquared(const float* a, const float* b);
float LengthOfLineSquared2D(const float* a, const float* b);

// Scales the vector in place to `length`; a vector of length 0.01 or less is left as it is.
void ScaleVector2D(float* vector, float length);

// Rotates `point` about `centre` by `angle` radians around axis 0 (X), 1 (Y) or any other value
// (Z). Only the two rotated components of `out` are written.
void RotatePoint(const float* centre, const float* point, float angle, int32 axis, float* out);
void RotatePoint2D(const float* centre, const float* point, float angle, float* out);

// One Sutherland-Hodgman step: keeps the part of the polygon on the line a -> b or on its right.
// Writes at most maxOut vertices; `outCount` is the number written.
void ClipPolygonToEdge2D(const float* a, const float* b, const float* polygon, uint32 count, float* out,
                         uint32 maxOut, uint32& outCount);

// Clips the subject against the convex clip polygon (interior kept when its vertices run clockwise,
// x right, y up) into `out`, at most 40 and at most maxOut vertices. `out` has room for maxOut.
void ClipPolygonToPolygon2D(const float* subject, uint32 subjectCount, const float* clip, uint32 clipCount,
                            float* out, uint32 maxOut, uint32& outCount);

} // namespace VX9GeometryUtilities

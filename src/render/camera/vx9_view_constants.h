// The shared view constants of the city renderer: per zoom level the pitch of the camera and the
// width in pixels of a terrain cell across the view, the fixed yaw, the cell width, and the width
// of a strip of ground across the view at the yaw.
#pragma once

#include <cmath>

#include "ground/types.h"

inline constexpr int32 kVX9ZoomLevels = 5;
inline constexpr int32 kVX9Rotations = 4;
inline constexpr float kVX9PitchViewAngle[kVX9ZoomLevels] = {0.5235988f, 0.6108652f, 0.6981317f, 0.7853982f,
                                                             0.7853982f};
inline constexpr float kVX9ViewportCellPixelWidth[kVX9ZoomLevels] = {8.0f, 16.0f, 32.0f, 73.0f, 146.0f};
inline constexpr float kVX9YViewAngle = -0.3926991f;
inline constexpr float kLNDCellWidth = 16.0f;
inline constexpr float kVX9CameraTargetWorldMinX = -100000.0f;
inline constexpr float kVX9CameraTargetWorldMaxX = 100000.0f;

// A zoom level held to 0..4, so that the per-zoom tables are never read outside.
inline int32 VX9ClampZoom(int32 zoom) {
    return zoom < 0 ? 0 : (zoom >= kVX9ZoomLevels ? kVX9ZoomLevels - 1 : zoom);
}

// The width across the view of a strip of ground `width` units wide, seen at the yaw:
// width x (cos |yaw| + sin |yaw|).
inline float VX9CityWidthFromOrthoView(float width) {
    const float yaw = std::fabs(kVX9YViewAngle);
    return width * (std::cos(yaw) + std::sin(yaw));
}

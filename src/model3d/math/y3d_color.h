// Colours of the model library: float colours (cY3DVector3 red, green, blue; cY3DVector4 with
// alpha), the byte colour cY3DColorARGB8 whose channels lie in memory as red, green, blue, alpha
// (the order vertex colours have), its float twin cY3DColorARGB32, the named colours, and the
// conversions between them.
//
// A float component becomes a byte as c·256 rounded to nearest with 256 taken down to 255, through
// the 1.5·2^15 bias (one unit of the last place of the biased sum is 1/256). Components are clamped
// to 0..1 first: an over-bright light or a negative shade gives 255 or 0, never a byte that wrapped
// round to a dark or bright one.
#pragma once

#include <bit>

#include "model3d/math/y3d_scalar.h"
#include "model3d/math/y3d_vector.h"

struct cY3DColorARGB8 {
    uint8 r = 0;
    uint8 g = 0;
    uint8 b = 0;
    uint8 a = 0;

    friend constexpr bool operator==(const cY3DColorARGB8&, const cY3DColorARGB8&) = default;
};

struct cY3DColorARGB32 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    friend constexpr bool operator==(const cY3DColorARGB32&, const cY3DColorARGB32&) = default;
};

namespace nY3D {

inline constexpr cY3DVector3 kColorBlack{0, 0, 0};
inline constexpr cY3DVector3 kColorWhite{1, 1, 1};
inline constexpr cY3DVector3 kColorGray{0.5f, 0.5f, 0.5f};
inline constexpr cY3DVector3 kColorGray05{0.05f, 0.05f, 0.05f};
inline constexpr cY3DVector3 kColorGray10{0.1f, 0.1f, 0.1f};
inline constexpr cY3DVector3 kColorGray25{0.25f, 0.25f, 0.25f};
inline constexpr cY3DVector3 kColorGray50{0.5f, 0.5f, 0.5f};
inline constexpr cY3DVector3 kColorGray75{0.75f, 0.75f, 0.75f};
inline constexpr cY3DVector3 kColorGray90{0.9f, 0.9f, 0.9f};
inline constexpr cY3DVector3 kColorGray95{0.95f, 0.95f, 0.95f};
inline constexpr cY3DVector3 kColorRed{1, 0, 0};
inline constexpr cY3DVector3 kColorOrange{1, 0.5f, 0};
inline constexpr cY3DVector3 kColorYellow{1, 1, 0};
inline constexpr cY3DVector3 kColorGreen{0, 1, 0};
inline constexpr cY3DVector3 kColorCyan{0, 1, 1};
inline constexpr cY3DVector3 kColorBlue{0, 0, 1};
inline constexpr cY3DVector3 kColorPurple{1, 0, 1};
// The weights that turn a colour into a luminance by a dot product.
inline constexpr cY3DVector3 kColorToLuminance{0.299f, 0.587f, 0.114f};

inline constexpr cY3DColorARGB8 kColorARGB8Black{0, 0, 0, 255};
inline constexpr cY3DColorARGB8 kColorARGB8White{255, 255, 255, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Gray{127, 127, 127, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Red{255, 0, 0, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Orange{255, 127, 0, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Yellow{255, 255, 0, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Green{0, 255, 0, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Cyan{0, 255, 255, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Blue{0, 0, 255, 255};
inline constexpr cY3DColorARGB8 kColorARGB8Purple{255, 0, 255, 255};

// One float component (clamped to 0..1; NaN counts as 0) as a byte: c·256 rounded, 256 → 255.
inline uint8 ColorComponentToByte(float c) {
    if (!(c > 0.0f))
        c = 0.0f;
    else if (c > 1.0f)
        c = 1.0f;
    const float sum = kFToI8BiasF32 + c;
    const int32 n = std::bit_cast<int32>(sum) - std::bit_cast<int32>(kFToI8BiasF32);
    return static_cast<uint8>(n - (n >> 8));
}

} // namespace nY3D

// The four float components in order to the four channels in order.
inline void ColorToColorARGB8(const cY3DVector4& v, cY3DColorARGB8& c) {
    c.r = nY3D::ColorComponentToByte(v.x);
    c.g = nY3D::ColorComponentToByte(v.y);
    c.b = nY3D::ColorComponentToByte(v.z);
    c.a = nY3D::ColorComponentToByte(v.w);
}

// Red, green and blue times 1/255; alpha is not read.
inline void ColorARGB8ToColor(const cY3DColorARGB8& c, cY3DVector3& v) {
    constexpr float k = 1.0f / 255.0f;
    v = {c.r * k, c.g * k, c.b * k};
}

inline void ColorToColorARGB32(const cY3DVector4& v, cY3DColorARGB32& c) {
    c = {v.x, v.y, v.z, v.w};
}

#include "gfx2d/color/color_spaces.h"

#include <algorithm>
#include <cmath>

namespace gfx2d {
namespace {

// A float result as a byte: truncation toward zero; values outside 0..255 are held at the ends
// (the conversions give such values only for inputs outside their ranges).
uint8 ToByte(double v) {
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return uint8(v);
}

// The hue position in sextants; red wins a tie for the maximum with green, green one with blue.
float Sextant(int r, int g, int b, int max, int delta) {
    if (r == max)
        return float(g - b) / float(delta);
    if (g == max)
        return 2.0f + float(b - r) / float(delta);
    return 4.0f + float(r - g) / float(delta);
}

void HSBSectors(float x, float S, float V, uint8& r, uint8& g, uint8& b) {
    // The sector is the hue truncated; one past the range of an int (or not a number) is just
    // another value past the last sector.
    const float whole = std::trunc(x);
    const int i = whole > -2147483648.0f && whole < 2147483648.0f ? int(whole) : 6;
    const float f = x - whole;
    const float p = V * (1.0f - S);
    const float q = V * (1.0f - S * f);
    const float t = V * (1.0f - S * (1.0f - f));
    float R, G, B;
    switch (i) {
    case 0:
        R = V, G = t, B = p;
        break;
    case 1:
        R = q, G = V, B = p;
        break;
    case 2:
        R = p, G = V, B = t;
        break;
    case 3:
        R = p, G = q, B = V;
        break;
    case 4:
        R = t, G = p, B = V;
        break;
    default:
        R = V, G = p, B = q;
        break;
    }
    r = ToByte(255.0f * R);
    g = ToByte(255.0f * G);
    b = ToByte(255.0f * B);
}

double HLSChannel(double m1, double m2, float hue) {
    if (hue > 360.0f)
        hue -= 360.0f;
    else if (hue < 0.0f)
        hue += 360.0f;
    if (hue < 60.0f)
        return m1 + (m2 - m1) * hue / 60.0;
    if (hue < 180.0f)
        return m2;
    if (hue < 240.0f)
        return m1 + (m2 - m1) * (240.0f - hue) / 60.0;
    return m1;
}

void HLSChannels(double L, double S, float H, uint8& r, uint8& g, uint8& b) {
    const double m2 = L <= 0.5 ? L * (1.0 + S) : L + S - L * S;
    const double m1 = 2.0 * L - m2;
    r = ToByte(255.0 * HLSChannel(m1, m2, H + 120.0f));
    g = ToByte(255.0 * HLSChannel(m1, m2, H));
    b = ToByte(255.0 * HLSChannel(m1, m2, H - 120.0f));
}

} // namespace

void RGBToHSB(uint8 r, uint8 g, uint8 b, uint8& h, uint8& s, uint8& v) {
    const int max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    v = uint8(max);
    s = max == 0 ? 0 : uint8(255 * delta / max);
    if (s == 0) {
        h = 0;
        return;
    }
    float degrees = 60.0f * Sextant(r, g, b, max, delta);
    if (degrees < 0.0f)
        degrees += 360.0f;
    h = ToByte(degrees * 0.7083333f);
}

void RGBToHSB(uint8 r, uint8 g, uint8 b, float& h, float& s, float& v) {
    const int max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    v = float(max);
    s = max == 0 ? 0.0f : float(delta) / float(max);
    if (s == 0.0f) {
        h = 0.0f;
        return;
    }
    h = 60.0f * Sextant(r, g, b, max, delta);
    if (h < 0.0f)
        h += 360.0f;
}

void HSBToRGB(uint8 h, uint8 s, uint8 v, uint8& r, uint8& g, uint8& b) {
    if (s == 0) {
        r = g = b = v;
        return;
    }
    HSBSectors(float(h) / 42.666668f, float(s) / 255.0f, float(v) / 255.0f, r, g, b);
}

void HSBToRGB(float h, float s, float v, uint8& r, uint8& g, uint8& b) {
    if (s == 0.0f) {
        r = g = b = ToByte(255.0f * v);
        return;
    }
    if (h == 360.0f)
        h = 0.0f;
    HSBSectors(h / 60.0f, s, v, r, g, b);
}

void RGBToHLS(uint8 r, uint8 g, uint8 b, uint8& h, uint8& l, uint8& s) {
    const int max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min, sum = max + min;
    l = uint8(sum / 2);
    if (delta == 0) {
        h = s = 0;
        return;
    }
    s = uint8(l < 128 ? 255 * delta / sum : 255 * delta / (510 - sum));
    int n, offset;
    if (r == max) {
        n = g - b;
        offset = 0;
    } else if (g == max) {
        n = b - r;
        offset = 512;
    } else {
        n = r - g;
        offset = 1024;
    }
    int hue = (256 * n / delta + offset) / 6;
    if (hue < 0)
        hue += 256;
    h = uint8(hue);
}

void RGBToHLS(uint8 r, uint8 g, uint8 b, float& h, float& l, float& s) {
    const int max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min, sum = max + min;
    l = float(double(sum) / 510.0);
    if (delta == 0) {
        h = s = 0.0f;
        return;
    }
    s = float(l < 0.5f ? double(delta) / sum : double(delta) / (510 - sum));
    double degrees = 60.0 * Sextant(r, g, b, max, delta);
    if (degrees < 0.0)
        degrees += 360.0;
    h = float(degrees);
}

void HLSToRGB(uint8 h, uint8 l, uint8 s, uint8& r, uint8& g, uint8& b) {
    if (s == 0) {
        r = g = b = l;
        return;
    }
    HLSChannels(l / 255.0, s / 255.0, float(360.0 * h / 256.0), r, g, b);
}

void HLSToRGB(float h, float l, float s, uint8& r, uint8& g, uint8& b) {
    if (std::fabs(s) < 0.001f) {
        r = g = b = ToByte(255.0 * l);
        return;
    }
    HLSChannels(l, s, h, r, g, b);
}

void RGBToCYM(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m) {
    c = uint8(255 - r);
    y = uint8(255 - g);
    m = uint8(255 - b);
}

void CYMToRGB(uint8 c, uint8 y, uint8 m, uint8& r, uint8& g, uint8& b) {
    RGBToCYM(c, y, m, r, g, b);
}

void RGBToCYMK(uint8 r, uint8 g, uint8 b, uint8& c, uint8& y, uint8& m, uint8& k) {
    uint8 cc, yy, mm;
    RGBToCYM(r, g, b, cc, yy, mm);
    k = std::min({cc, yy, mm});
    c = uint8(cc - k);
    y = uint8(yy - k);
    m = uint8(mm - k);
}

void CYMKToRGB(uint8 c, uint8 y, uint8 m, uint8 k, uint8& r, uint8& g, uint8& b) {
    r = uint8(std::max(0, 255 - (c + k)));
    g = uint8(std::max(0, 255 - (y + k)));
    b = uint8(std::max(0, 255 - (m + k)));
}

} // namespace gfx2d

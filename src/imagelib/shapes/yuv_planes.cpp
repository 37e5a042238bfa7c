#include "imagelib/shapes/yuv_planes.h"

#include <cstring>
#include <vector>

#include "imagelib/shapes/shape_twiddle.h"

namespace {

void Components(const ARGB* p, int32& y, int32& cb, int32& cr) {
    const double r = p->r, g = p->g, b = p->b;
    y = int32(0.299 * r + 0.587 * g + 0.114 * b);
    cb = int32(-0.1687 * r - 0.3313 * g + 0.5 * b);
    cr = int32(0.5 * r - 0.4187 * g - 0.0813 * b);
}

uint8* ChromaEncode(uint8* out, const ARGB* const group[4], int32 step, bool blue) {
    int32 sum = 0, weights = 0;
    for (int i = 0; i < 4; ++i) {
        int32 y, cb, cr;
        Components(group[i], y, cb, cr);
        const int32 w = (y + 50) / 64;
        weights += w;
        sum += ((blue ? cb : cr) + 128) * w;
    }
    if (weights == 0) {
        *out = 128; // too dark to weigh: neutral, not the green of chroma 0
        return out + 1;
    }
    const int32 v = YUMQuant(sum / weights, step);
    *out = uint8(v < 0 ? 0 : v > 255 ? 255 : v);
    return out + 1;
}

} // namespace

void rgbtoyum(const int32 rgb[3], int32 yuv[3]) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    yuv[0] = int32(0.299 * r + 0.587 * g + 0.114 * b);
    yuv[1] = int32(-0.1687 * r - 0.3313 * g + 0.5 * b) + 128;
    yuv[2] = int32(0.5 * r - 0.4187 * g - 0.0813 * b) + 128;
}

int32 YUMQuant(int32 value, int32 step) {
    if (step <= 1)
        return value;
    const int32 h = step / 2;
    if (value > 0)
        return (value + h) / step * step;
    if (value < 0)
        return -((h - value) / step * step);
    return 0;
}

uint8* CbEncode(uint8* out, const ARGB* p0, const ARGB* p1, const ARGB* p2, const ARGB* p3, int32 step) {
    const ARGB* group[4] = {p0, p1, p2, p3};
    return ChromaEncode(out, group, step, true);
}

uint8* CrEncode(uint8* out, const ARGB* p0, const ARGB* p1, const ARGB* p2, const ARGB* p3, int32 step) {
    const ARGB* group[4] = {p0, p1, p2, p3};
    return ChromaEncode(out, group, step, false);
}

uint8 YUVLumaSample(const ARGB& p, int32 step) {
    const int32 y = int32(0.299 * p.r + 0.587 * p.g + 0.114 * p.b);
    const int32 v = YUMQuant((y * 219 + 127) / 255 + 16, step);
    return uint8(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool DoYUVSwizzle(uint8* planes, int32 width, int32 height) {
    if (!ShapeCanTwiddle(width, height))
        return false;
    const int64 luma = int64(width) * height, chroma = int64(width / 2) * (height / 2);
    std::vector<uint8> out(size_t(luma + 2 * chroma));
    if (!ShapeTwiddle(planes, width, out.data(), width, height, 8, true))
        return false;
    if (chroma > 0 && (!ShapeTwiddle(planes + luma, width / 2, out.data() + luma, width / 2, height / 2, 8, true) ||
                       !ShapeTwiddle(planes + luma + chroma, width / 2, out.data() + luma + chroma, width / 2,
                                     height / 2, 8, true)))
        return false;
    std::memcpy(planes, out.data(), out.size());
    return true;
}

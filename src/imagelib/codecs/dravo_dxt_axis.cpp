// The principal-axis DXT encoder (see dravo_dxt_encoders.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "gfx2d/texture/dxt_block_decoder.h"
#include "ground/types.h"
#include "imagelib/codecs/dravo_dxt.h"
#include "imagelib/codecs/dravo_dxt_encoders.h"

namespace dxt_axis {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The colour task of one block: the distinct weighted colours, centred, with their shares.
struct RGBBlock {
    int32 count = 0;    // distinct colours
    Vec centred[16];
    double share[16];
    Vec centroid{};
    Vec weight{};
    int32 order[16];
};

// A fit: end points in centred weighted coordinates and how many palette positions it used.
struct Fit {
    Vec a{}, b{};
    double error = 0;
    int32 used = 0;
    bool valid = false;
};

// Least squares over every split of the order into runs on positions 0 .. last; with `clip`
// the end points are held inside the representable box and the split is scored by their error.
Fit Search(const RGBBlock& k, const int32* order, int32 last, bool clip) {
    const int32 n = k.count;
    Fit best;
    // Run boundaries: position p takes order[start[p] .. start[p + 1]).
    int32 bounds[5];
    bounds[0] = 0;
    bounds[last + 1] = n;
    // Prefix sums of the shares and the weighted colours along the order, so that every split is
    // scored from its run totals alone.
    double mass[17];
    Vec moment[17];
    mass[0] = 0;
    moment[0] = Vec{};
    for (int32 i = 0; i < n; ++i) {
        const int32 c = order[i];
        mass[i + 1] = mass[i] + k.share[c];
        for (int32 ch = 0; ch < 3; ++ch)
            moment[i + 1][ch] = moment[i][ch] + k.share[c] * k.centred[c][ch];
    }
    const auto evaluate = [&]() {
        double s = 0, kk = 0;
        Vec q{};
        int32 nonEmpty = 0;
        for (int32 p = 1; p <= last; ++p) {
            const int32 from = bounds[p], to = bounds[p + 1];
            const double m = mass[to] - mass[from];
            s += m * p;
            kk += m * p * p;
            for (int32 ch = 0; ch < 3; ++ch)
                q[ch] += p * (moment[to][ch] - moment[from][ch]);
        }
        for (int32 p = 0; p <= last; ++p)
            if (bounds[p + 1] > bounds[p])
                ++nonEmpty;
        const double den = kk - s * s;
        if (den <= 1e-12)
            return;
        Vec a, b;
        for (int32 ch = 0; ch < 3; ++ch) {
            a[ch] = -s * q[ch] / den;
            b[ch] = (last - s) * q[ch] / den;
        }
        double error = -Dot(q, q) / den;
        if (clip) {
            for (int32 ch = 0; ch < 3; ++ch) {
                const double lo = -k.centroid[ch], hi = k.weight[ch] - k.centroid[ch];
                a[ch] = std::clamp(a[ch], lo, hi);
                b[ch] = std::clamp(b[ch], lo, hi);
            }
            error = 0;
            for (int32 p = 0; p <= last; ++p)
                for (int32 i = bounds[p]; i < bounds[p + 1]; ++i) {
                    const int32 c = order[i];
                    const double t = double(p) / last;
                    Vec e;
                    for (int32 ch = 0; ch < 3; ++ch)
                        e[ch] = k.centred[c][ch] - (a[ch] + t * (b[ch] - a[ch]));
                    error += k.share[c] * Dot(e, e);
                }
        }
        if (!best.valid || error <= best.error) {
            best.valid = true;
            best.error = error;
            best.a = a;
            best.b = b;
            best.used = nonEmpty == 2 ? 2 : last + 1;
            if (nonEmpty == 2 && !clip) {
                // Two runs sit on the end points themselves.
                int32 firstRun = -1, secondRun = -1;
                for (int32 p = 0; p <= last; ++p)
                    if (bounds[p + 1] > bounds[p])
                        (firstRun < 0 ? firstRun : secondRun) = p;
                Vec m0{}, m1{};
                double w0 = 0, w1 = 0;
                for (int32 i = bounds[firstRun]; i < bounds[firstRun + 1]; ++i) {
                    w0 += k.share[order[i]];
                    for (int32 ch = 0; ch < 3; ++ch)
                        m0[ch] += k.share[order[i]] * k.centred[order[i]][ch];
                }
                for (int32 i = bounds[secondRun]; i < bounds[secondRun + 1]; ++i) {
                    w1 += k.share[order[i]];
                    for (int32 ch = 0; ch < 3; ++ch)
                        m1[ch] += k.share[order[i]] * k.centred[order[i]][ch];
                }
                for (int32 ch = 0; ch < 3; ++ch) {
                    best.a[ch] = m0[ch] / w0;
                    best.b[ch] = m1[ch] / w1;
                }
            }
        }
    };
    if (last == 3) {
        for (bounds[1] = 0; bounds[1] <= n; ++bounds[1])
            for (bounds[2] = bounds[1]; bounds[2] <= n; ++bounds[2])
                for (bounds[3] = bounds[2]; bounds[3] <= n; ++bounds[3])
                    evaluate();
    } else {
        for (bounds[1] = 0; bounds[1] <= n; ++bounds[1])
            for (bounds[2] = bounds[1]; bounds[2] <= n; ++bounds[2])
                evaluate();
    }
    return best;
}

void SortAlong(const RGBBlock& k, const Vec& axis, int32* order, bool reverseTies) {
    for (int32 i = 0; i < k.count; ++i)
        order[i] = i;
    std::stable_sort(order, order + k.count, [&](int32 x, int32 y) {
        const double px = Dot(k.centred[x], axis), py = Dot(k.centred[y], axis);
        if (px != py)
            return px < py;
        return reverseTies ? x > y : false;
    });
}

Vec PrincipalAxis(const RGBBlock& k) {
    double m[3][3] = {};
    for (int32 i = 0; i < k.count; ++i)
        for (int32 r = 0; r < 3; ++r)
            for (int32 c = 0; c < 3; ++c)
                m[r][c] += k.share[i] * k.centred[i][r] * k.centred[i][c];
    for (int32 round = 0; round < 3; ++round) {
        const double trace = m[0][0] + m[1][1] + m[2][2];
        if (trace <= 0)
            break;
        for (auto& row : m)
            for (double& v : row)
                v *= 3.5 / trace;
        for (int32 sq = 0; sq < 4; ++sq) {
            double t[3][3] = {};
            for (int32 r = 0; r < 3; ++r)
                for (int32 c = 0; c < 3; ++c)
                    for (int32 x = 0; x < 3; ++x)
                        t[r][c] += m[r][x] * m[x][c];
            std::memcpy(m, t, sizeof m);
        }
    }
    int32 col = m[0][0] > m[1][1] ? (m[2][2] < m[0][0] ? 0 : 2) : (m[2][2] < m[1][1] ? 1 : 2);
    const double d = m[col][col];
    if (!(d > 0))
        return {1, 1, 1};
    const double s = std::sqrt(d);
    return {m[0][col] / s, m[1][col] / s, m[2][col] / s};
}

Vec Diameter(const RGBBlock& k) {
    double best = -1;
    Vec axis{1, 1, 1};
    for (int32 i = 0; i < k.count; ++i)
        for (int32 j = i + 1; j < k.count; ++j) {
            const Vec d = Sub(k.centred[i], k.centred[j]);
            const double l = Dot(d, d);
            if (l > best) {
                best = l;
                axis = d;
            }
        }
    const double l = std::sqrt(std::max(best, 1e-30));
    return {axis[0] / l, axis[1] / l, axis[2] / l};
}

bool SameOrder(const int32* a, const int32* b, int32 n) {
    bool forward = true, backward = true;
    for (int32 i = 0; i < n; ++i) {
        forward &= a[i] == b[i];
        backward &= a[i] == b[n - 1 - i];
    }
    return forward || backward;
}

// Up to `rounds` rounds of fitting and re-sorting along the fitted line.
Fit Refine(const RGBBlock& k, int32* order, int32 last, bool clip, int32 rounds) {
    int32 seen[16][16];
    int32 seenCount = 0;
    Fit best;
    int32 bestOrder[16];
    for (int32 r = 0; r < rounds; ++r) {
        const Fit f = Search(k, order, last, clip);
        if (!f.valid)
            break;
        if (!best.valid || f.error < best.error) {
            best = f;
            std::memcpy(bestOrder, order, sizeof bestOrder);
        }
        std::memcpy(seen[seenCount++ % 16], order, sizeof seen[0]);
        Vec axis = Sub(f.b, f.a);
        if (Dot(axis, axis) < 1e-20)
            break;
        int32 next[16];
        SortAlong(k, axis, next, false);
        bool repeated = false;
        for (int32 s = 0; s < std::min(seenCount, 16) && !repeated; ++s)
            repeated = SameOrder(next, seen[s], k.count);
        if (repeated) {
            SortAlong(k, axis, next, true);
            repeated = false;
            for (int32 s = 0; s < std::min(seenCount, 16) && !repeated; ++s)
                repeated = SameOrder(next, seen[s], k.count);
        }
        if (repeated)
            break;
        std::memcpy(order, next, sizeof next);
    }
    if (best.valid)
        std::memcpy(order, bestOrder, sizeof bestOrder);
    return best;
}

// ---- rounding to the 5-6-5 grid ----

inline int32 Widen(int32 v, int32 bits) {
    return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4);
}

struct Rounded {
    int32 c0[3], c1[3];
    bool threeColours;
    double error;
};

// The best grid end points near (A, B) (absolute weighted coordinates) for a palette kind.
Rounded RoundMult(const RGBBlock& k, const Vec& A, const Vec& B, bool threeColours) {
    const int32 bits[3] = {5, 6, 5};
    int32 cand0[3][2], cand1[3][2];
    for (int32 ch = 0; ch < 3; ++ch) {
        const auto candidates = [&](double v, int32 out[2]) {
            const double unit = k.weight[ch] > 0 ? v / k.weight[ch] : 0;
            const int32 v8 = std::clamp(int32(std::floor(unit * 255)), 0, 255);
            int32 g = v8 >> (8 - bits[ch]);
            if (v8 < Widen(g, bits[ch]) && g > 0)
                --g;
            out[0] = g;
            out[1] = std::min(g + 1, (1 << bits[ch]) - 1);
        };
        candidates(A[ch], cand0[ch]);
        candidates(B[ch], cand1[ch]);
    }
    Rounded best{};
    best.error = 1e300;
    for (int32 combo = 0; combo < 64; ++combo) {
        int32 e0[3], e1[3];
        for (int32 ch = 0; ch < 3; ++ch) {
            e0[ch] = cand0[ch][(combo >> (2 * ch)) & 1];
            e1[ch] = cand1[ch][(combo >> (2 * ch + 1)) & 1];
        }
        double palette[4][3];
        const int32 entries = threeColours ? 3 : 4;
        for (int32 ch = 0; ch < 3; ++ch) {
            const int32 p = Widen(e0[ch], bits[ch]), q = Widen(e1[ch], bits[ch]);
            const int32 values[4] = {p, q, threeColours ? (p + q) / 2 : (2 * p + q + 1) / 3, (p + 2 * q + 1) / 3};
            for (int32 i = 0; i < 4; ++i)
                palette[i][ch] = values[i] / 255.0 * k.weight[ch];
        }
        double score = 0;
        for (int32 c = 0; c < k.count; ++c) {
            double nearest = 1e300;
            for (int32 i = 0; i < entries; ++i) {
                double d = 0;
                for (int32 ch = 0; ch < 3; ++ch) {
                    const double x = k.centred[c][ch] + k.centroid[ch] - palette[i][ch];
                    d += x * x;
                }
                nearest = std::min(nearest, d);
            }
            score += k.share[c] * nearest;
        }
        if (score < best.error) {
            best.error = score;
            std::memcpy(best.c0, e0, sizeof e0);
            std::memcpy(best.c1, e1, sizeof e1);
            best.threeColours = threeColours;
        }
    }
    return best;
}

// `threeAllowed` is false for the colour half of DXT3 and DXT5 blocks, which the decoder always
// reads as four colours: a three-colour palette must then never be chosen.
Rounded MapAndRound(const RGBBlock& k, const Vec& a, const Vec& b, int32 used, bool blockThree, bool threeAllowed) {
    Vec A, B;
    for (int32 ch = 0; ch < 3; ++ch) {
        A[ch] = a[ch] + k.centroid[ch];
        B[ch] = b[ch] + k.centroid[ch];
    }
    Rounded best = RoundMult(k, A, B, threeAllowed && used != 4);
    const auto tryPlacement = [&](double f0a, double f0b, double f1a, double f1b, bool three) {
        Vec c0, c1;
        for (int32 ch = 0; ch < 3; ++ch) {
            c0[ch] = f0a * A[ch] + f0b * B[ch];
            c1[ch] = f1a * A[ch] + f1b * B[ch];
        }
        const Rounded r = RoundMult(k, c0, c1, three);
        if (r.error < best.error)
            best = r;
    };
    if (used == 2) {
        if (threeAllowed) {
            tryPlacement(2, -1, 0, 1, true);
            tryPlacement(1, 0, -1, 2, true);
        }
        if (!blockThree) {
            tryPlacement(1, 0, 0, 1, false);
            tryPlacement(1, 0, -2, 3, false);
            tryPlacement(3, -2, 0, 1, false);
            tryPlacement(2, -1, -1, 2, false);
            tryPlacement(1.5, -0.5, 0, 1, false);
            tryPlacement(1, 0, -0.5, 1.5, false);
        }
    } else if (used == 3 && !blockThree) {
        tryPlacement(1.5, -0.5, 0, 1, false);
        tryPlacement(1, 0, -0.5, 1.5, false);
    }
    return best;
}

// The end points of a block's colours: a fit along the principal axis and the diameter, held in
// the representable box, rounded to the grid.
Rounded CodeRGBBlock(const Vec* colours, int32 pixels, const Vec& weight, bool threeColours, bool threeAllowed) {
    RGBBlock k;
    k.weight = weight;
    for (int32 i = 0; i < pixels; ++i)
        for (int32 ch = 0; ch < 3; ++ch)
            k.centroid[ch] += colours[i][ch] / pixels;
    for (int32 i = 0; i < pixels; ++i) {
        const Vec centred = Sub(colours[i], k.centroid);
        int32 c = 0;
        while (c < k.count && (std::abs(k.centred[c][0] - centred[0]) > 1e-9 ||
                               std::abs(k.centred[c][1] - centred[1]) > 1e-9 ||
                               std::abs(k.centred[c][2] - centred[2]) > 1e-9))
            ++c;
        if (c == k.count) {
            k.centred[c] = centred;
            k.share[c] = 0;
            ++k.count;
        }
        k.share[c] += 1.0 / pixels;
    }
    const int32 last = threeColours ? 2 : 3;
    if (k.count == 1) {
        // One colour: the nearest grid pair whose palette holds it, in either kind.
        Rounded best = RoundMult(k, Vec{colours[0][0], colours[0][1], colours[0][2]},
                                 Vec{colours[0][0], colours[0][1], colours[0][2]}, threeColours);
        return best;
    }
    if (k.count == 2)
        return MapAndRound(k, k.centred[0], k.centred[1], 2, threeColours, threeAllowed);
    int32 order[16];
    SortAlong(k, PrincipalAxis(k), order, false);
    int32 order0[16];
    std::memcpy(order0, order, sizeof order);
    const Fit pass0 = Refine(k, order0, last, false, 17);
    int32 order1[16];
    SortAlong(k, Diameter(k), order1, false);
    const Fit pass1 = Refine(k, order1, last, false, 17);
    const bool takeDiameter = pass1.valid && (!pass0.valid || pass1.error <= pass0.error);
    Fit kept = takeDiameter ? pass1 : pass0;
    int32* keptOrder = takeDiameter ? order1 : order0;
    if (!kept.valid)
        return MapAndRound(k, k.centred[order[0]], k.centred[order[k.count - 1]], 2, threeColours, threeAllowed);
    bool outside = false;
    for (int32 ch = 0; ch < 3; ++ch) {
        const double lo = -k.centroid[ch], hi = k.weight[ch] - k.centroid[ch];
        outside |= kept.a[ch] < lo || kept.a[ch] > hi || kept.b[ch] < lo || kept.b[ch] > hi;
    }
    if (outside) {
        const Fit clipped = Refine(k, keptOrder, last, true, 9);
        if (clipped.valid)
            kept = clipped;
    }
    return MapAndRound(k, kept.a, kept.b, kept.used, threeColours, threeAllowed);
}

// ---- alpha ----

struct AlphaFit {
    int32 a0 = 0, a1 = 0;
    bool six = false;
    double error = 1e300;
};

// Fits `values` (0..1) with `levels` evenly spaced levels between two end points.
void FitLine(const double* values, int32 n, int32 levels, double& lo, double& hi) {
    lo = *std::min_element(values, values + n);
    hi = *std::max_element(values, values + n);
    std::array<int32, 16> assign{};
    for (int32 iteration = 0; iteration < 64; ++iteration) {
        std::array<int32, 16> next{};
        int32 usedMask = 0;
        for (int32 i = 0; i < n; ++i) {
            const double t = hi > lo ? (values[i] - lo) / (hi - lo) * (levels - 1) : 0;
            next[i] = std::clamp(int32(std::floor(t + 0.5)), 0, levels - 1);
            usedMask |= 1 << next[i];
        }
        if ((usedMask & (usedMask - 1)) == 0 || (iteration > 0 && next == assign))
            break;
        assign = next;
        double st = 0, sv = 0, stt = 0, stv = 0;
        for (int32 i = 0; i < n; ++i) {
            const double t = double(assign[i]) / (levels - 1);
            st += t, sv += values[i], stt += t * t, stv += t * values[i];
        }
        const double den = n * stt - st * st;
        if (den <= 1e-12)
            break;
        const double slope = (n * stv - st * sv) / den, start = (sv - slope * st) / n;
        lo = std::clamp(start, 0.0, 1.0);
        hi = std::clamp(start + slope, 0.0, 1.0);
    }
}

AlphaFit CodeAlphaBlock(const uint8* alphas, int32 n, bool keepZero, bool keep255) {
    AlphaFit best;
    double values[16];
    for (int32 candidate = 0; candidate < 5; ++candidate) {
        const bool six = candidate > 0;
        const bool dropZero = candidate == 2 || candidate == 4, dropOne = candidate == 3 || candidate == 4;
        int32 m = 0;
        for (int32 i = 0; i < n; ++i) {
            if ((dropZero && alphas[i] == 0) || (dropOne && alphas[i] == 255))
                continue;
            values[m++] = alphas[i] / 255.0;
        }
        int32 a0, a1;
        if (m == 0) {
            a0 = 0;
            a1 = 255;
        } else {
            double lo, hi;
            FitLine(values, m, six ? 6 : 8, lo, hi);
            a0 = std::clamp(int32(std::floor(255 * lo + 0.5)), 0, 255);
            a1 = std::clamp(int32(std::floor(255 * hi + 0.5)), 0, 255);
        }
        // Mode 8 wants a0 > a1, mode 6 a0 <= a1.
        if (!six && a0 == a1)
            continue;
        if (six ? a0 > a1 : a0 < a1)
            std::swap(a0, a1);
        uint8 palette[8];
        DxtAlphaPalette(uint8(a0), uint8(a1), palette);
        double error = 0;
        bool exact0 = true, exact255 = true;
        for (int32 i = 0; i < n; ++i) {
            int32 bestD = 1 << 30, pick = 0;
            for (int32 c = 0; c < 8; ++c) {
                const int32 d = std::abs(int32(palette[c]) - alphas[i]);
                if (d < bestD)
                    bestD = d, pick = c;
            }
            error += double(bestD) * bestD;
            if (alphas[i] == 0 && palette[pick] != 0)
                exact0 = false;
            if (alphas[i] == 255 && palette[pick] != 255)
                exact255 = false;
        }
        if ((keepZero && !exact0) || (keep255 && !exact255))
            continue;
        if (error < best.error) {
            best.error = error;
            best.a0 = a0;
            best.a1 = a1;
            best.six = six;
        }
    }
    if (best.error == 1e300) { // every candidate dropped: the fixed 0 and 255 of mode 6 keep both
        best.a0 = 0;
        best.a1 = 255;
        best.six = true;
    }
    return best;
}

} // namespace dxt_axis

int64 S3TCencode(int32 width, int32 height, int64 strideBytes, const ARGB* pixels, uint8* out, uint32 flags,
                 const float weights[3]) {
    constexpr uint32 kRequests = kDXTEncodeEndpoints555 | kDXTEncodeBigEndian;
    return S3TCencode(width, height, strideBytes, pixels, out, flags & ~kRequests, weights,
                      (flags & kDXTEncodeEndpoints555) != 0, (flags & kDXTEncodeBigEndian) != 0);
}

int64 S3TCencode(int32 width, int32 height, int64 strideBytes, const ARGB* pixels, uint8* out, uint32 flags,
                 const float weights[3], int32 endpoints555, int32 bigendian) {
    using namespace dxt_axis;
    const uint32 alphaKind = (flags >> 8) & 0xFF;
    const bool oneBit = (flags & 0xFF) == kDXTEncodeOneBitAlpha;
    const bool e555 = endpoints555 != 0, big = bigendian != 0;
    const Vec weight{std::max(0.0, double(weights[0])), std::max(0.0, double(weights[1])),
                     std::max(0.0, double(weights[2]))};
    uint8* o = out;
    for (int32 by = 0; by < height; by += 4)
        for (int32 bx = 0; bx < width; bx += 4) {
            const int32 w = std::min(4, width - bx), h = std::min(4, height - by);
            const auto at = [&](int32 x, int32 y) -> const ARGB& {
                return *reinterpret_cast<const ARGB*>(reinterpret_cast<const uint8*>(pixels) + (by + y) * strideBytes +
                                                      (bx + x) * 4);
            };
            if (alphaKind == 1) {
                for (int32 y = 0; y < 4; ++y) {
                    uint32 word = 0;
                    for (int32 x = 0; x < 4; ++x)
                        if (x < w && y < h)
                            word |= uint32((15 * at(x, y).a + 128) / 255) << (4 * x);
                    o[2 * y] = uint8(word);
                    o[2 * y + 1] = uint8(word >> 8);
                }
                o += 8;
            } else if (alphaKind == 2) {
                uint8 alphas[16];
                int32 n = 0;
                for (int32 y = 0; y < h; ++y)
                    for (int32 x = 0; x < w; ++x)
                        alphas[n++] = at(x, y).a;
                AlphaFit fit = n == 0 ? AlphaFit{0, 0, true, 0}
                                      : CodeAlphaBlock(alphas, n, (flags & kDXTEncodeKeepZero) != 0,
                                                       (flags & kDXTEncodeKeep255) != 0);
                uint8 palette[8];
                DxtAlphaPalette(uint8(fit.a0), uint8(fit.a1), palette);
                uint64 codes = 0;
                for (int32 y = 0; y < 4; ++y)
                    for (int32 x = 0; x < 4; ++x) {
                        uint32 pick = 0;
                        if (x < w && y < h) {
                            int32 bestD = 1 << 30;
                            for (uint32 c = 0; c < 8; ++c) {
                                const int32 d = std::abs(int32(palette[c]) - at(x, y).a);
                                if (d < bestD)
                                    bestD = d, pick = c;
                            }
                        }
                        codes |= uint64(pick) << (3 * (4 * y + x));
                    }
                o[0] = uint8(fit.a0);
                o[1] = uint8(fit.a1);
                for (int32 i = 0; i < 6; ++i)
                    o[2 + i] = uint8(codes >> (8 * i));
                o += 8;
            }
            // Colour.
            Vec colours[16];
            int32 n = 0;
            bool leftOut = false;
            for (int32 y = 0; y < h; ++y)
                for (int32 x = 0; x < w; ++x) {
                    const ARGB& p = at(x, y);
                    if (oneBit && p.a <= 64) {
                        leftOut = true;
                        continue;
                    }
                    colours[n++] = {p.r / 255.0 * weight[0], p.g / 255.0 * weight[1], p.b / 255.0 * weight[2]};
                }
            const bool three = leftOut && alphaKind == 0;
            uint32 c0 = 0, c1 = 0;
            if (n > 0) {
                const Rounded r = CodeRGBBlock(colours, n, weight, three, alphaKind == 0);
                c0 = uint32(r.c0[0] << 11 | r.c0[1] << 5 | r.c0[2]);
                c1 = uint32(r.c1[0] << 11 | r.c1[1] << 5 | r.c1[2]);
                if (e555) {
                    c0 = 0x8000 | uint32(r.c0[0]) | uint32(r.c0[1] >> 1) << 5 | uint32(r.c0[2]) << 10;
                    c1 = 0x8000 | uint32(r.c1[0]) | uint32(r.c1[1] >> 1) << 5 | uint32(r.c1[2]) << 10;
                }
                const bool wantThree = three || (r.threeColours && alphaKind == 0);
                if (c0 == c1) {
                    // Equal words: one three-colour (DXT1) or four-colour block of one colour, code 0.
                    if (alphaKind == 0) {
                        if (c1 < 0xFFFF)
                            ++c1;
                        else
                            --c0;
                        if (c0 > c1)
                            std::swap(c0, c1);
                    }
                } else if (wantThree ? c0 > c1 : c0 < c1) {
                    std::swap(c0, c1);
                }
            } else if (alphaKind == 0) {
                c1 = 0; // nothing opaque: three colours, every pixel transparent
            }
            uint8 block[8];
            DXT_putword(block, c0, false);
            DXT_putword(block + 2, c1, false);
            // Codes against the palette the decoder builds from these very words.
            uint32 palette[4];
            DxtColourPalette(block, (alphaKind == 0 ? kDxtThreeColourMode : 0) | (e555 ? kDxtEndpoints555 : 0),
                             palette);
            const int32 entries = alphaKind == 0 && c0 <= c1 ? 3 : 4;
            for (int32 y = 0; y < 4; ++y) {
                uint32 row = 0;
                for (int32 x = 0; x < 4; ++x) {
                    uint32 code = 0;
                    if (x < w && y < h) {
                        const ARGB& p = at(x, y);
                        if (oneBit && p.a <= 64 && alphaKind == 0) {
                            code = 3;
                        } else {
                            double bestD = 1e300;
                            for (int32 e = 0; e < entries; ++e) {
                                const double dr = (double((palette[e] >> 16) & 0xFF) - p.r) * weight[0];
                                const double dg = (double((palette[e] >> 8) & 0xFF) - p.g) * weight[1];
                                const double db = (double(palette[e] & 0xFF) - p.b) * weight[2];
                                const double d = dr * dr + dg * dg + db * db;
                                if (d < bestD)
                                    bestD = d, code = uint32(e);
                            }
                        }
                    }
                    row |= code << (big ? 6 - 2 * x : 2 * x);
                }
                block[4 + y] = uint8(row);
            }
            DXT_putword(o, c0, big);
            DXT_putword(o + 2, c1, big);
            std::memcpy(o + 4, block + 4, 4);
            o += 8;
        }
    return o - out;
}

int64 S3TC_writestream(uint8* out, const ARGB* blocks, int64 size, uint32 flags) {
    uint32 kind = kDXTKindDXT1;
    uint8 headerFlags = 0;
    if ((flags & kDXTEncodeDXT3) != 0)
        kind = kDXTKindDXT3, headerFlags = 1;
    else if ((flags & kDXTEncodeDXT5) != 0)
        kind = kDXTKindDXT5;
    else if ((flags & kDXTEncodeBigEndian) != 0)
        kind = kDXTKindBigEndian;
    if ((flags & kDXTEncodeEndpoints555) != 0 && kind != kDXTKindBigEndian)
        headerFlags |= 4;
    std::memset(out, 0, kDXTHeaderSize);
    DXT_putheader(out, kind, uint32(size), headerFlags);
    const float weights[3] = {0.3f, 0.4f, 0.3f};
    // The two requests travel apart from the colour flags, whose low byte is one-bit alpha or
    // nothing; the big-endian kind has no 5-5-5 end points.
    uint32 encodeFlags = flags & ~uint32(kDXTEncodeEndpoints555 | kDXTEncodeBigEndian);
    if ((flags & kDXTEncodeDXT3) != 0)
        encodeFlags = (encodeFlags & ~0xFF00u) | 0x100;
    else if ((flags & kDXTEncodeDXT5) != 0)
        encodeFlags = (encodeFlags & ~0xFF00u) | 0x200;
    else
        encodeFlags &= ~0xFF00u;
    const bool big = kind == kDXTKindBigEndian;
    const bool e555 = (flags & kDXTEncodeEndpoints555) != 0 && !big;
    return kDXTHeaderSize +
           S3TCencode(4, int32(size / 16), 16, blocks, out + kDXTHeaderSize, encodeFlags, weights, e555, big);
}

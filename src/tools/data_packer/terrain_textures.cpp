#include "tools/data_packer/terrain_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/factory/dravo_module_lock.h"
#include "imagelib/shapes/shape_format.h"
#include "imagelib/shapes/shape_writer.h"
#include "tools/data_packer/source_files.h"
#include "tools/data_packer/source_text.h"

namespace fs = std::filesystem;

namespace {

struct tTerrainColour {
    float a, r, g, b;
};

struct tTerrainImage {
    int32 width = 0, height = 0;
    std::vector<ARGB> pixels;
};

bool TerrainParseColour(const std::string& text, tTerrainColour& out) {
    if (text.size() != 7 && text.size() != 9)
        return false;
    if (text[0] != '#')
        return false;
    uint32 v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        v = v * 16 + uint32(d);
    }
    const uint32 alpha = text.size() == 9 ? (v >> 24) : 0xFF;
    out = {float(alpha), float((v >> 16) & 0xFF), float((v >> 8) & 0xFF), float(v & 0xFF)};
    return true;
}

bool TerrainParseNumber(const std::string& text, uint32& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v > 0xFFFFFFFFul)
        return false;
    out = uint32(v);
    return true;
}

// Hashed lattice noise in [0, 1], tiling with the period.
float TerrainLattice(int32 x, int32 y, int32 period, uint32 seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32 h = uint32(x) * 0x8DA6B343u ^ uint32(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return float(h & 0xFFFF) / 65535.0f;
}

float TerrainNoise(float x, float y, int32 period, uint32 seed) {
    const int32 x0 = int32(std::floor(x)), y0 = int32(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = TerrainLattice(x0, y0, period, seed), b = TerrainLattice(x0 + 1, y0, period, seed);
    const float c = TerrainLattice(x0, y0 + 1, period, seed), d = TerrainLattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Noise of several octaves over a square texture of `size` texels, tiling.
float TerrainFractal(int32 x, int32 y, int32 size, int32 cells, int32 octaves, uint32 seed) {
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    for (int32 o = 0; o < octaves; ++o) {
        const int32 period = cells << o;
        const float scale = float(period) / float(size);
        sum += amplitude * TerrainNoise(float(x) * scale, float(y) * scale, period, seed + uint32(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

ARGB TerrainMix(const tTerrainColour& a, const tTerrainColour& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](float p, float q) { return uint8(std::lround(std::clamp(p + (q - p) * t, 0.0f, 255.0f))); };
    return ARGB{ch(a.a, b.a), ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// The network pieces' shapes, laid out for a piece without turn: u (the picture's x) runs along the
// world's +x, v (its y) along +z, so edge 0 (west) is u = 0, 1 (north) v = 0, 2 (east) u = 1 and 3
// (south) v = 1. Roads are colour a with a dashed centre line in colour b on clear ground; arrows
// colour b on clear ground. False for an unknown shape.
bool TerrainPaintNetworkTexel(const std::string& shape, int32 x, int32 y, int32 w, int32 h, const tTerrainColour& a,
                              const tTerrainColour& b, ARGB& p) {
    const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
    constexpr float kHalfWidth = 0.34f, kLine = 0.025f;
    const float du = std::fabs(u - 0.5f), dv = std::fabs(v - 0.5f);
    const bool dash = std::fmod(v * 4.0f, 1.0f) < 0.5f, dashAcross = std::fmod(u * 4.0f, 1.0f) < 0.5f;
    bool road = false, line = false;
    // The edges of the road darken towards colour a's half.
    auto paint = [&](float edge) {
        const tTerrainColour darker{a.a, a.r * 0.75f, a.g * 0.75f, a.b * 0.75f};
        p = TerrainMix(a, darker, edge > kHalfWidth - 0.04f ? 1.0f : 0.0f);
    };
    if (shape == "road-straight") {
        road = du < kHalfWidth;
        line = du < kLine && dash;
        if (road)
            paint(du);
    } else if (shape == "road-end") {
        const float d = std::sqrt(du * du + dv * dv);
        road = (v >= 0.5f && du < kHalfWidth) || d < kHalfWidth;
        line = v >= 0.6f && du < kLine && dash;
        if (road)
            paint(v >= 0.5f ? du : d);
    } else if (shape == "road-curve") {
        // A quarter turn from edge 3 to edge 2, about the cell's corner at (1, 1).
        const float d = std::fabs(std::sqrt((1 - u) * (1 - u) + (1 - v) * (1 - v)) - 0.5f);
        road = d < kHalfWidth;
        const float angle = std::atan2(1 - v, 1 - u);
        line = d < kLine && std::fmod(angle * 2.546479f, 1.0f) < 0.5f;
        if (road)
            paint(d);
    } else if (shape == "road-tee") {
        road = du < kHalfWidth || (u >= 0.5f && dv < kHalfWidth);
        line = (du < kLine && dash) || (u > 0.5f + kHalfWidth && dv < kLine && dashAcross);
        if (road)
            paint(du < kHalfWidth ? du : dv);
    } else if (shape == "road-cross") {
        road = du < kHalfWidth || dv < kHalfWidth;
        const bool inside = du < kHalfWidth && dv < kHalfWidth;
        line = !inside && ((du < kLine && dash) || (dv < kLine && dashAcross));
        if (road)
            paint(inside ? 0.0f : std::min(du, dv));
    } else if (shape == "road-lone") {
        // A cell of road joined to nothing: a square of road with rounded corners, no line.
        const float cu = std::max(du - 0.2f, 0.0f), cv = std::max(dv - 0.2f, 0.0f);
        road = std::sqrt(cu * cu + cv * cv) < kHalfWidth - 0.2f;
        if (road)
            paint(std::max(du, dv));
    } else if (shape == "arrow" || shape == "arrow-diagonal") {
        // Towards -v (v = 0), which the arrow's turns bring round to the way traffic runs (a turn
        // of one takes v = 0 to the +x edge); the diagonal one towards the corner (1, 1).
        float along = 0.5f - v, across = du;
        if (shape == "arrow-diagonal") {
            along = ((u - 0.5f) + (v - 0.5f)) * 0.70710678f;
            across = std::fabs((u - 0.5f) - (v - 0.5f)) * 0.70710678f;
        }
        const bool shaft = along > -0.3f && along < 0.1f && across < 0.05f;
        const bool head = along >= 0.1f && along < 0.3f && across < (0.3f - along) * 0.9f;
        p = (shaft || head) ? TerrainMix(b, b, 0.0f) : ARGB{0, 0, 0, 0};
        return true;
    } else {
        return false;
    }
    if (!road)
        p = ARGB{0, 0, 0, 0};
    else if (line)
        p = TerrainMix(b, b, 0.0f);
    return true;
}

// Paints one picture of a pattern; `variant` (the zoom or the frame) shifts the pattern.
bool TerrainPaint(const std::string& pattern, int32 w, int32 h, const tTerrainColour& a, const tTerrainColour& b,
                  uint32 seed, int32 variant, int32 frames, tTerrainImage& out) {
    out.width = w;
    out.height = h;
    out.pixels.assign(size_t(w) * size_t(h), ARGB{0, 0, 0, 0});
    const int32 size = std::max(w, h);
    for (int32 y = 0; y < h; ++y) {
        for (int32 x = 0; x < w; ++x) {
            float t = 0.0f;
            ARGB& p = out.pixels[size_t(y) * size_t(w) + size_t(x)];
            if (pattern == "soil") {
                t = 0.65f * TerrainFractal(x, y, size, 4, 4, seed) + 0.35f * TerrainFractal(x, y, size, 16, 2, seed + 7);
            } else if (pattern == "grass") {
                const float blades = TerrainLattice(x, y / 2, size, seed + 3);
                t = 0.6f * TerrainFractal(x, y, size, 4, 4, seed) + 0.4f * blades * blades;
            } else if (pattern == "rock") {
                t = TerrainFractal(x, y, size, 4, 5, seed);
                const float crack = std::fabs(TerrainFractal(x, y, size, 8, 2, seed + 9) - 0.5f);
                if (crack < 0.03f)
                    t *= 0.3f;
            } else if (pattern == "sand") {
                t = 0.8f * TerrainFractal(x, y, size, 16, 2, seed) +
                    0.2f * (0.5f + 0.5f * std::sin(6.2831853f * (float(y) * 6.0f / float(size) +
                                                                0.3f * TerrainFractal(x, y, size, 4, 2, seed + 5))));
            } else if (pattern == "water") {
                t = 0.5f + 0.5f * std::sin(6.2831853f * (float(x + y) * 3.0f / float(size) +
                                                         TerrainFractal(x, y, size, 4, 3, seed) + float(variant) * 0.2f));
                t = 0.7f * t + 0.3f * TerrainFractal(x, y, size, 8, 2, seed + 1);
            } else if (pattern == "grid") {
                p = (x == 0 || y == 0) ? TerrainMix(a, a, 0.0f) : ARGB{0, 0, 0, 0};
                continue;
            } else if (pattern == "ripple") {
                const float phase = float(variant) / float(std::max(frames, 1));
                const float band = 0.5f + 0.5f * std::cos(6.2831853f * (float(y) * 3.0f / float(h) - phase));
                const float fade = 1.0f - float(y) / float(std::max(h - 1, 1));
                p = TerrainMix(a, b, TerrainFractal(x, y, size, 4, 2, seed));
                p.a = uint8(std::lround(255.0f * band * fade * (a.a / 255.0f)));
                continue;
            } else if (pattern == "mask") {
                // Colour a over the middle half (where a shadow's own square lies), blending to colour
                // b a twentieth of the side before the border, so that the border texels hold b: a
                // clamped mask repeats them over all the ground around the square.
                const float du = std::fabs((float(x) + 0.5f) / float(w) - 0.5f) * 2.0f;
                const float dv = std::fabs((float(y) + 0.5f) / float(h) - 0.5f) * 2.0f;
                const float d = std::sqrt(du * du + dv * dv) / 1.41421356f;
                const float e = std::clamp((std::max(du, dv) * 0.5f + d * 0.5f - 0.5f) / 0.27f, 0.0f, 1.0f);
                t = e * e * (3 - 2 * e);
            } else if (pattern == "lava") {
                // Glowing veins that drift with the frame over a darker crust.
                const float drift = float(variant) / float(std::max(frames, 1));
                const float n = TerrainFractal(x + int32(drift * float(size)), y, size, 4, 4, seed);
                const float vein = std::fabs(
                    TerrainFractal(x, y + int32(drift * float(size)), size, 8, 2, seed + 11) - 0.5f);
                t = std::clamp(0.6f * n + (vein < 0.06f ? 0.4f : 0.0f), 0.0f, 1.0f);
            } else if (pattern == "round") {
                // A brush's falloff: colour a at the centre easing to colour b at the edge of the
                // inscribed circle, b beyond it.
                const float dx = (float(x) + 0.5f) / float(w) - 0.5f, dy = (float(y) + 0.5f) / float(h) - 0.5f;
                const float d = std::min(2.0f * std::sqrt(dx * dx + dy * dy), 1.0f);
                t = 0.5f - 0.5f * std::cos(3.14159265f * d);
            } else if (pattern.rfind("road-", 0) == 0 || pattern.rfind("arrow", 0) == 0) {
                if (!TerrainPaintNetworkTexel(pattern, x, y, w, h, a, b, p))
                    return false;
                continue;
            } else if (pattern == "gradient") {
                t = h > 1 ? float(y) / float(h - 1) : 0.0f;
            } else if (pattern == "thickness") {
                // Around 127 (the mean thickness), within about +-20 units.
                const float n = TerrainFractal(x, 0, size, 8, 3, seed) - 0.5f;
                const uint8 g = uint8(std::lround(std::clamp(127.0f + 80.0f * n, 0.0f, 255.0f)));
                p = ARGB{0xFF, g, g, g};
                continue;
            } else {
                return false;
            }
            p = TerrainMix(a, b, t);
        }
    }
    return true;
}

tTerrainImage TerrainHalf(const tTerrainImage& p) {
    tTerrainImage half;
    half.width = std::max(1, p.width / 2);
    half.height = std::max(1, p.height / 2);
    half.pixels.resize(size_t(half.width) * size_t(half.height));
    for (int32 y = 0; y < half.height; ++y)
        for (int32 x = 0; x < half.width; ++x) {
            uint32 s[4] = {};
            for (int32 dy = 0; dy < 2; ++dy)
                for (int32 dx = 0; dx < 2; ++dx) {
                    const ARGB& q = p.pixels[size_t(std::min(2 * y + dy, p.height - 1)) * size_t(p.width) +
                                             size_t(std::min(2 * x + dx, p.width - 1))];
                    s[0] += q.a, s[1] += q.r, s[2] += q.g, s[3] += q.b;
                }
            half.pixels[size_t(y) * size_t(half.width) + size_t(x)] =
                ARGB{uint8((s[0] + 2) / 4), uint8((s[1] + 2) / 4), uint8((s[2] + 2) / 4), uint8((s[3] + 2) / 4)};
        }
    return half;
}

// The pictures (frames, each followed by its mipmap levels when asked) as one shape file; with
// `valuesOnly`, one byte per texel (the pictures' alpha), the form the brushes read their falloff in.
bool TerrainShapeBytes(const std::vector<tTerrainImage>& pictures, bool mipmaps, bool valuesOnly,
                       std::vector<uint8>& bytes) {
    std::vector<std::pair<tTerrainImage, std::string>> frames;
    for (size_t f = 0; f < pictures.size(); ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02u", unsigned(f));
        frames.push_back({pictures[f], name});
        for (int32 level = 1; mipmaps && (frames.back().first.width > 1 || frames.back().first.height > 1); ++level) {
            char levelName[24];
            std::snprintf(levelName, sizeof levelName, "%s_mm%02d", name, level);
            frames.push_back({TerrainHalf(frames.back().first), levelName});
        }
    }
    ShapeList list(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        FSHINFO frame{};
        GINFO& info = frame.base;
        std::memcpy(info.code, kShapeMagic, 4);
        info.size = kShapeInfoSize;
        info.version = kDravoVersion;
        info.width = frames[i].first.width;
        info.height = frames[i].first.height;
        info.bitsPerPixel = 32;
        info.storedBits = 32;
        info.alphaBits = info.redBits = info.greenBits = info.blueBits = 8;
        if (valuesOnly)
            info.redBits = info.greenBits = info.blueBits = 0;
        info.packing = kShapePlain;
        info.quality = 100;
        std::snprintf(info.name, sizeof info.name, "%s", frames[i].second.c_str());
        if (!SHPWSetFrame(list, &info, frames[i].first.pixels.data(), info.width * 4, int32(i)))
            return false;
    }
    return SHPWWriteBytes(list, bytes);
}

bool TerrainPowerOfTwo(uint32 v) {
    return v >= 1 && v <= 512 && (v & (v - 1)) == 0;
}

} // namespace

void VXMakeTerrainTextures(const fs::path& sources, std::vector<tVXPackedRecord>& records,
                           std::vector<tVXPackError>& errors) {
    const std::vector<fs::path> files =
        VXListSources(sources, sources / "terrain", ".textures", false, eVXSourceEntry::kFile, errors);
    if (files.empty())
        return;
    std::map<uint32, std::string> used;
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    for (const fs::path& path : files) {
        const std::string file = path.lexically_relative(sources).generic_string();
        std::vector<tVXSourceLine> lines;
        if (!VXReadDescription(path.string(), file, lines, errors))
            continue;
        for (const tVXSourceLine& line : lines) {
            std::istringstream in(line.text);
            std::vector<std::string> w;
            for (std::string word; in >> word;)
                w.push_back(word);
            if (w.empty() || w[0][0] == '#')
                continue;
            auto fail = [&](const std::string& why) { errors.push_back({file, line.number, why}); };
            // kind instance [dimensions] colour colour pattern
            const std::string& kind = w[0];
            // A network piece's texture at every zoom, in the shared group.
            const bool network = kind == "network";
            // A prebuilt piece's shadow at every zoom, in the network shadows' group.
            const bool shadow = kind == "shadow";
            // A lot's ground texture at every zoom, in the lot textures' group.
            const bool lot = kind == "lot";
            const bool shared = kind == "shared" || network;
            // A brush's falloff: one picture of byte values, no mipmaps, in the terrain's group.
            const bool falloff = kind == "falloff";
            const std::string form = network || shadow || lot ? "zoomed" : shared || falloff ? "texture" : kind;
            size_t dims = form == "texture" ? 2 : form == "frames" ? 2 : 1;
            if (kind != "ground" && kind != "zoomed" && kind != "texture" && kind != "frames" && !shared &&
                !falloff && !shadow && !lot) {
                fail("unknown kind \"" + kind + "\"");
                continue;
            }
            if (w.size() != 5 + dims) {
                fail("expected " + kind + " <instance> " + (form == "texture" ? "<width> <height>" : kind == "frames" ? "<size> <count>" : "<size>") +
                     " <colour a> <colour b> <pattern>");
                continue;
            }
            uint32 instance = 0, d0 = 0, d1 = 0;
            tTerrainColour a{}, b{};
            if (!TerrainParseNumber(w[1], instance) || !TerrainParseNumber(w[2], d0) ||
                (dims == 2 && !TerrainParseNumber(w[3], d1))) {
                fail("a number does not parse");
                continue;
            }
            if (!TerrainParseColour(w[2 + dims], a) || !TerrainParseColour(w[3 + dims], b)) {
                fail("a colour is not #RRGGBB or #AARRGGBB");
                continue;
            }
            const std::string& pattern = w[4 + dims];
            const uint32 width = d0, height = form == "texture" ? d1 : d0;
            if ((form == "texture" && (width == 0 || height == 0 || width > 512 || height > 512)) ||
                (form != "texture" && !TerrainPowerOfTwo(d0))) {
                fail("sizes are powers of two up to 512 (a texture's sides 1 to 512)");
                continue;
            }
            if (kind == "frames" && (d1 == 0 || d1 > 64)) {
                fail("an animated texture has 1 to 64 frames");
                continue;
            }
            if (kind == "ground" && (instance == 0 || instance >= 256)) {
                fail("a land type id is 1 to 255");
                continue;
            }
            // Records: instance and variant.
            std::vector<std::pair<uint32, int32>> made;
            if (kind == "ground")
                for (int32 z = 0; z < 5; ++z)
                    made.push_back({instance + 256u * uint32(z), z});
            else if (form == "zoomed")
                for (int32 z = 0; z < 5; ++z)
                    made.push_back({instance + uint32(z), z});
            else
                made.push_back({instance, 0});
            for (const auto& [key, variant] : made) {
                if (used.count(key)) {
                    fail("instance used twice (also at " + used[key] + ")");
                    continue;
                }
                used[key] = file + ":" + std::to_string(line.number);
                const int32 count = kind == "frames" ? int32(d1) : 1;
                std::vector<tTerrainImage> pictures(static_cast<size_t>(count));
                bool ok = true;
                for (int32 f = 0; f < count && ok; ++f)
                    ok = TerrainPaint(pattern, int32(width), int32(height), a, b, instance * 31u + uint32(variant),
                                      kind == "frames" ? f : variant, count, pictures[size_t(f)]);
                if (!ok) {
                    fail("unknown pattern \"" + pattern + "\"");
                    break;
                }
                std::vector<uint8> bytes;
                if (!TerrainShapeBytes(pictures, form != "texture" || shared, falloff, bytes)) {
                    fail("cannot be packed as a shape file");
                    continue;
                }
                records.push_back({kVXTerrainTextureType,
                                   shadow   ? kVXNetworkShadowGroup
                                   : lot    ? kVXLotTextureGroup
                                   : shared ? kVXSharedTextureGroup
                                            : kVXTerrainTextureGroup,
                                   key,
                                   std::move(bytes)});
            }
        }
    }
}

#include "region/thumbnails/vx9_city_thumbnails.h"

#include <algorithm>
#include <new>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/savegame/vx9_save_game.h"
#include "region/model/vx9_regional_city.h"
#include "region/interfaces/vx9_region_seam.h"
#include "region/interfaces/vx9_region_view_thumbnail.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/text/jn_string.h"

namespace {

void ThumbPut32(std::vector<uint8>& out, uint32 v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8(v >> (8 * i)));
}

uint32 ThumbGet32(const std::vector<uint8>& in, size_t at) {
    return uint32(in[at]) | (uint32(in[at + 1]) << 8) | (uint32(in[at + 2]) << 16) |
           (uint32(in[at + 3]) << 24);
}

// The width and height of a stored form whose pixels take `bytesPerPixel` each; false when the
// sizes are out of range or disagree with the bytes.
bool ThumbSize(const std::vector<uint8>& bytes, uint32 bytesPerPixel, uint32& w, uint32& h) {
    if (bytes.size() < 8)
        return false;
    w = ThumbGet32(bytes, 0);
    h = ThumbGet32(bytes, 4);
    return w != 0 && h != 0 && w <= kVX9MaxThumbnailSide && h <= kVX9MaxThumbnailSide &&
           bytes.size() == 8 + size_t(w) * h * bytesPerPixel;
}

cKWPersistResourceKey ThumbKey(uint32 type, bool small, bool alpha) {
    return cKWPersistResourceKey(type, kVX9ThumbnailRecordGroup, (small ? 2u : 0u) + (alpha ? 1u : 0u));
}

// The size of the city being saved, in tiles: its tile's, else from its cells.
int32 OpenCityTiles() {
    if (cIVX9RegionSeam* region = VX9GetRegionSeam())
        if (cIVX9RegionalCity* open = region->GetOpenCity()) {
            int32 w = 0, h = 0;
            if (open->GetCitySize(w, h) && w > 0)
                return w;
        }
    if (const cILNDTerrain* terrain = QP::spTerrain) {
        const int32 cells = terrain->CellCountX();
        if (cells >= kVX9CellsPerTile)
            return std::min<int32>(4, cells / kVX9CellsPerTile);
    }
    return 1;
}

bool WriteRendered(cIKWPersistDBSegment* segment) {
    const cILNDTerrain* terrain = QP::spTerrain;
    if (segment == nullptr || terrain == nullptr || terrain->CellCountX() <= 0 || terrain->CellCountZ() <= 0)
        return false;
    const sVX9Thumbnail large = VX9TerrainThumbnail(*terrain, kVX9ThumbnailLargePixelsPerTile);
    const sVX9Thumbnail small = VX9TerrainThumbnail(*terrain, kVX9ThumbnailSmallPixelsPerTile);
    return large.Valid() && small.Valid() && VX9WriteThumbnails(segment, large, small);
}

bool WriteDefault(cIKWPersistDBSegment* segment) {
    if (segment == nullptr)
        return false;
    const int32 tiles = OpenCityTiles();
    return VX9WriteThumbnails(segment, VX9DefaultThumbnail(tiles, kVX9ThumbnailLargePixelsPerTile),
                              VX9DefaultThumbnail(tiles, kVX9ThumbnailSmallPixelsPerTile));
}

bool ReadFromFile(const char* path, cIKWBuffer** picture, cIKWBuffer** alpha, cIKWBuffer** picture2,
                  cIKWBuffer** alpha2) {
    if (path == nullptr)
        return false;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(cJNString(path), false, true);
    if (segment == nullptr)
        return false;
    sVX9Thumbnail large, small;
    const bool read = VX9ReadThumbnail(segment, false, large) && VX9ReadThumbnail(segment, true, small);
    VX9CloseSaveGame(segment);
    return read && VX9ThumbnailBuffers(large, picture, alpha) && VX9ThumbnailBuffers(small, picture2, alpha2);
}

} // namespace

std::vector<uint8> VX9ThumbnailPictureBytes(const sVX9Thumbnail& t) {
    std::vector<uint8> out;
    out.reserve(8 + t.rgb.size());
    ThumbPut32(out, t.width);
    ThumbPut32(out, t.height);
    out.insert(out.end(), t.rgb.begin(), t.rgb.end());
    return out;
}

std::vector<uint8> VX9ThumbnailAlphaBytes(const sVX9Thumbnail& t) {
    std::vector<uint8> out;
    out.reserve(8 + t.alpha.size());
    ThumbPut32(out, t.width);
    ThumbPut32(out, t.height);
    out.insert(out.end(), t.alpha.begin(), t.alpha.end());
    return out;
}

bool VX9ParseThumbnail(const std::vector<uint8>& picture, const std::vector<uint8>& alpha, sVX9Thumbnail& out,
                       std::string& error) {
    uint32 w = 0, h = 0, aw = 0, ah = 0;
    if (!ThumbSize(picture, 3, w, h)) {
        error = "the thumbnail's picture has a size out of range or its pixels cut short";
        return false;
    }
    if (!ThumbSize(alpha, 1, aw, ah)) {
        error = "the thumbnail's alpha has a size out of range or its pixels cut short";
        return false;
    }
    if (aw != w || ah != h) {
        error = "the thumbnail's alpha is not the size of its picture";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgb.assign(picture.begin() + 8, picture.end());
    out.alpha.assign(alpha.begin() + 8, alpha.end());
    return true;
}

sVX9Thumbnail VX9DefaultThumbnail(int32 tiles, uint32 pixelsPerTile) {
    sVX9Thumbnail t;
    tiles = std::clamp(tiles, 1, 4);
    t.width = t.height = uint32(tiles) * pixelsPerTile;
    t.rgb.resize(size_t(t.width) * t.height * 3);
    t.alpha.assign(size_t(t.width) * t.height, 255);
    // Plain ground, a little lighter to the north-west, with a faint grid of the city's tiles.
    for (uint32 y = 0; y < t.height; ++y)
        for (uint32 x = 0; x < t.width; ++x) {
            const float shade = 1.0f - 0.15f * float(x + y) / float(t.width + t.height);
            const bool grid = x % pixelsPerTile == 0 || y % pixelsPerTile == 0;
            uint8* p = &t.rgb[(size_t(y) * t.width + x) * 3];
            p[0] = uint8((grid ? 96 : 110) * shade);
            p[1] = uint8((grid ? 124 : 142) * shade);
            p[2] = uint8((grid ? 70 : 78) * shade);
        }
    return t;
}

sVX9Thumbnail VX9TerrainThumbnail(const cILNDTerrain& terrain, uint32 pixelsPerTile) {
    sVX9Thumbnail t;
    const int32 cellsX = terrain.CellCountX(), cellsZ = terrain.CellCountZ();
    if (cellsX <= 0 || cellsZ <= 0 || pixelsPerTile == 0)
        return t;
    t.width = uint32((int64(cellsX) * pixelsPerTile + kVX9CellsPerTile - 1) / kVX9CellsPerTile);
    t.height = uint32((int64(cellsZ) * pixelsPerTile + kVX9CellsPerTile - 1) / kVX9CellsPerTile);
    t.width = std::min(t.width, kVX9MaxThumbnailSide);
    t.height = std::min(t.height, kVX9MaxThumbnailSide);
    // Heights and water depths at the cells' corners, one row of corners more than cells.
    const LNDRect all{0, 0, cellsX, cellsZ};
    const size_t corners = size_t(cellsX + 1) * size_t(cellsZ + 1);
    std::vector<float> heights(corners, 0.0f), depths(corners, 0.0f);
    terrain.GetAltitudes(all, heights.data(), cellsX + 1, 1);
    terrain.GetWaterDepths(all, depths.data(), cellsX + 1, 1);
    float low = heights[0], high = heights[0];
    for (float h : heights)
        if (std::isfinite(h)) {
            low = std::min(low, h);
            high = std::max(high, h);
        }
    const float range = std::max(high - low, 1.0f);
    t.rgb.resize(size_t(t.width) * t.height * 3);
    t.alpha.assign(size_t(t.width) * t.height, 255);
    // The outermost pixels are half seen, so that tiles side by side show where one city ends.
    for (uint32 y = 0; y < t.height; ++y)
        for (uint32 x = 0; x < t.width; ++x)
            if (x == 0 || y == 0 || x + 1 == t.width || y + 1 == t.height)
                t.alpha[size_t(y) * t.width + x] = 160;
    for (uint32 y = 0; y < t.height; ++y)
        for (uint32 x = 0; x < t.width; ++x) {
            const int32 cx = std::min<int32>(cellsX - 1, int32(int64(x) * cellsX / t.width));
            const int32 cz = std::min<int32>(cellsZ - 1, int32(int64(y) * cellsZ / t.height));
            const size_t at = size_t(cz) * size_t(cellsX + 1) + size_t(cx);
            const float h = std::isfinite(heights[at]) ? heights[at] : low;
            const float east = heights[at + 1], south = heights[at + size_t(cellsX + 1)];
            // The light comes from the north-west: slopes that face it are lit, the others shaded.
            const float slope = std::isfinite(east) && std::isfinite(south) ? (h - east) + (h - south) : 0.0f;
            const float light = std::clamp(0.85f + slope * 0.02f, 0.55f, 1.15f);
            uint8* p = &t.rgb[(size_t(y) * t.width + x) * 3];
            if (depths[at] > 0.0f) {
                const float deep = std::clamp(depths[at] / 40.0f, 0.0f, 1.0f);
                p[0] = uint8(40 - 25 * deep);
                p[1] = uint8(90 - 40 * deep);
                p[2] = uint8(170 - 50 * deep);
                continue;
            }
            // The ground of the city view's land, lighter as it rises, with a faint line every 16
            // cells so that a city's ground is told from the bare ground of an empty tile.
            const float u = (h - low) / range;
            const bool line =
                (int64(x) * cellsX / t.width) % 16 == 0 || (int64(y) * cellsZ / t.height) % 16 == 0;
            const float grid = line && cellsX / int32(t.width) <= 4 ? 0.9f : 1.0f;
            const float r = (172 + 40 * u) * light * grid, g = (158 + 30 * u) * light * grid,
                        b = (128 + 20 * u) * light * grid;
            p[0] = uint8(std::clamp(r, 0.0f, 255.0f));
            p[1] = uint8(std::clamp(g, 0.0f, 255.0f));
            p[2] = uint8(std::clamp(b, 0.0f, 255.0f));
        }
    return t;
}

bool VX9WriteThumbnails(cIKWPersistDBSegment* segment, const sVX9Thumbnail& large,
                        const sVX9Thumbnail& small) {
    if (segment == nullptr || !large.Valid() || !small.Valid())
        return false;
    // All four records or none: the stored forms are made first, and a record the new file does
    // not take (a new file holds its records in memory until it is closed: memory ran short) takes
    // the ones before it away again and fails the save as memory that ran short does, so that a
    // save that succeeds always holds its city's thumbnail.
    const std::vector<uint8> forms[4] = {VX9ThumbnailPictureBytes(large), VX9ThumbnailAlphaBytes(large),
                                         VX9ThumbnailPictureBytes(small), VX9ThumbnailAlphaBytes(small)};
    const auto key = [](uint32 i) {
        return ThumbKey(i % 2 != 0 ? kVX9ThumbnailAlphaType : kVX9ThumbnailPictureType, i >= 2, i % 2 != 0);
    };
    for (uint32 i = 0; i < 4; ++i) {
        if (!segment->WriteRecord(key(i), forms[i].data(), uint32(forms[i].size()))) {
            for (uint32 j = 0; j < i; ++j)
                segment->DeleteRecord(key(j));
            throw std::bad_alloc();
        }
    }
    return true;
}

bool VX9ReadThumbnail(cIKWPersistDBSegment* segment, bool small, sVX9Thumbnail& out) {
    if (segment == nullptr)
        return false;
    const uint32 limit = 8 + kVX9MaxThumbnailSide * kVX9MaxThumbnailSide * 3;
    std::vector<uint8> picture, alpha;
    std::string error;
    const cKWPersistResourceKey pictureKey = ThumbKey(kVX9ThumbnailPictureType, small, false);
    const cKWPersistResourceKey alphaKey = ThumbKey(kVX9ThumbnailAlphaType, small, true);
    return segment->TestForRecord(pictureKey) && segment->TestForRecord(alphaKey) &&
           VX9ReadBinaryRecord(segment, pictureKey, picture, limit) &&
           VX9ReadBinaryRecord(segment, alphaKey, alpha, limit) &&
           VX9ParseThumbnail(picture, alpha, out, error);
}

bool VX9ThumbnailBuffers(const sVX9Thumbnail& t, cIKWBuffer** picture, cIKWBuffer** alpha) {
    if (!t.Valid())
        return false;
    cJNAutoRefCount<cKWBuffer> colour(new cKWBuffer);
    cJNAutoRefCount<cKWBuffer> mask(new cKWBuffer);
    if (picture != nullptr) {
        if (!colour->Init(t.width, t.height, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)))
            return false;
        for (uint32 y = 0; y < t.height; ++y)
            for (uint32 x = 0; x < t.width; ++x) {
                const size_t at = size_t(y) * t.width + x;
                const uint8* p = &t.rgb[at * 3];
                colour->SetPixel(int32(x), int32(y),
                                 (uint32(t.alpha[at]) << 24) | (uint32(p[0]) << 16) | (uint32(p[1]) << 8) |
                                     p[2]);
            }
    }
    if (alpha != nullptr) {
        if (!mask->Init(t.width, t.height, cKWBufferColorType(cKWBufferColorType::kColorType8Bit, 8)))
            return false;
        for (uint32 y = 0; y < t.height; ++y)
            for (uint32 x = 0; x < t.width; ++x)
                mask->SetPixel(int32(x), int32(y), t.alpha[size_t(y) * t.width + x]);
    }
    if (picture != nullptr)
        *picture = colour.Detach();
    if (alpha != nullptr)
        *alpha = mask.Detach();
    return true;
}

cIKWBuffer* VX9ThumbnailOverGround(cIKWBuffer* picture, uint32 ground) {
    if (picture == nullptr || picture->Width() == 0 || picture->Height() == 0)
        return nullptr;
    cJNAutoRefCount<cKWBuffer> out(new cKWBuffer);
    if (!out->Init(picture->Width(), picture->Height(),
                   cKWBufferColorType(cKWBufferColorType::kColorTypeXRGB8888, 32)))
        return nullptr;
    const uint32 gr = (ground >> 16) & 0xFF, gg = (ground >> 8) & 0xFF, gb = ground & 0xFF;
    for (int32 y = 0; y < int32(picture->Height()); ++y)
        for (int32 x = 0; x < int32(picture->Width()); ++x) {
            uint8 r = 0, g = 0, b = 0, a = 255;
            picture->ConvertNativeValueToRGBA(picture->GetPixel(x, y), r, g, b, a);
            const auto mix = [a](uint32 over, uint32 under) {
                return (over * a + under * (255u - a) + 127u) / 255u;
            };
            out->SetPixel(x, y, (mix(r, gr) << 16) | (mix(g, gg) << 8) | mix(b, gb));
        }
    return out.Detach();
}

void VX9InstallThumbnailWriters() {
    VX9RegionViewThumbnailWriters& writers = VX9GetRegionViewThumbnailWriters();
    writers.render = &WriteRendered;
    writers.writeDefault = &WriteDefault;
    writers.read = &ReadFromFile;
}

void VX9RemoveThumbnailWriters() {
    VX9GetRegionViewThumbnailWriters() = VX9RegionViewThumbnailWriters();
}

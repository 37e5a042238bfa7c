#include "region/screen/vx9_region_paint.h"

#include <algorithm>

#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "region/model/vx9_region.h"

namespace {

constexpr uint32 kGround = 0xFF4E6B35;
constexpr uint32 kGroundEdge = 0xFF3A5228;
constexpr uint32 kBlocked = 0xFF6A2020;
constexpr uint32 kBlockedMark = 0xFFE04040;
constexpr uint32 kPicked = 0xFFFFE060;

} // namespace

sVX9RegionLayout VX9FitRegion(const cVX9Region& region, int32 width, int32 height, int32 margin,
                              int32 largestTile) {
    sVX9RegionLayout layout;
    const int32 tilesX = int32(region.Map().width), tilesZ = int32(region.Map().height);
    if (tilesX <= 0 || tilesZ <= 0)
        return layout;
    const int32 roomX = std::max(1, width - 2 * margin), roomY = std::max(1, height - 2 * margin);
    layout.tilePixels = std::clamp(std::min(roomX / tilesX, roomY / tilesZ), 2, largestTile);
    layout.originX = margin + std::max(0, (roomX - layout.tilePixels * tilesX) / 2);
    layout.originY = margin + std::max(0, (roomY - layout.tilePixels * tilesZ) / 2);
    return layout;
}

cJNRect VX9TileRect(const sVX9RegionLayout& layout, const sVX9RegionTileEntry& entry, int32 dx, int32 dy) {
    const int32 left = dx + layout.originX + entry.tile.x * layout.tilePixels;
    const int32 top = dy + layout.originY + entry.tile.z * layout.tilePixels;
    return cJNRect(left, top, left + entry.tile.size * layout.tilePixels,
                   top + entry.tile.size * layout.tilePixels);
}

void VX9PaintRegionTiles(cIKWDrawContext& context, const cVX9Region& region, const sVX9RegionLayout& layout,
                         int32 dx, int32 dy, const sVX9RegionTileEntry* picked,
                         const std::function<cIKWBuffer*(const sVX9RegionTileEntry&)>& picture) {
    for (const sVX9RegionTileEntry& entry : region.Tiles()) {
        const cJNRect r = VX9TileRect(layout, entry, dx, dy);
        if (entry.state == eVX9TileState::kCity) {
            if (cIKWBuffer* image = picture ? picture(entry) : nullptr)
                context.Blt(image, cJNRect(0, 0, int32(image->Width()), int32(image->Height())), r);
        } else if (entry.state == eVX9TileState::kEmpty) {
            context.SetColor(kGroundEdge);
            context.Fill(r);
            context.SetColor(kGround);
            context.Fill(cJNRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
        } else {
            context.SetColor(kBlocked);
            context.Fill(r);
            context.SetColor(kBlockedMark);
            context.Line(r.left, r.top, r.right - 1, r.bottom - 1);
            context.Line(r.right - 1, r.top, r.left, r.bottom - 1);
        }
        if (&entry == picked) {
            context.SetColor(kPicked);
            context.Fill(cJNRect(r.left, r.top, r.right, r.top + 2));
            context.Fill(cJNRect(r.left, r.bottom - 2, r.right, r.bottom));
            context.Fill(cJNRect(r.left, r.top, r.left + 2, r.bottom));
            context.Fill(cJNRect(r.right - 2, r.top, r.right, r.bottom));
        }
    }
}

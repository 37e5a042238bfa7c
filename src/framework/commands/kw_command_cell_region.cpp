#include "framework/commands/kw_command_cell_region.h"

#include <algorithm>
#include <utility>

#include "framework/commands/kw_command_arguments.h"

namespace {

bool ReadRectangle(const cKWCommandArguments& args, uint32 at, VX9Rect<int32>& out) {
    int32 v[4];
    for (uint32 k = 0; k < 4; ++k)
        if (!args.ReadSint32(at + k, v[k]))
            return false;
    out = VX9Rect<int32>(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                         std::max(v[1], v[3]));
    return true;
}

// Clips to the city; false when nothing of the rectangle is left.
bool Clip(VX9Rect<int32>& r, int32 cellsX, int32 cellsZ) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, cellsX - 1);
    r.bottom = std::min(r.bottom, cellsZ - 1);
    return r.left <= r.right && r.top <= r.bottom;
}

void Mark(VX9CellRegion<int32>& region, const VX9Rect<int32>& r) {
    for (int32 x = r.left; x <= r.right; ++x)
        for (int32 z = r.top; z <= r.bottom; ++z)
            region.cells.SetValue(static_cast<uint32>(x - region.rect.left),
                                  static_cast<uint32>(z - region.rect.top), true);
}

} // namespace

bool KWBuildCommandCellRegion(const cKWCommandArguments& args, uint32 first, int32 cellsX, int32 cellsZ,
                              VX9CellRegion<int32>& region, cJNString& error) {
    if (cellsX <= 0 || cellsZ <= 0 || cellsX > kKWMaxCityCells || cellsZ > kKWMaxCityCells) {
        error.Sprintf("the city size %d x %d is out of range", cellsX, cellsZ);
        return false;
    }
    VX9Rect<int32> rect;
    if (!ReadRectangle(args, first, rect)) {
        error.Sprintf("arguments %u to %u must be the four cell coordinates x1 z1 x2 z2", first, first + 3);
        return false;
    }
    if (!Clip(rect, cellsX, cellsZ)) {
        error.Sprintf("the rectangle at argument %u lies outside the city (%d x %d cells)", first, cellsX,
                      cellsZ);
        return false;
    }
    VX9CellRegion<int32> built(rect, false);
    Mark(built, rect);

    for (uint32 n = 0; n < kKWMaxFurtherRegionRectangles; ++n) {
        const uint32 at = first + 4 + 4 * n;
        VX9Rect<int32> more;
        if (!ReadRectangle(args, at, more)) {
            // The list ends at the first argument that is no coordinate; but a number past the
            // 32-bit range is a coordinate gone wrong, not the end of the list.
            for (uint32 k = 0; k < 4; ++k) {
                int32 ignored = 0;
                if (!args.CheckedSint32(at + k, ignored)) {
                    error.Sprintf("argument %u is past the range of a cell coordinate", at + k);
                    return false;
                }
            }
            break;
        }
        if (!Clip(more, cellsX, cellsZ)) {
            error.Sprintf("the rectangle at argument %u lies outside the city (%d x %d cells)", at, cellsX,
                          cellsZ);
            return false;
        }
        const VX9Rect<int32> old = built.rect;
        const VX9Rect<int32> joined(std::min(old.left, more.left), std::min(old.top, more.top),
                                    std::max(old.right, more.right), std::max(old.bottom, more.bottom));
        if (!(joined == old)) {
            VX9CellRegion<int32> grown(joined, false);
            for (int32 x = old.left; x <= old.right; ++x)
                for (int32 z = old.top; z <= old.bottom; ++z)
                    if (built.cells.GetValue(static_cast<uint32>(x - old.left),
                                             static_cast<uint32>(z - old.top)))
                        grown.cells.SetValue(static_cast<uint32>(x - joined.left),
                                             static_cast<uint32>(z - joined.top), true);
            built = std::move(grown);
        }
        Mark(built, more);
    }
    region = std::move(built);
    return true;
}

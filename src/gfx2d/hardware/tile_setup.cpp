#include "gfx2d/hardware/tile_setup.h"

#include <algorithm>
#include <list>

#include "util/data/jn_geometry.h"

namespace {

// Adds r to the list, joined to the first rectangle it shares a whole edge with (only that one is
// extended; extended rectangles are not joined again with their neighbours), else inserted at the
// front or the back.
void MergeRectangle(std::list<cJNRect>& rects, const cJNRect& r, bool atFront) {
    for (cJNRect& e : rects) {
        if (r.top == e.top && r.bottom == e.bottom) {
            if (r.left == e.right) {
                e.right = r.right;
                return;
            }
            if (r.right == e.left) {
                e.left = r.left;
                return;
            }
        }
        if (r.left == e.left && r.right == e.right) {
            if (r.top == e.bottom) {
                e.bottom = r.bottom;
                return;
            }
            if (r.bottom == e.top) {
                e.top = r.top;
                return;
            }
        }
    }
    if (atFront)
        rects.push_front(r);
    else
        rects.push_back(r);
}

} // namespace

const cJNTile* cJNTileSetup::GetTile(int32 i) const {
    if (i < 0 || size_t(i) >= mTiles.size())
        return nullptr;
    return &mTiles[size_t(i)];
}

void cJNTileSetup::Init(const cJNSize& size, uint32 minTile, uint32 maxTile, uint32 align) {
    mMinTile = std::max<uint32>(minTile, 1);
    mMaxTile = std::max(maxTile, mMinTile);
    mAlign = std::max<uint32>(align, 1);
    mTiles.clear();
    mMaxFragments = 1;
    if (size.width <= 0 || size.height <= 0)
        return;

    const int64 w = size.width, h = size.height;
    const int64 max = mMaxTile;
    const int64 aw = (w + mAlign - 1) / mAlign * mAlign;
    const int64 ah = (h + mAlign - 1) / mAlign * mAlign;
    const int64 nx = aw / max, ny = ah / max;

    // Full tiles of the largest size, the last row and column cut to the image.
    for (int64 j = 0; j < ny; ++j) {
        for (int64 i = 0; i < nx; ++i) {
            cJNTile& tile = mTiles.emplace_back();
            tile.width = tile.height = int32(max);
            const int64 cutW = std::max<int64>(0, i * max + max - w);
            const int64 cutH = std::max<int64>(0, j * max + max - h);
            tile.subTiles.push_back(
                {int32(i * max), int32(j * max), 0, 0, int32(max - cutW), int32(max - cutH)});
        }
    }

    uint64 remaining = uint64(aw * ah - (ny * max) * (nx * max));
    std::list<cJNRect> pending, current, free;
    if (nx * max < w && ny * max != 0)
        pending.push_back(cJNRect(int32(nx * max), 0, int32(aw), int32(ny * max)));
    if (ny * max < h)
        pending.push_back(cJNRect(0, int32(ny * max), int32(aw), int32(ah)));

    while (!pending.empty()) {
        current.swap(pending);
        while (!current.empty()) {
            const cJNRect r = current.front();
            const int32 rw = r.Width(), rh = r.Height();
            if (free.empty()) {
                // A new texture sized to what is still to place: doubling the width first, so that
                // it is square or twice as wide as high.
                uint64 tw = mMinTile, th = mMinTile, area = tw * th;
                const uint64 largest = uint64(mMaxTile) * mMaxTile;
                while (area < remaining && area < largest) {
                    tw *= 2;
                    area *= 2;
                    if (area >= remaining)
                        break;
                    th *= 2;
                    area *= 2;
                }
                cJNTile& tile = mTiles.emplace_back();
                tile.width = int32(tw);
                tile.height = int32(th);
                free.push_back(cJNRect(0, 0, int32(tw), int32(th)));
            }
            // The first free rectangle that takes the most of r.
            auto best = free.begin();
            int64 bestFit = -1;
            int32 fitW = 0, fitH = 0;
            for (auto it = free.begin(); it != free.end(); ++it) {
                const int32 fw = std::min(rw, it->Width()), fh = std::min(rh, it->Height());
                if (int64(fw) * fh > bestFit) {
                    bestFit = int64(fw) * fh;
                    best = it;
                    fitW = fw;
                    fitH = fh;
                }
            }
            const cJNRect t = *best;
            cJNTile& tile = mTiles.back();
            const int32 cutW = int32(std::max<int64>(0, int64(r.left) + fitW - w));
            const int32 cutH = int32(std::max<int64>(0, int64(r.top) + fitH - h));
            tile.subTiles.push_back({r.left, r.top, t.left, t.top, fitW - cutW, fitH - cutH});
            mMaxFragments = std::max(mMaxFragments, uint32(tile.subTiles.size()));
            remaining -= uint64(fitW) * uint64(fitH);

            free.erase(best);
            if (t.Height() != fitH)
                MergeRectangle(free, cJNRect(t.left, t.top + fitH, t.right, t.bottom), true);
            if (t.Width() != fitW)
                MergeRectangle(free, cJNRect(t.left + fitW, t.top, t.right, t.top + fitH), true);

            current.pop_front();
            if (rh != fitH)
                MergeRectangle(current, cJNRect(r.left, r.top + fitH, r.right, r.bottom), true);
            if (rw != fitW)
                MergeRectangle(pending, cJNRect(r.left + fitW, r.top, r.right, r.top + fitH), true);
        }
    }
}

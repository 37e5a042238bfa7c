// Texture spans of the terrain view: for each cell row, the column spans each ground texture covers,
// kept sorted by texture id and recomputed only for rows marked dirty; and the choice of the next
// texture to draw, so that each texture is bound once a frame and drawn over every visible row.
#include <algorithm>

#include "terrain/lnd_terrain.h"
#include "terrain/view/lnd_terrain_view_3d.h"

void cLNDTerrainView3D::MarkTextureSpanInfoDirty(int32 firstRow, int32 lastRow) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, int32(mTexSpanDirty.size()) - 1);
    for (int32 z = firstRow; z <= lastRow; ++z)
        mTexSpanDirty[size_t(z)] = true;
}

bool cLNDTerrainView3D::IsTextureSpanInfoDirty(int32 row) const {
    return row >= 0 && size_t(row) < mTexSpanDirty.size() && mTexSpanDirty[size_t(row)];
}

void cLNDTerrainView3D::MergeTextureSpan(tLNDTextureSpanInfo& info, tLNDSpan span) {
    auto it = info.spans.begin();
    while (it != info.spans.end() && it->start <= span.end) {
        if (span.start <= it->end) {
            span.start = std::min(span.start, it->start);
            span.end = std::max(span.end, it->end);
            it = info.spans.erase(it);
        } else {
            ++it;
        }
    }
    info.spans.insert(it, span);
}

void cLNDTerrainView3D::AddTextureSpan(std::list<tLNDTextureSpanInfo>& list, uint32 texture, int32 start, int32 end,
                                       int32 cellsX) {
    const tLNDSpan span{std::max(start - 1, 0), std::min(end + 1, cellsX)};
    auto it = list.begin();
    while (it != list.end() && it->texture < texture)
        ++it;
    if (it != list.end() && it->texture == texture) {
        MergeTextureSpan(*it, span);
        return;
    }
    tLNDTextureSpanInfo info;
    info.texture = texture;
    info.spans.push_back(span);
    list.insert(it, std::move(info));
}

void cLNDTerrainView3D::ComputeTextureSpansForRow(int32 z) {
    if (z < 0 || z >= mCellsZ || size_t(z) >= mTextureSpans.size())
        return;
    std::list<tLNDTextureSpanInfo>& list = mTextureSpans[size_t(z)];
    list.clear();
    mTexSpanDirty[size_t(z)] = false;
    if (mTerrainImpl == nullptr)
        return;
    const std::vector<tLNDVertexInfo>& vertices = mTerrainImpl->Vertices();
    if (vertices.size() < size_t(mVertsX) * size_t(mVertsZ))
        return;
    for (int32 k = 0; k < 3; ++k) {
        uint32 current = 0;
        int32 start = 0;
        for (int32 c = 0; c < mVertsX; ++c) {
            for (int32 lower = 0; lower < 2; ++lower) {
                const size_t index = size_t(c) + size_t(z + lower) * size_t(mVertsX);
                const uint32 t = vertices[index].landTypes[k].id;
                if (current == 0) {
                    if (t != 0) {
                        current = t;
                        start = c;
                    }
                } else if (t != current) {
                    AddTextureSpan(list, current, start, lower ? c : c - 1, mCellsX);
                    current = t;
                    if (t != 0)
                        start = c;
                }
            }
        }
        if (current != 0)
            AddTextureSpan(list, current, start, mCellsX, mCellsX);
    }
}

void cLNDTerrainView3D::GetNextTextureToDraw(const std::vector<int32>& rows, size_t& index,
                                             const std::set<uint32>& drawn, uint32& texture,
                                             std::vector<tLNDRenderTexInfo>& out) const {
    out.clear();
    // The visible part of one texture's spans on a row, appended to the render list.
    auto addVisible = [&](int32 z, const tLNDTextureSpanInfo& info) {
        const int32 start = mDraw.colStart[size_t(z)], end = mDraw.colEnd[size_t(z)] - 1;
        tLNDRenderTexInfo* entry = nullptr;
        for (const tLNDSpan& s : info.spans) {
            const tLNDSpan clipped{std::max(s.start, start), std::min(s.end, end)};
            if (clipped.start > clipped.end)
                continue;
            if (entry == nullptr) {
                out.push_back(tLNDRenderTexInfo{z, {}});
                entry = &out.back();
            }
            entry->spans.push_back(clipped);
        }
        return entry != nullptr;
    };
    while (index < rows.size()) {
        const int32 z = rows[index];
        for (const tLNDTextureSpanInfo& info : mTextureSpans[size_t(z)]) {
            if (drawn.count(info.texture) || !addVisible(z, info))
                continue;
            texture = info.texture;
            for (size_t later = index + 1; later < rows.size(); ++later) {
                for (const tLNDTextureSpanInfo& other : mTextureSpans[size_t(rows[later])]) {
                    if (other.texture == texture) {
                        addVisible(rows[later], other);
                        break;
                    }
                }
            }
            return;
        }
        ++index;
    }
}

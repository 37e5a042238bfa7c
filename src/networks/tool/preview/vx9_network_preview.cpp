#include "networks/tool/preview/vx9_network_preview.h"

#include <algorithm>

uint32 cVX9NetworkPreview::Release() {
    if (mRefs <= 1) {
        delete this;
        return 0;
    }
    return --mRefs;
}

void cVX9NetworkPreview::SetColour(tVX9PreviewSelection& s, uint32 argb) {
    s.rgba[0] = uint8(argb >> 16);
    s.rgba[1] = uint8(argb >> 8);
    s.rgba[2] = uint8(argb);
    s.rgba[3] = uint8(argb >> 24);
}

void cVX9NetworkPreview::AddTexturedSelection(uint32 x, uint32 z, uint32 argb, const float heights[4], uint32 texture,
                                              uint8 turns, bool mirrored, float altitude, bool connectionNode) {
    tVX9PreviewSelection s;
    s.x = x, s.z = z;
    SetColour(s, argb);
    s.hasHeights = heights != nullptr;
    if (heights)
        std::copy(heights, heights + 4, s.heights);
    s.textured = true;
    s.texture = texture;
    s.turns = uint8(turns & 3);
    s.mirrored = mirrored;
    s.altitude = altitude;
    s.connectionNode = connectionNode;
    mCells[Key(x, z)] = s;
    ++mChanges;
}

void cVX9NetworkPreview::AddUntexturedSelection(uint32 x, uint32 z, uint32 argb, const float* heights, float altitude) {
    tVX9PreviewSelection s;
    s.x = x, s.z = z;
    SetColour(s, argb);
    s.hasHeights = heights != nullptr;
    if (heights)
        std::copy(heights, heights + 4, s.heights);
    s.altitude = altitude;
    mCells[Key(x, z)] = s;
    ++mChanges;
}

bool cVX9NetworkPreview::AdjustCellHeights(uint32 x, uint32 z, const float heights[4]) {
    auto it = mCells.find(Key(x, z));
    if (it == mCells.end())
        return false;
    std::copy(heights, heights + 4, it->second.heights);
    it->second.hasHeights = true;
    ++mChanges;
    return true;
}

const tVX9PreviewSelection* cVX9NetworkPreview::Find(uint32 x, uint32 z) const {
    auto it = mCells.find(Key(x, z));
    return it == mCells.end() ? nullptr : &it->second;
}

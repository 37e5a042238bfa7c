// What a drag looks like before it is built: one selection per cell, textured with the preview
// texture of the cell's piece or plain, in a colour, with the cell's corner heights (or none, for a
// flat mark at the altitude). The city view draws the selections; the tool only fills them.
//
// Colours are given as ARGB words and kept as their R, G, B and A bytes, in that order, whatever
// the machine's byte order.
#pragma once

#include <map>

#include "ground/types.h"

struct tVX9PreviewSelection {
    uint32 x = 0, z = 0;
    uint8 rgba[4] = {};
    bool hasHeights = false;
    float heights[4] = {};
    bool textured = false;
    uint32 texture = 0; // instance in the preview texture group
    uint8 turns = 0;
    bool mirrored = false;
    float altitude = 0;
    bool connectionNode = false;
};

class cVX9NetworkPreview {
public:
    static constexpr uint32 kTextureType = 0x7AB50E44;
    static constexpr uint32 kTextureGroup = 0x1ABE787D;

    uint32 AddRef() { return ++mRefs; }
    uint32 Release();

    void Clear() {
        mCells.clear();
        ++mChanges;
    }
    void Erase(uint32 x, uint32 z) {
        mCells.erase(Key(x, z));
        ++mChanges;
    }
    void AddTexturedSelection(uint32 x, uint32 z, uint32 argb, const float heights[4], uint32 texture, uint8 turns,
                              bool mirrored, float altitude, bool connectionNode);
    void AddUntexturedSelection(uint32 x, uint32 z, uint32 argb, const float* heights, float altitude);
    // Moves the cell's selection to new corner heights; false when the cell has none.
    bool AdjustCellHeights(uint32 x, uint32 z, const float heights[4]);

    const tVX9PreviewSelection* Find(uint32 x, uint32 z) const;
    const std::map<uint32, tVX9PreviewSelection>& Cells() const { return mCells; }
    size_t Size() const { return mCells.size(); }
    // Counts every change of the selections (for a drawing that redraws only after one).
    uint32 Changes() const { return mChanges; }

private:
    static uint32 Key(uint32 x, uint32 z) { return (z << 16) | (x & 0xFFFF); }
    static void SetColour(tVX9PreviewSelection& s, uint32 argb);
    std::map<uint32, tVX9PreviewSelection> mCells;
    uint32 mRefs = 0;
    uint32 mChanges = 0;
};

// The cells the network tool has looked at during one drag, by packed cell id, with one saved copy
// so that a trial placement can be undone. Push saves the current cells (replacing an earlier
// save); Pop makes the current cells a copy of the saved ones and keeps the save, so a second Pop
// restores the same state.
#pragma once

#include <unordered_map>
#include <vector>

#include "networks/tool/vx9_network_cell_info.h"

class cVX9NetworkWorldCache {
public:
    // Null when absent; never inserts.
    cVX9NetworkCellInfo* GetCell(uint32 id);
    // Inserts a new record (x and z from the id) when absent. The pointer stays valid until the
    // current cells change in number or are replaced.
    cVX9NetworkCellInfo* CreateCell(uint32 id);
    void Clear();
    void Push() { mSaved = mCurrent; }
    void Pop() { mCurrent = mSaved; }
    // Appends a copy of every current record; the vector is not emptied first.
    void GetAllCells(std::vector<cVX9NetworkCellInfo>& out) const;
    void ResetSolvedCellIDs();
    size_t Size() const { return mCurrent.size(); }

private:
    std::unordered_map<uint32, cVX9NetworkCellInfo> mCurrent;
    std::unordered_map<uint32, cVX9NetworkCellInfo> mSaved;
};

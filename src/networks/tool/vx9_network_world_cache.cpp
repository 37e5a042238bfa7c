#include "networks/tool/vx9_network_world_cache.h"

cVX9NetworkCellInfo* cVX9NetworkWorldCache::GetCell(uint32 id) {
    const auto found = mCurrent.find(id);
    return found == mCurrent.end() ? nullptr : &found->second;
}

cVX9NetworkCellInfo* cVX9NetworkWorldCache::CreateCell(uint32 id) {
    auto [at, added] = mCurrent.try_emplace(id);
    if (added) {
        at->second.x = id & 0xFFFF;
        at->second.z = id >> 16;
    }
    return &at->second;
}

void cVX9NetworkWorldCache::Clear() {
    mCurrent.clear();
    mSaved.clear();
}

void cVX9NetworkWorldCache::GetAllCells(std::vector<cVX9NetworkCellInfo>& out) const {
    out.reserve(out.size() + mCurrent.size());
    for (const auto& [id, cell] : mCurrent)
        out.push_back(cell);
}

void cVX9NetworkWorldCache::ResetSolvedCellIDs() {
    for (auto& [id, cell] : mCurrent)
        cell.solvedId = -1;
}

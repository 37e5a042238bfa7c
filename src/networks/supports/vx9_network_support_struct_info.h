// What stands under a raised piece: the segments of the piece under which lips and walls hang
// (pairs of quad points: 0-3 the cell's corners, 4 its centre) and the square footprint of its
// column, turned four ways. Read from the support exemplars of one group, by support id.
//
// An exemplar is refused at load (the console names it) when its footprint holds fewer than eight
// values, a segment names a point outside 0-4, or its point list has an odd length.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ground/types.h"

class cIVXPropertyHolder;

inline constexpr uint32 kVX9SupportExemplarGroup = 0x8974F80F;
inline constexpr uint32 kVX9SupportIdProperty = 0xE974EAA1;
inline constexpr uint32 kVX9SupportSegmentsProperty = 0xE974EAA2;
inline constexpr uint32 kVX9SupportFootprintProperty = 0xE974EAA3;

struct cVX9NetworkSupportStructInfo {
    std::vector<uint32> segments; // point index pairs
    std::vector<float> footprint; // 32 values: turn k at 8k to 8k + 7
};

using tVX9SupportStructMap = std::map<uint32, cVX9NetworkSupportStructInfo>;

// False, with `error` saying why, for a refused exemplar.
bool VX9ReadSupportStructure(const cIVXPropertyHolder* exemplar, uint32& id, cVX9NetworkSupportStructInfo& out,
                             std::string& error);
// Every support exemplar of the group, in the resource manager's key order (a later one with the
// same id replaces an earlier). Returns the number refused.
uint32 VX9ReadSupportStructureInfos(uint32 group, tVX9SupportStructMap& map);

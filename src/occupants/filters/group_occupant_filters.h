// Filters by occupant group and by a text specification.
//
// The group filter includes an occupant as soon as it belongs to one of its groups (an empty list
// includes nothing). It saves its groups under a class id of its own (version 3, the base form, then
// the count and the ids), so that a reloaded group filter selects what it selected before.
//
// The specification filter is built from words: area words ("Position:", "Rect:", "BBox:", "Cell:",
// "CellRect:") set the box its GetOccupantsByBBox asks for; type, hexadecimal group ("0x...") and
// level words fill three lists, each of which, when not empty, an occupant must match. Without an
// area word the box spans the whole city. It saves its box and lists (version 2); a version-1 record
// holds nothing and leaves the filter's words as they were.
#pragma once

#include <list>
#include <vector>

#include "occupants/filters/vx9_occupant_filter.h"
#include "util/text/jn_string.h"

class cVX9OccupantGroupOccupantFilter : public cVX9OccupantFilter {
public:
    cVX9OccupantGroupOccupantFilter() = default;
    explicit cVX9OccupantGroupOccupantFilter(uint32 group) { AddGroupId(group); }
    explicit cVX9OccupantGroupOccupantFilter(const std::vector<uint32>& groups) : mGroups(groups) {}

    void AddGroupId(uint32 group) {
        if (group != 0)
            mGroups.push_back(group);
    }
    void SetGroupIdVector(const std::vector<uint32>& groups) { mGroups = groups; }
    const std::vector<uint32>& GetGroupIds() const { return mGroups; }

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    std::vector<uint32> mGroups;
};

class cVX9StringSpecificationOccupantFilter : public cVX9OccupantFilter {
public:
    static constexpr uint16 kOwnVersion = 2;
    static constexpr uint32 kMaxWords = 64;

    cVX9StringSpecificationOccupantFilter() { BuildSpecification(std::vector<cJNString>{}); }
    explicit cVX9StringSpecificationOccupantFilter(const std::vector<cJNString>& words) {
        BuildSpecification(words);
    }

    // Splits the text into words at blanks (a word in double quotes keeps its blanks), at most 64.
    void BuildSpecification(const cIKWString& text);
    void BuildSpecification(const std::vector<cJNString>& words);

    // Asks the occupant manager for the occupants in the box that pass this filter; false without
    // an occupant manager.
    bool GetOccupantsByBBox(std::list<cIVX9Occupant*>& out, uint32 limit);

    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

    float mMin[3] = {};
    float mMax[3] = {};
    std::vector<uint32> mTypes;
    std::vector<uint32> mGroups;
    std::vector<uint32> mLevels;
};

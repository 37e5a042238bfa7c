#include "occupants/filters/group_occupant_filters.h"

#include <algorithm>
#include <limits>

#include "framework/object/game_class_ids.h"
#include "occupants/occupant_box_query.h"
#include "occupants/vx9_occupant_interface.h"
#include "util/text/jn_delimited_text.h"
#include "util/text/jn_integer_text.h"

namespace {

constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kHighest = std::numeric_limits<float>::max();
constexpr float kCellSize = 16.0f;

bool Contains(const std::vector<uint32>& ids, uint32 id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether the word begins with the keyword, letter case ignored (ASCII only).
bool StartsWith(const char* word, const char* keyword) {
    auto lower = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
    };
    for (; *keyword; ++word, ++keyword)
        if (*word == 0 || lower(*word) != lower(*keyword))
            return false;
    return true;
}

// Reads `count` decimal integers separated by single spaces; a missing or non-numeric value is 0.
void ReadInts(const char* p, int count, int32* out) {
    for (int i = 0; i < count; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        int64 value = 0;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        while (*p >= '0' && *p <= '9') {
            value = std::min<int64>(value * 10 + (*p - '0'), int64{1} << 32);
            ++p;
        }
        out[i] = static_cast<int32>(std::clamp<int64>(negative ? -value : value, INT32_MIN, INT32_MAX));
        while (*p && *p != ' ')
            ++p;
    }
}

struct tTypeWord {
    const char* word;
    uint32 type;
};
constexpr tTypeWord kTypeWords[] = {
    {"Network", kVX9OccupantTypeNetwork},
    {"PowerPole", kVX9OccupantTypePowerPole},
    {"PowerLine", kVX9OccupantTypePowerLine},
    {"Building", kVX9OccupantTypeBuilding},
    {"Flora", kVX9OccupantTypeFlora},
    {"Prop", kVX9OccupantTypeProp},
    {"Vehicle", kVX9OccupantTypeVehicle},
    {"Pedestrian", kVX9OccupantTypePedestrian},
    {"Aircraft", kVX9OccupantTypeAircraft},
    {"Watercraft", kVX9OccupantTypeWatercraft},
    {"Pylon", kVX9OccupantTypePylon},
    {"Fire", kVX9OccupantTypeFire},
    {"Automaton", kVX9OccupantTypeAutomaton},
    {"Construction", kVX9OccupantTypeConstruction},
    {"Foundation", kVX9OccupantTypeFoundation},
    {"LotBaseTexture", kVX9OccupantTypeLotBaseTexture},
    {"LotRetainingWall", kVX9OccupantTypeLotRetainingWall},
};

} // namespace

bool cVX9OccupantGroupOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant)
        return false;
    for (uint32 group : mGroups)
        if (occupant->IsOccupantGroup(group))
            return true;
    return false;
}

bool cVX9OccupantGroupOccupantFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    return WriteBase(stream) && WriteIds(stream, mGroups);
}

bool cVX9OccupantGroupOccupantFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    std::vector<uint32> groups;
    if (!stream.GetUint16(version) || version != kVersion || !ReadBase(stream) || !ReadIds(stream, groups))
        return false;
    mGroups.swap(groups);
    return true;
}

uint32 cVX9OccupantGroupOccupantFilter::GetKWCLSID() const {
    return kVX9OccupantGroupOccupantFilterCLSID;
}

void cVX9StringSpecificationOccupantFilter::BuildSpecification(const cIKWString& text) {
    std::vector<cJNString> words(kMaxWords);
    uint32 count = kMaxWords;
    JNParseDelimitedText(text.ToChar(), text.Strlen(), ' ', words.data(), count);
    words.resize(count);
    BuildSpecification(words);
}

void cVX9StringSpecificationOccupantFilter::BuildSpecification(const std::vector<cJNString>& words) {
    // Without an area word the box spans the whole city.
    std::fill(mMin, mMin + 3, kLowest);
    std::fill(mMax, mMax + 3, kHighest);
    mTypes.clear();
    mGroups.clear();
    mLevels.clear();
    auto setBox = [this](float x0, float y0, float z0, float x1, float y1, float z1) {
        mMin[0] = x0, mMin[1] = y0, mMin[2] = z0;
        mMax[0] = x1, mMax[1] = y1, mMax[2] = z1;
    };
    for (const cJNString& w : words) {
        const char* word = w.ToChar();
        int32 v[6] = {};
        if (StartsWith(word, "Position:")) {
            ReadInts(word + 9, 2, v);
            setBox(float(v[0]), kLowest, float(v[1]), float(v[0]), kHighest, float(v[1]));
        } else if (StartsWith(word, "Rect:")) {
            ReadInts(word + 5, 4, v);
            setBox(float(v[0]), kLowest, float(v[1]), float(v[2]), kHighest, float(v[3]));
        } else if (StartsWith(word, "BBox:")) {
            ReadInts(word + 5, 6, v);
            setBox(float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]));
        } else if (StartsWith(word, "CellRect:")) {
            ReadInts(word + 9, 4, v);
            setBox(v[0] * kCellSize, kLowest, v[1] * kCellSize, v[2] * kCellSize, kHighest, v[3] * kCellSize);
        } else if (StartsWith(word, "Cell:")) {
            ReadInts(word + 5, 2, v);
            setBox(v[0] * kCellSize, kLowest, v[1] * kCellSize, v[0] * kCellSize, kHighest, v[1] * kCellSize);
        }
        for (const tTypeWord& t : kTypeWords) {
            if (StartsWith(word, t.word)) {
                mTypes.push_back(t.type);
                break;
            }
        }
        if (word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            mGroups.push_back(JNAtoUint32HexA(word));
        if (StartsWith(word, "SurfaceLevel"))
            mLevels.push_back(kVX9ViewLevelSurface);
        if (StartsWith(word, "SubwayLevel"))
            mLevels.push_back(kVX9ViewLevelSubway);
        if (StartsWith(word, "PlumbingLevel"))
            mLevels.push_back(kVX9ViewLevelPlumbing);
    }
}

bool cVX9StringSpecificationOccupantFilter::GetOccupantsByBBox(std::list<cIVX9Occupant*>& out, uint32 limit) {
    return VX9GetOccupantsByBBox(out, mMin, mMax, this, limit);
}

bool cVX9StringSpecificationOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant)
        return false;
    if (!mTypes.empty() && !Contains(mTypes, occupant->GetType()))
        return false;
    if (!mGroups.empty() &&
        std::none_of(mGroups.begin(), mGroups.end(), [&](uint32 g) { return occupant->IsOccupantGroup(g); }))
        return false;
    return mLevels.empty() || Contains(mLevels, VX9GetOccupantViewLevel(occupant));
}

bool cVX9StringSpecificationOccupantFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kOwnVersion);
    for (float v : mMin)
        stream.SetFloat32(v);
    for (float v : mMax)
        stream.SetFloat32(v);
    return WriteIds(stream, mTypes) && WriteIds(stream, mGroups) && WriteIds(stream, mLevels);
}

bool cVX9StringSpecificationOccupantFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || (version != 1 && version != kOwnVersion))
        return false;
    if (version == 1)
        return !stream.GetError(); // an old record holds no specification
    float box[6];
    for (float& v : box)
        if (!stream.GetFloat32(v))
            return false;
    std::vector<uint32> types, groups, levels;
    if (!ReadIds(stream, types) || !ReadIds(stream, groups) || !ReadIds(stream, levels))
        return false;
    std::copy(box, box + 3, mMin);
    std::copy(box + 3, box + 6, mMax);
    mTypes.swap(types);
    mGroups.swap(groups);
    mLevels.swap(levels);
    return true;
}

uint32 cVX9StringSpecificationOccupantFilter::GetKWCLSID() const {
    return kVX9StringSpecificationOccupantFilterCLSID;
}

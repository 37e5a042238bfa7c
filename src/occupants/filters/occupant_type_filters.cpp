#include "occupants/filters/occupant_type_filters.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"

bool cVX9OccupantTypeFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!WriteBase(stream))
        return false;
    stream.SetUint32(mType);
    return !stream.GetError();
}

bool cVX9OccupantTypeFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion || !ReadBase(stream))
        return false;
    uint32 type = 0;
    if (!stream.GetUint32(type))
        return false;
    mType = type;
    return true;
}

uint32 cVX9OccupantTypeFilter::GetKWCLSID() const {
    return kVX9OccupantTypeFilterCLSID;
}

bool cVX9OccupantTypesFilter::IsOccupantTypeIncluded(uint32 type) {
    return mTypes.empty() || std::find(mTypes.begin(), mTypes.end(), type) != mTypes.end();
}

bool cVX9OccupantTypesFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    return WriteBase(stream) && WriteIds(stream, mTypes);
}

bool cVX9OccupantTypesFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    return stream.GetUint16(version) && version == kVersion && ReadBase(stream) && ReadIds(stream, mTypes);
}

uint32 cVX9OccupantTypesFilter::GetKWCLSID() const {
    return kVX9OccupantTypesFilterCLSID;
}

bool cVX9OccupantTypesFilterHashed::Write(cIKWOStream& stream) const {
    std::vector<uint32> sorted(mTypes.begin(), mTypes.end());
    std::sort(sorted.begin(), sorted.end());
    stream.SetUint16(kVersion);
    return WriteBase(stream) && WriteIds(stream, sorted);
}

bool cVX9OccupantTypesFilterHashed::Read(cIKWIStream& stream) {
    uint16 version = 0;
    std::vector<uint32> types;
    if (!stream.GetUint16(version) || version != kVersion || !ReadBase(stream) || !ReadIds(stream, types))
        return false;
    mTypes.insert(types.begin(), types.end());
    return true;
}

uint32 cVX9OccupantTypesFilterHashed::GetKWCLSID() const {
    return kVX9OccupantTypesFilterHashedCLSID;
}

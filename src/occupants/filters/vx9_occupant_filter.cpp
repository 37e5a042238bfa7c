#include "occupants/filters/vx9_occupant_filter.h"

#include "framework/object/game_class_ids.h"
#include "occupants/filters/occupant_queries.h"
#include "occupants/vx9_occupant_interface.h"

bool cVX9OccupantFilter::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9OccupantFilterIID)
        *out = static_cast<cIVX9OccupantFilter*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9OccupantFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVX9OccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    return occupant && IsOccupantTypeIncluded(occupant->GetType());
}

bool cVX9OccupantFilter::WriteBase(cIKWOStream& stream) {
    stream.SetUint16(kVersion);
    return !stream.GetError();
}

bool cVX9OccupantFilter::ReadBase(cIKWIStream& stream) {
    uint16 version = 0;
    return stream.GetUint16(version) && version == kVersion && !stream.GetError();
}

bool cVX9OccupantFilter::WriteIds(cIKWOStream& stream, const std::vector<uint32>& ids) {
    stream.SetUint32(static_cast<uint32>(ids.size()));
    for (uint32 id : ids)
        stream.SetUint32(id);
    return !stream.GetError();
}

bool cVX9OccupantFilter::ReadIds(cIKWIStream& stream, std::vector<uint32>& ids) {
    uint32 count = 0;
    if (!stream.GetUint32(count) || !stream.CheckCount(count, 4))
        return false;
    std::vector<uint32> read(count);
    for (uint32& id : read)
        if (!stream.GetUint32(id))
            return false;
    ids.swap(read);
    return true;
}

bool cVX9OccupantFilter::Write(cIKWOStream& stream) const {
    return WriteBase(stream);
}
bool cVX9OccupantFilter::Read(cIKWIStream& stream) {
    return ReadBase(stream);
}
uint32 cVX9OccupantFilter::GetKWCLSID() const {
    return kVX9OccupantFilterCLSID;
}

uint32 VX9GetOccupantViewLevel(cIVX9Occupant* occupant) {
    if (!occupant)
        return kVX9ViewLevelSurface;
    using namespace vx9occupantquery;
    uint32 level = kVX9ViewLevelSurface;
    cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
    if (Answers(occupant, kIVX9PipeOccupantIID) || Answers(occupant, kIVX9PipeConnectionOccupantIID) ||
        HasProperty(holder, kPropertyPlumbingObject))
        level = kVX9ViewLevelPlumbing;
    if (Answers(occupant, kIVX9SubwayOccupantIID) || Answers(occupant, kIVX9SubwayConnectionOccupantIID) ||
        InSubwayGroup(occupant) || HasProperty(holder, kPropertySubwayObject))
        level = kVX9ViewLevelSubway;
    if (level == kVX9ViewLevelSurface) {
        if (BoolProperty(holder, kPropertyUndergroundPlumbing))
            level = kVX9ViewLevelPlumbing;
        if (BoolProperty(holder, kPropertyUndergroundSubway))
            level = kVX9ViewLevelSubway;
        if (!BoolProperty(holder, kPropertyUnderground))
            level = kVX9ViewLevelSurface;
    }
    return level;
}

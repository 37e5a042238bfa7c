#include "occupants/filters/view_occupant_filters.h"

#include "framework/object/game_class_ids.h"
#include "occupants/filters/city_view_queries.h"
#include "occupants/filters/occupant_queries.h"
#include "occupants/vx9_occupant_interface.h"

using namespace vx9occupantquery;

bool cVX9DefaultOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!occupant || Answers(occupant, kIVX9UndergroundOccupantIID) ||
        Answers(occupant, kIVX9UndergroundConnectionOccupantIID) || InSubwayGroup(occupant))
        return false;
    return IsPropertyHolderIncluded(occupant->AsPropertyHolder());
}

bool cVX9DefaultOccupantFilter::IsPropertyHolderIncluded(cIVXPropertyHolder* holder) {
    if (HasProperty(holder, kPropertyPlumbingObject) || HasProperty(holder, kPropertySubwayObject))
        return false;
    return !BoolProperty(holder, kPropertyUnderground);
}

bool cVX9DefaultOccupantFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    return WriteBase(stream);
}

bool cVX9DefaultOccupantFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    return stream.GetUint16(version) && version == kVersion && ReadBase(stream);
}

uint32 cVX9DefaultOccupantFilter::GetKWCLSID() const {
    return kVX9DefaultOccupantFilterCLSID;
}

bool cVX9RealisticOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    if (!cVX9DefaultOccupantFilter::IsOccupantIncluded(occupant))
        return false;
    if (!mShowHiddenGroup && occupant->IsOccupantGroup(kGroupHiddenInRealisticView))
        return false;
    const uint32 type = occupant->GetType();
    if (type == kVX9OccupantTypeLotBaseTexture && !mShowEmptyLotBaseTextures &&
        Answers(occupant, kIVX9LotBaseTextureOccupantIID)) {
        float position[3];
        occupant->GetPosition(position);
        uint32 state = 0;
        if (VX9LotStateAtPosition(position[0], position[2], state) && state == kVX9LotStateEmpty)
            return false;
    }
    if (type == kVX9OccupantTypeProp && !mShowSignsAndTextDecals &&
        (Answers(occupant, kIVX9SignpostOccupantIID) || Answers(occupant, kIVX9TextDecalOccupantIID)))
        return false;
    return true;
}

bool cVX9RealisticOccupantFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kRealisticVersion);
    stream.SetUint8(mShowEmptyLotBaseTextures ? 1 : 0);
    stream.SetUint8(mShowHiddenGroup ? 1 : 0);
    stream.SetUint8(mShowSignsAndTextDecals ? 1 : 0);
    return !stream.GetError() && WriteDefault(stream);
}

bool cVX9RealisticOccupantFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version < 3)
        return false;
    uint8 first = 0, second = 0, third = 0;
    if (!stream.GetUint8(first) || !stream.GetUint8(second))
        return false;
    if (version >= 4) {
        if (!stream.GetUint8(third))
            return false;
    } else {
        third = second;
    }
    if (!ReadDefault(stream))
        return false;
    mShowEmptyLotBaseTextures = first != 0;
    mShowHiddenGroup = second != 0;
    mShowSignsAndTextDecals = third != 0;
    return true;
}

uint32 cVX9RealisticOccupantFilter::GetKWCLSID() const {
    return kVX9RealisticOccupantFilterCLSID;
}

bool cVX9NetworkOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    uint32 flags = 0;
    return Answers(occupant, kIVX9NetworkOccupantIID) && VX9NetworkFlagsOf(occupant, flags) &&
           (flags & mNetworkMask) != 0;
}

bool cVX9NetworkOccupantFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kOwnVersion);
    stream.SetUint32(mNetworkMask);
    return !stream.GetError();
}

bool cVX9NetworkOccupantFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint32 mask = 0;
    if (!stream.GetUint16(version) || version != kOwnVersion || !stream.GetUint32(mask))
        return false;
    mNetworkMask = mask;
    return true;
}

uint32 cVX9NetworkOccupantFilter::GetKWCLSID() const {
    return kVX9NetworkOccupantFilterCLSID;
}

bool cVX9ViewLevelOccupantFilter::IsOccupantIncluded(cIVX9Occupant* occupant) {
    return occupant && VX9GetOccupantViewLevel(occupant) == mViewLevel;
}

bool cVX9ViewLevelOccupantFilter::Write(cIKWOStream& stream) const {
    stream.SetUint16(kOwnVersion);
    stream.SetUint8(static_cast<uint8>(mViewLevel));
    return !stream.GetError();
}

bool cVX9ViewLevelOccupantFilter::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint8 level = 0;
    if (!stream.GetUint16(version) || version != kOwnVersion || !stream.GetUint8(level))
        return false;
    mViewLevel = level;
    return true;
}

uint32 cVX9ViewLevelOccupantFilter::GetKWCLSID() const {
    return kVX9ViewLevelOccupantFilterCLSID;
}

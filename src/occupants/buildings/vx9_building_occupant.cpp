#include "occupants/buildings/vx9_building_occupant.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "occupants/buildings/building_type_source.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/occupant_messages.h"
#include "props/strings/vx9_load_string.h"
#include "util/text/jn_string.h"

namespace {

const cJNString& EmptyName() {
    static const cJNString empty;
    return empty;
}

} // namespace

cVX9BuildingOccupant::cVX9BuildingOccupant() : tVX9LotOccupant(kVX9OccupantTypeBuilding) {}

void cVX9BuildingOccupant::SetBoundingBox(const float* min3, const float* max3) {
    std::copy(min3, min3 + 3, mMin);
    std::copy(max3, max3 + 3, mMax);
}

void cVX9BuildingOccupant::GetBoundingBox(float min[3], float max[3]) const {
    std::copy(mMin, mMin + 3, min);
    std::copy(mMax, mMax + 3, max);
}

void cVX9BuildingOccupant::GetPosition(float out[3]) const {
    out[0] = (mMin[0] + mMax[0]) * 0.5f;
    out[1] = mMin[1];
    out[2] = (mMin[2] + mMax[2]) * 0.5f;
}

void cVX9BuildingOccupant::SetPosition(const float in[3]) {
    const float halfWidth = (mMax[0] - mMin[0]) * 0.5f;
    const float height = mMax[1] - mMin[1];
    const float halfLength = (mMax[2] - mMin[2]) * 0.5f;
    mMin[0] = in[0] - halfWidth;
    mMax[0] = in[0] + halfWidth;
    mMin[1] = in[1];
    mMax[1] = in[1] + height;
    mMin[2] = in[2] - halfLength;
    mMax[2] = in[2] + halfLength;
}

const cIVX9BuildingOccupant::BuildingProfile& cVX9BuildingOccupant::GetBuildingProfile() const {
    static const BuildingProfile empty;
    const tVX9BuildingTypeSource* source = VX9GetBuildingTypeSource();
    const BuildingProfile* profile = source && source->profile ? source->profile(mBuildingType) : nullptr;
    return profile ? *profile : empty;
}

const cJNString& cVX9BuildingOccupant::GetBuildingName() const {
    const tVX9BuildingTypeSource* source = VX9GetBuildingTypeSource();
    const cJNString* name = source && source->buildingName ? source->buildingName(mBuildingType) : nullptr;
    return name ? *name : EmptyName();
}

const cJNString& cVX9BuildingOccupant::GetExemplarName() const {
    const tVX9BuildingTypeSource* source = VX9GetBuildingTypeSource();
    const cJNString* name = source && source->exemplarName ? source->exemplarName(mBuildingType) : nullptr;
    return name ? *name : EmptyName();
}

bool cVX9BuildingOccupant::SetLit(bool on) {
    if (IsLit() == on)
        return on;
    mLit = static_cast<uint8>(mLit ^ 1);
    VX9PostObjectMessage(kVX9MsgBuildingLitChanged, AsOccupant());
    return true;
}

// The name goes into the building's own properties; the exemplar it shares with every building of
// its type is never written.
void cVX9BuildingOccupant::SetName(const cIKWString& name) {
    cVXPropertyHolder::AddProperty(kVX9PropertyBuildingUserName, name, false);
    PostOccupantMessage(kVX9MsgOccupantChanged, 0);
}

bool cVX9BuildingOccupant::GetName(cIKWString& name) const {
    if (GetProperty(kVX9PropertyBuildingUserName, name))
        return true;
    if (VX9LoadExemplarString(name, const_cast<cVX9BuildingOccupant*>(this),
                              kVX9PropertyBuildingLocalisedName, nullptr))
        return true;
    return GetProperty(kVX9PropertyExemplarName, name);
}

bool cVX9BuildingOccupant::Init() {
    if (IsInitialized())
        return true;
    cVX9Occupant::Init();
    return true;
}

void cVX9BuildingOccupant::PostOccupantMessage(uint32 type, uint32 extra) {
    cVX9Occupant::PostOccupantMessage(type, extra);
    if (type == kVX9MsgOccupantInserted || type == kVX9MsgOccupantRemoved)
        VX9DeliverOccupantMessage(
            this, type == kVX9MsgOccupantInserted ? kVX9MsgBuildingInserted : kVX9MsgBuildingRemoved,
            IsFlagSet(kVX9OccupantFlagVisible), mType, extra, false);
}

bool cVX9BuildingOccupant::Write(cIKWOStream& stream) const {
    if (!WriteHead(stream, kStoredVersion))
        return false;
    stream.SetUint32(mBuildingType);
    stream.SetUint8(mLit);
    for (float v : mMin)
        stream.SetFloat32(v);
    for (float v : mMax)
        stream.SetFloat32(v);
    stream.SetSint8(mOrientation);
    stream.SetFloat32(mCompletion.value);
    return !stream.GetError();
}

bool cVX9BuildingOccupant::Read(cIKWIStream& stream) {
    if (!ReadHead(stream, kStoredVersion))
        return false;
    uint32 type = 0;
    uint8 lit = 0;
    float min[3] = {}, max[3] = {}, completion = 0.0f;
    int8 orientation = 0;
    bool ok = stream.GetUint32(type) && stream.GetUint8(lit);
    for (float& v : min)
        ok = ok && stream.GetFloat32(v);
    for (float& v : max)
        ok = ok && stream.GetFloat32(v);
    ok = ok && stream.GetSint8(orientation) && stream.GetFloat32(completion);
    if (!ok || stream.GetError())
        return false;
    mBuildingType = type;
    mLit = lit;
    std::copy(min, min + 3, mMin);
    std::copy(max, max + 3, mMax);
    mOrientation = ClampOrientation(orientation);
    mCompletion = VX9Percentage(completion);
    return true;
}

uint32 cVX9BuildingOccupant::GetKWCLSID() const {
    return kVX9BuildingOccupantCLSID;
}

int32 cVX9BuildingOccupant::ConvertZoneToDensity(int32 zoneType) {
    static constexpr int32 kDensity[10] = {0, 1, 2, 3, 1, 2, 3, 3, 3, 3};
    return zoneType <= 0 || zoneType >= 10 ? 0 : kDensity[zoneType];
}

cIKWUnknown* KWCOM_CreatecVX9BuildingOccupant() {
    return static_cast<cIVX9Occupant*>(new cVX9BuildingOccupant);
}

uint32 KWCOM_cVX9BuildingOccupantCLSID() {
    return kVX9BuildingOccupantCLSID;
}

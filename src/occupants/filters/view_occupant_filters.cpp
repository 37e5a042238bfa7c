#include "occupants/filters/view_occupant_filters.h"

#include "city/city/vx9_city_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_occupant_interface.h"
#include "occupants/filters/occupant_queries.h"
#include "occupants/lots/vx9_lot_base_texture_occupant_interface.h"
#include "occupants/vx9_occupant_interface.h"

using namespace vx9occupantquery;

namespace {

// Whether the occupant stands on a lot without a building: the city gives the cell under its
// position and the lot manager the lot on that cell. No city, no lot manager or no lot: false.
bool OnEmptyLot(cIVX9Occupant* occupant) {
    const cIVX9City* city = QP::spCity;
    const cIVX9LotManager* lots = QP::spLotManager;
    if (!city || !lots)
        return false;
    float position[3];
    occupant->GetPosition(position);
    int32 x = 0, z = 0;
    city->PositionToCell(position[0], position[2], x, z);
    const cIVX9Lot* lot = lots->GetLot(x, z, false);
    return lot && lot->GetState() == kVX9LotStateEmpty;
}

} // namespace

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
        Answers(occupant, kIVX9LotBaseTextureOccupantIID) && OnEmptyLot(occupant))
        return false;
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
    cJNAutoRefCount<cIVX9NetworkOccupant> network;
    return occupant && occupant->QueryInterface(kIVX9NetworkOccupantIID, network.AsPPVoidParam()) && network &&
           (network->GetNetworkFlag() & mNetworkMask) != 0;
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

#include "occupants/flora/vx9_flora_occupant.h"

#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "sim/services/vx9_flora_simulator_interface.h"

cJNFastAllocator<cVX9FloraOccupant> cVX9FloraOccupant::sAllocator;

cVX9FloraOccupant::cVX9FloraOccupant() {
    mType = kVX9OccupantTypeFlora;
    mFlags.store(static_cast<uint8>(mFlags.load(std::memory_order_relaxed) | kVX9OccupantFlagFlora),
                 std::memory_order_relaxed);
}

cVX9FloraOccupant::~cVX9FloraOccupant() {
    if (mStaticData)
        mStaticData->Detach();
}

bool cVX9FloraOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9FloraOccupantIID || iid == kVX9FloraOccupantCLSID) {
        *out = static_cast<cIVX9FloraOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9Occupant::QueryInterface(iid, out);
}

void cVX9FloraOccupant::SetStaticFloraData(cVX9StaticFloraData* data) {
    if (data == mStaticData)
        return;
    if (data)
        data->Attach();
    cVX9StaticFloraData* old = mStaticData;
    mStaticData = data;
    if (old)
        old->Detach();
    SetDefaultExemplar(data ? data->GetExemplar() : nullptr);
}

void cVX9FloraOccupant::GetPosition(float out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = mPosition[i];
}

void cVX9FloraOccupant::SetPosition(const float in[3]) {
    for (int i = 0; i < 3; ++i)
        mPosition[i] = in[i];
}

void cVX9FloraOccupant::GetBoundingBox(float min[3], float max[3]) const {
    if (!mStaticData && QP::spFloraSim) {
        if (cVX9StaticFloraData* data = QP::spFloraSim->GetStaticFloraData(mFloraType))
            const_cast<cVX9FloraOccupant*>(this)->SetStaticFloraData(data);
    }
    const float r = mStaticData ? mStaticData->GetHalfWidth() : 1.0f;
    const float h = mStaticData ? mStaticData->GetHeight() : 1.0f;
    min[0] = mPosition[0] - r;
    min[1] = mPosition[1];
    min[2] = mPosition[2] - r;
    max[0] = mPosition[0] + r;
    max[1] = mPosition[1] + h;
    max[2] = mPosition[2] + r;
}

bool cVX9FloraOccupant::GetLotTag(uint32& tag) const {
    if (mLotTag == kVX9FloraNoLotTag)
        return false;
    tag = mLotTag;
    return true;
}

bool cVX9FloraOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9Occupant::Write(stream))
        return false;
    stream.SetUint32(mFloraType);
    for (float v : mPosition)
        stream.SetFloat32(v);
    stream.SetUint32(mBirthDate);
    stream.SetUint32(mLastSeedingDate);
    stream.SetSint8(mState);
    stream.SetUint8(mOrientation);
    stream.SetUint32(mLotTag);
    return !stream.GetError();
}

// The fields are read whole before any is taken, so a damaged record leaves the plant as it was
// (apart from what the occupant base itself took).
bool cVX9FloraOccupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9Occupant::Read(stream))
        return false;
    uint32 floraType = 0, birth = 0, seeding = 0, lotTag = 0;
    float position[3] = {};
    int8 state = 0;
    uint8 orientation = 0;
    if (!stream.GetUint32(floraType) || !stream.GetFloat32(position[0]) || !stream.GetFloat32(position[1]) ||
        !stream.GetFloat32(position[2]) || !stream.GetUint32(birth) || !stream.GetUint32(seeding) ||
        !stream.GetSint8(state) || !stream.GetUint8(orientation) || !stream.GetUint32(lotTag))
        return false;
    mFloraType = floraType;
    SetPosition(position);
    mBirthDate = birth;
    mLastSeedingDate = seeding;
    mState = state;
    mOrientation = orientation;
    mLotTag = lotTag;
    return !stream.GetError();
}

uint32 cVX9FloraOccupant::GetKWCLSID() const {
    return kVX9FloraOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9FloraOccupant() {
    cVX9FloraOccupant* plant = new cVX9FloraOccupant;
    return plant ? static_cast<cIVX9Occupant*>(plant) : nullptr;
}
uint32 KWCOM_cVX9FloraOccupantCLSID() {
    return kVX9FloraOccupantCLSID;
}

#include "sim/demand/vx9_demand.h"

#include <bit>
#include <cmath>

#include "sim/sim_post.h"

namespace {

constexpr uint32 kDemandClassId = 0x8990C12D;
const float kUnboundedMax = std::bit_cast<float>(uint32(0x7E7FFFFF));
const float kUnboundedMin = std::bit_cast<float>(uint32(0xFE7FFFFF));

int32 ToPerMille(double value, bool round) {
    if (!std::isfinite(value))
        return 0;
    value = round ? std::nearbyint(value) : std::trunc(value);
    return value > 1000 ? 1000 : value < -1000 ? -1000 : int32(value);
}

} // namespace

cIKWUnknown* KWCOM_CreatecVX9Demand() { return static_cast<cIVX9Demand*>(new cVX9Demand); }

cVX9Demand::cVX9Demand() : mMaximum(kUnboundedMax), mMinimum(kUnboundedMin) {}

bool cVX9Demand::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9DemandIID || iid == kDemandClassId)
        *out = static_cast<cIVX9Demand*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9Demand::Release() {
    if (mRefCount <= 1) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9Demand::GetKWCLSID() const { return kDemandClassId; }

void cVX9Demand::ResetValues() {
    mId = 0;
    mSupply = mDemand = mNewSupply = mNewDemand = 0;
    mReserved[0] = mReserved[1] = 0;
    mMaximum = kUnboundedMax;
    mMinimum = kUnboundedMin;
    mActive = 0;
    mReservedFlag = 1;
    mEconomy = mTax = 0;
    mCap = kVX9PercentageZero;
}

bool cVX9Demand::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (!mLoaded)
        ResetValues();
    return true;
}

bool cVX9Demand::Shutdown() {
    mInitialised = false;
    return true;
}

void cVX9Demand::SetActiveDemandMax(float value) {
    mMaximum = value;
    if (mMaximum < mMinimum)
        mMaximum = mMinimum;
}

void cVX9Demand::SetActiveDemandMin(float value) {
    mMinimum = value;
    if (mMinimum > mMaximum)
        mMinimum = mMaximum;
}

int32 cVX9Demand::PerMille(bool round) const {
    // A limit of 0 gives a per-mille of 0.
    if (mActive < 0)
        return mMinimum == 0 ? 0 : ToPerMille(-1000.0 * double(mActive) / double(mMinimum), round);
    return mMaximum == 0 ? 0 : ToPerMille(1000.0 * double(mActive) / double(mMaximum), round);
}

void cVX9Demand::Post(int32 perMille) const {
    sVX9SimPost post;
    post.type = kVX9MsgDemandChanged;
    post.object = const_cast<cIVX9Demand*>(static_cast<const cIVX9Demand*>(this));
    post.hasData1 = true;
    post.data1 = mId;
    post.data2 = uint32(perMille);
    VX9SimPost(post);
}

void cVX9Demand::CalculateActiveDemand(bool) {
    float x = mDemand - mSupply;
    if (x > mMaximum)
        x = mMaximum;
    else if (x < mMinimum)
        x = mMinimum;
    const float m = mEconomy + mTax;
    x = x + std::min(m * mMaximum, m * mDemand);
    if (x > mMaximum)
        x = mMaximum;
    else if (x < mMinimum)
        x = mMinimum;
    const float capped = mMaximum * (1.0f - mCap.value);
    if (x > capped)
        x = capped;
    if (x < mMinimum)
        x = mMinimum;
    mActive = x;
    Post(PerMille(true));
}

bool cVX9Demand::EndOfCycle() {
    const bool changed = mNewSupply != 0.0f || mNewDemand != 0.0f;
    mSupply += mNewSupply;
    mDemand += mNewDemand;
    mNewSupply = mNewDemand = 0;
    CalculateActiveDemand(false);
    return changed;
}

bool cVX9Demand::SimulationBegin() {
    if (!mLoaded)
        CalculateActiveDemand(false);
    Post(PerMille(false));
    return true;
}

bool cVX9Demand::Write(cIKWOStream& s) const {
    s.SetUint16(kVX9DemandRecordVersion);
    s.SetUint32(mId);
    for (float v : {mSupply, mDemand, mNewSupply, mNewDemand, mReserved[0], mReserved[1], mMinimum, mMaximum, mActive})
        s.SetFloat32(v);
    s.SetUint8(mReservedFlag);
    s.SetFloat32(mEconomy);
    s.SetFloat32(mTax);
    s.SetFloat32(mCap.value);
    return !s.GetError();
}

bool cVX9Demand::Read(cIKWIStream& s) {
    uint16 version = 0;
    if (!s.GetUint16(version))
        return false;
    mLoaded = true;
    if (version > kVX9DemandRecordVersion)
        return false;
    uint32 id = 0;
    float v[9];
    uint8 flag = 0;
    float economy = 0, tax = 0, cap = 0;
    bool ok = s.GetUint32(id);
    for (float& f : v)
        ok = ok && s.GetFloat32(f);
    ok = ok && s.GetUint8(flag) && s.GetFloat32(economy) && s.GetFloat32(tax);
    if (version == 1) {
        uint8 percent = 0;
        ok = ok && s.GetUint8(percent);
        cap = float(percent) * 0.01f;
    } else {
        ok = ok && s.GetFloat32(cap);
    }
    if (!ok || s.GetError())
        return false;
    mId = id;
    mSupply = v[0];
    mDemand = v[1];
    mNewSupply = v[2];
    mNewDemand = v[3];
    mReserved[0] = v[4];
    mReserved[1] = v[5];
    mMinimum = v[6];
    mMaximum = v[7];
    if (mMinimum > mMaximum)
        mMinimum = mMaximum;
    mActive = v[8];
    mReservedFlag = flag;
    mEconomy = economy;
    mTax = tax;
    mCap = cap;
    return true;
}

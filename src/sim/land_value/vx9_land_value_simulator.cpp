#include "sim/land_value/vx9_land_value_simulator.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "city/city/vx9_city_interface.h"
#include "city/history/vx9_history_warehouse.h"
#include "city/maps/vx9_map_utilities.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_zone_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/frame/sim_hold.h"
#include "sim/frame/sim_record_reader.h"
#include "sim/land_value/land_value_seams.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_types.h"

namespace {

constexpr uint32 kIntrinsicMapID = 0x89D5BB39, kTotalMapID = 0x89D5BB51, kWorkMapID = 0x89D5BB60;
constexpr uint32 kSlopeMapID = 0x49D5BB6F;
constexpr int32 kSlopeTractSize = 8;
constexpr uint32 kMsgZoneChanged = 0x07699455;
// The grant of a day message.
constexpr uint32 kDayMilliseconds = 5;

template <typename T> void Drop(cVX9SimGrid<T>*& grid) {
    if (grid) {
        grid->Shutdown();
        grid->Release();
        grid = nullptr;
    }
}

template <typename T> cVX9SimGrid<T>* MakeGrid(uint32 typeTag, int32 tractSize, uint32 instance) {
    auto* grid = new cVX9SimGrid<T>(typeTag);
    grid->AddRef();
    try {
        grid->Init();
        grid->SetTractSize(tractSize);
        grid->SetInstanceID(instance);
    } catch (...) {
        grid->Release();
        throw;
    }
    return grid;
}

uint8 Saturate(int64 value) {
    return uint8(std::clamp<int64>(value, 0, 255));
}

// The integer part of a float within the range of an int32 (0 for a value that is no number).
int32 Truncate(float value) {
    if (std::isnan(value))
        return 0;
    return int32(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

} // namespace

cIKWUnknown* KWCOM_CreatecVX9LandValueSimulator() {
    return static_cast<cIVX9LandValueSimulator*>(new (std::nothrow) cVX9LandValueSimulator);
}
uint32 KWCOM_cVX9LandValueSimulatorCLSID() {
    return kVX9LandValueSimulatorCLSIDValue;
}

cVX9LandValueSimulator::cVX9LandValueSimulator() {
    mDeveloperCursor = mDeveloperWeights.end();
}

cVX9LandValueSimulator::~cVX9LandValueSimulator() {
    Shutdown();
    ReleaseMaps();
}

bool cVX9LandValueSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9LandValueSimulatorIID)
        *out = static_cast<cIVX9LandValueSimulator*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9LandValueSimulator::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVX9LandValueSimulator::ReadSimulatorTunableValues() {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(kExemplarTypeID, kVX9LandValueTuningGroup, kVX9LandValueTuningInstance);
    if (!rm || !rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    uint8 tractSize = uint8(mTractSize);
    // A tract size that is not a power of two from 1 to 64 keeps the current one.
    if (cVXPropertyHelp::GetPropertyValue(h, 0x47E2C200, tractSize) && tractSize >= 1 && tractSize <= 64 &&
        (tractSize & (tractSize - 1)) == 0)
        mTractSize = tractSize;
    std::vector<uint8> bytes;
    if (cVXPropertyHelp::GetPropertyValue(h, 0x47E2C300, bytes) && !bytes.empty())
        mLandBase = bytes[0];
    if (cVXPropertyHelp::GetPropertyValue(h, 0x47E2C301, bytes) && bytes.size() >= 2) {
        mThresholds[0] = bytes[0];
        mThresholds[1] = bytes[1];
    }
    if (cVXPropertyHelp::GetPropertyValue(h, 0x47E2C310, bytes) && bytes.size() >= 2) {
        mWaterValue = bytes[0];
        mWaterRadius = bytes[1];
    }
    auto readCurve = [&](uint32 id, std::unique_ptr<cVX9ResponseCurve>& curve) {
        std::vector<float> points;
        if (!cVXPropertyHelp::GetPropertyValue(h, id, points) || points.size() < 2) {
            curve.reset();
            return;
        }
        auto made = std::make_unique<cVX9ResponseCurve>();
        if (made->SetResponseCurveData(points.data(), uint32(points.size())))
            curve = std::move(made);
        else
            curve.reset();
    };
    readCurve(0x47E2C320, mAltitudeCurve);
    readCurve(0x47E2C332, mDesirabilityCurve);
    std::vector<uint32> types;
    std::vector<float> weights;
    cVXPropertyHelp::GetPropertyValue(h, 0x47E2C330, types);
    cVXPropertyHelp::GetPropertyValue(h, 0x47E2C331, weights);
    // Lists of different lengths: the shorter length. Entries are added or overwritten.
    for (size_t i = 0; i < std::min(types.size(), weights.size()); ++i)
        if (std::isfinite(weights[i]))
            mDeveloperWeights[types[i]] = weights[i];
    mDeveloperCursor = mDeveloperWeights.end();
}

void cVX9LandValueSimulator::CreateMissingMaps() {
    if (!mIntrinsic)
        mIntrinsic = MakeGrid<uint8>(kVX9SimGridUint8CLSID, mTractSize, kIntrinsicMapID);
    if (!mTotal)
        mTotal = MakeGrid<uint8>(kVX9SimGridUint8CLSID, mTractSize, kTotalMapID);
    // The work map is never saved; it follows the tract size of the maps it works for.
    if (!mWork)
        mWork = MakeGrid<uint8>(kVX9SimGridUint8CLSID, mIntrinsic->GetTractSize(), kWorkMapID);
    if (!mSlope)
        mSlope = MakeGrid<float>(kVX9SimGridFloat32CLSID, kSlopeTractSize, kSlopeMapID);
}

void cVX9LandValueSimulator::ReleaseMaps() {
    Drop(mIntrinsic);
    Drop(mTotal);
    Drop(mWork);
    Drop(mSlope);
}

bool cVX9LandValueSimulator::Init() {
    if (mInitialised)
        return true;
    if (!mTerrain)
        VX9SimHold(mTerrain, QP::spTerrain);
    if (!mZones)
        VX9SimHold(mZones, QP::spZoneManager);
    ReadSimulatorTunableValues();
    CreateMissingMaps();
    // The work map is sized from the city; maps loaded over other tracts than it (a damaged file,
    // or one of another city) are made again, blank, for a pass to fill: the pass copies whole
    // maps between them.
    bool fits = true;
    for (const cVX9SimGrid<uint8>* map : {mIntrinsic, mTotal})
        fits = fits && map->GetTractCountX() == mWork->GetTractCountX() &&
               map->GetTractCountZ() == mWork->GetTractCountZ();
    if (!fits) {
        Drop(mIntrinsic);
        Drop(mTotal);
        Drop(mWork);
        CreateMissingMaps();
        mLoaded = false;
    }
    // A new city starts its first pass at once. A loaded one has its maps: it waits, as the city
    // it was saved from did, for a month that finds it needing an update (the record keeps no
    // pass under way, only that one was due, which is the dirty flag).
    mStep = mLoaded ? int32(kStepComplete) : 0;
    mNext = 0;
    const int32 maxHeight = mTerrain ? Truncate(mTerrain->MaxAllowedHeight()) : 0;
    // At least one bucket, so that the clamp to the last one always has one.
    mHistogram.assign(size_t(std::max(maxHeight >> 5, 1)), 0);
    if (QP::spHistoryWarehouse)
        QP::spHistoryWarehouse->SetHistoryDataQueueLength(kVX9LandValueHistoryKey, 1);
    // No begin agent: the simulation's begin message would do nothing here, and a loaded city
    // would spend a turn of the scheduler on it that the city it was saved from never had, moving
    // the idle agents on by one more step.
    mRegistration.Register(this, "cVX9LandValueSimulator",
                           {kVX9IntervalIdle, kVX9IntervalDay, kVX9IntervalMonth}, kVX9AgentWhenEstablished,
                           {kVX9MsgOccupantInserted, kVX9MsgOccupantRemoved, kLNDMessageTerrainWaterChanged,
                            kLNDMessageTerrainHeightChanged, kMsgZoneChanged});
    mInitialised = true;
    return true;
}

bool cVX9LandValueSimulator::Shutdown() {
    // What an Init cut short by a failed allocation took is let go as well: each step below does
    // nothing when there is nothing to undo. The maps a record read before Init stay until then.
    mRegistration.Unregister();
    VX9SimHold<cILNDTerrain>(mTerrain, nullptr);
    VX9SimHold<cIVX9ZoneManager>(mZones, nullptr);
    if (!mInitialised)
        return true;
    mInitialised = false;
    ReleaseMaps();
    mAltitudeCurve.reset();
    mDesirabilityCurve.reset();
    return true;
}

int32 cVX9LandValueSimulator::GetLandValueType(int32 x, int32 z) const {
    const uint8 value = GetLandValue(x, z);
    return value < mThresholds[0] ? 1 : value < mThresholds[1] ? 2 : 3;
}

uint8 cVX9LandValueSimulator::GetLandValue(int32 x, int32 z) const {
    return mTotal ? mTotal->GetCellValue(x, z) : 0;
}

bool cVX9LandValueSimulator::TractIsLand(int32 tx, int32 tz) const {
    if (!mTerrain)
        return false;
    const int32 t = mWork->GetTractSize();
    const int32 lastX = mTerrain->CellCountX(), lastZ = mTerrain->CellCountZ();
    for (int32 x = std::max(tx * t, 0); x <= std::min(tx * t + t, lastX); ++x)
        for (int32 z = std::max(tz * t, 0); z <= std::min(tz * t + t, lastZ); ++z)
            if (mTerrain->IsLandVertex(uint32(x), uint32(z)))
                return true;
    return false;
}

bool cVX9LandValueSimulator::TractIsZoned(int32 tx, int32 tz) const {
    if (!mZones)
        return false;
    const int32 t = mWork->GetTractSize();
    for (int32 x = tx * t; x < tx * t + t; ++x)
        for (int32 z = tz * t; z < tz * t + t; ++z)
            if (mZones->GetZoneType(x, z) != 0)
                return true;
    return false;
}

float cVX9LandValueSimulator::TractAltitude(int32 tx, int32 tz) const {
    float x = 0.0f, z = 0.0f;
    mWork->TractCenterToPosition(tx, tz, x, z);
    return mTerrain ? mTerrain->GetAltitude(x, z) : 0.0f;
}

void cVX9LandValueSimulator::DoIdle(uint32 ms) {
    if (!mInitialised)
        return;
    switch (mStep) {
    case 0:
        mNext = 0;
        mStep = 1;
        break;
    case 1:
        Step1LandBase(ms);
        break;
    case 2:
        Step2WaterEffect();
        break;
    case 3:
        Step3Altitude(ms);
        break;
    case 5:
        Step5Slope(ms);
        break;
    case 4:
        Step4AltitudeEffect(ms);
        break;
    case 6:
        *mWork->GetGridData() = *mIntrinsic->GetGridData();
        mDeveloperCursor = mDeveloperWeights.begin();
        mStep = 7;
        break;
    case 7:
        Step7Developer();
        break;
    case 8:
        Step8Average(ms);
        break;
    default:
        break;
    }
}

void cVX9LandValueSimulator::Step1LandBase(uint32 ms) {
    const int32 cx = mWork->GetTractCountX(), total = cx * mWork->GetTractCountZ();
    cVX9SimWorkLimit limit(mPacing[1], ms);
    while (mNext < total) {
        const int32 tx = mNext % cx, tz = mNext / cx;
        mWork->SetTractValue(tx, tz, TractIsLand(tx, tz) ? mLandBase : 0);
        ++mNext;
        if (!limit.Continue())
            return;
    }
    mStep = 2;
}

void cVX9LandValueSimulator::Step2WaterEffect() {
    auto& rows = *mWork->GetGridData();
    const auto source = rows;
    cVX9MapUtilities::AddDistanceEffect(rows, mWork->GetTractCountX(), mWork->GetTractCountZ(), source, 0,
                                        float(mWaterRadius), float(mWaterValue), 0.0f);
    mMinAltitude = mTerrain ? mTerrain->MaxAllowedHeight() : 0.0f;
    mMaxAltitude = mTerrain ? mTerrain->MinAllowedHeight() : 0.0f;
    mNext = 0;
    mSum = 0;
    mCount = 0;
    mCountingAll = false;
    std::fill(mHistogram.begin(), mHistogram.end(), 0);
    mStep = 3;
}

void cVX9LandValueSimulator::Step3Altitude(uint32 ms) {
    const int32 cx = mWork->GetTractCountX(), total = cx * mWork->GetTractCountZ();
    cVX9SimWorkLimit limit(mPacing[3], ms);
    while (mNext < total) {
        const int32 tx = mNext % cx, tz = mNext / cx;
        ++mNext;
        if (TractIsLand(tx, tz)) {
            const float a = TractAltitude(tx, tz);
            mMinAltitude = std::min(mMinAltitude, a);
            mMaxAltitude = std::max(mMaxAltitude, a);
            if (mCountingAll || TractIsZoned(tx, tz)) {
                mSum = int64(float(mSum) + a);
                ++mCount;
                const int32 bucket = std::clamp(Truncate(a) >> 5, 0, int32(mHistogram.size()) - 1);
                ++mHistogram[size_t(bucket)];
            }
        }
        if (!limit.Continue())
            return;
    }
    if (mCount == 0 && !mCountingAll) {
        // No zoned land: the next call counts every land tract.
        mCountingAll = true;
        mNext = 0;
        mSum = 0;
        std::fill(mHistogram.begin(), mHistogram.end(), 0);
        return;
    }
    mAverageAltitude = mCount ? float(mSum) / float(mCount) : 0.0f;
    size_t mode = 0;
    for (size_t b = 1; b < mHistogram.size(); ++b)
        if (mHistogram[b] > mHistogram[mode])
            mode = b;
    mModeAltitude = std::min(std::max(32.0f * float(mode) + 16.0f, mMinAltitude), mMaxAltitude);
    SetUpAltitudeScale();
    mNext = 0;
    mStep = 5;
}

void cVX9LandValueSimulator::SetUpAltitudeScale() {
    mBase = std::min(mModeAltitude, mAverageAltitude);
    mRangeBelow = std::max(mBase - mMinAltitude, 1.0f);
    mRangeAbove = std::max(mMaxAltitude - mBase, 1.0f);
    mTop = 100;
    const float maxHeight = mTerrain ? mTerrain->MaxAllowedHeight() : 0.0f;
    if (mRangeAbove > 100.0f && maxHeight > 100.0f)
        mTop = std::min(Truncate(100.0f + 100.0f * (mRangeAbove - 100.0f) / (maxHeight - 100.0f)), 150);
}

void cVX9LandValueSimulator::Step5Slope(uint32 ms) {
    const int32 cx = mSlope->GetTractCountX(), total = cx * mSlope->GetTractCountZ();
    const int32 s = mSlope->GetTractShift();
    cIVX9LandValueSources* sources = VX9LandValueSourcesSlot();
    cVX9SimWorkLimit limit(mPacing[5], ms);
    while (mNext < total) {
        const int32 tx = mNext % cx, tz = mNext / cx;
        float slope = 0.0f;
        if (sources && !sources->GetAreaSlope(
                           cJNRect(tx << s, tz << s, ((tx + 1) << s) - 1, ((tz + 1) << s) - 1), slope))
            slope = 0.0f;
        mSlope->SetTractValue(tx, tz, std::isfinite(slope) ? slope : 0.0f);
        ++mNext;
        if (!limit.Continue())
            return;
    }
    mNext = 0;
    mStep = 4;
}

int32 cVX9LandValueSimulator::AltitudeScaleInput(int32 a) const {
    const float fa = float(a);
    if (fa < mMinAltitude)
        return 0;
    if (fa < mBase)
        return Truncate(50.0f * (fa - mMinAltitude) / mRangeBelow);
    return Truncate(50.0f + float(mTop - 50) * (fa - mBase) / mRangeAbove);
}

void cVX9LandValueSimulator::Step4AltitudeEffect(uint32 ms) {
    if (!mAltitudeCurve) {
        // Without the curve the land base and the water effect stand as they are.
        *mIntrinsic->GetGridData() = *mWork->GetGridData();
        mNext = 0;
        mStep = 6;
        return;
    }
    const int32 cx = mWork->GetTractCountX(), total = cx * mWork->GetTractCountZ();
    cVX9SimWorkLimit limit(mPacing[4], ms);
    while (mNext < total) {
        const int32 tx = mNext % cx, tz = mNext / cx;
        const int32 s = AltitudeScaleInput(Truncate(TractAltitude(tx, tz)));
        // The curve's output saturates to a byte rather than wrapping round.
        const int64 e = Saturate(Truncate(mAltitudeCurve->GetOutputValue(float(s))));
        mIntrinsic->SetTractValue(tx, tz, Saturate(int64(mWork->GetTractValue(tx, tz)) + e));
        ++mNext;
        if (!limit.Continue())
            return;
    }
    mNext = 0;
    mStep = 6;
}

uint8 cVX9LandValueSimulator::AddDesirability(uint8 value, float weight, int16 desirability) const {
    float x = float(desirability);
    if (mDesirabilityCurve)
        x = mDesirabilityCurve->GetOutputValue(x);
    const float sum = float(value) + weight * x;
    return uint8(std::clamp(Truncate(sum), 1, 255));
}

void cVX9LandValueSimulator::Step7Developer() {
    if (mDeveloperCursor == mDeveloperWeights.end()) {
        *mTotal->GetGridData() = *mWork->GetGridData();
        mNext = 0;
        mSum = 0;
        mCount = 0;
        mStep = 8;
        return;
    }
    const auto [type, weight] = *mDeveloperCursor;
    ++mDeveloperCursor;
    cIVX9LandValueSources* sources = VX9LandValueSourcesSlot();
    const cIVX9SimGrid<int16>* desirability = sources ? sources->GetDesirabilityMap(type) : nullptr;
    if (!desirability)
        return;
    const int32 workShift = mWork->GetTractShift(), dShift = desirability->GetTractShift();
    const int32 cx = mWork->GetTractCountX(), cz = mWork->GetTractCountZ();
    for (int32 tx = 0; tx < cx; ++tx)
        for (int32 tz = 0; tz < cz; ++tz) {
            int32 d = 0;
            if (workShift == dShift) {
                d = desirability->GetTractValue(tx, tz);
            } else if (workShift > dShift) {
                const int32 k = workShift - dShift;
                int32 sum = 0;
                for (int32 i = 0; i < (1 << k); ++i)
                    for (int32 j = 0; j < (1 << k); ++j)
                        sum += desirability->GetTractValue((tx << k) + i, (tz << k) + j);
                d = (sum >> k) >> k;
            } else {
                const int32 k = dShift - workShift;
                d = desirability->GetTractValue(tx >> k, tz >> k);
            }
            mWork->SetTractValue(tx, tz, AddDesirability(mWork->GetTractValue(tx, tz), weight, int16(d)));
        }
}

void cVX9LandValueSimulator::Step8Average(uint32 ms) {
    const int32 cx = mTotal->GetTractCountX(), total = cx * mTotal->GetTractCountZ();
    cVX9SimWorkLimit limit(mPacing[8], ms);
    while (mNext < total) {
        const int32 tx = mNext % cx, tz = mNext / cx;
        if (TractIsLand(tx, tz) && (mCountingAll || TractIsZoned(tx, tz))) {
            mSum += mTotal->GetTractValue(tx, tz);
            ++mCount;
        }
        ++mNext;
        if (!limit.Continue())
            return;
    }
    mAverageLandValue = mCount ? uint8(mSum / mCount) : 0;
    if (QP::spHistoryWarehouse)
        QP::spHistoryWarehouse->RecordHistoryData(kVX9LandValueHistoryKey, mAverageLandValue);
    mStep = kStepComplete;
    if (cIKWMessageServer2* server = QP::spMS2) {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kVX9MsgLandValuePassDone);
        server->MessagePost(message, false);
    }
}

bool cVX9LandValueSimulator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    switch (message->GetType()) {
    case kVX9MsgSimulatorIdle: {
        cJNAutoRefCount<cIKWMessage2Standard> standard;
        message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam());
        DoIdle(standard ? standard->GetData3() : 0);
        break;
    }
    case kVX9MsgSimulatorDay:
        DoIdle(kDayMilliseconds);
        break;
    case kVX9MsgSimulatorMonth:
        if (mDirty && mStep == kStepComplete) {
            mDirty = false;
            mStep = 0;
        }
        break;
    case kVX9MsgOccupantInserted:
    case kVX9MsgOccupantRemoved:
    case kMsgZoneChanged:
    case kLNDMessageTerrainHeightChanged:
    case kLNDMessageTerrainWaterChanged:
        mDirty = true;
        break;
    default:
        break;
    }
    return true;
}

bool cVX9LandValueSimulator::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    VX9WriteKWSerializable(stream, static_cast<const cIVX9SimGrid<uint8>*>(mIntrinsic));
    VX9WriteKWSerializable(stream, static_cast<const cIVX9SimGrid<uint8>*>(mTotal));
    VX9WriteKWSerializable(stream, static_cast<const cIVX9SimGrid<float>*>(mSlope));
    stream.SetUint8(mDirty || mStep != kStepComplete ? 1 : 0);
    stream.SetUint8(mAverageLandValue);
    stream.SetFloat32(mAverageAltitude);
    return !stream.GetError();
}

namespace {

// A map read back from a record: kept only when it is a grid of the expected kind.
template <typename T> cVX9SimGrid<T>* ReadMap(cIKWIStream& stream, uint32 typeTag, bool& ok) {
    cIKWUnknown* read = nullptr;
    if (!ok || !VX9ReadKWSerializable(stream, kIVX9SimGridIID, reinterpret_cast<void**>(&read), false)) {
        ok = false;
        return nullptr;
    }
    if (!read)
        return nullptr;
    // The interface id is shared by every element type; the class id tells the element type.
    cJNAutoRefCount<cIKWSerializable> serial;
    if (!read->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
        serial->GetKWCLSID() != typeTag) {
        read->Release();
        ok = false;
        return nullptr;
    }
    return static_cast<cVX9SimGrid<T>*>(reinterpret_cast<cIVX9SimGrid<T>*>(read));
}

} // namespace

bool cVX9LandValueSimulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!VX9ReadSimVersion(stream, kStoredVersion, kStoredVersion, version))
        return false;
    bool ok = true;
    cVX9SimGrid<uint8>* intrinsic = ReadMap<uint8>(stream, kVX9SimGridUint8CLSID, ok);
    cVX9SimGrid<uint8>* total = ReadMap<uint8>(stream, kVX9SimGridUint8CLSID, ok);
    cVX9SimGrid<float>* slope = ReadMap<float>(stream, kVX9SimGridFloat32CLSID, ok);
    uint8 needsUpdate = 0, average = 0;
    float altitude = 0.0f;
    ok = ok && stream.GetUint8(needsUpdate) && stream.GetUint8(average) && stream.GetFloat32(altitude) &&
         needsUpdate <= 1 && std::isfinite(altitude) && !stream.GetError();
    // The intrinsic and total maps work tract for tract together.
    if (ok && intrinsic && total &&
        (intrinsic->GetTractSize() != total->GetTractSize() ||
         intrinsic->GetTractCountX() != total->GetTractCountX() ||
         intrinsic->GetTractCountZ() != total->GetTractCountZ()))
        ok = false;
    if (ok && (intrinsic == nullptr) != (total == nullptr))
        ok = false;
    if (!ok) {
        for (auto* grid : {intrinsic, total})
            if (grid)
                grid->Release();
        if (slope)
            slope->Release();
        return false;
    }
    ReleaseMaps();
    mIntrinsic = intrinsic;
    mTotal = total;
    mSlope = slope;
    mDirty = needsUpdate != 0;
    mLoaded = true;
    mAverageLandValue = average;
    mAverageAltitude = altitude;
    return true;
}

#include "sim/flora/vx9_flora_simulator.h"

#include <algorithm>
#include <cmath>

#include "city/city/vx9_city_host.h"
#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "occupants/occupant_list_stream.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/vx9_stream_operators.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "sim/flora/flora_blocking_filter.h"
#include "sim/frame/sim_record_reader.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

// Bounds of what a stored record may hold: city cells a side, and the burnt plants' accumulators.
constexpr int32 kFloraMaxCellsPerSide = 4096;
constexpr float kFloraMaxAccumulator = 1.0e6f;
constexpr float kFloraMaxSize = 16.0f * float(kFloraMaxCellsPerSide);

bool FloraFinite(float v) {
    return std::isfinite(v);
}

// Occupants held with a reference each, let go of with the list (null entries skipped).
struct tFloraHeldList {
    ilist<cIVX9Occupant*> list;
    tFloraHeldList() = default;
    tFloraHeldList(const tFloraHeldList&) = delete;
    tFloraHeldList& operator=(const tFloraHeldList&) = delete;
    ~tFloraHeldList() {
        for (cIVX9Occupant* o : list)
            if (o)
                o->Release();
    }
};

} // namespace

cIKWUnknown* KWCOM_CreatecVX9FloraSimulator() {
    return static_cast<cIVX9FloraSimulator*>(new (std::nothrow) cVX9FloraSimulator);
}
uint32 KWCOM_cVX9FloraSimulatorCLSID() {
    return kVX9FloraSimulatorCLSIDValue;
}

cVX9FloraSimulator::cVX9FloraSimulator() {
    mState.walk.SetPrimeMode(false);
}

cVX9FloraSimulator::~cVX9FloraSimulator() {
    Shutdown();
    ReleaseBurnt();
    if (mBlockingFilter)
        mBlockingFilter->Release();
}

bool cVX9FloraSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9FloraSimulatorIID)
        *out = static_cast<cIVX9FloraSimulator*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIVX9ObliterationSourceIID)
        *out = static_cast<cIVX9ObliterationSource*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9FloraSimulator::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVX9FloraSimulator::ReadSimulatorTunableValues() {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(kExemplarTypeID, kVX9FloraTuningGroup, kVX9FloraTuningInstance);
    if (rm && rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) && exemplar) {
        const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
        float value = 0.0f;
        if (cVXPropertyHelp::GetPropertyValue(h, 0xC9DBDD00, value) && FloraFinite(value) && value > 0.0f)
            mRemovalRate = 1.0f / value;
        if (cVXPropertyHelp::GetPropertyValue(h, 0xC9DBDD01, value) && FloraFinite(value))
            mRemovalAmount = std::clamp(value, 0.0f, 1000.0f);
        int32 months = int32(mState.monthsPerPass);
        if (cVXPropertyHelp::GetPropertyValue(h, 0x8761ABD0, months))
            mState.monthsPerPass = uint32(std::max(months, 1));
        cVXPropertyHelp::GetPropertyValue(h, 0x085489C7, mSeedsPerArea);
        mSeedsPerArea = std::clamp(mSeedsPerArea, 0, 1 << 16);
        if (cVXPropertyHelp::GetPropertyValue(h, 0xC9DBDD02, value) && FloraFinite(value) && value > 0.0f)
            mBandScale = 16.0f / value;
    }
    UpdateDerivedCounts();
}

void cVX9FloraSimulator::UpdateDerivedCounts() {
    tState& s = mState;
    s.monthsPerPass = std::max<uint32>(s.monthsPerPass, 1);
    const uint32 tracts = uint32(std::max(s.cellsX, 0)) * uint32(std::max(s.cellsZ, 0));
    // At least one tract a month in a city that has any, so that a pass always ends.
    s.tractsPerMonth = std::max<uint32>((tracts / s.monthsPerPass) >> 2, tracts >= 4 ? 1 : 0);
    const float perArea = float(mSeedsPerArea);
    const float sown = std::trunc(std::trunc(perArea * s.sizeX) * s.sizeZ);
    s.seedsPerMonth = FloraFinite(sown) && sown > 0.0f ? uint32(std::min(sown, 4.0e9f)) >> 20 : 0;
}

void cVX9FloraSimulator::ResetWalk() {
    tState& s = mState;
    s.walk.SetSeed(s.random.RandomUint32Uniform());
    s.walk.SetPrimeMode(false);
    s.walk.SetRect(cJNRect(0, 0, std::max(s.cellsX / 2 - 1, 0), std::max(s.cellsZ / 2 - 1, 0)));
}

bool cVX9FloraSimulator::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    tState& s = mState;
    // The walk of a loaded city goes on where it was, as long as it was made for this city.
    const int32 loadedX = s.cellsX, loadedZ = s.cellsZ;
    if (cIVX9City* city = QP::spCity) {
        s.sizeX = city->SizeX();
        s.sizeZ = city->SizeZ();
        s.cellsX = std::clamp(city->CellCountX(), 1, kFloraMaxCellsPerSide);
        s.cellsZ = std::clamp(city->CellCountZ(), 1, kFloraMaxCellsPerSide);
    }
    if (!mBlockingFilter) {
        mBlockingFilter = new cVX9FloraBlockingOccupantFilter;
        mBlockingFilter->AddRef();
    }
    mRegistration.Register(this, "cVX9FloraSimulator", {kVX9IntervalDay, kVX9IntervalMonth},
                           kVX9AgentBeforeEstablished | kVX9AgentWhenEstablished,
                           {kVX9MsgTerrainAltitudesChanged, kVX9MsgOccupantInserted, kVX9MsgOccupantRemoved,
                            kMessageExemplarChanged, kVX9MsgCityEstablished, kVX9MsgCityNotEstablished,
                            kVX9CommandPlaceFlora});
    const bool keepWalk = mLoaded && loadedX == s.cellsX && loadedZ == s.cellsZ;
    if (!keepWalk)
        ResetWalk();
    if (mTypes.Types().empty())
        mTypes.LoadAllStandardFloraTypes();
    ReadSimulatorTunableValues();
    const bool established = QP::spCity && QP::spCity->GetEstablished();
    s.propagationActive = !established || s.propagationForced;
    RegisterCheatAndCommand(true);
    if (!mLoaded)
        if (cIKWPersistDBSegment* obliterated = VX9CityObliteratedSegment())
            LoadObliterated(obliterated);
    return true;
}

bool cVX9FloraSimulator::Shutdown() {
    // What an Init cut short took is let go as well: each step does nothing with nothing to undo.
    mRegistration.Unregister();
    RegisterCheatAndCommand(false);
    if (!mInitialised)
        return true;
    mInitialised = false;
    ReleaseBurnt();
    return true;
}

void cVX9FloraSimulator::RegisterCheatAndCommand(bool on) {
    cIKWMessageTarget2* self = this;
    if (cIKWCheatCodeManager* cheats = QP::spCCM) {
        if (on && !mCheatRegistered) {
            mCheatRegistered = cheats->AddNotification2(self, kVX9CheatCodeMakeFloraAvailable);
            cheats->RegisterCheatCode(kVX9CheatCodeMakeFloraAvailable,
                                      cJNString(kVX9CheatCodeMakeFloraAvailableString));
        } else if (!on && mCheatRegistered) {
            cheats->RemoveNotification2(self, kVX9CheatCodeMakeFloraAvailable);
            cheats->UnregisterCheatCode(kVX9CheatCodeMakeFloraAvailable);
            mCheatRegistered = false;
        }
    }
    if (cIKWCommandServer* commands = QP::spCommandServer) {
        if (on && !mCommandRegistered)
            mCommandRegistered =
                commands->RegisterCommand(kVX9CommandPlaceFlora, kVX9CommandPlaceFloraName, nullptr);
        else if (!on && mCommandRegistered) {
            commands->UnregisterCommand(kVX9CommandPlaceFlora);
            mCommandRegistered = false;
        }
    }
}

void cVX9FloraSimulator::ReleaseBurnt() {
    if (mBurnt.empty())
        return;
    if (QP::spOccupantManager) {
        QP::spOccupantManager->ReleaseOccupantList(mBurnt);
        return;
    }
    for (cIVX9Occupant* occupant : mBurnt)
        if (occupant)
            occupant->Release();
    mBurnt.clear();
}

void cVX9FloraSimulator::GetAllFloraTypes(uint32* types, uint32& count) const {
    const std::vector<uint32>& all = mTypes.Types();
    if (!types) {
        count = uint32(all.size());
        return;
    }
    count = std::min<uint32>(count, uint32(all.size()));
    std::copy_n(all.begin(), count, types);
}

uint32 cVX9FloraSimulator::GetFloraTypesByFilter(std::unordered_set<uint32>& out,
                                                 cIVX9FloraTypeFilter* filter) const {
    std::vector<uint32> ids = mTypes.Types();
    if (mTypes.IsValid(0))
        ids.push_back(0);
    std::sort(ids.begin(), ids.end());
    uint32 accepted = 0;
    for (uint32 id : ids)
        if (!filter || filter->IsFloraTypeIncluded(id)) {
            out.insert(id);
            ++accepted;
        }
    return accepted;
}

uint8 cVX9FloraSimulator::GetFloraBrushFlags(uint32 type) const {
    const cVX9StaticFloraData* data = mTypes.Get(type);
    if (!data)
        return 0;
    const auto& v = data->Values();
    return uint8((v.notAutoPlanted ? kVX9FloraBrushNotAutoPlanted : 0) |
                 (v.dormantWhenNotPropagating ? kVX9FloraBrushDormant : 0) | (v.thirdFlag ? kVX9FloraBrushThird : 0));
}

tVX9FloraPlace cVX9FloraSimulator::Place() const {
    tVX9FloraPlace place;
    place.terrain = QP::spTerrain;
    place.weather = QP::spWeatherSim;
    place.bandScale = mBandScale;
    return place;
}

uint32 cVX9FloraSimulator::GetBestFloraTypeForLocation(float x, float z, float& score) const {
    score = 0.0f;
    if (!InsideCity(x, z))
        return 0;
    return VX9BestFloraTypeForLocation(mTypes, Place(), x, z, score);
}

bool cVX9FloraSimulator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam());
    switch (message->GetType()) {
    case kVX9MsgSimulatorDay:
        DoDailySimulation();
        break;
    case kVX9MsgSimulatorMonth:
        if (standard)
            mState.currentDate = standard->GetData1();
        DoMonthlySimulation();
        break;
    case kVX9MsgOccupantInserted:
    case kVX9MsgOccupantRemoved: {
        if (!standard)
            break;
        auto* occupant = static_cast<cIVX9Occupant*>(standard->GetVoid1());
        if (!occupant)
            break;
        const cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
        if (holder && holder->HasProperty(0x029244DB))
            break;
        if (message->GetType() == kVX9MsgOccupantInserted)
            DoOccupantInserted(occupant, standard->GetData3());
        else
            DoOccupantRemoved(occupant);
        break;
    }
    case kVX9MsgTerrainAltitudesChanged: {
        cILNDTerrain* terrain = QP::spTerrain;
        if (!standard || !terrain || !terrain->IsInitialized())
            break;
        const uint32 d1 = standard->GetData1(), d2 = standard->GetData2();
        const int32 lastX = std::max(mState.cellsX - 1, 0), lastZ = std::max(mState.cellsZ - 1, 0);
        const VX9Rect<int32> cells(std::max(int32(d1 >> 16) - 1, 0), std::max(int32(d2 >> 16) - 1, 0),
                                   std::min(int32(d1 & 0xFFFF), lastX), std::min(int32(d2 & 0xFFFF), lastZ));
        DoTerrainAltitudeChange(cells);
        break;
    }
    case kVX9MsgCityEstablished:
        mState.propagationActive = mState.propagationForced;
        break;
    case kVX9MsgCityNotEstablished:
        mState.propagationActive = true;
        break;
    case kMessageExemplarChanged: {
        if (!standard)
            break;
        const uint32 instance = standard->GetData2();
        if (instance != 0 && mTypes.IsValid(instance))
            mTypes.Reload();
        if (instance == kVX9FloraTuningInstance)
            ReadSimulatorTunableValues();
        break;
    }
    case kVX9CommandPlaceFlora:
        if (standard)
            DoPlaceFloraCommand(static_cast<cIKWCommandParameterSet*>(standard->GetVoid1()));
        break;
    case kKWCheatCodeMessageType:
        if (standard && standard->GetData1() == kVX9CheatCodeMakeFloraAvailable) {
            const auto* text = static_cast<const cIKWString*>(standard->GetVoid2());
            if (text)
                DoFloraCheat(text->ToChar());
        }
        break;
    default:
        break;
    }
    return true;
}

bool cVX9FloraSimulator::Write(cIKWOStream& stream) const {
    const tState& s = mState;
    stream.SetUint16(kStoredVersion);
    for (bool b : {s.enabled, s.propagationActive, s.propagationForced, s.preserve})
        stream.SetUint8(b ? 1 : 0);
    stream.SetFloat32(s.sizeX);
    stream.SetFloat32(s.sizeZ);
    stream.SetSint32(s.cellsX);
    stream.SetSint32(s.cellsZ);
    for (uint32 v : {s.currentDate, s.monthsPerPass, s.tractsPerMonth, s.seedsPerMonth})
        stream.SetUint32(v);
    stream.SetUint8(s.keepWalk);
    if (!s.walk.Write(stream))
        return false;
    stream << s.random;
    stream << mBurnt;
    stream.SetFloat32(s.accumulatorA);
    stream.SetFloat32(s.accumulatorB);
    return !stream.GetError();
}

bool cVX9FloraSimulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!VX9ReadSimVersion(stream, kStoredVersion, kStoredVersion, version))
        return false;
    tState s;
    uint8 flags[4] = {};
    for (uint8& f : flags)
        if (!stream.GetUint8(f) || f > 1)
            return false;
    s.enabled = flags[0] != 0;
    s.propagationActive = flags[1] != 0;
    s.propagationForced = flags[2] != 0;
    s.preserve = flags[3] != 0;
    // A city not yet sized has sizes of 0.
    if (!stream.GetFloat32(s.sizeX) || !stream.GetFloat32(s.sizeZ) || !FloraFinite(s.sizeX) ||
        !FloraFinite(s.sizeZ) || s.sizeX < 0.0f || s.sizeZ < 0.0f || s.sizeX > kFloraMaxSize ||
        s.sizeZ > kFloraMaxSize || !stream.GetSint32(s.cellsX) ||
        !stream.GetSint32(s.cellsZ) || s.cellsX < 1 || s.cellsZ < 1 || s.cellsX > kFloraMaxCellsPerSide ||
        s.cellsZ > kFloraMaxCellsPerSide)
        return false;
    for (uint32* v : {&s.currentDate, &s.monthsPerPass, &s.tractsPerMonth, &s.seedsPerMonth})
        if (!stream.GetUint32(*v))
            return false;
    if (s.monthsPerPass < 1 || !stream.GetUint8(s.keepWalk) || !s.walk.Read(stream))
        return false;
    const cJNRect& walked = s.walk.Rect();
    if (s.walk.IsPrimeMode() || walked.left != 0 || walked.top != 0 ||
        walked.right != std::max(s.cellsX / 2 - 1, 0) || walked.bottom != std::max(s.cellsZ / 2 - 1, 0))
        return false;
    stream >> s.random;
    tFloraHeldList burnt;
    stream >> burnt.list;
    if (stream.GetError() || !stream.GetFloat32(s.accumulatorA) || !stream.GetFloat32(s.accumulatorB) ||
        !FloraFinite(s.accumulatorA) || !FloraFinite(s.accumulatorB) || s.accumulatorA < 0.0f ||
        s.accumulatorB < 0.0f || s.accumulatorA > kFloraMaxAccumulator || s.accumulatorB > kFloraMaxAccumulator)
        return false;
    // Only plants belong in the burnt list, each once.
    tFloraHeldList kept;
    for (cIVX9Occupant*& o : burnt.list)
        if (o && o->GetType() == kVX9OccupantTypeFlora &&
            std::find(kept.list.begin(), kept.list.end(), o) == kept.list.end()) {
            kept.list.push_back(o);
            o = nullptr;
        }
    ReleaseBurnt();
    mBurnt.swap(kept.list);
    mState = std::move(s);
    mLoaded = true;
    return true;
}

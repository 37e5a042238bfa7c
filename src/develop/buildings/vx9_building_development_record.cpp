// The building development simulator's stored record (its layout is in the class's header). A
// record is read whole into local tables first and taken only when every part of it read; the
// counts it claims are bounded before anything is read for them.
#include <algorithm>

#include "city/grid/vx9_sim_grid.h"
#include "develop/buildings/vx9_building_development_simulator.h"
#include "develop/interfaces/vx9_growth_developer_interface.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "sim/services/vx9_demand_interface.h"

namespace {

constexpr uint32 kRecordMostDevelopers = 256;
constexpr uint32 kRecordMostOccupants = 1u << 20;
constexpr uint32 kRecordMostTracts = 1u << 24;

uint32 RecordTypeOf(const cIVX9GrowthDeveloper* developer) {
    return developer ? developer->GetSubType() : 0;
}

// Reads a reference as the interface; the object with one reference, or null.
template <typename T> bool RecordReference(cIKWIStream& stream, uint32 iid, cJNAutoRefCount<T>& out) {
    void* object = nullptr;
    if (!VX9ReadStoredReference(stream, iid, &object))
        return false;
    out = static_cast<T*>(object);
    if (object)
        static_cast<T*>(object)->Release(); // `out` holds it
    return true;
}

// The stored face of an object (null when it has none): references are written under it.
const cIKWUnknown* RecordSerial(cIKWUnknown* object) {
    cIKWSerializable* serial = nullptr;
    if (!object || !object->QueryInterface(kIKWSerializableIID, reinterpret_cast<void**>(&serial)) || !serial)
        return nullptr;
    serial->Release(); // the object holds itself
    return serial;
}

} // namespace

bool cVX9BuildingDevelopmentSimulator::GrowthProfileOrder::operator()(const GrowthProfile& a,
                                                                      const GrowthProfile& b) const {
    const uint32 ta = RecordTypeOf(a.developer), tb = RecordTypeOf(b.developer);
    if (ta != tb)
        return ta < tb;
    if (a.x != b.x)
        return a.x < b.x;
    if (a.z != b.z)
        return a.z < b.z;
    return a.stage < b.stage;
}

bool cVX9BuildingDevelopmentSimulator::Write(cIKWOStream& stream) const {
    if (stream.GetError())
        return false;
    stream.SetUint16(kStoredVersion);
    VX9WriteKWSerializable(stream, mBuildingMap ? static_cast<cIKWSerializable*>(mBuildingMap) : nullptr);
    VX9WriteKWSerializable(stream, RecordSerial(mResources));
    stream.SetUint32(static_cast<uint32>(mDevelopers.size()));
    for (const auto& [type, developer] : mDevelopers) {
        stream.SetUint32(type);
        VX9WriteKWSerializable(stream, RecordSerial(developer));
    }
    stream.SetUint32(static_cast<uint32>(mSpecialBuildings.size()));
    for (cIVX9Occupant* occupant : mSpecialBuildings)
        VX9WriteKWSerializable(stream, RecordSerial(occupant));
    stream.SetUint32(static_cast<uint32>(mHighestStage.size()));
    for (const auto& [type, stage] : mHighestStage) {
        stream.SetUint32(type);
        stream.SetUint8(stage);
    }
    stream.SetUint32(static_cast<uint32>(mGrowthMarks.size()));
    for (const auto& [type, tracts] : mGrowthMarks) {
        stream.SetUint32(type);
        stream.SetUint32(static_cast<uint32>(tracts.size()));
        for (const auto& [x, z] : tracts) {
            stream.SetSint32(x);
            stream.SetSint32(z);
        }
    }
    stream.SetUint32(static_cast<uint32>(mFailedAttempts.size()));
    for (const auto& [profile, day] : mFailedAttempts) {
        VX9WriteKWSerializable(stream, RecordSerial(profile.developer));
        stream.SetSint32(profile.x);
        stream.SetSint32(profile.z);
        stream.SetUint8(profile.stage);
        stream.SetUint32(day);
    }
    stream.SetUint8(mIgnorePlumbing ? 1 : 0);
    stream.SetUint8(mIgnorePower ? 1 : 0);
    stream.SetUint8(mIgnoreCaps ? 1 : 0);
    return !stream.GetError();
}

bool cVX9BuildingDevelopmentSimulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (stream.GetError() || !stream.GetUint16(version) || version != kStoredVersion)
        return false;

    // The building map: a byte grid, its size checked against the city once the city is read.
    cJNAutoRefCount<cIVX9SimGrid<uint8>> map;
    if (!RecordReference(stream, kIVX9SimGridIID, map))
        return false;
    if (map) {
        cJNAutoRefCount<cIKWSerializable> serial;
        if (!map->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial ||
            serial->GetKWCLSID() != kVX9SimGridUint8CLSID)
            return false;
    }
    cJNAutoRefCount<cIVX9Demand> resources;
    if (!RecordReference(stream, kIVX9DemandIID, resources))
        return false;

    uint32 count = 0;
    tDeveloperMap developers;
    std::vector<cJNAutoRefCount<cIVX9GrowthDeveloper>> held;
    if (!stream.GetUint32(count) || count > kRecordMostDevelopers)
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint32 type = 0;
        cJNAutoRefCount<cIVX9GrowthDeveloper> developer;
        if (!stream.GetUint32(type) || !RecordReference(stream, 0xE7CDD662, developer))
            return false;
        if (developer && developers.emplace(type, developer.get()).second)
            held.push_back(developer);
    }
    std::vector<cJNAutoRefCount<cIVX9Occupant>> specials;
    if (!stream.GetUint32(count) || count > kRecordMostOccupants)
        return false;
    for (uint32 i = 0; i < count; ++i) {
        cJNAutoRefCount<cIVX9Occupant> occupant;
        if (!RecordReference(stream, kIVX9OccupantIID, occupant))
            return false;
        if (occupant)
            specials.push_back(occupant);
    }
    std::map<DeveloperType, uint8> stages;
    if (!stream.GetUint32(count) || count > kRecordMostDevelopers)
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint32 type = 0;
        uint8 stage = 0;
        if (!stream.GetUint32(type) || !stream.GetUint8(stage))
            return false;
        stages[type] = stage;
    }
    tGrowthMarks marks;
    if (!stream.GetUint32(count) || count > kRecordMostDevelopers)
        return false;
    uint64 tracts = 0;
    for (uint32 i = 0; i < count; ++i) {
        uint32 type = 0, m = 0;
        if (!stream.GetUint32(type) || !stream.GetUint32(m) || (tracts += m) > kRecordMostTracts)
            return false;
        auto& set = marks[type];
        for (uint32 j = 0; j < m; ++j) {
            int32 x = 0, z = 0;
            if (!stream.GetSint32(x) || !stream.GetSint32(z))
                return false;
            set.insert({x, z});
        }
    }
    tFailedAttempts failed;
    if (!stream.GetUint32(count) || count > kRecordMostTracts)
        return false;
    for (uint32 i = 0; i < count; ++i) {
        cJNAutoRefCount<cIVX9GrowthDeveloper> developer;
        GrowthProfile profile;
        uint32 day = 0;
        if (!RecordReference(stream, 0xE7CDD662, developer) || !stream.GetSint32(profile.x) ||
            !stream.GetSint32(profile.z) || !stream.GetUint8(profile.stage) || !stream.GetUint32(day))
            return false;
        // Only a developer the record holds may be named: the simulator keeps no other.
        const auto own = std::find_if(developers.begin(), developers.end(),
                                      [&](const auto& entry) { return entry.second == developer.get(); });
        if (!developer || own == developers.end())
            continue;
        profile.developer = developer.get();
        failed.emplace(profile, day);
    }
    uint8 flags[3] = {};
    for (uint8& flag : flags)
        stream.GetUint8(flag);
    if (stream.GetError())
        return false;

    // The whole record read: it replaces what the simulator held.
    ReleaseAll();
    mLoaded = true;
    if (map)
        mBuildingMap = static_cast<cVX9SimGrid<uint8>*>(map.Detach());
    mResources = resources.Detach();
    for (auto& developer : held)
        developer.Detach();
    mDevelopers = std::move(developers);
    mPlanningCursor = mDevelopers.end();
    for (auto& occupant : specials) {
        mSpecialBuildings.push_back(occupant.get());
        occupant.Detach(); // the list's reference
    }
    mHighestStage = std::move(stages);
    // The tracts of the saved cycle join this simulator's own marks.
    for (auto& [type, set] : marks)
        mGrowthMarks[type].insert(set.begin(), set.end());
    mFailedAttempts = std::move(failed);
    mIgnorePlumbing = flags[0] != 0;
    mIgnorePower = flags[1] != 0;
    mIgnoreCaps = flags[2] != 0;
    return true;
}

#include "occupants/developer/vx9_prop_developer.h"

#include <algorithm>

#include "city/city/vx9_city_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_developer_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "ground/auto_ref_count.h"
#include "networks/interfaces/vx9_network_lot_manager_interface.h"
#include "occupants/developer/lot_update_message.h"
#include "occupants/developer/prop_allocation.h"
#include "occupants/developer/vx9_prop_requester_interface.h"
#include "occupants/developer/vx9_wealth_requester.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/records/vx9_stream_operators.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "sim/services/vx9_power_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/system/random/jn_random_clock.h"
#include "util/text/jn_string.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

constexpr int32 kTractCells = 8;

// The notifications the developer asks message server 2 for, in this order.
constexpr uint32 kNotifications[] = {
    kVX9MsgOccupantInserted, kVX9MsgOccupantRemoved, kVX9MsgLightingDayBegan,       kVX9MsgLightingNightBegan,
    kVX9MsgClockFiveMinutes, kVX9MsgClockDayNight,   kVX9MsgCityInitComplete,       kVX9MsgLotStateChanged,
    kVX9MsgPowerChanged,     kVX9MsgEffectTrigger,   kVX9MsgPropDeveloperLotUpdate, kVX9MsgTerrainChanged,
    kVX9MsgTerrainModified,
};

template <typename T> void Hold(T*& field, T* value) {
    if (value)
        value->AddRef();
    if (field)
        field->Release();
    field = value;
}

cJNAutoRefCount<cIVX9Occupant> OccupantOf(cIKWMessage2Standard* message) {
    cJNAutoRefCount<cIVX9Occupant> occupant;
    if (cIKWUnknown* object = message->GetIKWUnknown())
        object->QueryInterface(kIVX9OccupantIID, occupant.AsPPVoidParam());
    return occupant;
}

} // namespace

// ---- Object ----

cVX9PropDeveloper::cVX9PropDeveloper() : mGenerator(28u * JNRandomCalendarSeconds()) {
    mTimers.Seed(28u * JNRandomCalendarSeconds());
}

cVX9PropDeveloper::~cVX9PropDeveloper() {
    Shutdown();
    mTimers.ReleaseAll();
    ReleaseRequesters();
    ReleaseManagers();
    SetMessageServer(nullptr);
}

bool cVX9PropDeveloper::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9PropDeveloperIID)
        *out = static_cast<cIVX9PropDeveloper*>(this);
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

uint32 cVX9PropDeveloper::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1; // Shutdown may hand the developer around; it must not come back here.
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9PropDeveloper::GetKWCLSID() const {
    return kVX9PropDeveloperCLSID;
}

void cVX9PropDeveloper::SetSeed(uint32 seed) {
    mGenerator.Seed(seed);
    mTimers.Seed(seed);
}

void cVX9PropDeveloper::SetMessageServer(cIKWMessageServer2* server) {
    Hold(mMessageServer, server);
}

void cVX9PropDeveloper::ReleaseRequester(cIVX9PropRequester* requester) {
    if (!requester) // the place of one that did not resolve when the city was read
        return;
    // A development in progress still calls the requesters it started with.
    if (mDeveloping > 0)
        mDeferredReleases.push_back(requester);
    else
        requester->Release();
}

void cVX9PropDeveloper::ReleaseRequesters() {
    std::vector<cIVX9PropRequester*> held;
    held.swap(mRequesters);
    for (cIVX9PropRequester* requester : held)
        ReleaseRequester(requester);
}

void cVX9PropDeveloper::ReleaseManagers() {
    Hold<cIVX9LotManager>(mLotManager, nullptr);
    Hold<cIVX9PropManager>(mPropManager, nullptr);
    Hold<cIVX9PowerSimulator>(mPowerSimulator, nullptr);
    Hold<cIVX9NetworkLotManager>(mNetworkLotManager, nullptr);
    mTimers.SetServices(nullptr, nullptr, nullptr);
}

void cVX9PropDeveloper::Subscribe(bool on) {
    if (mMessageServer)
        for (uint32 type : kNotifications) {
            if (on)
                mMessageServer->AddNotification(this, type);
            else
                mMessageServer->RemoveNotification(this, type);
        }
    nJNSysServ::tAnimationTickManager ticks;
    if (on && ticks)
        mTicking = ticks->AddTickableObject(this, kTickPriority);
    else if (!on && mTicking) {
        if (ticks)
            ticks->RemoveTickableObject(this, kTickPriority);
        mTicking = false;
    }
}

bool cVX9PropDeveloper::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    if (!mLotManager)
        Hold(mLotManager, QP::spLotManager);
    if (!mPropManager)
        Hold(mPropManager, QP::spPropManager);
    if (!mNetworkLotManager)
        Hold(mNetworkLotManager, QP::spNetworkLotManager);
    if (!mPowerSimulator)
        Hold(mPowerSimulator, QP::spPowerSim);
    mTimers.SetServices(mLotManager, mPropManager, mPowerSimulator);

    if (!mWealthRequesterMade) {
        cJNAutoRefCount<cIVX9PropRequester> wealth(new cVX9WealthRequester);
        AddPropRequester(wealth);
        mWealthRequesterMade = true;
    }

    if (mScanState == 0) {
        mScanState = 1;
        const int32 cellsX = QP::spCity ? QP::spCity->CellCountX() : 0;
        const int32 cellsZ = QP::spCity ? QP::spCity->CellCountZ() : 0;
        mScan.x1 = 0;
        mScan.z1 = 0;
        mScan.x2 = std::max(cellsX / kTractCells - 1, 0);
        mScan.z2 = std::max(cellsZ / kTractCells - 1, mScan.z1);
        mScan.Reset();
    }

    // The scheduler is kept for Shutdown: a closing city clears the cached pointers first.
    Hold(mScheduler, QP::spSimulator);
    if (mScheduler) {
        const cJNString name("cVX9PropDeveloper");
        mScheduler->AddAgent(this, kVX9IntervalIdle, name, kVX9AgentWhenEstablished);
        mScheduler->AddAgent(this, kVX9IntervalDay, name, kVX9AgentWhenEstablished);
    }
    if (!mMessageServer)
        SetMessageServer(QP::spMS2);
    Subscribe(true);
    return true;
}

bool cVX9PropDeveloper::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    mTimers.ReleaseAll();
    if (mScheduler)
        mScheduler->RemoveAgent(this);
    Hold<cIVX9Simulator>(mScheduler, nullptr);
    Subscribe(false);
    mScanState = 0;
    ReleaseManagers();
    if (mWealthRequesterMade) {
        ReleaseRequesters();
        mWealthRequesterMade = false;
    }
    return true;
}

void cVX9PropDeveloper::AddPropRequester(cIVX9PropRequester* requester) {
    if (!requester)
        return;
    // The list takes its entry before the reference: a list that finds no room keeps none.
    mRequesters.push_back(requester);
    requester->AddRef();
}

void cVX9PropDeveloper::RemovePropRequester(cIVX9PropRequester* requester) {
    // An empty place is no requester: taking it out would move every later one's index.
    if (!requester)
        return;
    const auto it = std::find(mRequesters.begin(), mRequesters.end(), requester);
    if (it == mRequesters.end())
        return;
    mRequesters.erase(it);
    ReleaseRequester(requester);
}

void cVX9PropDeveloper::UpdateAllOptionalProps() {
    const int32 tractsX = QP::spCity ? QP::spCity->CellCountX() / kTractCells : 0;
    const int32 tractsZ = QP::spCity ? QP::spCity->CellCountZ() / kTractCells : 0;
    for (int32 tx = 0; tx < tractsX; ++tx)
        for (int32 tz = 0; tz < tractsZ; ++tz)
            DevelopTract(tx, tz);
}

void cVX9PropDeveloper::IdleDevelopment() {
    if (mScanState == 1) {
        mScanState = 2;
        return;
    }
    if (mScanState != 2)
        return;
    if (!mScan.Next()) {
        mScan.Reset();
        if (!mScan.Next())
            return;
    }
    DevelopTract(mScan.x, mScan.z);
}

// ---- Developing a tract ----

void cVX9PropDeveloper::DevelopTract(int32 tx, int32 tz) {
    // A tract whose cells lie beyond the int32 range (a scan read from a damaged record) holds none.
    constexpr int32 kLastTract = INT32_MAX / kTractCells - 1;
    if (tx < 0 || tz < 0 || tx > kLastTract || tz > kLastTract)
        return;
    const VX9Rect<int32> cells(tx * kTractCells, tz * kTractCells, tx * kTractCells + kTractCells - 1,
                               tz * kTractCells + kTractCells - 1);
    // Requesters may add or remove themselves from inside a call: the development works on the list
    // it started with, and a requester removed meanwhile is let go of once it ends.
    ++mDeveloping;
    const std::vector<cIVX9PropRequester*> requesters = mRequesters;
    const uint32 count = static_cast<uint32>(requesters.size());
    std::vector<uint32> shares(count, 0);
    // An empty place (a requester that did not resolve on reading) asks for nothing.
    for (uint32 i = 0; i < count; ++i)
        shares[i] = requesters[i] ? requesters[i]->GetRequestedShare(cells) : 0;

    // The requesters' kept props in the order they were found, and how many each requester keeps.
    std::vector<PropSlot> kept;
    std::vector<uint32> keptOwner;
    std::vector<uint32> keptCount(count, 0);
    std::vector<PropSlot> open;
    float occupancy = 0.0f;
    uint32 lots = 0;
    int32 total = 0;

    for (int32 x = cells.left; x <= cells.right; ++x) {
        for (int32 z = cells.top; z <= cells.bottom; ++z) {
            cIVX9Lot* lot = mLotManager ? mLotManager->GetLot(x, z, true) : nullptr;
            const std::vector<cVX9LotConfigurationObject>* objects = nullptr;
            if (lot) {
                if (!lot->IsInLivableState() || lot->GetBuildingType(false) == 0)
                    continue;
                occupancy += lot->GetOccupancy();
                ++lots;
                cIVX9LotConfiguration* configuration = lot->GetLotConfiguration();
                if (!configuration)
                    continue;
                objects = configuration->GetLotConfigurationObjectArray();
            } else {
                cIVX9NetworkLot* street =
                    mNetworkLotManager ? mNetworkLotManager->GetNetworkLot(x, z) : nullptr;
                if (!street)
                    continue;
                objects = street->GetLotConfigurationObjectArray();
            }
            if (!objects)
                continue;

            // 0: not a candidate slot; 1 open; 2 filled.
            std::vector<uint8> slot(objects->size(), 0);
            for (std::size_t j = 0; j < objects->size(); ++j)
                if ((*objects)[j].kind == kVX9LotObjectKindProp &&
                    ((*objects)[j].flags & kVX9LotObjectFlagOptional))
                    slot[j] = 1;

            ilist<cIVX9Occupant*> present;
            if (mPropManager) {
                if (lot)
                    mPropManager->GetLotProps(present, lot);
                else
                    mPropManager->GetStreetProps(present, x, z);
            }
            int32 keptHere = 0, orphans = 0;
            for (cIVX9Occupant* occupant : present) {
                cJNAutoRefCount<cIVX9Occupant> hold;
                hold = occupant;
                if (occupant)
                    occupant->Release(); // the list's reference; `hold` keeps one for this step
                uint32 tag = 0;
                if (!occupant || !occupant->GetLotTag(tag))
                    continue;
                std::size_t j = 0;
                while (j < objects->size() && (*objects)[j].objectId != tag)
                    ++j;
                if (j == objects->size()) {
                    ++orphans;
                    continue;
                }
                if (slot[j] != 1)
                    continue;
                slot[j] = 2;
                cJNAutoRefCount<cIVX9PropOccupant> prop;
                occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam());
                uint32 owner = 0;
                if (!prop ||
                    !cVXPropertyHelp::GetPropertyValue(occupant->AsPropertyHolder(),
                                                       kVX9PropertyPropRequesterIndex, owner) ||
                    owner >= count || !requesters[owner])
                    continue; // kept, belonging to no requester
                cIVX9PropRequester* requester = requesters[owner];
                const uint32 type = prop->GetPropType();
                if (!requester->UsesCustomPropSelector() || requester->SelectProp({type}, x, z) == type) {
                    kept.push_back({x, z, objects, static_cast<uint32>(j), prop.Detach()});
                    keptOwner.push_back(owner);
                    ++keptCount[owner];
                    ++keptHere;
                } else {
                    mPropManager->RemovePropA(occupant);
                    slot[j] = 1;
                }
            }
            int32 openHere = 0;
            for (std::size_t j = 0; j < slot.size(); ++j)
                if (slot[j] == 1) {
                    open.push_back({x, z, objects, static_cast<uint32>(j), nullptr});
                    ++openHere;
                }
            total += openHere + keptHere - orphans;
        }
    }

    if (lots > 0) {
        const std::vector<uint32> allocation =
            VX9AllocateProps(VX9PropTarget(occupancy, lots, total), shares);
        for (uint32 i = 0; i < count; ++i) {
            if (allocation[i] >= keptCount[i])
                continue;
            // The k-th of requester i's kept props, in the order they were found.
            uint32 k = mGenerator.RandomUint32Uniform(keptCount[i]);
            std::size_t at = 0;
            for (;; ++at)
                if (keptOwner[at] == i && kept[at].prop && k-- == 0)
                    break;
            PropSlot& slot = kept[at];
            if (mPropManager)
                mPropManager->RemovePropA(slot.prop->AsOccupant());
            slot.prop->Release();
            slot.prop = nullptr;
            --keptCount[i];
            open.push_back(slot);
        }
        for (uint32 i = 0; i < count; ++i) {
            if (allocation[i] <= keptCount[i])
                continue;
            uint32 need = allocation[i] - keptCount[i];
            while (need > 0 && !open.empty()) {
                const uint32 k = mGenerator.RandomUint32Uniform(static_cast<uint32>(open.size()));
                if (CreatePropFor(i, requesters[i], open[k]))
                    --need;
                open.erase(open.begin() + k);
            }
        }
    }

    for (PropSlot& slot : kept)
        if (slot.prop)
            slot.prop->Release();
    if (--mDeveloping == 0) {
        std::vector<cIVX9PropRequester*> deferred;
        deferred.swap(mDeferredReleases);
        for (cIVX9PropRequester* requester : deferred)
            requester->Release();
    }
}

bool cVX9PropDeveloper::CreatePropFor(uint32 index, cIVX9PropRequester* requester, const PropSlot& slot) {
    if (!requester || !slot.objects || slot.index >= slot.objects->size() || !mPropManager)
        return false;
    const cVX9LotConfigurationObject& object = (*slot.objects)[slot.index];
    if (object.candidates.empty())
        return false;
    const uint32 wanted = requester->GetRequesterSatisfactionId();
    std::vector<uint32> candidates;
    std::vector<uint32> members;
    for (uint32 id : object.candidates) {
        if (mPropManager->IsPropTypeValid(id)) {
            if (mPropManager->GetPropProfile(id).mRequesterSatisfactionId == wanted)
                candidates.push_back(id);
            continue;
        }
        members.clear();
        mPropManager->GetPropTypesByFamily(members, id);
        for (uint32 type : members)
            if (mPropManager->GetPropProfile(type).mRequesterSatisfactionId == wanted)
                candidates.push_back(type);
    }
    if (candidates.empty())
        return false;
    const uint32 type =
        requester->UsesCustomPropSelector()
            ? requester->SelectProp(candidates, slot.x, slot.z)
            : candidates[mGenerator.RandomUint32Uniform(static_cast<uint32>(candidates.size()))];
    if (type == 0)
        return false;

    cIVX9PropOccupant* made = nullptr;
    if (cIVX9Lot* lot = mLotManager ? mLotManager->GetLot(slot.x, slot.z, false) : nullptr) {
        if (QP::spLotDeveloper)
            made = QP::spLotDeveloper->CreateLotProp(lot, slot.index, type);
    } else if (mNetworkLotManager) {
        if (cIVX9NetworkLot* street = mNetworkLotManager->GetNetworkLot(slot.x, slot.z))
            made = mNetworkLotManager->CreateProp(street, slot.index, type);
    }
    if (!made)
        return false;
    // A property of the prop's own: the typed setter would change the one the prop's exemplar holds,
    // which every prop of the kind shares.
    if (cIVX9Occupant* occupant = made->AsOccupant())
        if (cIVXPropertyHolder* holder = occupant->AsPropertyHolder())
            holder->AddProperty(kVX9PropertyPropRequesterIndex, index, false);
    made->Release();
    return true;
}

// ---- Lot states ----

void cVX9PropDeveloper::RemoveOptionalProps(cIVX9Lot* lot) {
    cIVX9LotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    const std::vector<cVX9LotConfigurationObject>* objects =
        configuration ? configuration->GetLotConfigurationObjectArray() : nullptr;
    if (!objects || !mPropManager)
        return;
    ilist<cIVX9Occupant*> present;
    mPropManager->GetLotProps(present, lot);
    for (cIVX9Occupant* occupant : present) {
        uint32 tag = 0;
        if (occupant && occupant->GetLotTag(tag) &&
            std::any_of(objects->begin(), objects->end(), [tag](const cVX9LotConfigurationObject& object) {
                return object.objectId == tag && (object.flags & kVX9LotObjectFlagOptional);
            }))
            mPropManager->RemovePropA(occupant);
        if (occupant)
            occupant->Release();
    }
}

void cVX9PropDeveloper::OnLotStateChanged(cIVX9Lot* copy) {
    if (!copy || !mLotManager)
        return;
    int32 x = 0, z = 0, width = 0, depth = 0;
    copy->GetLocation(x, z);
    copy->GetSize(width, depth);
    cIVX9Lot* lot = mLotManager->GetLot(x, z, true);
    if (!lot)
        return;
    int32 currentWidth = 0, currentDepth = 0;
    lot->GetSize(currentWidth, currentDepth);
    if (currentWidth != width || currentDepth != depth)
        return;
    if (!copy->IsInLivableState())
        RemoveOptionalProps(lot);
    PostLotUpdate(x, z);
}

void cVX9PropDeveloper::PostLotUpdate(int32 x, int32 z) {
    VX9PostLotUpdate(mMessageServer ? mMessageServer : QP::spMS2, x, z);
}

// ---- Messages ----

bool cVX9PropDeveloper::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam());
    const uint32 type = message->GetType();
    if (type == kVX9MsgSimulatorIdle) {
        IdleDevelopment();
        return true;
    }
    if (type == kVX9MsgSimulatorDay) {
        IdleDevelopment();
        mTimers.OnNewDay();
        return true;
    }
    if (!standard)
        return type != kVX9MessageAnimationTick;
    switch (type) {
    case kVX9MsgLotStateChanged: {
        // The lot posts a copy of itself as the message's object.
        cJNAutoRefCount<cIVX9Lot> copy;
        if (cIKWUnknown* object = standard->GetIKWUnknown())
            object->QueryInterface(kIVX9LotIID, copy.AsPPVoidParam());
        OnLotStateChanged(copy);
        break;
    }
    case kVX9MsgOccupantInserted:
        if (standard->GetData3() == kVX9OccupantTypeProp)
            mTimers.OnPropInserted(OccupantOf(standard));
        break;
    case kVX9MsgOccupantRemoved:
        if (standard->GetData3() == kVX9OccupantTypeProp)
            mTimers.OnPropRemoved(OccupantOf(standard));
        else if (standard->GetData3() == kVX9OccupantTypeNetwork)
            mTimers.OnNetworkRemoved(OccupantOf(standard));
        break;
    case kVX9MsgPropDeveloperLotUpdate:
        mTimers.OnLotStateChanged(static_cast<int32>(standard->GetData1()),
                                  static_cast<int32>(standard->GetData2()));
        break;
    case kVX9MsgPowerChanged:
        mTimers.OnPowerChanged(VX9Rect<int32>(
            static_cast<int32>(standard->GetData1()), static_cast<int32>(standard->GetData2()),
            static_cast<int32>(standard->GetData3()), static_cast<int32>(standard->GetData4())));
        break;
    case kVX9MsgLightingNightBegan:
        mTimers.BeginSwitch(true);
        break;
    case kVX9MsgLightingDayBegan:
        mTimers.BeginSwitch(false);
        break;
    case kVX9MsgClockFiveMinutes:
        mTimers.OnTimeOfDay();
        break;
    case kVX9MsgClockDayNight:
        mTimers.OnClockDayNight(standard->GetData2() == 1);
        break;
    case kVX9MsgCityInitComplete:
        mTimers.OnCityInitComplete();
        break;
    case kVX9MsgEffectTrigger:
        mTimers.OnEffectTrigger(standard->GetData1(), standard->GetData2() != 0);
        break;
    case kVX9MsgTerrainChanged:
    case kVX9MsgTerrainModified:
        mTimers.OnTerrainChanged();
        break;
    case kVX9MessageAnimationTick:
        return mTimers.OnAnimationTick(standard->GetData2());
    default:
        break;
    }
    return true;
}

// ---- Stored form ----

bool cVX9PropDeveloper::Write(cIKWOStream& stream) const {
    bool ok = true;
    stream.SetUint16(kStoredVersion);
    stream.SetSint8(mScanState);
    stream << mScan;
    stream.SetUint8(mWealthRequesterMade ? 1 : 0);
    stream.SetUint32(static_cast<uint32>(mRequesters.size()));
    for (cIVX9PropRequester* requester : mRequesters)
        ok &= VX9WriteKWSerializable(stream, requester);
    // The managers are city components; a null one is written as a null reference.
    VX9WriteKWSerializable(stream, mLotManager);
    VX9WriteKWSerializable(stream, mPropManager);
    VX9WriteKWSerializable(stream, mNetworkLotManager);
    ok &= mTimers.Write(stream);
    return ok && !stream.GetError();
}

bool cVX9PropDeveloper::Read(cIKWIStream& stream) {
    struct Pending {
        std::vector<cIVX9PropRequester*> requesters;
        cIVX9LotManager* lots = nullptr;
        cIVX9PropManager* props = nullptr;
        cIVX9NetworkLotManager* streets = nullptr;
        ~Pending() {
            for (cIVX9PropRequester* requester : requesters)
                if (requester)
                    requester->Release();
            Hold<cIVX9LotManager>(lots, nullptr);
            Hold<cIVX9PropManager>(props, nullptr);
            Hold<cIVX9NetworkLotManager>(streets, nullptr);
        }
    } read;
    uint16 version = 0;
    int8 scanState = 0;
    ScanningIterator scan;
    uint8 wealthMade = 0;
    uint32 count = 0;
    if (!stream.GetUint16(version) || version < kOldestVersion || version > kStoredVersion ||
        !stream.GetSint8(scanState))
        return false;
    stream >> scan;
    if (stream.GetError() || !stream.GetUint8(wealthMade) || !stream.GetUint32(count) ||
        !stream.CheckCount(count, 4))
        return false;
    // Stored positions come from outside: the scan's step is always 1 and its states are 0 to 2.
    if (scanState < 0 || scanState > 2 || scan.state < 0 || scan.state > 2 || scan.step != 1)
        return false;
    // Room first (the count is bounded by the stream): a push that ran out of memory would lose the
    // reference just read.
    read.requesters.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
        void* requester = nullptr;
        if (!VX9ReadStoredReference(stream, kIVX9PropRequesterIID, &requester))
            return false;
        // Props store their requester's index, so one that does not resolve keeps its place, empty.
        read.requesters.push_back(static_cast<cIVX9PropRequester*>(requester));
    }
    if (!VX9ReadStoredReference(stream, kIVX9LotManagerIID, reinterpret_cast<void**>(&read.lots)) ||
        !VX9ReadStoredReference(stream, kIVX9PropManagerIID, reinterpret_cast<void**>(&read.props)) ||
        !VX9ReadStoredReference(stream, kIVX9NetworkLotManagerIID, reinterpret_cast<void**>(&read.streets)))
        return false;
    if (!mTimers.Read(stream, version))
        return false;

    // A requester list that lost its wealth requester gets it made again by Init.
    bool wealthPresent = false;
    for (cIVX9PropRequester* requester : read.requesters) {
        cJNAutoRefCount<cIKWSerializable> serializable;
        if (requester && requester->QueryInterface(kIKWSerializableIID, serializable.AsPPVoidParam()) &&
            serializable->GetKWCLSID() == kVX9WealthRequesterCLSID)
            wealthPresent = true;
    }
    ReleaseRequesters();
    mRequesters.swap(read.requesters);
    mScanState = scanState;
    mScan = scan;
    mWealthRequesterMade = wealthMade != 0 && wealthPresent;
    if (read.lots)
        Hold(mLotManager, read.lots);
    if (read.props)
        Hold(mPropManager, read.props);
    if (read.streets)
        Hold(mNetworkLotManager, read.streets);
    mTimers.SetServices(mLotManager, mPropManager, mPowerSimulator);
    return true;
}

uint32 KWCOM_cVX9PropDeveloperCLSID() {
    return kVX9PropDeveloperCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9PropDeveloper() {
    return static_cast<cIVX9PropDeveloper*>(new cVX9PropDeveloper);
}

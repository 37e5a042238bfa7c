#include "occupants/timers/vx9_prop_timers.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "city/city/vx9_city_interface.h"
#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_manager_interface.h"
#include "occupants/props/vx9_prop_occupant_interface.h"
#include "occupants/timers/stored_references.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "sim/services/vx9_power_simulator_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/io/kw_stream.h"
#include "util/system/time/kw_date.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

namespace {

using tMask = cIVX9PropOccupant::tPropTimerMask;

cIVX9PropOccupant* AsProp(cIVX9Occupant* occupant) {
    cIVX9PropOccupant* prop = nullptr;
    if (occupant)
        occupant->QueryInterface(kIVX9PropOccupantIID, reinterpret_cast<void**>(&prop));
    return prop;
}

// The prop face with one reference held by the result; empty when the occupant is no prop.
cJNAutoRefCount<cIVX9PropOccupant> PropFace(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9PropOccupant> prop;
    if (occupant)
        occupant->QueryInterface(kIVX9PropOccupantIID, prop.AsPPVoidParam());
    return prop;
}

bool IsPreview(const cIVXPropertyHolder* holder) {
    bool preview = false;
    return holder && cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPreviewMarker, preview) && preview;
}

bool Has(const cIVXPropertyHolder* holder, uint32 id) {
    return holder && holder->HasProperty(id);
}

bool IsSignOrLabel(uint32 type) {
    return type == kVX9PropTypeSignpost || type == kVX9PropTypeTextDecal;
}

// The number of stored references a record may still hold (each is at least four bytes).
bool CountFits(cIKWIStream& stream, uint32 count) {
    return stream.CheckCount(count, 4);
}

bool WriteList(cIKWOStream& stream, const std::vector<cIVX9PropOccupant*>& list) {
    stream.SetUint32(static_cast<uint32>(list.size()));
    bool ok = true;
    for (cIVX9PropOccupant* prop : list)
        ok &= VX9WriteKWSerializable(stream, prop);
    return ok;
}

// Reads a counted list of prop references; references that do not resolve are left out. When
// `leftOutBefore` is given, it counts the entries left out among the first `position` stored ones.
bool ReadList(cIKWIStream& stream, std::vector<cIVX9PropOccupant*>& out, uint32 position = 0,
              uint32* leftOutBefore = nullptr) {
    uint32 count = 0;
    if (!stream.GetUint32(count) || !CountFits(stream, count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        void* prop = nullptr;
        if (!VX9ReadStoredReference(stream, kIVX9PropOccupantIID, &prop))
            return false;
        if (prop) {
            // Without memory to list it (std::bad_alloc, let out to the load), its reference goes.
            try {
                out.push_back(static_cast<cIVX9PropOccupant*>(prop));
            } catch (const std::bad_alloc&) {
                static_cast<cIVX9PropOccupant*>(prop)->Release();
                throw;
            }
        } else if (leftOutBefore && i < position)
            ++*leftOutBefore;
    }
    return true;
}

void ReleaseProps(std::vector<cIVX9PropOccupant*>& list) {
    std::vector<cIVX9PropOccupant*> held;
    held.swap(list);
    for (cIVX9PropOccupant* prop : held)
        if (prop)
            prop->Release();
}

} // namespace

cVX9PropTimers::cVX9PropTimers() = default;

cVX9PropTimers::~cVX9PropTimers() {
    ReleaseAll();
}

void cVX9PropTimers::SetServices(cIVX9LotManager* lots, cIVX9PropManager* props, cIVX9PowerSimulator* power) {
    mLots = lots;
    mProps = props;
    mPower = power;
}

void cVX9PropTimers::ReleaseList(tPropList& list) {
    ReleaseProps(list);
}

bool cVX9PropTimers::TakeOut(tPropList& list, cIVX9PropOccupant* prop, bool keepOrder) {
    const auto it = std::find(list.begin(), list.end(), prop);
    if (it == list.end())
        return false;
    (*it)->Release();
    if (keepOrder) {
        list.erase(it);
    } else {
        *it = list.back();
        list.pop_back();
    }
    return true;
}

void cVX9PropTimers::DropNulls(tPropList& list) {
    std::erase(list, nullptr);
}

bool cVX9PropTimers::CellOf(cIVX9PropOccupant* prop, int32& x, int32& z) const {
    cIVX9Occupant* occupant = prop ? prop->AsOccupant() : nullptr;
    if (!occupant)
        return false;
    float position[3] = {0, 0, 0};
    occupant->GetPosition(position);
    float widthX = 16.0f, widthZ = 16.0f;
    if (QP::spCity) {
        widthX = QP::spCity->CellWidthX();
        widthZ = QP::spCity->CellWidthZ();
    }
    const float cx = position[0] / widthX, cz = position[2] / widthZ;
    // Positions off the map (or not numbers) have no cell.
    if (!(std::fabs(cx) < 1.0e9f) || !(std::fabs(cz) < 1.0e9f))
        return false;
    x = static_cast<int32>(cx);
    z = static_cast<int32>(cz);
    return true;
}

bool cVX9PropTimers::HasPower(cIVX9PropOccupant* prop) const {
    int32 x = 0, z = 0;
    return mPower && CellOf(prop, x, z) && mPower->IsPowered(x, z);
}

void cVX9PropTimers::SwitchForNight(cIVX9PropOccupant* prop, bool night) const {
    prop->SetState(night && HasPower(prop) ? kVX9PropStateOff : kVX9PropStateOn);
}

// ---- Props entering and leaving ----

void cVX9PropTimers::OnPropInserted(cIVX9Occupant* occupant) {
    if (!occupant)
        return;
    const cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
    if (!holder || IsPreview(holder))
        return;

    uint8 nightChange = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyNightChange, nightChange) && nightChange == 1) {
        if (cIVX9PropOccupant* prop = AsProp(occupant)) {
            mNightProps.push_back(prop); // keeps the reference of the query
            if (prop->GetState() != (mNight ? 1u : 0u)) {
                if (!mNight)
                    prop->SetState(kVX9PropStateOn);
                else if (HasPower(prop))
                    prop->SetState(kVX9PropStateOff);
            }
        }
    }

    cJNAutoRefCount<cIVX9PropOccupant> prop = PropFace(occupant);
    if (!prop)
        return;
    const bool timed = Has(holder, kVX9PropertyEffectTrigger) || Has(holder, kVX9PropertyTimeOfDayWindow) ||
                       Has(holder, kVX9PropertyDateWindow) || Has(holder, kVX9PropertyPowerDependent);
    if (timed) {
        prop->SetState(kVX9PropStateOff);
        uint8 chance = 100;
        cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyRandomChance, chance);
        prop->SetRandomChance(chance);

        uint32 trigger = 0;
        cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyEffectTrigger, trigger);
        if (trigger != 0) {
            if (QP::spView3D) {
                prop->AddRef();
                mTriggers[trigger].push_back(prop);
                prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerTrigger,
                                        QP::spView3D->GetGlobalEffectTriggerState(trigger));
            }
        } else {
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerTrigger, true);
        }

        std::vector<float> window;
        if (Has(holder, kVX9PropertyTimeOfDayWindow)) {
            if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyTimeOfDayWindow, window) &&
                window.size() >= 2 && window[0] != window[1]) {
                prop->AddRef();
                mTimeOfDayProps.push_back(prop);
                prop->SetTimeOfDayRange(window[0], window[1]);
            }
        } else {
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerTimeOfDay, true);
        }

        std::vector<uint32> period;
        if (Has(holder, kVX9PropertyDateWindow)) {
            cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDateWindow, period);
            uint32 first = 0;
            if (!period.empty())
                first = period[0];
            else
                cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDateWindow, first);
            uint32 duration = 1;
            cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDateDuration, duration);
            std::vector<uint8> start;
            uint8 month = 0, day = 0;
            if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyDateStart, start) &&
                start.size() >= 2) {
                month = start[0];
                day = start[1];
            }
            prop->SetSimulatorDateRange(first, duration, month, day);
            prop->AddRef();
            mDateProps.push_back(prop);
        } else {
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerDate, true);
        }

        bool powered = false;
        if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyPowerDependent, powered) && powered) {
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerPower, HasPower(prop));
            prop->AddRef();
            mPowerProps.push_back(prop);
        } else {
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerPower, true);
        }
    }

    if (IsSignOrLabel(prop->GetPropType()) &&
        std::find(mSigns.begin(), mSigns.end(), prop.get()) == mSigns.end()) {
        prop->AddRef();
        mSigns.push_back(prop);
    }
}

void cVX9PropTimers::OnPropRemoved(cIVX9Occupant* occupant) {
    if (!occupant)
        return;
    const cIVXPropertyHolder* holder = occupant->AsPropertyHolder();
    if (!holder || IsPreview(holder))
        return;
    cJNAutoRefCount<cIVX9PropOccupant> prop = PropFace(occupant);
    if (!prop)
        return;
    // Only the lists a prop can be in are searched: cities remove props by the thousand.
    uint8 nightChange = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyNightChange, nightChange) && nightChange == 1) {
        const auto at = std::find(mNightProps.begin(), mNightProps.end(), prop.get());
        if (at != mNightProps.end()) {
            // A gradual switch has passed the props before its progress: one of them leaving moves
            // the next prop to switch back by one, and the progress with it, or it would be skipped.
            if (static_cast<uint32>(at - mNightProps.begin()) < mSwitchProgress)
                --mSwitchProgress;
            (*at)->Release();
            mNightProps.erase(at);
        }
    }
    uint32 trigger = 0;
    if (cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyEffectTrigger, trigger) && trigger != 0) {
        const auto it = mTriggers.find(trigger);
        if (it != mTriggers.end()) {
            TakeOut(it->second, prop, true);
            if (it->second.empty())
                mTriggers.erase(it);
        }
    }
    if (Has(holder, kVX9PropertyTimeOfDayWindow))
        TakeOut(mTimeOfDayProps, prop, false);
    if (Has(holder, kVX9PropertyDateWindow))
        TakeOut(mDateProps, prop, false);
    if (Has(holder, kVX9PropertyPowerDependent))
        TakeOut(mPowerProps, prop, false);
    if (IsSignOrLabel(prop->GetPropType()))
        TakeOut(mSigns, prop, true);
}

void cVX9PropTimers::OnNetworkRemoved(cIVX9Occupant* occupant) {
    if (!occupant || !mProps)
        return;
    VX9Rect<int32> cells;
    occupant->GetBoundingCityCells(cells);
    std::vector<cIVX9PropOccupant*> labels;
    for (cIVX9PropOccupant* sign : mSigns) {
        int32 x = 0, z = 0;
        if (sign->GetPropType() == kVX9PropTypeTextDecal && CellOf(sign, x, z) && x == cells.left &&
            z == cells.top)
            labels.push_back(sign);
    }
    // The removal announces itself by a posted message; the label leaves the list when it arrives.
    for (cIVX9PropOccupant* label : labels)
        mProps->RemovePropA(label->AsOccupant());
}

// ---- Night and day ----

void cVX9PropTimers::BeginSwitch(bool night) {
    mPendingSwitch = night ? kSwitchToNight : kSwitchToDay;
    mNight = night;
    if (mNightProps.size() > 1)
        std::shuffle(mNightProps.begin(), mNightProps.end(), mShuffle);
    mBatchSize = static_cast<uint32>((mNightProps.size() + 7) / 8);
    mSwitchProgress = 0;
}

bool cVX9PropTimers::OnAnimationTick(uint32 elapsedUs) {
    if (mPendingSwitch == kSwitchNone)
        return false;
    mTickTime += elapsedUs / 1000;
    if (mTickTime <= kStepMs)
        return true;
    mTickTime = 0;
    const uint32 count = static_cast<uint32>(mNightProps.size());
    // Props placed after a switch over none began (or a stored batch of 0) still get switched.
    if (mBatchSize == 0)
        mBatchSize = (count + 7) / 8;
    // A stored batch size may be anything; the sum must not wrap.
    uint32 end = static_cast<uint32>(std::min<uint64>(uint64(mSwitchProgress) + mBatchSize, 0xFFFFFFFFu));
    const bool night = mPendingSwitch == kSwitchToNight;
    // A switch also ends once every prop is done, so an empty vector does not keep it pending.
    if (end > count || mSwitchProgress >= count) {
        end = count;
        mPendingSwitch = kSwitchNone;
    }
    for (; mSwitchProgress < end; ++mSwitchProgress)
        if (cIVX9PropOccupant* prop = mNightProps[mSwitchProgress])
            SwitchForNight(prop, night);
    return true;
}

void cVX9PropTimers::SwitchNightChangeProps(bool night) {
    DropNulls(mNightProps);
    for (cIVX9PropOccupant* prop : mNightProps)
        SwitchForNight(prop, night);
    mSwitchProgress = 0;
    mPendingSwitch = kSwitchNone;
}

void cVX9PropTimers::OnCityInitComplete() {
    mNight = QP::spLightingManager && QP::spLightingManager->IsNight();
    SwitchNightChangeProps(mNight);
}

void cVX9PropTimers::OnClockDayNight(bool day) {
    cIVX924HourClock* clock = QP::sp24HourClock;
    if (!clock)
        return;
    if (!day && clock->GetVisualTimeMode() == cIVX924HourClock::kFixedMidnight)
        SwitchNightChangeProps(true);
    else if (day && clock->GetVisualTimeMode() == cIVX924HourClock::kFixedNoon)
        SwitchNightChangeProps(false);
}

// ---- Windows, triggers, power, lot states ----

void cVX9PropTimers::OnTimeOfDay() {
    cIVX924HourClock* clock = QP::sp24HourClock;
    if (!clock)
        return;
    const float now = static_cast<float>(clock->GetHour()) + static_cast<float>(clock->GetMinute()) / 60.0f;
    if (std::fabs(mLastHour - now) < mMinHourStep)
        return;
    mLastHour = now;
    DropNulls(mTimeOfDayProps);
    for (cIVX9PropOccupant* prop : mTimeOfDayProps) {
        float a = 0, b = 0;
        prop->GetTimeOfDayRange(a, b);
        const bool active = a <= b ? (a <= now && now <= b) : (now <= b || now >= a);
        prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerTimeOfDay, active);
    }
}

void cVX9PropTimers::OnEffectTrigger(uint32 triggerId, bool asserted) {
    const auto it = mTriggers.find(triggerId);
    if (it == mTriggers.end())
        return;
    DropNulls(it->second);
    for (cIVX9PropOccupant* prop : it->second)
        prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerTrigger, asserted);
}

void cVX9PropTimers::OnNewDay() {
    if (!QP::spSimulator)
        return;
    const cKWDate today(QP::spSimulator->GetSimDateNumber());
    // A prop's tick may change its state and so post messages, never the list itself; walk a copy of
    // the entries all the same, each held while it is ticked.
    const tPropList props = mDateProps;
    for (cIVX9PropOccupant* prop : props)
        if (prop) {
            cJNAutoRefCount<cIVX9PropOccupant> hold(prop);
            prop->TickSimulatorDate(today);
        }
}

void cVX9PropTimers::OnPowerChanged(const VX9Rect<int32>& cells) {
    if (mProps) {
        ilist<cIVX9Occupant*> street;
        mProps->GetStreetProps(street, cells);
        for (cIVX9Occupant* occupant : street) {
            uint8 nightChange = 0;
            const cIVXPropertyHolder* holder = occupant ? occupant->AsPropertyHolder() : nullptr;
            if (holder && cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyNightChange, nightChange) &&
                nightChange == 1) {
                cJNAutoRefCount<cIVX9PropOccupant> prop = PropFace(occupant);
                if (prop) {
                    const bool powered = HasPower(prop);
                    if (!powered && prop->GetState() == kVX9PropStateOff)
                        prop->SetState(kVX9PropStateOn);
                    else if (powered && mNight && prop->GetState() == kVX9PropStateOn)
                        prop->SetState(kVX9PropStateOff);
                }
            }
            if (occupant)
                occupant->Release();
        }
    }
    DropNulls(mPowerProps);
    for (cIVX9PropOccupant* prop : mPowerProps) {
        int32 x = 0, z = 0;
        if (CellOf(prop, x, z) && x >= cells.left && x <= cells.right && z >= cells.top && z <= cells.bottom)
            prop->SetPropTimerState(cIVX9PropOccupant::kPropTimerPower, mPower && mPower->IsPowered(x, z));
    }
}

void cVX9PropTimers::OnLotStateChanged(int32 cellX, int32 cellZ) {
    if (!mLots || !mProps)
        return;
    cIVX9Lot* lot = mLots->GetLot(cellX, cellZ, false);
    if (!lot)
        return;
    ilist<cIVX9Occupant*> props;
    mProps->GetLotProps(props, lot);
    for (cIVX9Occupant* occupant : props) {
        uint8 shownIn = 0;
        const cIVXPropertyHolder* holder = occupant ? occupant->AsPropertyHolder() : nullptr;
        if (holder && cVXPropertyHelp::GetPropertyValue(holder, kVX9PropertyLotStateShown, shownIn)) {
            cJNAutoRefCount<cIVX9PropOccupant> prop = PropFace(occupant);
            if (prop)
                prop->SetState(lot->GetState() == shownIn ? kVX9PropStateOn : kVX9PropStateOff);
        }
        if (occupant)
            occupant->Release();
    }
}

// ---- Signs and labels ----

void cVX9PropTimers::ShowSignsAndLabels(bool visible) {
    if (mSignsVisible == visible)
        return;
    mSignsVisible = visible;
    for (cIVX9PropOccupant* sign : mSigns)
        if (cIVX9Occupant* occupant = sign->AsOccupant()) {
            if (visible)
                occupant->SetFlag(kVX9OccupantFlagModelsInRenderer);
            else
                occupant->ClearFlag(kVX9OccupantFlagModelsInRenderer);
        }
}

void cVX9PropTimers::OnTerrainChanged() {
    cILNDTerrain* terrain = QP::spTerrain;
    if (!terrain)
        return;
    for (cIVX9PropOccupant* sign : mSigns) {
        if (sign->GetPropType() != kVX9PropTypeSignpost)
            continue;
        cIVX9Occupant* occupant = sign->AsOccupant();
        if (!occupant)
            continue;
        float position[3] = {0, 0, 0};
        occupant->GetPosition(position);
        const float ground = std::max(terrain->GetAltitude(position[0], position[2]),
                                      terrain->GetWaterLevel(position[0], position[2]));
        if (std::fabs(position[1] - ground) > 0.01f) {
            position[1] = ground;
            occupant->SetPosition(position);
            if (QP::spOccupantManager)
                QP::spOccupantManager->MoveOccupant(occupant, true);
        }
    }
}

void cVX9PropTimers::ReleaseAll() {
    ReleaseList(mNightProps);
    std::map<uint32, tPropList> triggers;
    triggers.swap(mTriggers);
    for (auto& [id, list] : triggers)
        ReleaseList(list);
    ReleaseList(mTimeOfDayProps);
    ReleaseList(mDateProps);
    ReleaseList(mPowerProps);
    ReleaseList(mSigns);
}

// ---- Stored form ----

bool cVX9PropTimers::Write(cIKWOStream& stream) const {
    bool ok = true;
    stream.SetUint32(mSwitchProgress);
    stream.SetUint32(mPendingSwitch);
    stream.SetUint32(mBatchSize);
    stream.SetUint32(mTickTime);
    stream.SetUint8(mNight ? 1 : 0);
    ok &= WriteList(stream, mNightProps);
    stream.SetUint32(static_cast<uint32>(mTriggers.size()));
    for (const auto& [id, list] : mTriggers) {
        stream.SetUint32(id);
        ok &= WriteList(stream, list);
    }
    ok &= WriteList(stream, mTimeOfDayProps);
    ok &= WriteList(stream, mDateProps);
    ok &= WriteList(stream, mPowerProps);
    stream.SetUint8(mSignsVisible ? 1 : 0);
    ok &= WriteList(stream, mSigns);
    return ok && !stream.GetError();
}

bool cVX9PropTimers::Read(cIKWIStream& stream, uint16 version) {
    // Every reference read is held in these until the whole record is read, and given back should
    // it not be (a fault, or std::bad_alloc on its way out).
    struct Lists {
        tPropList night, timeOfDay, date, power, signs;
        std::map<uint32, tPropList> triggers;
        tPropList trigger; // the trigger list being read
        ~Lists() {
            ReleaseProps(trigger);
            ReleaseProps(night);
            ReleaseProps(timeOfDay);
            ReleaseProps(date);
            ReleaseProps(power);
            ReleaseProps(signs);
            for (auto& [id, list] : triggers)
                ReleaseProps(list);
        }
    } read;
    uint32 progress = 0, pending = 0, batch = 0, tick = 0, triggerCount = 0, leftOutBefore = 0;
    uint8 night = 0, signsVisible = mSignsVisible ? 1 : 0;
    // The progress counts stored entries: those left out before it move it back, or the gradual
    // switch would pass over as many props that it had not reached.
    if (!stream.GetUint32(progress) || !stream.GetUint32(pending) || !stream.GetUint32(batch) ||
        !stream.GetUint32(tick) || !stream.GetUint8(night) ||
        !ReadList(stream, read.night, progress, &leftOutBefore) ||
        !stream.GetUint32(triggerCount) || !stream.CheckCount(triggerCount, 8))
        return false;
    for (uint32 i = 0; i < triggerCount; ++i) {
        uint32 id = 0;
        if (!stream.GetUint32(id) || !ReadList(stream, read.trigger))
            return false;
        tPropList& entry = read.triggers[id];
        entry.insert(entry.end(), read.trigger.begin(), read.trigger.end());
        read.trigger.clear();
    }
    if (!ReadList(stream, read.timeOfDay) || !ReadList(stream, read.date) || !ReadList(stream, read.power))
        return false;
    if (version >= 5 && (!stream.GetUint8(signsVisible) || !ReadList(stream, read.signs)))
        return false;
    if (stream.GetError() || pending > kSwitchToDay)
        return false;
    // A trigger entry whose props all failed to resolve is not kept.
    std::erase_if(read.triggers, [](const auto& entry) { return entry.second.empty(); });

    ReleaseAll();
    mSwitchProgress = std::min<uint32>(progress - leftOutBefore, static_cast<uint32>(read.night.size()));
    mPendingSwitch = pending;
    mBatchSize = batch;
    mTickTime = tick;
    mNight = night != 0;
    mNightProps.swap(read.night);
    mTriggers.swap(read.triggers);
    mTimeOfDayProps.swap(read.timeOfDay);
    mDateProps.swap(read.date);
    mPowerProps.swap(read.power);
    if (version >= 5) {
        mSignsVisible = signsVisible != 0;
        mSigns.swap(read.signs);
    }
    return true;
}

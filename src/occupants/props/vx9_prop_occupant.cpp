#include "occupants/props/vx9_prop_occupant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "city/clock/vx9_24_hour_clock.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_animated_interface.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "render/interfaces/vx9_animation_tick_manager_interface.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "util/system/random/jn_random_clock.h"
#include "util/system/random/jn_random_super.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/kw_date.h"

cJNFastAllocator<cVX9PropOccupant> cVX9PropOccupant::sAllocator;

namespace {

// The shared type table: the type ids in order of first use, and each id's index.
struct PropTypeTable {
    std::vector<uint32> types{0};
    std::unordered_map<uint32, uint16> index{{0, 0}};
};

PropTypeTable& TypeTable() {
    static PropTypeTable table;
    return table;
}

// Tenths of an hour of a time, in the byte's range of values (negative times wrap as bytes do).
uint8 Tenths(float hours) {
    const float t = hours * 10.0f;
    if (!(t > -1000.0f && t < 1000.0f)) // NaN and times far outside a day store 0
        return 0;
    return static_cast<uint8>(static_cast<int32>(t));
}

// The day number of (month, day, year), with the month held to 1-12 and the day to the days of
// that month (so 29 February falls on 28 February in other years, and "day 0" on the 1st).
uint32 CalendarDay(uint32 month, uint32 day, uint32 year) {
    month = std::clamp<uint32>(month, 1, 12);
    day = std::clamp<uint32>(day, 1, 31);
    while (day > 28 && !cJNDate::DayWithinMonth(month, day, year))
        --day;
    return cJNDate::Jday(month, day, year);
}

// The day `days` after `day`. Periods and durations come from exemplars and may be as long as their
// word: a day past the last one there is stays the last one, a window that never comes back or never
// closes, rather than wrapping round to a day long gone.
uint32 DaysAfter(uint32 day, uint32 days) {
    constexpr uint32 kLast = std::numeric_limits<uint32>::max();
    return days > kLast - day ? kLast : day + days;
}

// The occurrence of a window after the one that starts on `start`.
uint32 NextOccurrence(uint32 start, uint32 period) {
    if (period != 365)
        return DaysAfter(start, period);
    const cJNDate date(start);
    return CalendarDay(date.Month(), date.DayOfMonth(), date.Year() + 1);
}

// The occurrence of a window before the one that starts on `start`.
uint32 PreviousOccurrence(uint32 start, uint32 period) {
    if (period != 365)
        return start > period ? start - period : 0;
    const cJNDate date(start);
    return CalendarDay(date.Month(), date.DayOfMonth(), date.Year() - 1);
}

uint32 SimulationDay() {
    return QP::spSimulator ? QP::spSimulator->GetSimDateNumber() : 0;
}

} // namespace

cVX9PropOccupant::cVX9PropOccupant() {
    mType = kVX9OccupantTypeProp;
}

cVX9PropOccupant::~cVX9PropOccupant() = default;

bool cVX9PropOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9PropOccupantIID || iid == kVX9PropOccupantCLSID) {
        *out = static_cast<cIVX9PropOccupant*>(this);
    } else if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
    } else {
        return cVX9Occupant::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

void cVX9PropOccupant::SetBoundingBox(const float min[3], const float max[3]) {
    std::copy(min, min + 3, mBoxMin);
    std::copy(max, max + 3, mBoxMax);
}

uint16 cVX9PropOccupant::GetPropTypeIndex(uint32 type) {
    PropTypeTable& table = TypeTable();
    if (auto it = table.index.find(type); it != table.index.end())
        return it->second;
    // The table never shrinks; past 65,536 types a new type cannot be indexed and reads as type 0.
    if (table.types.size() > std::numeric_limits<uint16>::max())
        return 0;
    const auto index = static_cast<uint16>(table.types.size());
    table.types.push_back(type);
    table.index.emplace(type, index);
    return index;
}

uint32 cVX9PropOccupant::GetPropType() const {
    const PropTypeTable& table = TypeTable();
    return mTypeIndex < table.types.size() ? table.types[mTypeIndex] : 0;
}

void cVX9PropOccupant::SetPropType(uint32 type) {
    mTypeIndex = GetPropTypeIndex(type);
}

cJNRandomSuper& cVX9PropOccupant::Random() {
    // Seeded once, from the time in seconds as the clock seam reads it (the system's time unless a
    // test fixes it).
    static cJNRandomSuper random(JNRandomCalendarSeconds());
    return random;
}

bool cVX9PropOccupant::SetOrientation(int32 orientation) {
    mOrientation = static_cast<uint8>(std::clamp<int32>(orientation, 0, 3));
    return true;
}

void cVX9PropOccupant::SetState(uint32 state) {
    if (mPropState.load(std::memory_order_relaxed) == static_cast<uint8>(state))
        return;
    ChangeState(state);
}

void cVX9PropOccupant::ChangeState(uint32 state) {
    mPropState.store(static_cast<uint8>(state), std::memory_order_relaxed);
    if (IsInitialized()) {
        if (cIKWMessageServer2* server = QP::spMS2) {
            cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
            message->SetType(kVX9MsgPropStateChanged);
            message->SetVoid1(static_cast<cIVX9PropOccupant*>(this));
            message->SetIKWUnknown(static_cast<cIVX9PropOccupant*>(this));
            message->SetData2(mPropState.load(std::memory_order_relaxed));
            server->MessagePost(message, false);
        }
    }
    if (HasProperty(kVX9PropertyStateIsAnimationFrame)) {
        const auto frame = static_cast<int32>(mPropState.load(std::memory_order_relaxed));
        ForEachAnimatedModel([frame](cIY3DModelInstanceAnimated* model) { model->SetFrame(frame); });
    }
}

template <class Fn> void cVX9PropOccupant::ForEachAnimatedModel(Fn fn) {
    cIVX93DPlaceableObject* placeable = GetPlaceableObject();
    if (!placeable)
        return;
    constexpr uint32 kOnStack = 8;
    cIKWUnknown* onStack[kOnStack];
    std::vector<cIKWUnknown*> onHeap;
    cIKWUnknown** models = onStack;
    uint32 count = placeable->GetModelCount();
    if (count >= kOnStack) {
        onHeap.resize(count);
        models = onHeap.data();
    }
    const uint32 capacity = count >= kOnStack ? count : kOnStack;
    count = std::min(placeable->GetModels(models, capacity), capacity);
    for (uint32 i = 0; i < count; ++i) {
        if (!models[i])
            continue;
        cJNAutoRefCount<cIY3DModelInstanceAnimated> animated;
        if (models[i]->QueryInterface(kIY3DModelInstanceAnimatedIID, animated.AsPPVoidParam()) && animated)
            fn(animated.get());
    }
}

void cVX9PropOccupant::SetPropTimerState(tPropTimerMask mask, bool on) {
    const bool wasAllOn = (mTimerBits & kPropTimerAll) == kPropTimerAll;
    mTimerBits = static_cast<uint8>(on ? mTimerBits | mask : mTimerBits & ~mask);
    const bool allOn = (mTimerBits & kPropTimerAll) == kPropTimerAll;
    if (allOn == wasAllOn)
        return;
    if (allOn) {
        if (Random().RandomUint32Uniform(100) < mRandomChance)
            SetState(kVX9PropStateOn);
    } else {
        SetState(kVX9PropStateOff);
    }
}

void cVX9PropOccupant::SetTimeOfDayRange(float start, float end) {
    mTimeOfDayStart = Tenths(start);
    mTimeOfDayEnd = Tenths(end);
    if (start == end || start < 0.0f || end < 0.0f || std::isnan(start) || std::isnan(end))
        return;
    const cIVX924HourClock* clock = QP::sp24HourClock;
    if (!clock)
        return;
    const float t = static_cast<float>(clock->GetHour()) + static_cast<float>(clock->GetMinute()) / 60.0f;
    const bool inside = start < end ? (start <= t && t <= end) : (t >= start || t <= end);
    SetPropTimerState(kPropTimerTimeOfDay, inside);
}

void cVX9PropOccupant::GetTimeOfDayRange(float& start, float& end) const {
    start = static_cast<float>(mTimeOfDayStart) * 0.1f;
    end = static_cast<float>(mTimeOfDayEnd) * 0.1f;
}

void cVX9PropOccupant::SetSimulatorDateRange(uint32 period, uint32 duration, uint8 month, uint8 day) {
    if (period == 0) {
        mDateWindow.reset();
        return;
    }
    if (!mDateWindow)
        mDateWindow = std::make_unique<DateWindow>();
    mDateWindow->period = period;
    mDateWindow->duration = std::max<uint32>(duration, 1);
    const uint32 today = SimulationDay();
    if (today == 0) {
        // No simulation date yet: the window is placed on the first day it is ticked; until then
        // its end keeps the month and day.
        mDateWindow->start = 0;
        mDateWindow->end = static_cast<uint32>(month) << 8 | day;
        return;
    }
    const cJNDate date(today);
    mDateWindow->start = CalendarDay(month, day, date.Year());
    PlaceDateWindow(today);
}

// The occurrence this year (anchored at the start field) or the one before it may already be
// running: then the window is active at once and its fields are those the daily tick keeps while
// an occurrence runs (start = the next occurrence, end = this one's end). Otherwise the window waits
// for its next occurrence.
void cVX9PropOccupant::PlaceDateWindow(uint32 today) {
    DateWindow& w = *mDateWindow;
    uint32 anchor = w.start; // the occurrence anchored in today's year
    uint32 running = 0;
    // The latest occurrence on or before today: this year's, one of those that follow it every
    // `period` days, or the one before this year's.
    uint32 latest = anchor;
    if (w.period != 365 && anchor <= today)
        latest = anchor + (today - anchor) / w.period * w.period;
    for (uint32 occurrence : {latest, PreviousOccurrence(anchor, w.period)}) {
        if (occurrence != 0 && occurrence <= today && today - occurrence < w.duration) {
            running = occurrence;
            break;
        }
    }
    if (running != 0) {
        w.start = NextOccurrence(running, w.period);
        w.end = DaysAfter(running, w.duration);
        SetPropTimerState(kPropTimerDate, true);
        return;
    }
    // Not running: the occurrence of this year when it is still to come, else the same calendar day
    // of next year (whatever the period).
    w.start = anchor > today ? anchor : NextOccurrence(anchor, 365);
    w.end = DaysAfter(w.start, w.duration);
    SetPropTimerState(kPropTimerDate, false);
}

void cVX9PropOccupant::TickSimulatorDate(const cIKWDate& today) {
    if (!mDateWindow)
        return;
    DateWindow& w = *mDateWindow;
    const uint32 day = today.DayNumber();
    if (day == 0)
        return;
    if (w.start == 0) {
        const cJNDate date(day);
        w.start = CalendarDay(w.end >> 8, w.end & 0xFF, date.Year());
        PlaceDateWindow(day);
        return;
    }
    if (!GetPropTimerState(kPropTimerDate) && day >= w.start) {
        SetPropTimerState(kPropTimerDate, true);
        w.start = NextOccurrence(w.start, w.period);
    } else if (GetPropTimerState(kPropTimerDate) && day >= w.end) {
        SetPropTimerState(kPropTimerDate, false);
        w.end = DaysAfter(w.start, w.duration);
    }
}

uint32 cVX9PropOccupant::GetDateWindowStart() const {
    return mDateWindow ? mDateWindow->start : 0;
}

uint32 cVX9PropOccupant::GetDateWindowEnd() const {
    return mDateWindow ? mDateWindow->end : 0;
}

void cVX9PropOccupant::SetSize(const float size[3]) {
    float position[3];
    GetPosition(position);
    for (int i = 0; i < 3; ++i) {
        mBoxMin[i] = 0.0f;
        mBoxMax[i] = size[i];
    }
    SetPosition(position);
}

bool cVX9PropOccupant::PlaceInOccupantManager(bool place) {
    if (IsFlagSet(kVX9OccupantFlagInManager) == place)
        return true;
    cIVX9OccupantManager* manager = QP::OccupantManager();
    if (!manager)
        return false;
    // The manager's reference may be the last one: the prop stays alive until this call ends.
    cJNAutoRefCount<cVX9PropOccupant> self(this);
    if (!place) {
        if (IsFlagSet(kVX9OccupantFlagModelsInRenderer))
            PlaceInRenderer(false);
        manager->RemoveOccupant(this, false, 0);
        ClearFlag(kVX9OccupantFlagInManager);
        return true;
    }
    if (!manager->InsertOccupant(this, 0))
        return false;
    SetFlag(kVX9OccupantFlagInManager);
    return true;
}

bool cVX9PropOccupant::PlaceInRenderer(bool show) {
    if (IsFlagSet(kVX9OccupantFlagModelsInRenderer) == show)
        return true;
    cIVX93DPlaceableObject* placeable = GetPlaceableObject();
    if (!placeable)
        return false;
    cJNAutoRefCount<cIVX93DPlaceableObject> hold(placeable);
    if (show) {
        if (!IsFlagSet(kVX9OccupantFlagInManager))
            PlaceInOccupantManager(true);
        SetFlag(kVX9OccupantFlagModelsInRenderer);
    } else {
        ClearFlag(kVX9OccupantFlagModelsInRenderer);
    }
    placeable->SetVisibility(show);
    if (show && !AllModelsInRenderer(*placeable)) {
        // Refused (a model outside the renderer's grid): the prop stays hidden with none of its
        // models drawn, so its flag tells the truth and a later try inserts them again.
        placeable->SetVisibility(false);
        ClearFlag(kVX9OccupantFlagModelsInRenderer);
        return false;
    }
    return true;
}

bool cVX9PropOccupant::AllModelsInRenderer(const cIVX93DPlaceableObject& placeable) {
    // Without a renderer no model goes in and none is refused.
    if (!QP::spRenderer)
        return true;
    std::vector<cIKWUnknown*> models(placeable.GetModelCount());
    models.resize(placeable.GetModels(models.data(), static_cast<uint32>(models.size())));
    return std::all_of(models.begin(), models.end(),
                       [](cIKWUnknown* model) { return QP::spRenderer->IsModelInserted(model); });
}

bool cVX9PropOccupant::DoMessage(cIKWMessage2* message) {
    if (!message || message->GetType() != kVX9MessageAnimationTick || !GetPlaceableObject())
        return true;
    const auto* tick = static_cast<cIKWMessage2Standard*>(message);
    const uint32 bits = tick->GetData3();
    float elapsedMs = 0.0f;
    static_assert(sizeof(bits) == sizeof(elapsedMs));
    std::memcpy(&elapsedMs, &bits, sizeof(bits));
    const float dilation = QP::spSimulator ? QP::spSimulator->GetAnimationTimeDilation() : 0.0f;
    const float dt = elapsedMs * dilation;
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return true;
    ForEachAnimatedModel([dt](cIY3DModelInstanceAnimated* model) { model->DoAutoFrameUpdate(dt); });
    return true;
}

bool cVX9PropOccupant::Init() {
    if (!IsInitialized())
        cVX9Occupant::Init();
    return true;
}

bool cVX9PropOccupant::Shutdown() {
    mDateWindow.reset();
    return cVX9Occupant::Shutdown();
}

void cVX9PropOccupant::GetPosition(float out[3]) const {
    out[0] = (mBoxMin[0] + mBoxMax[0]) * 0.5f;
    out[1] = mBoxMin[1];
    out[2] = (mBoxMin[2] + mBoxMax[2]) * 0.5f;
}

void cVX9PropOccupant::SetPosition(const float in[3]) {
    const float width = mBoxMax[0] - mBoxMin[0];
    const float height = mBoxMax[1] - mBoxMin[1];
    const float depth = mBoxMax[2] - mBoxMin[2];
    mBoxMin[0] = in[0] - width * 0.5f;
    mBoxMax[0] = in[0] + width * 0.5f;
    mBoxMin[1] = in[1];
    mBoxMax[1] = in[1] + height;
    mBoxMin[2] = in[2] - depth * 0.5f;
    mBoxMax[2] = in[2] + depth * 0.5f;
}

void cVX9PropOccupant::GetBoundingBox(float min[3], float max[3]) const {
    std::copy(mBoxMin, mBoxMin + 3, min);
    std::copy(mBoxMax, mBoxMax + 3, max);
}

bool cVX9PropOccupant::GetLotTag(uint32& tag) const {
    if (mLotTag == kVX9NoLotTag)
        return false;
    tag = mLotTag;
    return true;
}

bool cVX9PropOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9Occupant::Write(stream))
        return false;
    stream.SetUint32(GetPropType());
    for (float v : mBoxMin)
        stream.SetFloat32(v);
    for (float v : mBoxMax)
        stream.SetFloat32(v);
    stream.SetSint8(static_cast<int8>(mOrientation));
    stream.SetUint8(mPropState.load(std::memory_order_relaxed));
    stream.SetUint8(mTimeOfDayStart);
    stream.SetUint8(mTimeOfDayEnd);
    stream.SetUint8(mDateWindow ? 1 : 0);
    if (mDateWindow) {
        stream.SetUint32(mDateWindow->period);
        stream.SetUint32(mDateWindow->duration);
        stream.SetUint32(mDateWindow->start);
        stream.SetUint32(mDateWindow->end);
    }
    stream.SetUint8(mRandomChance);
    stream.SetUint8(mUsage);
    stream.SetUint32(mLotTag);
    stream.SetUint8(mTimerBits);
    return !stream.GetError();
}

// Every field is read before any is kept, so a record that ends early changes no prop field.
bool cVX9PropOccupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version > kVersion)
        return false;
    if (!cVX9Occupant::Read(stream))
        return false;
    uint32 type = 0;
    float box[6] = {};
    int8 orientation = 0;
    uint8 state = 0, start = 0, end = 0, hasWindow = 0, chance = 0, usage = 0, bits = kPropTimerAll;
    DateWindow window;
    uint32 lotTag = 0;
    bool ok = stream.GetUint32(type);
    for (float& v : box)
        ok = ok && stream.GetFloat32(v);
    ok = ok && stream.GetSint8(orientation) && stream.GetUint8(state) && stream.GetUint8(start) &&
         stream.GetUint8(end) && stream.GetUint8(hasWindow);
    if (ok && hasWindow != 0)
        ok = stream.GetUint32(window.period) && stream.GetUint32(window.duration) &&
             stream.GetUint32(window.start) && stream.GetUint32(window.end);
    ok = ok && stream.GetUint8(chance) && stream.GetUint8(usage) && stream.GetUint32(lotTag);
    if (ok && version >= 6)
        ok = stream.GetUint8(bits);
    if (!ok || stream.GetError())
        return false;
    mTypeIndex = GetPropTypeIndex(type);
    std::copy(box, box + 3, mBoxMin);
    std::copy(box + 3, box + 6, mBoxMax);
    mOrientation = static_cast<uint8>(std::clamp<int32>(orientation, 0, 3));
    mPropState.store(state, std::memory_order_relaxed);
    mTimeOfDayStart = start;
    mTimeOfDayEnd = end;
    if (hasWindow != 0) {
        // A stored period of 0 would mean no window; a duration of 0 is held to 1.
        window.duration = std::max<uint32>(window.duration, 1);
        mDateWindow = window.period != 0 ? std::make_unique<DateWindow>(window) : nullptr;
    } else {
        mDateWindow.reset();
    }
    mRandomChance = chance;
    mUsage = usage;
    mLotTag = lotTag;
    mTimerBits = bits;
    return true;
}

cIKWUnknown* KWCOM_CreatecVX9PropOccupant() {
    return static_cast<cIVX9PropOccupant*>(new cVX9PropOccupant);
}

uint32 KWCOM_cVX9PropOccupantCLSID() {
    return kVX9PropOccupantCLSID;
}

#include "city/simulator/vx9_simulator.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "city/city/vx9_city_component.h"
#include "city/city/vx9_city_host.h"
#include "city/simulator/simulator_tuning.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/commands/kw_command_server.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_cmd_line.h"

namespace {

constexpr int32 kFrameRateWhilePaused = 30;
constexpr int32 kFrameRates[3] = {30, 20, 15};

bool ParseNumber(const std::string& text, int64& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> SplitArguments(const cIKWString& text) {
    const cJNCmdLine line(cJNString(text.Data(), text.Strlen()).ToChar());
    std::vector<std::string> arguments;
    for (int32 i = 0; i < line.argc(); ++i)
        arguments.emplace_back(line.argv(i));
    return arguments;
}

// A-Z only, whatever the C library's locale (a Turkish one pairs I with a dotless i).
bool SameNameIgnoringCase(const cIKWString& a, const cIKWString& b) {
    if (a.Strlen() != b.Strlen())
        return false;
    for (uint32 i = 0; i < a.Strlen(); ++i) {
        const auto x = static_cast<unsigned char>(a.Data()[i]), y = static_cast<unsigned char>(b.Data()[i]);
        if (JNTolowerWImp(x) != JNTolowerWImp(y))
            return false;
    }
    return true;
}

} // namespace

void cIVX9Simulator::GetSimStartDate(cIKWDate& out) const {
    out.Set(cJNDate::kDayNumber2000);
}

cVX9Simulator::cVX9Simulator()
    : cJNSystemService(kVX9SimulatorServiceID, kServicePriority, kServicePriority),
      mAgentMessage(new cVX9AgentMessage) {
    mDate.AddRef();
    for (int32 i = 0; i < kVX9IntervalCount; ++i)
        mCursors[i] = mAgents[i].end();
    cVX9LimitTimer::sCyclesToMillisecsCoeff = mCalibrator.GetMillisecondsPerCycle();
    cVX9LimitTimer::sMillisecsToCyclesCoeff = 1.0 / cVX9LimitTimer::sCyclesToMillisecsCoeff;
}

cVX9Simulator::~cVX9Simulator() {
    RemoveAllAgents();
    SetMessageServer(nullptr);
}

bool cVX9Simulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9SimulatorIID) {
        *out = static_cast<cIVX9Simulator*>(this);
    } else if (iid == kIKWSerializableIID) {
        *out = static_cast<cIKWSerializable*>(this);
    } else if (iid == kIKWMessageTarget2IID) {
        *out = static_cast<cIKWMessageTarget2*>(this);
    } else {
        return cJNSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

void cVX9Simulator::SetMessageServer(cIKWMessageServer2* server) {
    VX9HoldMessageServer(mMessageServer, mMessageServerSet, server);
}

void cVX9Simulator::SetDayLengths(uint32 slow, uint32 medium, uint32 fast) {
    // A day of 0 ms would let the date run as fast as the loop turns.
    mDayLengths[0] = std::max<uint32>(slow, 1);
    mDayLengths[1] = std::max<uint32>(medium, 1);
    mDayLengths[2] = std::max<uint32>(fast, 1);
    if (mSpeed >= 0 && mSpeed <= 2)
        mRealTimePeriod = mDayLengths[mSpeed];
}

// ---------------------------------------------------------------------------------------------
// Life cycle

bool cVX9Simulator::Init() {
    if (mInitialised)
        return true;
    mInitialised = true;
    // A new or loaded city waits until the application reports it fully initialised.
    mHiddenPauseCount = 1;
    cJNSystemService::Init();
    ReadSimulatorTunableValues();
    if (!mMessageServerSet && QP::spMS2)
        SetMessageServer(QP::spMS2);
    if (mMessageServer) {
        mMessageServer->AddNotification(this, kVX9MsgCityInitComplete);
        mMessageServer->AddNotification(this, kGetSimulationDateCommand);
    }
    if (QP::spCommandServer)
        QP::spCommandServer->RegisterCommand(kGetSimulationDateCommand, "GetSimulationDate", nullptr);
    for (int32 i = 0; i < kVX9IntervalCount; ++i)
        mCursors[i] = mAgents[i].end();
    if (mSpeed == 3)
        SetSimSpeed(0);
    else
        DoSetSimSpeed(mSpeed);
    mFrameEndMs = platform::MonotonicMilliseconds();
    RestartPacing(mFrameEndMs);
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->AddSystemService(this);
        framework->AddToTick(this);
    }
    RegisterCheatCodes();
    return true;
}

void cVX9Simulator::RegisterCheatCodes() {
    if (!QP::spCCM || mCheatsRegistered)
        return;
    mCheatsRegistered = true;
    mCheatCodes.Register(QP::spCCM, kCheatSetTargetFrameRate, kVX9CheatCodeSetTargetFrameRateString);
    QP::spCCM->AddNotification2(this, kCheatSetTargetFrameRate);
    // The date code only while the application has its debug functions on.
    mDateCheatRegistered = VX9CityDebugFunctionalityEnabled();
    if (mDateCheatRegistered) {
        mCheatCodes.Register(QP::spCCM, kCheatSetDate, kVX9CheatCodeSimulatorDateString);
        QP::spCCM->AddNotification2(this, kCheatSetDate);
    }
}

void cVX9Simulator::UnregisterCheatCodes() {
    if (!mCheatsRegistered)
        return;
    mCheatsRegistered = false;
    if (!QP::spCCM)
        return;
    QP::spCCM->RemoveNotification2(this, kCheatSetTargetFrameRate);
    if (mDateCheatRegistered) {
        QP::spCCM->RemoveNotification2(this, kCheatSetDate);
        mDateCheatRegistered = false;
    }
    mCheatCodes.UnregisterAll(QP::spCCM);
}

bool cVX9Simulator::Shutdown() {
    if (!mInitialised)
        return true;
    mInitialised = false;
    UnregisterCheatCodes();
    mDate.Set(cJNDate::kDayNumber2000);
    mSpeed = 3;
    RemoveAllAgents();
    if (mMessageServer) {
        mMessageServer->RemoveNotification(this, kVX9MsgCityInitComplete);
        mMessageServer->RemoveNotification(this, kGetSimulationDateCommand);
    }
    SetMessageServer(nullptr);
    if (QP::spCommandServer)
        QP::spCommandServer->UnregisterCommand(kGetSimulationDateCommand);
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->RemoveFromTick(this);
        framework->RemoveSystemService(this);
    }
    cJNSystemService::Shutdown();
    return true;
}

void cVX9Simulator::ReadSimulatorTunableValues() {
    SetDayLengths(5000, 1000, 100);
    std::fill(std::begin(mTimeDilation), std::end(mTimeDilation), 0.0f);
    const cVX9SimulatorTuning tuning = VX9ReadSimulatorTuning();
    if (!tuning.found)
        return;
    if (tuning.dayLengths)
        SetDayLengths((*tuning.dayLengths)[0], (*tuning.dayLengths)[1], (*tuning.dayLengths)[2]);
    const float defaults[5] = {0.0f, 1.0f, 1.5f, 2.0f, 1.0f};
    std::copy(std::begin(defaults), std::end(defaults), mTimeDilation);
    if (tuning.timeDilation)
        for (std::size_t i = 0; i < 5 && i < tuning.timeDilation->size(); ++i)
            mTimeDilation[i] = (*tuning.timeDilation)[i];
}

// ---------------------------------------------------------------------------------------------
// Date, speed, pauses

void cVX9Simulator::GetSimDate(int32* year, int32* month, int32* dayOfMonth, int32* dayOfYear, int32* weekDay) const {
    if (year)
        *year = int32(mDate.Year());
    if (month)
        *month = int32(mDate.Month());
    if (dayOfMonth)
        *dayOfMonth = int32(mDate.DayOfMonth());
    if (dayOfYear)
        *dayOfYear = int32(mDate.DayOfYear());
    if (weekDay)
        *weekDay = int32(mDate.WeekDay());
}

bool cVX9Simulator::SetSimSpeed(int32 speed) {
    if (!mSpeedChangeEnabled)
        return false;
    if (speed != mSpeed)
        DoSetSimSpeed(speed);
    return true;
}

void cVX9Simulator::DoSetSimSpeed(int32 speed) {
    if (speed < 0 || speed > 2)
        return;
    mTargetFrameRate = kFrameRates[speed];
    mRealTimePeriod = mDayLengths[speed];
    mSpeed = speed;
    RestartPacing(platform::MonotonicMilliseconds());
    PostMessageServerMessage(kVX9MsgSimulatorSpeedSet, uint32(speed), 0, 0);
}

void cVX9Simulator::Pause() {
    // The count comes from the saved city too: one at its limit stays there, paused.
    if (mPauseCount == std::numeric_limits<int32>::max())
        return;
    if (++mPauseCount == 1)
        PostMessageServerMessage(kVX9MsgSimulatorPause, 1, 0, 0);
}

void cVX9Simulator::Resume() {
    if (!mSpeedChangeEnabled || mPauseCount <= 0)
        return;
    if (--mPauseCount == 0)
        PostMessageServerMessage(kVX9MsgSimulatorPause, 0, 0, 0);
}

void cVX9Simulator::HiddenPause() {
    if (++mHiddenPauseCount == 1)
        PostMessageServerMessage(kVX9MsgSimulatorHiddenPause, 1, 0, 0);
}

void cVX9Simulator::HiddenResume() {
    if (mHiddenPauseCount <= 0)
        return;
    if (--mHiddenPauseCount == 0)
        PostMessageServerMessage(kVX9MsgSimulatorHiddenPause, 0, 0, 0);
}

void cVX9Simulator::EmergencyPause() {
    // An emergency gives back at its end only a pause it took: one refused at the count's limit
    // leaves nothing to give back.
    const int32 before = mPauseCount;
    Pause();
    if (mPauseCount > before)
        ++mEmergencyHeldPauses;
    mSpeedChangeEnabled = false;
    if (++mEmergencyPauseCount == 1)
        PostMessageServerMessage(kVX9MsgSimulatorEmergencyPause, 1, 0, 0);
}

void cVX9Simulator::EmergencyResume() {
    if (mEmergencyPauseCount <= 0)
        return;
    // The speed and the user's resume stay locked while another emergency holds them. The pause
    // taken with the emergency is resumed first, then the emergency's end is posted.
    const bool last = --mEmergencyPauseCount == 0;
    if (last)
        mSpeedChangeEnabled = true;
    if (mEmergencyHeldPauses > 0) {
        --mEmergencyHeldPauses;
        if (mPauseCount > 0 && --mPauseCount == 0)
            PostMessageServerMessage(kVX9MsgSimulatorPause, 0, 0, 0);
    }
    if (last)
        PostMessageServerMessage(kVX9MsgSimulatorEmergencyPause, 0, 0, 0);
}

bool cVX9Simulator::IsDrivingMode() const {
    // The vehicle manager is held as the interface pointer it answered, an object-model face.
    auto* vehicles = reinterpret_cast<cIKWUnknown*>(QP::spVehicleManager);
    cJNAutoRefCount<cIVX9DrivingModeSource> driving;
    return vehicles && vehicles->QueryInterface(kIVX9DrivingModeSourceIID, driving.AsPPVoidParam()) && driving &&
           driving->IsDrivingMode();
}

float cVX9Simulator::GetAnimationTimeDilation() const {
    if (IsEmergencyPaused() || IsDrivingMode())
        return mTimeDilation[4];
    if (IsPaused())
        return mTimeDilation[0];
    return mSpeed == 1 ? mTimeDilation[2] : mSpeed == 2 ? mTimeDilation[3] : mTimeDilation[1];
}

void cVX9Simulator::SetCityEstablished(bool established) {
    if (established == mCityEstablished)
        return;
    mCityEstablished = established;
    const uint32 bit = established ? kVX9AgentWhenEstablished : kVX9AgentBeforeEstablished;
    for (auto& set : mAgents)
        for (AgentInfo& agent : set)
            agent.enabled = (agent.flags & bit) != 0;
}

// ---------------------------------------------------------------------------------------------
// Agents

bool cVX9Simulator::AddAgent(cIKWMessageTarget2* target, int32 interval, const cIKWString& name, uint32 flags) {
    if (!target || interval < 0 || interval >= kVX9IntervalCount)
        return true;
    if (mAgentIndex[interval].count(target))
        return true;
    // An agent that registers itself again inside its own message has had its turn: the new entry
    // takes the old one's place, just behind the cursor, where the pass does not come back to it.
    // What needs memory comes first (the name, the index's entry, then the schedule's): an agent
    // that finds none is left out of both, never in the schedule where a removal cannot find it.
    AgentSet& set = mAgents[interval];
    const bool served = target == mServingTarget && interval == mServingInterval;
    cJNString copied(name.Data());
    const auto indexed = mAgentIndex[interval].try_emplace(target).first;
    AgentSet::iterator entry;
    try {
        entry = set.emplace(served ? mCursors[interval] : set.end());
    } catch (...) {
        mAgentIndex[interval].erase(indexed);
        throw;
    }
    indexed->second = entry;
    AgentInfo& agent = *entry;
    mDeliveryChanged = true;
    agent.target = target;
    agent.name = std::move(copied);
    agent.flags = flags;
    agent.enabled = (flags & (mCityEstablished ? kVX9AgentWhenEstablished : kVX9AgentBeforeEstablished)) != 0;
    return true;
}

void cVX9Simulator::AdvanceCursor(int32 interval) {
    if (mCursors[interval] != mAgents[interval].end()) {
        mCursors[interval]->retries = 0;
        ++mCursors[interval];
    }
}

bool cVX9Simulator::RemoveAgent(cIKWMessageTarget2* target, int32 interval) {
    if (interval < 0 || interval >= kVX9IntervalCount)
        return false;
    const auto found = mAgentIndex[interval].find(target);
    if (found == mAgentIndex[interval].end())
        return false;
    const auto entry = found->second;
    if (mCursors[interval] == entry)
        AdvanceCursor(interval);
    mAgentIndex[interval].erase(found);
    mDeliveryChanged = true;
    if (mTickGuard) {
        mDroppedAgents.splice(mDroppedAgents.end(), mAgents[interval], entry);
        return true;
    }
    // The entry's reference goes last: the target may be destroyed by it.
    cJNAutoRefCount<cIKWMessageTarget2> held = std::move(entry->target);
    mAgents[interval].erase(entry);
    return true;
}

void cVX9Simulator::ReleaseDroppedAgents() {
    // A release may remove more agents (a target shutting others down); those go at once, as the
    // guard is clear by now.
    AgentSet dropped;
    dropped.swap(mDroppedAgents);
}

bool cVX9Simulator::RemoveAgent(cIKWMessageTarget2* target) {
    bool any = false;
    for (int32 i = 0; i < kVX9IntervalCount; ++i)
        any = RemoveAgent(target, i) || any;
    return any;
}

bool cVX9Simulator::RemoveAllAgents() {
    for (int32 i = 0; i < kVX9IntervalCount; ++i)
        RemoveAllAgents(i);
    return true;
}

bool cVX9Simulator::RemoveAllAgents(int32 interval) {
    if (interval < 0 || interval >= kVX9IntervalCount)
        return true;
    AgentSet removed;
    removed.swap(mAgents[interval]);
    mDeliveryChanged = true;
    mAgentIndex[interval].clear();
    mCursors[interval] = mAgents[interval].end();
    if (mTickGuard) {
        mDroppedAgents.splice(mDroppedAgents.end(), removed);
        return true;
    }
    for (AgentInfo& agent : removed)
        agent.target = nullptr;
    return true;
}

void cVX9Simulator::EnumerateAgentsByName(std::vector<cJNString>& names) const {
    names.clear();
    for (const auto& set : mAgents)
        for (const AgentInfo& agent : set) {
            const cJNString& name = agent.name;
            if (std::none_of(names.begin(), names.end(), [&](const cJNString& n) { return n == name; }))
                names.push_back(name);
        }
}

bool cVX9Simulator::GetAgentEnabled(const cIKWString& name) const {
    for (const auto& set : mAgents)
        for (const AgentInfo& agent : set)
            if (agent.enabled && SameNameIgnoringCase(agent.name, name))
                return true;
    return false;
}

void cVX9Simulator::SetAgentEnabled(const cIKWString& name, bool enabled) {
    for (auto& set : mAgents)
        for (AgentInfo& agent : set)
            if (SameNameIgnoringCase(agent.name, name))
                agent.enabled = enabled;
}

// ---------------------------------------------------------------------------------------------
// The tick

bool cVX9Simulator::OnTick(uint32) {
    // One reading of the clock serves the calibrator, the frame's time outside the tick, the tick's
    // start and the first agent message's budget check.
    const uint64 nowNs = platform::MonotonicNanoseconds();
    const uint64 nowMs = nowNs / kNanosecondsPerMs;
    mCalibrator.Tick(nowNs * (platform::ProcessorClockFrequencyHz() / 1000000000u));
    // The estimate moves once a second at most: its reciprocal is worked out only then.
    const double coefficient = mCalibrator.GetMillisecondsPerCycle();
    if (coefficient != mCoefficient) {
        mCoefficient = coefficient;
        mReciprocal = 1.0 / coefficient;
    }
    cVX9LimitTimer::sCyclesToMillisecsCoeff = mCoefficient;
    cVX9LimitTimer::sMillisecsToCyclesCoeff = mReciprocal;

    const int64 outside = mFrameEndMs != 0 ? int64(uint32(nowMs - mFrameEndMs)) : 0;
    const int32 rate = (mPauseCount > 0 || mHiddenPauseCount > 0) ? kFrameRateWhilePaused : mTargetFrameRate;
    const int64 budget = 1000 / std::max(rate, 1) - outside;
    mTickBudget = budget <= kMinimumTickBudgetMs ? kMinimumTickBudgetMs : static_cast<uint32>(budget);

    // A reading that is still the time when the tick ends (0: the end reads the clock).
    uint64 endNs = nowNs;
    if (mInitialised && !mTickGuard) {
        endNs = 0;
        struct Guard {
            cVX9Simulator& simulator;
            ~Guard() {
                simulator.mTickGuard = false;
                simulator.mServingInterval = -1;
                if (!simulator.mDroppedAgents.empty())
                    simulator.ReleaseDroppedAgents();
            }
        } guard{*this};
        mTickGuard = true;
        mTickStartMs = nowMs;
        UpdateBudgetEnd();
        // The reading above found the whole budget left: it stands for the first message's check.
        RestartStretches(nowNs, 1);
        // Each turn's time step goes by the reading that let the turn begin.
        for (uint64 turnNs = nowNs;;) {
            if (mHiddenPauseCount > 0)
                break;
            bool worked = false;
            if (mPauseCount <= 0) {
                worked = SimulateTimePassage(turnNs / kNanosecondsPerMs);
                worked = SimulateAgents() || worked;
            }
            const bool idled = !mAgents[kVX9IntervalIdle].empty() && SimulateIdleTime();
            // Nothing moved and nobody was served: the rest of the frame is not spun away. Such a
            // turn only looked, so its reading still tells when the tick ends.
            if (!worked) {
                endNs = idled ? 0 : turnNs;
                break;
            }
            turnNs = platform::MonotonicNanoseconds();
            if (turnNs >= mBudgetEndNs) {
                endNs = turnNs;
                break;
            }
        }
        // Targets dropped during the tick are released as it ends, which may take time of its own.
        if (!mDroppedAgents.empty())
            endNs = 0;
    }
    mFrameEndMs = (endNs != 0 ? endNs : platform::MonotonicNanoseconds()) / kNanosecondsPerMs;
    return true;
}

bool cVX9Simulator::SimulateTimePassage(uint64 nowMs) {
    std::fill(std::begin(mNewInterval), std::end(mNewInterval), false);
    if (!mAgents[kVX9IntervalBegin].empty())
        return false;
    if (!mAgents[kVX9IntervalContinuous].empty() && mContinuousServed < mAgents[kVX9IntervalContinuous].size())
        return false;

    bool moved = false;

    // Minutes and hours run as fast as their agents allow, until the day has its 24 hours.
    if (mCounters[kVX9IntervalHour] < 24) {
        if (PassComplete(kVX9IntervalMinute)) {
            if (!mAgents[kVX9IntervalMinute].empty()) {
                mNewInterval[kVX9IntervalMinute] = true;
                ++mCounters[kVX9IntervalMinute];
                moved = true;
            } else {
                mCounters[kVX9IntervalMinute] = 60;
            }
        }
        if (mCounters[kVX9IntervalMinute] >= 60 && PassComplete(kVX9IntervalHour)) {
            mCounters[kVX9IntervalMinute] = 0;
            if (!mAgents[kVX9IntervalHour].empty()) {
                mNewInterval[kVX9IntervalHour] = true;
                ++mCounters[kVX9IntervalHour];
                moved = true;
            } else {
                mCounters[kVX9IntervalHour] = 24;
            }
        }
    }

    // Tomorrow's calendar is worked out only once the day may begin. The last day number has no
    // day after it (day number 0 is no date): a city dated there stays on it.
    if (mCounters[kVX9IntervalHour] < 24 || !PassComplete(kVX9IntervalDay))
        return moved;
    if (PacingElapsedMs(nowMs) < mRealTimePeriod) {
        mDayReadyBeforeDue = true;
        return moved;
    }
    if (mDate.DayNumber() == std::numeric_limits<uint32>::max())
        return moved;
    // The calendar gives every fact of tomorrow the step needs, mostly stepped on from today's.
    const cVX9DayCalendar::Day tomorrow = mCalendar.Facts(mDate.DayNumber() + 1);
    const uint32 month = tomorrow.month, year = tomorrow.year;
    const bool monday = tomorrow.weekDay == 1;
    const bool firstOfMonth = tomorrow.dayOfMonth == 1;
    const bool newYear = firstOfMonth && month == 1;
    if ((!monday || PassComplete(kVX9IntervalWeek)) && (!firstOfMonth || PassComplete(kVX9IntervalMonth)) &&
        (!newYear || PassComplete(kVX9IntervalYear))) {
        mCounters[kVX9IntervalHour] = 0;
        AdvancePacing(nowMs);
        mDate.Set(tomorrow.number);
        mContinuousServed = 0;
        const uint32 day = mDate.DayNumber();
        const uint32 dayOfYear = tomorrow.dayOfYear;
        mNewInterval[kVX9IntervalDay] = true;
        mCounters[kVX9IntervalDay] = dayOfYear;
        PostMessageServerMessage(kVX9MsgSimulatorDay, day, 0, dayOfYear);
        if (monday) {
            mNewInterval[kVX9IntervalWeek] = true;
            mCounters[kVX9IntervalWeek] = (dayOfYear - 1) / 7 + 1;
            PostMessageServerMessage(kVX9MsgSimulatorWeek, day, 0, mCounters[kVX9IntervalWeek]);
        }
        if (firstOfMonth) {
            mNewInterval[kVX9IntervalMonth] = true;
            mCounters[kVX9IntervalMonth] = month;
            PostMessageServerMessage(kVX9MsgSimulatorMonth, day, 0, month);
        }
        if (newYear) {
            mNewInterval[kVX9IntervalYear] = true;
            mCounters[kVX9IntervalYear] = year;
            PostMessageServerMessage(kVX9MsgSimulatorYear, day, 0, year);
        }
        moved = true;
    } else {
        // Due, but held back by a week, month or year pass still under way: the day is stretched,
        // and the next one counts from when this one begins.
        mDayReadyBeforeDue = false;
    }
    return moved;
}

void cVX9Simulator::BeginNewInterval(int32 interval) {
    // Every agent's retry count went back to 0 when the cursor left it, so a new pass starts clean.
    AgentSet& set = mAgents[interval];
    if (!set.empty())
        mCursors[interval] = set.begin();
}

bool cVX9Simulator::SimulateAgents() {
    for (int32 i = kVX9IntervalMinute; i <= kVX9IntervalYear; ++i)
        if (mNewInterval[i])
            BeginNewInterval(i);

    // The budget is checked before each message (the clock read after each stretch of them);
    // passing over empty sets and disabled agents costs no time worth measuring.
    bool served = false;
    if (!mAgents[kVX9IntervalBegin].empty() || !mAgents[kVX9IntervalContinuous].empty()) {
        // Through a local of its own, so that `served` stays in a register for the passes below.
        bool any = false;
        if (!ServeBeginAndContinuous(any))
            return any;
        served = any;
    }
    // The passes under way, one bit each, found without a branch. A call never sets a cursor back,
    // so no pass outside them can start meanwhile; one may end, hence the second look.
    uint32 pending = 0;
    for (int32 interval = kVX9IntervalMinute; interval <= kVX9IntervalYear; ++interval)
        pending |= uint32(!PassComplete(interval)) << interval;
    while (pending != 0) {
        const int32 interval = std::countr_zero(pending);
        pending &= pending - 1;
        if (!PassComplete(interval) && !ServePass(interval, served))
            return served;
    }
    return served;
}

bool cVX9Simulator::ServeBeginAndContinuous(bool& served) {
    bool continuousRewound = false;
    for (int32 interval = kVX9IntervalBegin; interval <= kVX9IntervalContinuous; ++interval) {
        AgentSet& set = mAgents[interval];
        // The begin set is gone through again while a sweep of it served someone (agents may
        // register behind the cursor); a sweep that only passed over disabled agents ends it, or it
        // would go round them for good without ever looking at the clock.
        bool beginSweepServed = true;
        for (;;) {
            if (mCursors[interval] == set.end()) {
                const bool rewind =
                    !set.empty() && (interval == kVX9IntervalBegin ? beginSweepServed : !continuousRewound);
                if (!rewind)
                    break;
                continuousRewound = continuousRewound || interval == kVX9IntervalContinuous;
                beginSweepServed = false;
                mCursors[interval] = set.begin();
            }
            const auto at = mCursors[interval];
            if (!at->enabled) {
                // Passed over, a disabled continuous agent has had its turn: it must not hold the
                // date for as long as it stays disabled.
                if (interval == kVX9IntervalContinuous)
                    ++mContinuousServed;
                AdvanceCursor(interval);
                continue;
            }
            if (!MessageBudgetLeft())
                return false;
            bool done = false;
            const bool kept = Serve(*at, interval, done);
            served = true;
            if (interval == kVX9IntervalBegin) {
                beginSweepServed = true;
                if (kept)
                    RemoveAgent(at->target, interval);
                continue;
            }
            ++mContinuousServed;
            if (!kept)
                continue;
            if (done || at->retries + 1 >= kMaxAgentRetries)
                AdvanceCursor(interval);
            else
                ++at->retries;
        }
    }
    return true;
}

uint32 cVX9Simulator::ReadMessageBudget() {
    const uint64 now = platform::MonotonicNanoseconds();
    if (now >= mBudgetEndNs) {
        mStretch = 1;
        return 0;
    }
    const bool quick = now - mLastBudgetReadNs < kQuickStretchNs;
    mLastBudgetReadNs = now;
    mStretch = quick && mBudgetEndNs - now > kStretchMarginNs ? std::min(mStretch * 2, kMaxStretch) : 1;
    return mStretch;
}

bool cVX9Simulator::Serve(AgentInfo& agent, int32 interval, bool& done) {
    // The cursor leaves an entry only when that entry is removed (RemoveAgent moves it on,
    // RemoveAllAgents to the end), and an entry removed during the tick keeps its place in memory
    // until the tick ends, so no newer entry can take its address: the agent is still there
    // exactly when the cursor still points where it did.
    const auto at = mCursors[interval];
    ServingStarts(agent, interval);
    done = SendAgentMessage(agent, interval, 0, mCounters[interval]);
    mServingInterval = -1;
    return mCursors[interval] == at;
}

bool cVX9Simulator::ServePass(int32 interval, bool& served) {
    // The cursor is kept in `at`, the stretch's unchecked messages in `unchecked` (stored when the
    // pass stops) and the message in `message`: only what sets mDeliveryChanged (the agent sets
    // changed, or a new budget restarted the stretches) changes the stored cursor or the stretch
    // behind the loop's back, and only RefillAgentMessage, from this loop or
    // SendAgentMessage, replaces the message.
    AgentSet& set = mAgents[interval];
    const auto end = set.end();
    auto at = mCursors[interval];
    // Agents of another interval may take far longer than the ones just served: a pass starts on
    // a fresh reading and grows its own stretch.
    if (mStretch > 1)
        RestartStretches(0, 0);
    mStretchRestarted = false;
    uint32 unchecked = mUncheckedMessages;
    const uint32 type = kVX9MsgSimulatorAgentBase + uint32(interval);
    cVX9AgentMessage* message = AgentMessage(type, 0, mCounters[interval]);
    mDeliveryChanged = false;
    mServingInterval = interval;
    bool budgetLeft = true;
    do {
        if (at->enabled) {
            if (unchecked != 0) [[likely]] {
                --unchecked;
            } else if (const uint32 stretch = ReadMessageBudget()) {
                unchecked = stretch - 1;
            } else {
                budgetLeft = false;
                break;
            }
            // Within the pass an untouched message still holds its type and data 2; a call may move
            // the date and the interval's count.
            if (message->Touched() || message->GetData1() != mDate.DayNumber() ||
                message->GetData3() != mCounters[interval]) [[unlikely]]
                message = RefillAgentMessage(type, 0, mCounters[interval]);
            // The entry's target outlives the call: a removal during a tick keeps it until the tick ends.
            mServingTarget = at->target.get();
            const bool done = at->target->DoMessage(message);
            served = true;
            if (mDeliveryChanged) [[unlikely]] {
                mDeliveryChanged = false;
                if (mStretchRestarted) {
                    mStretchRestarted = false;
                    unchecked = mUncheckedMessages;
                }
                // As in Serve: the agent is still there when the cursor still points at its entry.
                if (mCursors[interval] != at) {
                    at = mCursors[interval];
                    continue;
                }
            }
            // A period's agent answering false is called again, up to its retries.
            if (!done && at->retries + 1 < kMaxAgentRetries) {
                ++at->retries;
                continue;
            }
        }
        at->retries = 0;
        mCursors[interval] = ++at;
    } while (at != end);
    mServingInterval = -1;
    mUncheckedMessages = unchecked;
    return budgetLeft;
}

bool cVX9Simulator::SimulateIdleTime() {
    AgentSet& set = mAgents[kVX9IntervalIdle];
    if (mHiddenPauseCount > 0 || set.empty())
        return false;
    auto& cursor = mCursors[kVX9IntervalIdle];
    if (cursor == set.end())
        cursor = set.begin();
    const uint32 slice = mTickBudget / 3;
    bool served = false;
    while (cursor != set.end() && BudgetLeft()) {
        AgentInfo& agent = *cursor;
        ++cursor;
        if (!agent.enabled)
            continue;
        const uint32 left = mTickBudget - uint32(platform::MonotonicMilliseconds() - mTickStartMs);
        ServingStarts(agent, kVX9IntervalIdle);
        SendAgentMessage(agent, kVX9IntervalIdle, mPauseCount > 0 ? 1 : 0, std::min(slice, left));
        served = true;
    }
    mServingInterval = -1;
    return served;
}

bool cVX9Simulator::SendAgentMessage(AgentInfo& agent, int32 interval, uint32 data2, uint32 data3) {
    // The last message is reused unless an agent kept a reference to it. Only RefillAgentMessage
    // replaces it, and the tick guard keeps that from running inside an agent's call, so the
    // scheduler's own reference holds the message for the call.
    cVX9AgentMessage* message = AgentMessage(kVX9MsgSimulatorAgentBase + uint32(interval), data2, data3);
    // The entry's target outlives the call: a removal during a tick keeps it until the tick ends.
    return agent.target->DoMessage(message);
}

cVX9AgentMessage* cVX9Simulator::RefillAgentMessage(uint32 type, uint32 data2, uint32 data3) {
    // Untouched since its last fill, the message had only the scheduler's reference; touched, it
    // may have more, or hold what an agent set beyond the words the fill stores.
    if (mAgentMessage->RefCount() != 1 || mAgentMessage->LeftOver())
        mAgentMessage = new cVX9AgentMessage;
    mAgentMessage->Fill(type, mDate.DayNumber(), data2, data3);
    return mAgentMessage.get();
}

void cVX9Simulator::PostMessageServerMessage(uint32 type, uint32 data1, uint32 data2, uint32 data3) {
    if (!mMessageServer)
        return;
    // A pause's notice that cannot be made or queued for want of memory is dropped: the pause has
    // changed, and its end posted from a destructor (the game's pause around a save) must not end
    // the program. Any other notice's failure goes on to the caller, as before.
    try {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        message->SetData1(data1);
        message->SetData2(data2);
        message->SetData3(data3);
        mMessageServer->MessagePost(message, false);
    } catch (const std::bad_alloc&) {
        if (type != kVX9MsgSimulatorPause && type != kVX9MsgSimulatorHiddenPause &&
            type != kVX9MsgSimulatorEmergencyPause)
            throw;
    }
}

bool cVX9Simulator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    switch (message->GetType()) {
    case kVX9MsgCityInitComplete:
        if (mMessageServer)
            mMessageServer->RemoveNotification(this, kVX9MsgCityInitComplete);
        HiddenResume();
        break;
    case kGetSimulationDateCommand:
        AnswerSimulationDate(message);
        break;
    case kKWCheatCodeMessageType: {
        cJNAutoRefCount<cIKWMessage2Standard> standard;
        if (message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()) && standard->GetVoid2())
            DoCheatCode(standard->GetData1(), *static_cast<const cIKWString*>(standard->GetVoid2()));
        break;
    }
    default:
        break;
    }
    return true;
}

void cVX9Simulator::AnswerSimulationDate(cIKWMessage2* message) const {
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    if (!message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()))
        return;
    auto* in = static_cast<cIKWCommandParameterSet*>(standard->GetVoid1());
    auto* out = static_cast<cIKWCommandParameterSet*>(standard->GetVoid2());
    if (!in || !out)
        return;
    static const char* const kWords[] = {"year", "month", "day of month", "day of week", "day of year", "number"};
    const uint32 values[] = {mDate.Year(), mDate.Month(), mDate.DayOfMonth(), mDate.WeekDay(), mDate.DayOfYear(),
                             mDate.DayNumber()};
    for (uint32 index = 0; index < 6 && in->GetParameter(index); ++index) {
        uint32 word = 0;
        while (word < 6 && !in->CompareParameterString(index, kWords[word], false))
            ++word;
        if (word == 6)
            break;
        cJNVariant value;
        value.SetValUint32(values[word]);
        out->SetParameter(index, value);
    }
    out->SetStatusParameterValue(kKWCommandStatusDone);
}

bool cVX9Simulator::DoCheatCode(uint32 id, const cIKWString& text) {
    const std::vector<std::string> arguments = SplitArguments(text);
    if (id == kCheatSetTargetFrameRate) {
        int64 rate = 0;
        if (arguments.size() < 2 || !ParseNumber(arguments[1], rate) || rate <= 0 || rate > 1000)
            return false;
        mTargetFrameRate = int32(rate);
        return true;
    }
    if (id == kCheatSetDate) {
        int64 month = 0, day = 0, year = mDate.Year();
        if (arguments.size() < 3 || !ParseNumber(arguments[1], month) || !ParseNumber(arguments[2], day) ||
            (arguments.size() > 3 && !ParseNumber(arguments[3], year)))
            return false;
        if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999 ||
            !cJNDate::DayWithinMonth(uint32(month), uint32(day), uint32(year)))
            return false;
        mDate.Set(cJNDate::Jday(uint32(month), uint32(day), uint32(year)));
        SimulateTimePassage(platform::MonotonicMilliseconds());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool cVX9Simulator::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetUint8(mTickGuard ? 1 : 0);
    stream.SetUint8(mCityEstablished ? 1 : 0);
    // The player's own pauses: no emergency is saved, so the pauses emergencies hold stay out.
    stream.SetSint32(mPauseCount - std::min(mEmergencyHeldPauses, mPauseCount));
    stream.SetSint32(mSpeed);
    stream.SetSint32(mSimTime);
    stream.SetUint32(mTickBudget);
    for (int32 i = 0; i < kVX9IntervalCount; ++i) {
        stream.SetUint32(mCounters[i]);
        stream.SetUint8(mNewInterval[i] ? 1 : 0);
    }
    stream.SetUint32(mDate.DayNumber());
    return !stream.GetError();
}

bool cVX9Simulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version > kStoredVersion)
        return false;
    uint8 guard = 0, established = 0;
    int32 pause = 0, speed = 0, simTime = 0;
    uint32 budget = 0, counters[kVX9IntervalCount] = {}, date = 0;
    uint8 flags[kVX9IntervalCount] = {};
    stream.GetUint8(guard);
    stream.GetUint8(established);
    stream.GetSint32(pause);
    stream.GetSint32(speed);
    stream.GetSint32(simTime);
    stream.GetUint32(budget);
    for (int32 i = 0; i < kVX9IntervalCount; ++i) {
        stream.GetUint32(counters[i]);
        stream.GetUint8(flags[i]);
    }
    if (version < 4) { // an old timer record
        uint8 units = 0, running = 0;
        uint64 elapsed = 0;
        stream.GetUint8(units);
        stream.GetUint64(elapsed);
        stream.GetUint8(running);
    }
    stream.GetUint32(date);
    if (stream.GetError() || speed < 0 || speed > 3 || date == 0 || pause < 0)
        return false;
    // A file written in the middle of a tick must not keep the loaded city's delivery loop shut.
    (void)guard;
    mTickGuard = false;
    SetCityEstablished(established != 0);
    // The file holds the player's pauses; emergencies running now still hold theirs on top.
    mPauseCount =
        int32(std::min<int64>(int64(pause) + mEmergencyHeldPauses, std::numeric_limits<int32>::max()));
    mSpeed = speed;
    mSimTime = simTime;
    mTickBudget = std::max(budget, kMinimumTickBudgetMs);
    UpdateBudgetEnd();
    for (int32 i = 0; i < kVX9IntervalCount; ++i) {
        mCounters[i] = counters[i];
        mNewInterval[i] = flags[i] != 0;
    }
    mDate.Set(date);
    return true;
}

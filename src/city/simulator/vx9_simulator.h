// cVX9Simulator: the clock and scheduler of one city. It owns the simulation date (a new city starts
// on 1 January 2000), the speed, the user, hidden and emergency pauses and the agents: message
// targets called once when the simulation begins, continuously, every simulated minute, hour, day,
// week, month or year, or in idle time. Each frame (OnTick) it advances simulated time and serves
// agents one message at a time within a budget computed from the target frame rate; an agent answers
// false to be called again in the same period.
//
// Time comes from the platform's monotonic clock (replaceable in tests); a "cycle" is a nanosecond
// of it. The delivery loop never spins: it returns as soon as an iteration neither moved time nor
// served an agent, and the frame loop waits for the next frame.
//
// Bounds the scheduler keeps so that no agent can stop the date for ever: an agent that keeps
// answering false is retried up to kMaxAgentRetries times in a period and then passed over until the
// next period; continuous agents hold the date only until each of them has had a turn since the last
// time step. Pause counts never go below 0. Agents of one interval are served in the order they were
// registered.
#pragma once

#include <algorithm>
#include <list>
#include <unordered_map>
#include <vector>

#include "city/city/vx9_city_cheat_codes.h"
#include "city/simulator/vx9_agent_message.h"
#include "city/simulator/vx9_day_calendar.h"
#include "city/simulator/vx9_limit_timer_calibrator.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/jn_system_service.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "os/clock.h"
#include "util/io/kw_stream.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/jn_timer.h"
#include "util/system/time/kw_date.h"
#include "util/text/jn_string.h"


class cVX9Simulator final : public cIVX9Simulator,
                            public cIKWSerializable,
                            public cIKWMessageTarget2,
                            public cJNSystemService {
public:
    static constexpr int32 kServicePriority = -2000000;
    static constexpr uint16 kStoredVersion = 4;
    static constexpr uint32 kMaxAgentRetries = 100;
    static constexpr uint32 kMinimumTickBudgetMs = 15;
    static constexpr uint64 kNanosecondsPerMs = 1000000;
    // The adaptive budget check of agent delivery (MessageBudgetLeft).
    static constexpr uint32 kMaxStretch = 64;
    static constexpr uint64 kQuickStretchNs = 25000;
    static constexpr uint64 kStretchMarginNs = 1000000;
    // Cheat codes handled by DoCheatCode.
    static constexpr uint32 kCheatSetTargetFrameRate = 0x0AC07E24;
    static constexpr uint32 kCheatSetDate = 0x8A78BEFF;
    static constexpr const char* kVX9CheatCodeSetTargetFrameRateString = "RTQ";
    static constexpr const char* kVX9CheatCodeSimulatorDateString = "DayMark";
    // The script command "GetSimulationDate".
    static constexpr uint32 kGetSimulationDateCommand = 0x8BAC4B43;

    cVX9Simulator();
    ~cVX9Simulator() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    void GetSimStartDate(cIKWDate& out) const override { out.Set(GetSimStartDateStatic().DayNumber()); }
    // The live date: callers read it (or copy it) and never release it.
    cIKWDate* GetSimDate() override { return &mDate; }
    void GetSimDate(int32* year, int32* month, int32* dayOfMonth, int32* dayOfYear, int32* weekDay) const override;
    uint32 GetSimDateNumber() const override { return mDate.DayNumber(); }
    const cJNDate& GetDate() const { return mDate; }
    static cJNDate GetSimStartDateStatic() { return cJNDate(1, 1, 2000); }

    void Pause() override;
    void HiddenPause() override;
    void EmergencyPause() override;
    void Resume() override;
    void HiddenResume() override;
    void EmergencyResume() override;
    bool IsPaused() const override { return mPauseCount > 0; }
    bool IsHiddenPaused() const override { return mHiddenPauseCount > 0; }
    bool IsEmergencyPaused() const override { return mEmergencyPauseCount > 0; }
    bool IsAnyPaused() const override { return IsPaused() || IsHiddenPaused() || IsEmergencyPaused(); }

    bool AddAgent(cIKWMessageTarget2* target, int32 interval, const cIKWString& name, uint32 flags) override;
    bool RemoveAgent(cIKWMessageTarget2* target, int32 interval) override;
    bool RemoveAgent(cIKWMessageTarget2* target) override;
    bool RemoveAllAgents() override;
    bool RemoveAllAgents(int32 interval) override;
    void EnumerateAgentsByName(std::vector<cJNString>& names) const override;
    bool GetAgentEnabled(const cIKWString& name) const override;
    void SetAgentEnabled(const cIKWString& name, bool enabled) override;

    int32 GetSimSpeed() const override { return mSpeed; }
    bool SetSimSpeed(int32 speed) override;
    int32 GetSimTime() const override { return mSimTime; }
    void SetSimTime(int32 time) override { mSimTime = time; }
    void SetMaxMillisecondsPerTick(uint32 ms) override {
        mTickBudget = ms;
        UpdateBudgetEnd();
        // The new budget holds from the next message on, whatever stretch was under way (a change
        // the delivery loop looks for after each call).
        RestartStretches(0, 0);
        mStretchRestarted = true;
        mDeliveryChanged = true;
    }
    uint32 GetTickBudget() const { return mTickBudget; }
    int32 GetTargetFrameRate() const { return mTargetFrameRate; }
    float GetAnimationTimeDilation() const override;
    void SetCityEstablished(bool established) override;

    // The service's tick: time step and agent delivery within the frame budget.
    bool OnTick(uint32 tick) override;
    bool DoMessage(cIKWMessage2* message) override;

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    // The class id of the catalogue (city_classes.cpp).
    uint32 GetKWCLSID() const override;

    // A cheat code's text split like a command line (argument 0 is the code). The frame-rate code
    // refuses values of 0 and below; the date code refuses dates that do not exist. True when the
    // code was applied.
    bool DoCheatCode(uint32 id, const cIKWString& text);

    // Replaces the message server the date and state messages go to (null: none); Init takes
    // QP::spMS2 when none was set.
    void SetMessageServer(cIKWMessageServer2* server);
    // Day lengths in real milliseconds at speeds 0, 1, 2.
    void SetDayLengths(uint32 slow, uint32 medium, uint32 fast);
    // Animation speed factors: paused, speed 0, speed 1, speed 2, emergency or driving (the tuning
    // exemplar sets them at Init).
    void SetTimeDilationFactors(const float (&factors)[5]) { std::copy(factors, factors + 5, mTimeDilation); }

private:
    struct AgentInfo {
        cJNAutoRefCount<cIKWMessageTarget2> target;
        bool enabled = false;
        uint32 retries = 0;
        uint32 flags = 0;
        cJNString name;
    };
    // In registration order: a new agent goes last, but one that registers itself again from its
    // own message takes its old place.
    using AgentSet = std::list<AgentInfo>;

    // The time step, with the clock in whole milliseconds as read for the current turn of the tick.
    bool SimulateTimePassage(uint64 nowMs);
    bool SimulateAgents();
    bool SimulateIdleTime();
    void BeginNewInterval(int32 interval);
    // Serves the begin and continuous agents; false when the budget ran out first.
    bool ServeBeginAndContinuous(bool& served);
    // Sends the interval's message to the agent at the cursor; answers whether the agent's entry
    // is still at the cursor after the call (false when the call removed it) and in `done` the
    // agent's answer.
    bool Serve(AgentInfo& agent, int32 interval, bool& done);
    // Serves a minute to year pass from its cursor, which is not at the set's end; false when the
    // budget ran out first. It is the delivery loop's body and stays inline in it: called out of
    // line, a message costs about twice the instructions.
    [[gnu::always_inline]] bool ServePass(int32 interval, bool& served);
    bool SendAgentMessage(AgentInfo& agent, int32 interval, uint32 data2, uint32 data3);
    // The agent message for a call: the interval message's type, the date's day number in data 1,
    // and data 2 and 3. The one in hand goes out as it is while it holds them untouched.
    cVX9AgentMessage* AgentMessage(uint32 type, uint32 data2, uint32 data3) {
        cVX9AgentMessage* message = mAgentMessage.get();
        if (!message->Touched() && message->GetType() == type && message->GetData1() == mDate.DayNumber() &&
            message->GetData2() == data2 && message->GetData3() == data3) [[likely]]
            return message;
        return RefillAgentMessage(type, data2, data3);
    }
    // Fills the agent message anew, first replacing it when an agent kept it (out of the delivery
    // loop's way).
    [[gnu::noinline]] cVX9AgentMessage* RefillAgentMessage(uint32 type, uint32 data2, uint32 data3);
    void PostMessageServerMessage(uint32 type, uint32 data1, uint32 data2, uint32 data3);
    void AnswerSimulationDate(cIKWMessage2* message) const;
    void RegisterCheatCodes();
    void UnregisterCheatCodes();
    bool IsDrivingMode() const;
    void DoSetSimSpeed(int32 speed);
    void ReadSimulatorTunableValues();
    bool PassComplete(int32 interval) const { return mCursors[interval] == mAgents[interval].end(); }
    void AdvanceCursor(int32 interval);
    void RestartPacing(uint64 nowMs) {
        mPacingStartMs = nowMs;
        mPacingStarted = true;
        mDayReadyBeforeDue = false;
    }
    // A day that begins counts the next day length from when it fell due, not from the frame that
    // brought it: frames come when the frame rate brings them, mostly a little after the day fell
    // due, and counting from the frame would lengthen every day by that much. That holds only for a
    // day whose passes were done before it fell due: one that its agents held back past its time is
    // stretched, and the next day counts from now, whole. A day that came a whole day length late or
    // more (a stalled frame) counts from now too, so a stall brings one day and not a burst of them.
    void AdvancePacing(uint64 nowMs) {
        const uint64 due = mPacingStartMs + mRealTimePeriod;
        const bool onTime = mPacingStarted && mDayReadyBeforeDue && nowMs >= due && nowMs - due < mRealTimePeriod;
        RestartPacing(onTime ? due : nowMs);
    }
    uint32 PacingElapsedMs(uint64 nowMs) const { return mPacingStarted ? uint32(nowMs - mPacingStartMs) : 0; }
    // The tick timer's elapsed milliseconds below the budget, read as one comparison of the clock
    // against the budget's end.
    bool BudgetLeft() const { return platform::MonotonicNanoseconds() < mBudgetEndNs; }
    // The budget check before an agent message. Reading the clock costs several times what a quick
    // agent's message does, so it is read after a stretch of messages: the stretch starts at one
    // message each tick, doubles (up to kMaxStretch) while the stretch just measured took less than
    // kQuickStretchNs, and falls back to one message as soon as a stretch takes longer or less than
    // kStretchMarginNs of the budget is left. Each minute to year pass starts over at one message,
    // since the agents of one interval need not be as quick as those of the last.
    //
    // The bound this keeps: after the last reading that found budget left, at most k messages run
    // before the next, and k > 1 only when that reading found more than kStretchMarginNs left and
    // the k / 2 messages before it took under kQuickStretchNs. So while the agents stay about as
    // quick as the stretch before (k messages then take well under the margin), a tick still ends
    // within one message of its budget. An agent that turns slow in the middle of a stretch is
    // noticed at the stretch's end: the tick may then overrun its budget by the rest of that
    // stretch (at most kMaxStretch messages from the reading that began it), and from the reading
    // at its end every message is checked again.
    bool MessageBudgetLeft() {
        if (mUncheckedMessages != 0) {
            --mUncheckedMessages;
            return true;
        }
        const uint32 stretch = ReadMessageBudget();
        mUncheckedMessages = stretch != 0 ? stretch - 1 : 0;
        return stretch != 0;
    }
    // Reads the clock for the budget check: answers the messages this reading lets run (the one
    // about to be sent included) and sets the stretch; 0 when the budget is spent.
    [[gnu::noinline]] uint32 ReadMessageBudget();
    // Starts over at one message a stretch; `unchecked` messages may run before the next reading
    // (1 when the caller has just read the clock and found budget left), and a stretch is measured
    // from `lastReadNs` (0: the next reading measures none).
    void RestartStretches(uint64 lastReadNs, uint32 unchecked) {
        mStretch = 1;
        mUncheckedMessages = unchecked;
        mLastBudgetReadNs = lastReadNs;
    }
    // The budget's end on the monotonic clock, worked out whenever the tick starts or the budget
    // changes (an agent may change it during the tick).
    void UpdateBudgetEnd() { mBudgetEndNs = (mTickStartMs + mTickBudget) * kNanosecondsPerMs; }
    // Lets go of the entries of agents removed during the tick, and so of their targets, as the
    // tick ends. Until then an agent removed while it is served (or while the loop still points at
    // it) outlives its call without the loop holding a reference of its own for every message, and
    // no new entry can take a removed one's address.
    void ReleaseDroppedAgents();

    bool mInitialised = false;
    bool mTickGuard = false;
    bool mCityEstablished = false;
    int32 mPauseCount = 0;
    int32 mHiddenPauseCount = 0;
    int32 mEmergencyPauseCount = 0;
    // The pauses that running emergencies took and give back as they end; part of mPauseCount.
    int32 mEmergencyHeldPauses = 0;
    int32 mSpeed = 3;
    int32 mSimTime = 0;
    bool mSpeedChangeEnabled = true;
    // The clock in whole milliseconds when the current simulated day began (its real-time period
    // runs from there); elapsed time counts as 0 until it is first set.
    uint64 mPacingStartMs = 0;
    bool mPacingStarted = false;
    // The day's hours and its day pass were done while its time had not yet come (see AdvancePacing).
    bool mDayReadyBeforeDue = false;
    // The clock in whole milliseconds when the last frame's tick ended (0: never; the time outside
    // the tick counts against the next frame's budget).
    uint64 mFrameEndMs = 0;
    uint32 mTickBudget = kMinimumTickBudgetMs;
    uint32 mRealTimePeriod = 100;
    int32 mTargetFrameRate = 15;
    cVX9LimitTimerCalibrator mCalibrator;
    // The calibrator's last estimate and its reciprocal, as handed to the limit timer.
    double mCoefficient = 0.0;
    double mReciprocal = 0.0;
    uint32 mCounters[kVX9IntervalCount] = {};
    bool mNewInterval[kVX9IntervalCount] = {};
    // The simulation date; it holds a reference of its own so that no caller's Release can free it.
    cKWDate mDate{GetSimStartDateStatic()};
    // The facts of the day after the simulation date, for the time step.
    cVX9DayCalendar mCalendar;
    cIKWMessageServer2* mMessageServer = nullptr;
    bool mMessageServerSet = false;
    bool mDateCheatRegistered = false;
    bool mCheatsRegistered = false;
    cVX9CityCheatCodes mCheatCodes;
    uint32 mDayLengths[3] = {5000, 1000, 100};
    float mTimeDilation[5] = {};
    AgentSet mAgents[kVX9IntervalCount];
    std::unordered_map<cIKWMessageTarget2*, AgentSet::iterator> mAgentIndex[kVX9IntervalCount];
    AgentSet::iterator mCursors[kVX9IntervalCount];
    // Set by additions and removals of agents and by budget changes, so that a minute to year pass
    // can tell whether an agent's call changed the sets or restarted the stretches (the pass clears
    // them as it starts and as it looks); mStretchRestarted by budget changes alone.
    bool mDeliveryChanged = false;
    bool mStretchRestarted = false;
    // Continuous agents served since the last time step.
    std::size_t mContinuousServed = 0;
    // The clock in whole milliseconds when the current tick started. The frame's and the tick's
    // times are kept as plain clock values so that one reading starts a tick.
    uint64 mTickStartMs = 0;
    uint64 mBudgetEndNs = 0;
    // The stretch of agent messages between two readings of the clock, the messages of the current
    // stretch still to run unchecked, and the last reading (0: none yet this tick).
    uint32 mStretch = 1;
    uint32 mUncheckedMessages = 0;
    uint64 mLastBudgetReadNs = 0;
    // The agent message (never null), reused while no agent keeps it.
    cJNAutoRefCount<cVX9AgentMessage> mAgentMessage;
    // Entries of agents removed during the current tick, with their targets; released when it ends.
    AgentSet mDroppedAgents;
    // The agent whose message is being delivered and its interval (-1 between deliveries), so that
    // an agent registering itself again from its message is known as the one just served. The
    // target is only compared, never called.
    cIKWMessageTarget2* mServingTarget = nullptr;
    int32 mServingInterval = -1;
    void ServingStarts(const AgentInfo& agent, int32 interval) {
        mServingTarget = agent.target.get();
        mServingInterval = interval;
    }
};

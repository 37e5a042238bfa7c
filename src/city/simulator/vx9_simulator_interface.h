// The city's simulation scheduler as other components see it: the simulation date, the speed, the
// three kinds of pause and the registry of agents called at intervals.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"

class cIKWDate;
class cIKWMessageTarget2;
class cIKWString;
class cJNString;

inline constexpr uint32 kIVX9SimulatorIID = 0x8695664E;
inline constexpr uint32 kVX9SimulatorServiceID = 0x46956659;

// Agent intervals; the message of interval i is kVX9MsgSimulatorAgentBase + i.
enum eVX9AgentInterval : int32 {
    kVX9IntervalBegin = 0,
    kVX9IntervalContinuous = 1,
    kVX9IntervalMinute = 2,
    kVX9IntervalHour = 3,
    kVX9IntervalDay = 4,
    kVX9IntervalWeek = 5,
    kVX9IntervalMonth = 6,
    kVX9IntervalYear = 7,
    kVX9IntervalIdle = 10,
    kVX9IntervalCount = 11,
};
inline constexpr uint32 kVX9MsgSimulatorAgentBase = 0x66956810;
inline constexpr uint32 kVX9MsgSimulatorDay = 0x66956814;
inline constexpr uint32 kVX9MsgSimulatorWeek = 0x66956815;
inline constexpr uint32 kVX9MsgSimulatorMonth = 0x66956816;
inline constexpr uint32 kVX9MsgSimulatorYear = 0x66956817;
inline constexpr uint32 kVX9MsgSimulatorIdle = 0x6695681A;
inline constexpr uint32 kVX9MsgSimulatorSpeedSet = 0x4A7FB7E9;
inline constexpr uint32 kVX9MsgSimulatorPause = 0xAA7FB7E0;
inline constexpr uint32 kVX9MsgSimulatorHiddenPause = 0x4A7FB7E2;
inline constexpr uint32 kVX9MsgSimulatorEmergencyPause = 0x4A7FB807;
// Posted by the application once a new or loaded city has run its Init.
inline constexpr uint32 kVX9MsgCityInitComplete = 0x26D31EC1;

// Agent flags: bit 0 enables an agent while the city is not established, bit 1 once it is.
inline constexpr uint32 kVX9AgentBeforeEstablished = 1;
inline constexpr uint32 kVX9AgentWhenEstablished = 2;

class cIVX9Simulator : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The date every new city starts on, 1 January 2000.
    virtual void GetSimStartDate(cIKWDate& out) const;
    // The live simulation date object; the scheduler keeps it (no reference is handed out). Null
    // from an implementation that keeps no date object.
    virtual cIKWDate* GetSimDate() { return nullptr; }
    // Each non-null pointer receives its part of the date; week day 1 = Monday ... 7 = Sunday.
    virtual void GetSimDate(int32* year, int32* month, int32* dayOfMonth, int32* dayOfYear, int32* weekDay) const = 0;
    virtual uint32 GetSimDateNumber() const = 0;
    virtual void Pause() = 0;
    virtual void HiddenPause() = 0;
    virtual void EmergencyPause() = 0;
    virtual void Resume() = 0;
    virtual void HiddenResume() = 0;
    virtual void EmergencyResume() = 0;
    virtual bool IsPaused() const = 0;
    virtual bool IsHiddenPaused() const = 0;
    virtual bool IsEmergencyPaused() const = 0;
    virtual bool IsAnyPaused() const = 0;
    virtual bool AddAgent(cIKWMessageTarget2* target, int32 interval, const cIKWString& name, uint32 flags) = 0;
    virtual bool RemoveAgent(cIKWMessageTarget2* target, int32 interval) = 0;
    virtual bool RemoveAgent(cIKWMessageTarget2* target) = 0;
    virtual bool RemoveAllAgents() = 0;
    virtual bool RemoveAllAgents(int32 interval) = 0;
    virtual void EnumerateAgentsByName(std::vector<cJNString>& names) const = 0;
    virtual bool GetAgentEnabled(const cIKWString& name) const = 0;
    virtual void SetAgentEnabled(const cIKWString& name, bool enabled) = 0;
    virtual int32 GetSimSpeed() const = 0;
    virtual bool SetSimSpeed(int32 speed) = 0;
    virtual int32 GetSimTime() const = 0;
    virtual void SetSimTime(int32 time) = 0;
    virtual void SetMaxMillisecondsPerTick(uint32 ms) = 0;
    virtual float GetAnimationTimeDilation() const = 0;
    virtual void SetCityEstablished(bool established) = 0;

protected:
    ~cIVX9Simulator() = default;
};

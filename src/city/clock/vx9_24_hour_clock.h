// cVX924HourClock: the city's time of day, seconds since midnight, running at a configurable number
// of game seconds per real second independently of the simulation date. It advances from the
// framework's idle calls (so it runs while the simulation is paused, unless the clock itself is
// paused), keeps a visual time of day for the city view (following the clock, or fixed at noon or
// midnight) and posts messages when the hour changes, every five minutes and when day turns to night.
//
// Real time comes from the platform's monotonic clock (replaceable in tests). A step waits until at
// least 61 game seconds have accumulated and never moves more than 1,200 game seconds at once.
// The stored clock keeps the real time gathered towards its next step, in milliseconds (from
// version 3; older records start from nothing), so a city saved between two steps goes on from
// where it was.
// Stored values are checked on reading: a record of a newer version, a time of day of a full day or
// more, event hours of 24 or more or a magnification that is not a positive finite number fail the
// read.
#pragma once

#include "city/city/vx9_city_cheat_codes.h"
#include "framework/core/jn_system_service.h"
#include "framework/messages/kw_message2.h"
#include "util/io/kw_stream.h"
#include "util/system/time/jn_timer.h"

inline constexpr uint32 kIVX924HourClockIID = 0x681BD53A;
inline constexpr uint32 kVX924HourClockServiceID = 0xA7E7F92A;

inline constexpr uint32 kVX9MsgClockHour = 0x44778230;
inline constexpr uint32 kVX9MsgClockFiveMinutes = 0x44778231;
inline constexpr uint32 kVX9MsgClockVisualHour = 0x44778232;
inline constexpr uint32 kVX9MsgClockVisualFiveMinutes = 0x44778233;
inline constexpr uint32 kVX9MsgClockDayNight = 0x44778234;
inline constexpr uint32 kVX9MsgClockPause = 0x44778235;
inline constexpr uint32 kVX9MsgClockHiddenPause = 0x44778236;

class cIVX924HourClock : public cIKWUnknown {
public:
    enum EVisualTimeMode : int32 { kFollowClock = 0, kFixedNoon = 1, kFixedMidnight = 2 };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void SetVisualTimeMode(EVisualTimeMode mode) = 0;
    virtual EVisualTimeMode GetVisualTimeMode() const = 0;
    virtual float GetTimePercentage() const = 0;
    virtual void SetTimePercentage(float percentage) = 0;
    virtual float GetVisualTimePercentage() const = 0;
    virtual uint32 GetHour() const = 0;
    virtual uint32 GetVisualHour() const = 0;
    virtual void SetHour(uint32 hour) = 0;
    virtual uint32 GetMinute() const = 0;
    virtual uint32 GetVisualMinute() const = 0;
    virtual void SetMinute(uint32 minute) = 0;
    virtual uint32 GetSeconds() const = 0;
    virtual uint32 GetVisualSeconds() const = 0;
    virtual void SetSeconds(uint32 seconds) = 0;
    virtual uint32 GetEventHour(int32 index) const = 0;
    virtual bool GetTimeMagnification(float& out) const = 0;
    virtual bool SetTimeMagnification(float magnification) = 0;
    virtual bool GetTimeMagnificationMinMax(float& minimum, float& maximum) const = 0;
    virtual bool SetTimeMagnificationMinMax(float minimum, float maximum) = 0;
    virtual void Pause(bool on) = 0;
    virtual bool IsPaused() const = 0;
    virtual void HiddenPause(bool on) = 0;
    virtual bool IsHiddenPaused() const = 0;
    virtual bool IsNight() const = 0;
    virtual void EnableDayNightTransitionNotifications(bool on) = 0;

protected:
    ~cIVX924HourClock() = default;
};

class cVX924HourClock final : public cIVX924HourClock,
                              public cIKWMessageTarget2,
                              public cIKWSerializable,
                              public cJNSystemService {
public:
    static constexpr uint32 kSecondsPerDay = 86400;
    static constexpr uint16 kStoredVersion = 3;
    // Cheat codes: "HourCheckNow <hour>", "Haltclock pause|resume|magnify <factor>".
    static constexpr uint32 kCheatSetHour = 0x281F7858;
    static constexpr uint32 kCheatPauseClock = 0xC9B73FBB;
    static constexpr const char* kVX9CheatCodeSet24HourClockTimeString = "HourCheckNow";
    static constexpr const char* kVX9CheatCodePause24HourClockString = "Haltclock";

    cVX924HourClock();
    ~cVX924HourClock() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    void SetVisualTimeMode(EVisualTimeMode mode) override;
    EVisualTimeMode GetVisualTimeMode() const override { return mVisualMode; }
    float GetTimePercentage() const override { return float(mTimeOfDay) / float(kSecondsPerDay); }
    void SetTimePercentage(float percentage) override;
    float GetVisualTimePercentage() const override { return float(mVisualTime) / float(kSecondsPerDay); }
    uint32 GetHour() const override { return mTimeOfDay / 3600; }
    uint32 GetVisualHour() const override { return mVisualTime / 3600; }
    void SetHour(uint32 hour) override;
    uint32 GetMinute() const override { return mTimeOfDay % 3600 / 60; }
    uint32 GetVisualMinute() const override { return mVisualTime % 3600 / 60; }
    void SetMinute(uint32 minute) override;
    uint32 GetSeconds() const override { return mTimeOfDay % 60; }
    uint32 GetVisualSeconds() const override { return mVisualTime % 60; }
    void SetSeconds(uint32 seconds) override;
    uint32 GetEventHour(int32 index) const override;
    bool GetTimeMagnification(float& out) const override {
        out = mMagnification;
        return true;
    }
    bool SetTimeMagnification(float magnification) override;
    bool GetTimeMagnificationMinMax(float& minimum, float& maximum) const override {
        minimum = mMagnificationMin;
        maximum = mMagnificationMax;
        return true;
    }
    bool SetTimeMagnificationMinMax(float minimum, float maximum) override;
    void Pause(bool on) override;
    bool IsPaused() const override { return mPauseCount > 0; }
    void HiddenPause(bool on) override;
    bool IsHiddenPaused() const override { return mHiddenPauseCount > 0; }
    bool IsNight() const override { return IsNightHour(GetVisualHour()); }
    void EnableDayNightTransitionNotifications(bool on) override;

    uint32 GetTimeOfDay() const { return mTimeOfDay; }
    bool IsNightHour(uint32 hour) const;
    // One step of the clock (the framework's idle pass).
    bool OnIdle(uint32 pass) override;
    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    // The class id of the catalogue (city_classes.cpp).
    uint32 GetKWCLSID() const override;

    // Replaces the message server (null: none); Init takes QP::spMS2 when none was set.
    void SetMessageServer(cIKWMessageServer2* server);
    // A cheat code's text split like a command line (argument 0 is the code); true when applied.
    bool DoCheatCode(uint32 id, const cIKWString& text);

private:
    void ChangeVisualTime(uint32 time);
    void DoHourChanged(uint32 newHour);
    void Post(uint32 type, uint32 value2, uint32 value3);
    void ReadSimulatorTunableValues();

    bool mInitialised = false;
    int32 mPauseCount = 0;
    int32 mHiddenPauseCount = 0;
    float mMagnification = 100.0f;
    float mMagnificationMin = 0.05f;
    float mMagnificationMax = 2000.0f;
    uint32 mTimeOfDay = 43200;
    uint32 mVisualTime = 43200;
    cJNTimer mStepTimer{cJNTimer::kMilliseconds};
    uint32 mNightStart = 20;
    uint32 mNightEnd = 4;
    bool mDayNightNotifications = true;
    EVisualTimeMode mVisualMode = kFollowClock;
    cIKWMessageServer2* mMessageServer = nullptr;
    bool mMessageServerSet = false;
    bool mCheatsRegistered = false;
    cVX9CityCheatCodes mCheatCodes;
};

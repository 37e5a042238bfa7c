#include "city/clock/vx9_24_hour_clock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "city/city/vx9_city_host.h"
#include "city/simulator/simulator_tuning.h"
#include "framework/commands/cheats/kw_cheat_code_manager.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kMinimumStepSeconds = 61;
constexpr uint32 kMaximumStepSeconds = 1200;

bool ParseDecimal(const char* text, double& out) {
    const std::string word(text);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

} // namespace

cVX924HourClock::cVX924HourClock() : cJNSystemService(kVX924HourClockServiceID, -2000000) {}

cVX924HourClock::~cVX924HourClock() { SetMessageServer(nullptr); }

bool cVX924HourClock::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX924HourClockIID)
        *out = static_cast<cIVX924HourClock*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return cJNSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

void cVX924HourClock::SetMessageServer(cIKWMessageServer2* server) {
    VX9HoldMessageServer(mMessageServer, mMessageServerSet, server);
}

bool cVX924HourClock::Init() {
    if (mInitialised)
        return true;
    // Marked first, so that a shutdown undoes a start that ran out of memory part way.
    mInitialised = true;
    cJNSystemService::Init();
    if (!mMessageServerSet && QP::spMS2)
        SetMessageServer(QP::spMS2);
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->AddSystemService(this);
        framework->AddToOnIdle(this);
    }
    if (QP::spCCM && !mCheatsRegistered) {
        mCheatsRegistered = true;
        mCheatCodes.Register(QP::spCCM, kCheatSetHour, kVX9CheatCodeSet24HourClockTimeString);
        QP::spCCM->AddNotification2(this, kCheatSetHour);
        mCheatCodes.Register(QP::spCCM, kCheatPauseClock, kVX9CheatCodePause24HourClockString);
        QP::spCCM->AddNotification2(this, kCheatPauseClock);
    }
    // Started, not restarted: a loaded clock goes on from the real time it had gathered.
    if (mPauseCount <= 0 && mHiddenPauseCount <= 0)
        mStepTimer.Start();
    ReadSimulatorTunableValues();
    // The visual time is not stored: a loaded clock shows its own time of day from the start, with
    // the day/night change for the night lights, where left at noon a city saved at dusk opened at
    // midday, and stayed there while its clock was halted.
    if (mVisualMode == kFollowClock)
        ChangeVisualTime(mTimeOfDay);
    return true;
}

bool cVX924HourClock::Shutdown() {
    if (!mInitialised)
        return true;
    mStepTimer.Reset();
    mTimeOfDay = 0;
    if (mCheatsRegistered) {
        mCheatsRegistered = false;
        if (QP::spCCM) {
            QP::spCCM->RemoveNotification2(this, kCheatSetHour);
            QP::spCCM->RemoveNotification2(this, kCheatPauseClock);
        }
        mCheatCodes.UnregisterAll(QP::spCCM);
    }
    if (cIKWFrameWork* framework = JNGetFramework()) {
        framework->RemoveFromOnIdle(this);
        framework->RemoveSystemService(this);
    }
    SetMessageServer(nullptr);
    cJNSystemService::Shutdown();
    mInitialised = false;
    return true;
}

void cVX924HourClock::ReadSimulatorTunableValues() {
    const cVX9SimulatorTuning tuning = VX9ReadSimulatorTuning();
    if (tuning.clockMagnification)
        SetTimeMagnification(*tuning.clockMagnification);
    if (tuning.nightStartHour && *tuning.nightStartHour < 24)
        mNightStart = *tuning.nightStartHour;
    if (tuning.nightEndHour && *tuning.nightEndHour < 24)
        mNightEnd = *tuning.nightEndHour;
}

void cVX924HourClock::SetVisualTimeMode(EVisualTimeMode mode) {
    if (mode == mVisualMode)
        return;
    mVisualMode = mode;
    if (mode == kFollowClock)
        ChangeVisualTime(mTimeOfDay);
    else if (mode == kFixedNoon)
        ChangeVisualTime(43200);
    else if (mode == kFixedMidnight)
        ChangeVisualTime(0);
}

void cVX924HourClock::SetTimePercentage(float percentage) {
    if (!std::isfinite(percentage) || percentage < 0)
        percentage = 0;
    mTimeOfDay = static_cast<uint32>(std::fmod(double(kSecondsPerDay) * percentage, double(kSecondsPerDay)));
}

void cVX924HourClock::SetHour(uint32 hour) {
    hour %= 24;
    if (hour == GetHour())
        return;
    mTimeOfDay = hour * 3600;
    DoHourChanged(hour);
}

void cVX924HourClock::SetMinute(uint32 minute) { mTimeOfDay = GetHour() * 3600 + (minute % 60) * 60; }

void cVX924HourClock::SetSeconds(uint32 seconds) {
    mTimeOfDay = GetHour() * 3600 + GetMinute() * 60 + seconds % 60;
}

uint32 cVX924HourClock::GetEventHour(int32 index) const {
    return index == 0 ? mNightStart : index == 1 ? mNightEnd : 0;
}

bool cVX924HourClock::SetTimeMagnification(float magnification) {
    if (std::isnan(magnification))
        return false;
    mMagnification = std::clamp(magnification, mMagnificationMin, mMagnificationMax);
    return true;
}

bool cVX924HourClock::SetTimeMagnificationMinMax(float minimum, float maximum) {
    mMagnificationMin = minimum;
    mMagnificationMax = std::max(maximum, minimum);
    return true;
}

void cVX924HourClock::Pause(bool on) {
    if (on) {
        // The count comes from the saved city too: one at its limit stays there, paused.
        if (mPauseCount == std::numeric_limits<int32>::max())
            return;
        if (++mPauseCount == 1) {
            if (mHiddenPauseCount <= 0)
                mStepTimer.Stop();
            Post(kVX9MsgClockPause, 1, 0);
        }
    } else if (mPauseCount > 0 && --mPauseCount == 0) {
        if (mHiddenPauseCount <= 0)
            mStepTimer.Start();
        Post(kVX9MsgClockPause, 0, 0);
    }
}

void cVX924HourClock::HiddenPause(bool on) {
    if (on) {
        if (++mHiddenPauseCount == 1) {
            if (mPauseCount <= 0)
                mStepTimer.Stop();
            Post(kVX9MsgClockHiddenPause, 1, 0);
        }
    } else if (mHiddenPauseCount > 0 && --mHiddenPauseCount == 0) {
        if (mPauseCount <= 0)
            mStepTimer.Start();
        Post(kVX9MsgClockHiddenPause, 0, 0);
    }
}

bool cVX924HourClock::IsNightHour(uint32 hour) const {
    if (hour == 0xFFFFFFFF)
        hour = GetVisualHour();
    return (hour + 24 - mNightStart) % 24 < (mNightEnd + 24 - mNightStart) % 24;
}

void cVX924HourClock::EnableDayNightTransitionNotifications(bool on) {
    if (on == mDayNightNotifications)
        return;
    mDayNightNotifications = on;
    if (on)
        Post(kVX9MsgClockDayNight, IsNight() ? 0 : 1, 0);
}

bool cVX924HourClock::OnIdle(uint32) {
    if (mPauseCount > 0 || mHiddenPauseCount > 0)
        return true;
    uint64 elapsedMs = 0;
    mStepTimer.GetElapsedTime(elapsedMs);
    // Whole game seconds: a step needs at least kMinimumStepSeconds of them.
    const double advance = std::trunc(double(mMagnification) * double(elapsedMs) * 1e-3);
    if (advance < double(kMinimumStepSeconds))
        return true;
    const uint32 delta = static_cast<uint32>(std::min(advance, double(kMaximumStepSeconds)));
    const uint32 oldHour = GetHour();
    const uint32 oldMinute = GetMinute();
    mTimeOfDay = (mTimeOfDay + delta) % kSecondsPerDay;
    if (GetHour() != oldHour)
        DoHourChanged(GetHour());
    else if (GetMinute() / 5 != oldMinute / 5)
        Post(kVX9MsgClockFiveMinutes, GetHour(), GetMinute());
    if (mVisualMode == kFollowClock)
        ChangeVisualTime(mTimeOfDay);
    mStepTimer.Restart();
    return true;
}

void cVX924HourClock::DoHourChanged(uint32 newHour) {
    Post(kVX9MsgClockHour, newHour, 0);
    Post(kVX9MsgClockFiveMinutes, newHour, 0);
}

void cVX924HourClock::ChangeVisualTime(uint32 time) {
    if (time == mVisualTime)
        return;
    const uint32 oldHour = GetVisualHour();
    const uint32 oldMinute = GetVisualMinute();
    mVisualTime = time;
    if (GetVisualHour() != oldHour) {
        Post(kVX9MsgClockVisualHour, GetVisualHour(), 0);
        Post(kVX9MsgClockVisualFiveMinutes, GetVisualHour(), 0);
        if (mDayNightNotifications && IsNightHour(oldHour) != IsNightHour(GetVisualHour()))
            Post(kVX9MsgClockDayNight, IsNightHour(GetVisualHour()) ? 0 : 1, 0);
    } else if (GetVisualMinute() / 5 != oldMinute / 5) {
        Post(kVX9MsgClockVisualFiveMinutes, GetVisualHour(), GetVisualMinute());
    }
}

void cVX924HourClock::Post(uint32 type, uint32 value2, uint32 value3) {
    if (!mMessageServer)
        return;
    // A pause's notice that cannot be made or queued for want of memory is dropped: the pause has
    // changed, and its end posted from a destructor (the game's pause around a save) must not end
    // the program. Any other notice's failure goes on to the caller, as before.
    try {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(type);
        message->SetVoid1(static_cast<cIVX924HourClock*>(this));
        message->SetIKWUnknown(static_cast<cIVX924HourClock*>(this));
        message->SetData2(value2);
        message->SetData3(value3);
        mMessageServer->MessagePost(message, false);
    } catch (const std::bad_alloc&) {
        if (type != kVX9MsgClockPause && type != kVX9MsgClockHiddenPause)
            throw;
    }
}

bool cVX924HourClock::DoMessage(cIKWMessage2* message) {
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    if (message && message->GetType() == kKWCheatCodeMessageType &&
        message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()) && standard->GetVoid2())
        DoCheatCode(standard->GetData1(), *static_cast<const cIKWString*>(standard->GetVoid2()));
    return true;
}

bool cVX924HourClock::DoCheatCode(uint32 id, const cIKWString& text) {
    const cJNCmdLine arguments(cJNString(text.Data(), text.Strlen()).ToChar());
    double number = 0;
    if (id == kCheatSetHour) {
        if (arguments.argc() < 2 || !ParseDecimal(arguments.argv(1), number) || number < 0 || number > 1e9)
            return false;
        SetHour(static_cast<uint32>(number));
        return true;
    }
    if (id != kCheatPauseClock || arguments.argc() < 2)
        return false;
    std::string word(arguments.argv(1));
    for (char& c : word)
        c = static_cast<char>(JNTolowerWImp(static_cast<unsigned char>(c)));
    if (word == "pause") {
        Pause(true);
        return true;
    }
    if (word == "resume") {
        Pause(false);
        return true;
    }
    if (word == "magnify" && arguments.argc() >= 3 && ParseDecimal(arguments.argv(2), number))
        return SetTimeMagnification(static_cast<float>(number));
    return false;
}

bool cVX924HourClock::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetSint32(mPauseCount);
    stream.SetFloat32(mMagnification);
    stream.SetFloat32(mMagnificationMax);
    stream.SetUint32(mTimeOfDay);
    stream.SetUint32(mNightStart);
    stream.SetUint32(mNightEnd);
    uint64 gathered = 0;
    mStepTimer.GetElapsedTime(gathered);
    stream.SetUint64(gathered);
    return !stream.GetError();
}

bool cVX924HourClock::Read(cIKWIStream& stream) {
    uint16 version = 0;
    int32 pause = 0;
    float magnification = 0, maximum = 0;
    uint32 time = 0, nightStart = 0, nightEnd = 0;
    uint64 gathered = 0;
    if (!stream.GetUint16(version) || version > kStoredVersion)
        return false;
    stream.GetSint32(pause);
    stream.GetFloat32(magnification);
    stream.GetFloat32(maximum);
    stream.GetUint32(time);
    if (version < 2) {
        uint8 units = 0, running = 0;
        uint64 elapsed = 0;
        stream.GetUint8(units);
        stream.GetUint64(elapsed);
        stream.GetUint8(running);
    }
    stream.GetUint32(nightStart);
    stream.GetUint32(nightEnd);
    if (version >= 3)
        stream.GetUint64(gathered);
    if (stream.GetError() || pause < 0 || time >= kSecondsPerDay || nightStart >= 24 || nightEnd >= 24 ||
        !std::isfinite(magnification) || magnification <= 0 || !std::isfinite(maximum) || maximum <= 0)
        return false;
    mPauseCount = pause;
    mMagnification = magnification;
    mMagnificationMax = std::max(maximum, mMagnificationMin);
    mTimeOfDay = time;
    mNightStart = nightStart;
    mNightEnd = nightEnd;
    // The gathered time stands in for the timer's: a clock already running starts its run again.
    if (mStepTimer.IsTimerRunning())
        mStepTimer.Restart();
    mStepTimer.SetElapsedTime(gathered);
    // The visual time is not stored: it stays where it is until the clock starts (Init).
    return true;
}

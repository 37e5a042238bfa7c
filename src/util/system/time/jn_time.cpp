#include "util/system/time/jn_time.h"

#include <atomic>
#include <ctime>

#include "os/clock.h"

namespace {

bool SystemLocalTime(sJNLocalTime& out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return false;
    out.year = static_cast<uint32>(local.tm_year + 1900);
    out.month = static_cast<uint32>(local.tm_mon + 1);
    out.day = static_cast<uint32>(local.tm_mday);
    out.hour = static_cast<uint32>(local.tm_hour);
    out.minute = static_cast<uint32>(local.tm_min);
    // A leap second reads as the last second of its minute.
    out.second = static_cast<uint32>(local.tm_sec > 59 ? 59 : local.tm_sec);
    return true;
}

std::atomic<JNLocalTimeFn> gLocalTime{&SystemLocalTime};

} // namespace

void JNSetLocalTimeSource(JNLocalTimeFn source) {
    gLocalTime.store(source ? source : &SystemLocalTime, std::memory_order_release);
}

const cJNDate cJNTime::mRefDate(cJNDate::kDayNumber1901);
const cJNDate cJNTime::MaxDate(2465095u);

cJNTime cJNTime::Now() {
    sJNLocalTime now;
    if (!gLocalTime.load(std::memory_order_acquire)(now))
        return cJNTime();
    return cJNTime(cJNDate(now.month, now.day, now.year), now.hour, now.minute, now.second);
}

bool cJNTime::GetStoredSeconds(uint32& out) const {
    if (mSeconds < 0 || mSeconds > kMaxStoredSeconds)
        return false;
    out = static_cast<uint32>(mSeconds);
    return true;
}

void cJNTime::Set(const cJNDate& date, uint32 hour, uint32 minute, uint32 second) {
    if (!date.IsValid()) {
        mSeconds = 0;
        return;
    }
    const int64 days = static_cast<int64>(date.DayNumber()) - static_cast<int64>(cJNDate::kDayNumber1901);
    mSeconds = days * kSecondsPerDay + int64(hour) * 3600 + int64(minute) * 60 + int64(second);
}

cJNDate cJNTime::GetDate() const {
    return cJNDate(static_cast<uint32>(JNFloorDiv(mSeconds, kSecondsPerDay) + cJNDate::kDayNumber1901));
}

uint32 cJNTime::SecondOfDay() const {
    return static_cast<uint32>(mSeconds - JNFloorDiv(mSeconds, kSecondsPerDay) * kSecondsPerDay);
}

void cJNTime::GetTimeOfDay(uint32& hour, uint32& minute, uint32& second) const {
    hour = Hour();
    minute = Minute();
    second = Second();
}

uint32 cJNTime::GetMillisecondSystemTime() {
    return static_cast<uint32>(platform::MonotonicMilliseconds());
}

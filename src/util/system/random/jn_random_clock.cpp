#include "util/system/random/jn_random_clock.h"

#include <atomic>
#include <ctime>

namespace {

uint32 SystemCalendarSeconds() {
    return static_cast<uint32>(std::time(nullptr));
}

uint32 SystemProcessorTicks() {
    return static_cast<uint32>(std::clock());
}

std::atomic<uint32 (*)()> gCalendarSeconds{&SystemCalendarSeconds};
std::atomic<uint32 (*)()> gProcessorTicks{&SystemProcessorTicks};

} // namespace

void JNSetRandomClockSource(const sJNRandomClockSource& source) {
    gCalendarSeconds.store(source.CalendarSeconds ? source.CalendarSeconds : &SystemCalendarSeconds);
    gProcessorTicks.store(source.ProcessorTicks ? source.ProcessorTicks : &SystemProcessorTicks);
}

void JNResetRandomClockSource() {
    gCalendarSeconds.store(&SystemCalendarSeconds);
    gProcessorTicks.store(&SystemProcessorTicks);
}

uint32 JNRandomCalendarSeconds() {
    return gCalendarSeconds.load(std::memory_order_relaxed)();
}

uint32 JNRandomProcessorTicks() {
    return gProcessorTicks.load(std::memory_order_relaxed)();
}

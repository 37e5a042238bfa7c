// The standard log back ends: cOutputBackEnd keeps the name, the stream and the group thresholds;
// cDefaultOutputBackEnd writes each line to the stream, optionally after the local time of day.
#pragma once

#include <atomic>

#include "framework/commands/log/kw_log.h"
#include "util/system/threads/jn_critical_section.h"

namespace nKWLog {

// The local time of day for timestamps; false when it cannot be read. The default reads the
// calendar time (time) broken down by localtime_r.
using tTimeOfDaySource = bool (*)(int32& hours, int32& minutes, int32& seconds);
// Replaces the source of timestamps (tests); null restores the system clock.
void SetTimeOfDaySource(tTimeOfDaySource source);

// Everything of a back end but the writing of lines. Thresholds may be changed from any thread
// while the main thread writes: they are guarded by the back end's own lock.
class cOutputBackEnd : public cIOutputBackEnd {
public:
    cOutputBackEnd() = default;
    cOutputBackEnd(const cOutputBackEnd&) = delete;
    cOutputBackEnd& operator=(const cOutputBackEnd&) = delete;

    // Answers kIOutputBackEndIID and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    // The count may move on several threads; Release at a count of 1 or less destroys the back end.
    uint32 AddRef() override;
    uint32 Release() override;

    bool ShouldOutputLevel(const char* group, int32 level) const override;
    bool SetOutputLevel(const char* group, int32 threshold) override;
    int32 GetOutputLevel(const char* group) const override;
    bool DumpOutputLevels(cIKWOStream& stream) const override;
    bool SetName(const char* name) override;
    const char* Name() const override { return mName.ToChar(); }

    virtual ~cOutputBackEnd();

protected:
    // Replaces the stream (a reference is taken; null allowed).
    void SetStream(cIKWOStream* stream);

    tGroupThresholds mGroupThresholds;
    std::atomic<uint32> mRefCount{0};
    int32 mDefaultThreshold = kAllLevels;
    cIKWOStream* mpStream = nullptr; // one reference
    cJNString mName;
    mutable cJNCriticalSection mCS;
};

class cDefaultOutputBackEnd : public cOutputBackEnd {
public:
    // Named "BackEnd" + a process-wide serial number, writing to the framework's standard output
    // (a stream that swallows everything), without timestamps.
    cDefaultOutputBackEnd();
    // Writes to `stream` (a reference is taken; null writes nothing).
    cDefaultOutputBackEnd(const char* name, cIKWOStream* stream, bool timestamps);

    // Writes timestamp, group, ": " and text, with no line end added, and flushes the stream every
    // flush-interval lines. True without a stream; otherwise false when a write failed.
    bool Output(const char* group, int32 level, const char* text) override;

    // Lines between flushes: 1 (the default) flushes every line; 0 or less never flushes from
    // here, leaving it to the stream.
    void SetFlushInterval(int32 lines) { mFlushInterval = lines; }
    int32 GetFlushInterval() const { return mFlushInterval; }

private:
    bool mTimestamps = false;
    char mTimestampText[10] = {};
    int32 mFlushInterval = 1;
    uint32 mLineCount = 0;
};

} // namespace nKWLog

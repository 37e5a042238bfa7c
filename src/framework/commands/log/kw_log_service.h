// The log service: formats messages for named groups and hands each line to every attached back
// end on the main thread. On the main thread a line is offered to the back ends before it is
// formatted, so that a line none of them shows costs no more than asking them.
//
// Any thread may write. Lines from other threads wait in a queue that the main thread's tick
// drains in order; the queue holds at most kMaxQueuedLines lines, and lines that find it full are
// counted and reported by the next tick instead of being kept. Lines written by a back end while it
// writes are deferred until it returns, and such chains end after three levels. The lock is never
// held while a back end runs, so back ends may log and may call the service.
//
// At Init the command-line switches "filterLevel" and "logLevel" set the thresholds: each value is
// a list of tokens separated by ':'; a token "text" sets the threshold of every group (and forgets
// earlier group thresholds), a token "group=text" that of one group. The text is a name of the
// switch's scale ("none", "all", "errors" … "debug") or a number.
#pragma once

#include <cstdarg>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "framework/commands/log/kw_log.h"
#include "framework/core/jn_system_service.h"
#include "ground/auto_ref_count.h"
#include "util/system/threads/jn_critical_section.h"

namespace nKWLog {

class cService : public cJNSystemService, public cIService {
public:
    // Lines from other threads that may wait for the next tick.
    static constexpr uint32 kMaxQueuedLines = 8192;
    // The group of the service's own notices.
    static constexpr const char* kOwnGroup = "Log";

    cService();
    ~cService() override;

    // Answers kIServiceIID with the service face; other ids as the system-service base.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // Makes the calling thread the one that writes, adds the standard back end when none is
    // attached, applies the level switches of the framework's command line and joins the tick.
    bool Init() override;
    // Writes the lines other threads had queued when it began (later ones are dropped, also those
    // of a call that was under way when it ended), leaves the tick and lets go of every back end
    // and name.
    bool Shutdown() override;
    // Writes the lines that other threads had queued when the tick began.
    bool OnTick(uint32 tick) override;

    bool AddOutputBackEnd(const char* name, cIOutputBackEnd* backEnd) override;
    bool RemoveOutputBackEnd(const char* name) override;
    bool RemoveAllOutputBackEnds() override;
    tNameSet OutputBackEndList() const override;
    bool AddOutputStream(const char* name, cIKWOStream* stream, bool timestamps,
                         cIOutputBackEnd** out) override;
    bool GetOutputBackEnd(const char* name, cIOutputBackEnd** out) const override;
    bool SetOutputLevel(const char* backEndName, const char* group, int32 threshold) override;
    int32 FilterLevelFromString(const char* text) const override;
    const char* StringFromFilterLevel(int32 threshold) const override;
    int32 LogLevelFromString(const char* text) const override;
    const char* StringFromLogLevel(int32 threshold) const override;
    bool DumpOutputLevels(cIKWOStream& stream) const override;
    tNameSet GroupList() const override;
    bool Output(const char* group, const char* format, ...) override __attribute__((format(printf, 3, 4)));
    bool OutputLevel(const char* group, int32 level, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    bool VOutputLevel(const char* group, int32 level, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));

    bool IsInitialised() const;
    // Lines now waiting for the main thread, and lines refused so far because the queue was full.
    uint32 GetQueuedLineCount() const;
    uint64 GetDroppedLineCount() const;

private:
    struct DeferredOutputData {
        cJNString group;
        int32 level;
        cJNString text;
    };
    using tBackEndRef = cJNAutoRefCount<cIOutputBackEnd>;
    // Back ends asked whether a line shows before it is formatted, held without taking memory;
    // with more of them attached the line is formatted and they are asked as it is written.
    static constexpr size_t kBackEndsAskedInPlace = 8;
    // Each back end is held (a reference) until the line has been written, and its answer kept.
    struct tBackEndsAsked {
        tBackEndsAsked() = default;
        tBackEndsAsked(const tBackEndsAsked&) = delete;
        tBackEndsAsked& operator=(const tBackEndsAsked&) = delete;
        ~tBackEndsAsked();
        // 1 or 0 for a back end asked, -1 for one that was not.
        int32 AnswerOf(const cIOutputBackEnd* backEnd) const;

        cIOutputBackEnd* held[kBackEndsAskedInPlace] = {};
        bool shows[kBackEndsAskedInPlace] = {};
        size_t count = 0;
    };

    // Asks each back end whether it shows the line; true when one does.
    bool AnyBackEndShows(const char* group, int32 level, tBackEndsAsked& backEnds) const;

    // `asked`, when given, holds what back ends answered for this line a moment ago.
    void OutputLowLevel(const cJNString& group, int32 level, cJNString&& text, const tBackEndsAsked* asked = nullptr);
    // Writes up to `count` queued lines (all of them for UINT32_MAX), then the notice of dropped lines.
    void DrainQueue(uint32 count);
    // The back end registered under `name`: exactly, else ignoring case. Called under the lock.
    std::vector<tBackEndRef>::iterator FindBackEnd(const char* name);
    void ApplyLevelSwitch(const char* switchName, int32 (*convert)(const char*));

    std::deque<DeferredOutputData> mDeferred;
    std::deque<DeferredOutputData> mQueued;
    std::vector<tBackEndRef> mBackEnds;
    // The back end Init attached without a name (compared, never used).
    const cIOutputBackEnd* mpStandardBackEnd = nullptr;
    tGroupThresholds mGroupThresholds;
    int32 mDefaultThreshold = kAllLevels;
    bool mInitialised = false;
    tNameSet mGroupNames;
    // The group last entered into mGroupNames.
    std::string mLastGroup;
    tNameSet mBackEndNames;
    mutable cJNCriticalSection mCS;
    bool mBusy = false;
    int32 mDepth = 0;
    std::thread::id mOwnerThread;
    uint64 mDroppedLines = 0;
    uint64 mReportedDroppedLines = 0;
};

} // namespace nKWLog

#include "os/frame_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/alerts.h"
#include "os/clock.h"

namespace platform {

namespace {

// A frame that ran this long flushes the log, so that a hang or a crash after it leaves it written.
constexpr uint64 kLongFrameNs = 50000000u;
constexpr int kLinesBetweenFlushes = 64;
constexpr int kWorkSlots = 12;

double Ms(uint64 ns) {
    return double(ns) / 1.0e6;
}

} // namespace

struct detail::FrameLogState {
    std::FILE* file = nullptr;
    std::string path;
    bool lost = false; // a write failed: the log writes nothing more
    bool started = false; // a frame has started since the log opened
    uint64 origin = 0;
    uint64 frames = 0; // the frames started since the log opened
    uint64 count = 0;  // the number of the frame under way
    uint64 start = 0;
    uint64 idle = 0;
    uint32 events = 0;
    uint64 eventNs = 0;
    uint64 timerNs = 0;
    uint32 swaps = 0;
    struct Work {
        const char* what;
        uint64 ns;
    } work[kWorkSlots] = {};
    int works = 0;
    int unflushed = 0;

    void Reset(uint64 frameCount, uint64 now) {
        count = frameCount;
        start = now;
        idle = eventNs = timerNs = 0;
        events = swaps = 0;
        works = 0;
    }
};

detail::FrameLogState* detail::gFrameLog = nullptr;

namespace {

detail::FrameLogState gState;

void WriteLine(detail::FrameLogState& s, uint64 now);

// The first write that fails (a full disk, a file-size limit) ends the log's writes, and the console
// says so once: a log with lines missing from its middle would pass for a whole one.
void TellLinesLost(detail::FrameLogState& s, int error) {
    if (s.lost)
        return;
    s.lost = true;
    MacDebug::MessageToConsole("The frame log \"%s\" lost lines at frame %llu and writes no more: %s",
                               platform::ConsoleName(s.path).c_str(),
                               static_cast<unsigned long long>(s.count), std::strerror(error));
}

// The frame under way when the log closes (at the latest, as the program ends) is written too: a
// quit that saved the city is seen.
void CloseLog() {
    detail::FrameLogState* s = detail::gFrameLog;
    if (s == nullptr)
        return;
    detail::gFrameLog = nullptr;
    if (s->started)
        WriteLine(*s, MonotonicNanoseconds());
    const bool flushed = std::fflush(s->file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(s->file) == 0;
    const int closeError = errno;
    if (!flushed || !closed)
        TellLinesLost(*s, !flushed ? flushError : closeError);
    s->file = nullptr;
}

void WriteLine(detail::FrameLogState& s, uint64 now) {
    if (s.lost)
        return;
    const uint64 gap = now > s.start ? now - s.start : 0;
    std::fprintf(s.file, "frame %llu at %.3f gap %.3f idle %.3f events %u %.3f timers %.3f swaps %u",
                 static_cast<unsigned long long>(s.count), Ms(s.start - s.origin), Ms(gap), Ms(s.idle),
                 unsigned(s.events), Ms(s.eventNs), Ms(s.timerNs), unsigned(s.swaps));
    for (int i = 0; i < s.works; ++i)
        std::fprintf(s.file, " %s %.3f", s.work[i].what, Ms(s.work[i].ns));
    std::fputc('\n', s.file);
    // A buffer that filled up was written on the way, and a write of it that failed marks the file.
    if (std::ferror(s.file)) {
        TellLinesLost(s, errno);
        return;
    }
    if (gap >= kLongFrameNs || ++s.unflushed >= kLinesBetweenFlushes) {
        if (std::fflush(s.file) != 0)
            TellLinesLost(s, errno);
        s.unflushed = 0;
    }
}

} // namespace

bool OpenFrameLog(const char* path) {
    CloseLog();
    if (path == nullptr)
        return true;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    static bool flushAtExit = false;
    if (!flushAtExit) {
        flushAtExit = true;
        std::atexit(&CloseLog);
    }
    gState = detail::FrameLogState{};
    gState.file = file;
    gState.path = path;
    detail::gFrameLog = &gState;
    return true;
}

void OpenFrameLogFromEnvironment() {
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    const char* path = std::getenv("VELDRANE_FRAME_LOG");
    if (path == nullptr || *path == '\0')
        return;
    if (!OpenFrameLog(path))
        MacDebug::MessageToConsole("The frame log \"%s\" could not be opened: %s",
                                   platform::ConsoleName(path).c_str(), std::strerror(errno));
}

void NoteFrameStart(uint64 now) {
    detail::FrameLogState* s = detail::gFrameLog;
    if (s == nullptr)
        return;
    if (!s->started) {
        s->started = true;
        s->origin = now;
        // The monotonic time of "at 0", for laying the log beside a profiler's record.
        std::fprintf(s->file, "# frames from %llu ns\n", static_cast<unsigned long long>(now));
    } else {
        WriteLine(*s, now);
    }
    s->Reset(++s->frames, now);
}

void NoteFrameIdle(uint64 start, uint64 end) {
    detail::FrameLogState* s = detail::gFrameLog;
    if (s == nullptr || !s->started)
        return;
    // An idle call that ran a nested loop (a modal dialog) saw frames of that loop start: the part
    // before the last of them belongs to those frames, whose lines are written already.
    const uint64 from = std::max(start, s->start);
    if (end > from)
        s->idle += end - from;
}

void NoteFrameEvent(uint64 ns) {
    if (detail::gFrameLog != nullptr) {
        ++detail::gFrameLog->events;
        detail::gFrameLog->eventNs += ns;
    }
}

void NoteFrameTimers(uint64 ns) {
    if (detail::gFrameLog != nullptr)
        detail::gFrameLog->timerNs += ns;
}

void detail::NoteFrameSwapSlow() {
    ++gFrameLog->swaps;
}

void detail::NoteFrameWorkSlow(const char* what, uint64 ns) {
    FrameLogState& s = *gFrameLog;
    for (int i = 0; i < s.works; ++i)
        if (s.work[i].what == what || std::strcmp(s.work[i].what, what) == 0) {
            s.work[i].ns += ns;
            return;
        }
    if (s.works < kWorkSlots)
        s.work[s.works++] = {what, ns};
}

FrameWorkTimer::FrameWorkTimer(const char* what)
    : mWhat(what), mStart(FrameLogOn() ? MonotonicNanoseconds() : 0) {}

FrameWorkTimer::~FrameWorkTimer() {
    detail::FrameLogState* s = detail::gFrameLog;
    if (s == nullptr || mStart == 0)
        return;
    // Work that ran a nested loop (a script that opened a modal box) counts, as an idle call does,
    // only from the start of the frame it ends in.
    const uint64 from = s->started ? std::max(mStart, s->start) : mStart;
    const uint64 end = MonotonicNanoseconds();
    NoteFrameWork(mWhat, end > from ? end - from : 0);
}

} // namespace platform

// The frame log: for finding the frames that come late. With the environment variable
// VELDRANE_FRAME_LOG naming a file, the frame loop writes a line there for every frame it starts,
// saying how long the frame before it lasted and what that time went on:
//
//   frame <n> at <ms> gap <ms> idle <ms> events <count> <ms> timers <ms> swaps <count> [<work> ...]
//
// Frames are counted from the opening of the log; `at` is when frame n started (from the first
// frame logged), `gap` the time from its start to the start of the next one, `idle` the frame's
// own work (the game's idle call, from the frame's start), `events` the events taken meanwhile and
// the time their handlers took, `timers` the time of the main-thread timers that fired, `swaps`
// the pictures presented, and the words after them the named pieces of work
// that ran (NoteFrameWork), with their milliseconds. What the gap holds beyond those is waiting, or
// the work of a nested loop's frames. The first line, "# frames from <ns>", gives the monotonic
// time of "at 0", to lay the log beside a profiler's record; the frame under way when the log
// closes (at exit at the latest) ends it, its gap cut there. The log is off unless the variable is
// set, and then costs one test of a pointer at each place that feeds it; lines are written through
// a buffer, flushed when the log closes and whenever a frame ran long. The first write that fails
// (a full disk) is said on the console, once, and the log writes nothing more. Main thread only.
#pragma once

#include "ground/types.h"

namespace platform {

namespace detail {
struct FrameLogState;
// Non-null while the log is open.
extern FrameLogState* gFrameLog;
void NoteFrameWorkSlow(const char* what, uint64 ns);
void NoteFrameSwapSlow();
} // namespace detail

// Opens the file VELDRANE_FRAME_LOG names, the first time it is called (later calls do nothing);
// a file that cannot be opened is said on the console and the log stays off.
void OpenFrameLogFromEnvironment();

// Opens the log on `path` (replacing its contents; an open log is closed first), or closes it with
// null; for tests. False when the file cannot be opened.
bool OpenFrameLog(const char* path);

inline bool FrameLogOn() {
    return detail::gFrameLog != nullptr;
}

// A named piece of work that took `ns` nanoseconds in the current frame; the times of one name add
// up, and pieces may hold others (a save that collects resources). `what` must outlive the log (a
// string literal); a frame keeps the first twelve names.
inline void NoteFrameWork(const char* what, uint64 ns) {
    if (detail::gFrameLog != nullptr)
        detail::NoteFrameWorkSlow(what, ns);
}

// Times the scope it lives in as a named piece of work of the current frame, when the log is on;
// a scope that saw other frames start (it ran a nested loop) counts from the start of the last.
class FrameWorkTimer {
public:
    explicit FrameWorkTimer(const char* what);
    ~FrameWorkTimer();
    FrameWorkTimer(const FrameWorkTimer&) = delete;
    FrameWorkTimer& operator=(const FrameWorkTimer&) = delete;

private:
    const char* mWhat;
    uint64 mStart;
};

// A picture was presented.
inline void NoteFrameSwap() {
    if (detail::gFrameLog != nullptr)
        detail::NoteFrameSwapSlow();
}

// What the frame loop tells the log (frame_loop.cpp).
void NoteFrameStart(uint64 now);
// The idle call ran from `start` to `end` (nanoseconds of the monotonic clock).
void NoteFrameIdle(uint64 start, uint64 end);
void NoteFrameEvent(uint64 ns);
void NoteFrameTimers(uint64 ns);

} // namespace platform

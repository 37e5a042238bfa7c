// What one call from the game into a state's scripts may spend, and the guard that holds a state to
// it. Scripts from packed files and plug-in folders are outside input: a loop that never ends or a
// string that doubles until the machine runs dry must end that script with a clear error while the
// game goes on.
//
// Two limits, both settings with defaults (KWLua5SetDefaultLimits; a state takes the defaults when
// it is made, SetLimits changes them):
// - an instruction budget per call or resume from the game (a count hook on the threads that carry
//   it; the player's own scripts carry none). Past the budget every hook raises the error again,
//   so a script that catches errors with pcall cannot go on; the call ends with status 1.
//   Allocating counts too, one instruction for every kKWLua5BytesPerInstruction bytes: the
//   allocation that spends the budget fails (status 4, the message names the budget), since a
//   few large concatenations run few instructions. The library functions whose work grows with
//   their input without running instructions or allocating (pattern searches, table shifts and
//   sorts, string.rep) charge that work before they do it. The hook also looks at the clock: a
//   call or resume past its time limit (tKWLua5Limits::seconds) ends in the same way.
// - a memory cap on what the state holds while scripts run: an allocation past it fails, so the
//   call ends with status 4 and the message says that the cap was reached. Outside a call (the
//   game's own pushes, closing the state) nothing is refused, since no protected call would catch
//   the failure there. Garbage counts until it is collected, so an outermost call starts with a
//   full collection when the state has come near the cap since the last one (Crowded).
//
// The budget starts afresh with each outermost call or resume, so a script thread that yields
// and is resumed on the next frame gets a new budget each time; calls nested inside one (a command
// that runs a script from within a script) share it, but for a budgeted call inside one that
// carries no budget (the player's script), which has a budget of its own. A run that the game
// suspended itself (the script server's share of a frame, HoldRun) goes on at its next resume with
// what it had left instead (ContinueRun), so that spreading a loop over frames does not renew its
// budget.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "ground/types.h"

struct lua_State;
struct lua_Debug;

struct tKWLua5Limits {
    // Instructions per call or resume; 0 sets no budget.
    uint64 instructions = 10000000;
    // Bytes the state may hold while its scripts run; 0 sets no cap.
    uint64 memoryBytes = uint64(256) << 20;
    // Seconds of the clock per call or resume, counted from the budget's first look at it (after
    // its first kKWLua5HookEvery instructions) and looked at with the budget; 0 sets no limit. A few
    // instructions of the interpreter's own do work in C that grows with their operands (a long
    // string read as a number, two long strings compared, thousands of values passed on at once),
    // which the budget counts as one instruction each; the clock ends such a loop. The time a command
    // the script called spends in game delays (a wait it was asked for) does not count (cOutside).
    uint64 seconds = 10;
};

const tKWLua5Limits& KWLua5DefaultLimits();
void KWLua5SetDefaultLimits(const tKWLua5Limits& limits);

// How many instructions run between two looks at the budget, and how many allocated bytes count
// as one instruction.
inline constexpr int kKWLua5HookEvery = 1000;
inline constexpr uint64 kKWLua5BytesPerInstruction = 32;
// The most that print writes to the game's output for the scripts that carry the budget in one call
// or resume from the game, and in one frame of the state's (NewFrame) for all of them together; past
// it the run's (or the frame's) output is cut, with one line saying so.
inline constexpr uint64 kKWLua5MostPrintedPerRun = 65536;
// How long a state near its cap waits between two collections before calls that free little.
inline constexpr std::chrono::seconds kKWLua5CrowdedPause{5};

class cKWLua5Guard {
public:
    using tAllocator = void* (*)(void* context, void* block, size_t oldSize, size_t newSize);

    cKWLua5Guard();

    void SetLimits(const tKWLua5Limits& limits) {
        mLimits = limits;
        SetCollectedAt(mCollectedAt);
    }
    const tKWLua5Limits& Limits() const { return mLimits; }
    // The allocator beneath the guard's accounting; null uses the C library's.
    void SetBaseAllocator(tAllocator allocator, void* context) {
        mBase = allocator;
        mBaseContext = context;
    }
    // The bytes the state holds now.
    uint64 Used() const { return mUsed; }

    // The allocator a state is made with (its context is the guard).
    static void* Allocate(void* guard, void* block, size_t oldSize, size_t newSize);
    // The guard of a state made with Allocate; null for any other state.
    static cKWLua5Guard* Of(lua_State* L);

    // Gives a thread the budget (a count hook, kept beside any other hook it has) or takes it away.
    static void SetBudgeted(lua_State* L, bool budgeted);
    static bool IsBudgeted(lua_State* L);
    // The count hook. A thread that has a hook of its own for other events passes count events here.
    static void CountHook(lua_State* L, lua_Debug* ar);
    // Charges `units` instructions of work a library function is about to do; raises the budget's
    // error at once when that spends it on a budgeted thread.
    static void Charge(lua_State* L, uint64 units);
    // Where print's output was cut.
    enum class tCut { kNone, kRun, kFrame };
    // Takes up to `bytes` of print output from what the current run, and the current frame once the
    // state has frames, may still write and answers how many it may write; `cut` tells whether the
    // output is cut here (the first time only, for the run or for the frame).
    uint64 TakeOutput(uint64 bytes, tCut& cut) {
        constexpr uint64 most = kKWLua5MostPrintedPerRun;
        cut = tCut::kNone;
        if (mPrinted > most || (mFramed && mFramePrinted > most))
            return 0;
        uint64 left = most - mPrinted;
        bool byFrame = false;
        if (mFramed && most - mFramePrinted < left) {
            left = most - mFramePrinted;
            byFrame = true;
        }
        const uint64 granted = bytes < left ? bytes : left;
        mPrinted += granted;
        mFramePrinted += granted;
        if (granted < bytes) {
            cut = byFrame ? tCut::kFrame : tCut::kRun;
            (byFrame ? mFramePrinted : mPrinted) = most + 1;
        }
        return granted;
    }
    // A new frame of the game's: print's share of a frame starts afresh. A state that is never told
    // of frames (one a tool or a test drives) has its output bounded per run only.
    void NewFrame() {
        mFramed = true;
        mFramePrinted = 0;
    }

    // What a run had left when the game suspended it in a yield the script did not ask for, to go
    // on with at its next resume: its budget, the time it had run, its share of print and the frames
    // it has gone on over.
    struct tHeldRun {
        int64 left = 0;
        std::chrono::steady_clock::duration ran{};
        uint64 printed = 0;
        uint32 frames = 0;
    };
    // The current run as it stands (called from a hook of its thread's, before that yields).
    tHeldRun HoldRun() const;
    // The next outermost call (the resume of the held run's thread, made right after) goes on from
    // `run` instead of starting afresh; null takes that back. Either way the instructions spent
    // since the resume count from here.
    void ContinueRun(const tHeldRun* run) {
        mHasNext = run != nullptr;
        if (run != nullptr)
            mNext = *run;
        mLeftAtStart = mLeft;
    }
    // The instructions the current (or the last) outermost run has spent since it started or went
    // on: what it has taken of the current frame.
    uint64 SpentSinceResume() const { return mLeftAtStart > mLeft ? uint64(mLeftAtStart - mLeft) : 0; }

    // The clock of the time limit: the platform's monotonic clock (which tests may replace).
    static std::chrono::steady_clock::time_point Now();

    // An error handler over the function in upvalue 1 (xpcall's handler, a "_TRACEBACK" a script
    // set): once the budget is spent it hands the message back unchanged. The interpreter runs the
    // handler of an error raised by a hook with every hook off, so a handler that never ended
    // would hang the game.
    static int GuardedHandler(lua_State* L);

private:
    // What one call has spent, put aside while a call inside it has a budget of its own.
    struct tRun {
        int64 left;
        bool spent, pastTime, spentAllocating, capReached;
        std::chrono::steady_clock::time_point started;
        lua_State* callThread;
        int64 leftAtStart;
        std::chrono::steady_clock::duration ranBefore;
        uint32 heldFrames;
    };

public:
    // One protected call or resume from the game: the outermost starts the budget afresh, and the
    // memory cap holds inside. A call that carries the budget inside one that carries none (a
    // plug-in's thread resumed by the player's script, which may have run for minutes) starts it
    // afresh too, and the outer call's count comes back when it ends.
    class cCall {
    public:
        // `L` is the thread the call runs on: when it carries the budget, so do the call's
        // allocations.
        // Inline, and held in registers: a call made on every protected call of the game's.
        [[gnu::always_inline]] cCall(cKWLua5Guard* guard, lua_State* L) : mGuard(guard) {
            if (mGuard == nullptr)
                return;
            if (mGuard->mDepth == 0 && mGuard->Crowded())
                mGuard->MakeRoom(L);
            if (mGuard->mDepth++ == 0)
                mGuard->Begin(L);
            else
                mRestores = mGuard->EnterNested(L);
        }
        [[gnu::always_inline]] ~cCall() {
            if (mGuard == nullptr)
                return;
            if (mRestores)
                mGuard->RestoreOuter();
            --mGuard->mDepth;
        }
        cCall(const cCall&) = delete;
        cCall& operator=(const cCall&) = delete;

    private:
        cKWLua5Guard* mGuard;
        bool mRestores = false;
    };

    // A call out of a script into the game (a command), which may wait on purpose as long as it is
    // asked (a game delay, a wait for a window): the time limit is for the script's own work and the
    // commands' work, not for such waits, so the script's clock goes on after the call past the time
    // the call spent in game delays (VX9GameDelay). Scripts that the game runs meanwhile on the same
    // state start a clock of their own at their first look.
    class cOutside {
    public:
        explicit cOutside(lua_State* L);
        ~cOutside();
        cOutside(const cOutside&) = delete;
        cOutside& operator=(const cOutside&) = delete;

    private:
        cKWLua5Guard* mGuard;
        std::chrono::steady_clock::time_point mStarted;
        uint64 mDelayed = 0;
    };

    // After a call that failed with the interpreter's status `raw` and left its message on top of
    // L: when the memory cap refused an allocation, the message says so.
    void ExplainFailure(lua_State* L, int raw);

    // The interpreter never collects when an allocation fails: garbage counts against the cap
    // until the collector gets round to it, so a script that reached the cap and ended would make
    // the next call fail at its first allocation, whichever script it ran. Before an outermost
    // call, when what the state holds has grown past halfway from what the last such collection
    // left to the cap, a full collection runs first, on `L` (the thread that makes the call;
    // nothing is collected from a thread suspended in a yield, whose resumer's thread is asked
    // instead). A finaliser that fails there is reported as a script error. A state that holds
    // nearly all of its cap alive would collect before every call: after a collection that freed
    // less than a sixteenth of the cap, the next waits kKWLua5CrowdedPause, unless a thread has
    // gone since (ForgetCollection), whose data may be garbage now: a script that grew across
    // resumes, collected while it held its data, and then ended at the cap.
    bool Crowded() const { return mUsed > mCrowdedAbove; }
    [[gnu::noinline]] void MakeRoom(lua_State* L);
    void ForgetCollection() {
        SetCollectedAt(0);
        mFreedLittle = false;
    }
    // Notes what the last collection left (or less, held since) and works out from it the use past
    // which the state is crowded, so that the check before every call is one comparison.
    void SetCollectedAt(uint64 used) {
        mCollectedAt = used;
        const uint64 cap = mLimits.memoryBytes;
        const uint64 base = used < cap ? used : cap;
        mCrowdedAbove = cap == 0 ? ~uint64(0) : base + (cap - base) / 2;
    }

private:
    // A call inside another, kept out of line so that the outermost call (nearly every one) only
    // counts and starts the budget: true when it started a budget of its own, the outer call's put
    // aside (RestoreOuter brings it back when it ends).
    [[gnu::noinline]] bool EnterNested(lua_State* L);
    [[gnu::noinline]] void RestoreOuter();

    void Begin(lua_State* L) {
        if (mHasNext) [[unlikely]] {
            GoOn(L);
            return;
        }
        const uint64 budget = mLimits.instructions;
        mLeft = budget < uint64(kMostLeft) ? static_cast<int64>(budget) : kMostLeft;
        mSpent = false;
        mPastTime = false;
        // The clock is read first at the budget's first look, not here: a call that runs fewer
        // instructions than one look apart (most calls) never pays for it.
        mStarted = {};
        mCallThread = L;
        mSpentAllocating = false;
        mCapReached = false;
        mPrinted = 0;
        mLeftAtStart = mLeft;
        mRanBefore = {};
        mHeldFrames = 0;
    }
    // Begin for a call that goes on from a held run (ContinueRun).
    [[gnu::noinline]] void GoOn(lua_State* L);
    static constexpr int64 kMostLeft = int64(1) << 62;
    [[noreturn]] void RaiseSpent(lua_State* L);

    tKWLua5Limits mLimits;
    tAllocator mBase = nullptr;
    void* mBaseContext = nullptr;
    uint64 mUsed = 0;
    int64 mLeft = 0;
    int32 mDepth = 0;
    bool mSpent = false;
    // The budget was spent by the clock, not by counting.
    bool mPastTime = false;
    // When the budget first looked at the call (none yet: the epoch).
    std::chrono::steady_clock::time_point mStarted;
    // The thread of the outermost call (or of a budgeted call inside an unbudgeted one), alive
    // while it runs.
    lua_State* mCallThread = nullptr;
    bool mSpentAllocating = false;
    bool mCapReached = false;
    // What print has written in this run; one past the most once its output has been cut. The same
    // for the current frame, counted once the state is told of frames.
    uint64 mPrinted = 0;
    uint64 mFramePrinted = 0;
    bool mFramed = false;
    // The budget left when the current run started or went on, the time it had run before it went
    // on, and the frames it has gone on over; the held run the next call goes on from, if any.
    int64 mLeftAtStart = 0;
    std::chrono::steady_clock::duration mRanBefore{};
    uint32 mHeldFrames = 0;
    bool mHasNext = false;
    tHeldRun mNext;
    // What the state held after MakeRoom last collected, or less when it has held less since; when
    // that collection freed little, and when it ran.
    uint64 mCollectedAt = 0;
    // What Crowded compares the use with: halfway from mCollectedAt to the cap (never without one).
    uint64 mCrowdedAbove = ~uint64(0);
    bool mFreedLittle = false;
    std::chrono::steady_clock::time_point mCollectedWhen;
    // The outer calls' runs put aside, the innermost last. One at a time as a rule: inside a
    // budgeted call every call is budgeted already, unless the player's code, called on the
    // budgeted thread, took the thread's budget away with the debug library, and then each thread
    // resumed inside the one before puts one more aside. Only when there is no memory to put a run
    // aside does the nested call share the outer call's run instead.
    std::vector<tRun> mPutAside;
};

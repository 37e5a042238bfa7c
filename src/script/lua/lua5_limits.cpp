#include "script/lua/lua5_limits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/clock.h"
#include "os/game_shell_calls.h"
#include "script/lua/kw_lua5_thread.h"
#include "script/lua/lua5_back_pointer.h"
#include "script/lua/lua5_support.h"

namespace {

int CollectAll(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

tKWLua5Limits& Defaults() {
    static tKWLua5Limits limits;
    return limits;
}

} // namespace

const tKWLua5Limits& KWLua5DefaultLimits() {
    return Defaults();
}

void KWLua5SetDefaultLimits(const tKWLua5Limits& limits) {
    Defaults() = limits;
}

cKWLua5Guard::cKWLua5Guard() : mLimits(KWLua5DefaultLimits()) {
    SetCollectedAt(0);
}

std::chrono::steady_clock::time_point cKWLua5Guard::Now() {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(platform::MonotonicNanoseconds()));
}

cKWLua5Guard::cOutside::cOutside(lua_State* L) : mGuard(L != nullptr ? Of(L) : nullptr) {
    if (mGuard == nullptr || mGuard->mDepth == 0)
        return;
    mStarted = mGuard->mStarted;
    mDelayed = platform::GameDelayNanoseconds();
    mGuard->mStarted = {};
}

cKWLua5Guard::cOutside::~cOutside() {
    if (mGuard == nullptr || mGuard->mDepth == 0)
        return;
    // A clock that had not started yet starts at the script's next look, as it would have; one that
    // had goes on past the time the command waited in game delays.
    const std::chrono::nanoseconds waited(platform::GameDelayNanoseconds() - mDelayed);
    mGuard->mStarted = mStarted == std::chrono::steady_clock::time_point{} ? mStarted : mStarted + waited;
}

bool cKWLua5Guard::EnterNested(lua_State* L) {
    if (IsBudgeted(mCallThread) || !IsBudgeted(L))
        return false;
    try {
        mPutAside.push_back(tRun{mLeft, mSpent, mPastTime, mSpentAllocating, mCapReached, mStarted,
                                 mCallThread, mLeftAtStart, mRanBefore, mHeldFrames});
    } catch (const std::bad_alloc&) {
        return false; // no room to put the outer run aside: the call shares it
    }
    Begin(L);
    return true;
}

void cKWLua5Guard::RestoreOuter() {
    const tRun outer = mPutAside.back();
    mPutAside.pop_back();
    mLeft = outer.left;
    mSpent = outer.spent;
    mPastTime = outer.pastTime;
    mSpentAllocating = outer.spentAllocating;
    // A cap reached inside still explains the outer call's failure for want of memory.
    mCapReached = mCapReached || outer.capReached;
    mStarted = outer.started;
    mCallThread = outer.callThread;
    mLeftAtStart = outer.leftAtStart;
    mRanBefore = outer.ranBefore;
    mHeldFrames = outer.heldFrames;
}

cKWLua5Guard::tHeldRun cKWLua5Guard::HoldRun() const {
    tHeldRun run;
    run.left = mLeft;
    run.ran = mStarted == std::chrono::steady_clock::time_point{} ? mRanBefore : Now() - mStarted;
    run.printed = mPrinted;
    run.frames = mHeldFrames;
    return run;
}

void cKWLua5Guard::GoOn(lua_State* L) {
    const tHeldRun run = mNext;
    mHasNext = false;
    mLeft = run.left;
    mSpent = false;
    mPastTime = false;
    mStarted = {};
    mCallThread = L;
    mSpentAllocating = false;
    mCapReached = false;
    mPrinted = run.printed;
    mLeftAtStart = mLeft;
    mRanBefore = run.ran;
    mHeldFrames = run.frames + 1;
}

void* cKWLua5Guard::Allocate(void* context, void* block, size_t oldSize, size_t newSize) {
    auto* guard = static_cast<cKWLua5Guard*>(context);
    if (newSize == 0) {
        if (guard->mBase)
            guard->mBase(guard->mBaseContext, block, oldSize, 0);
        else
            std::free(block);
        guard->mUsed -= oldSize;
        if (guard->mUsed < guard->mCollectedAt)
            guard->SetCollectedAt(guard->mUsed);
        return nullptr;
    }
    if (newSize > oldSize && guard->mDepth > 0) {
        const uint64 growth = newSize - oldSize;
        if (guard->mLimits.memoryBytes != 0 && guard->mUsed + growth > guard->mLimits.memoryBytes) {
            guard->mCapReached = true;
            return nullptr;
        }
        guard->mLeft -= static_cast<int64>(growth / kKWLua5BytesPerInstruction);
        if (guard->mLeft < 0 && !guard->mSpent && guard->mLimits.instructions != 0 &&
            IsBudgeted(guard->mCallThread)) {
            // Only this allocation fails: the error that follows needs memory of its own, and the
            // hooks raise the budget's error from here on.
            guard->mSpent = true;
            guard->mSpentAllocating = true;
            return nullptr;
        }
    }
    void* fresh = guard->mBase ? guard->mBase(guard->mBaseContext, block, oldSize, newSize)
                               : std::realloc(block, newSize);
    if (fresh != nullptr)
        guard->mUsed = guard->mUsed - oldSize + newSize;
    return fresh;
}

void cKWLua5Guard::MakeRoom(lua_State* L) {
    if (mDepth != 0 || L == nullptr || lua_status(L) != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (mFreedLittle && now - mCollectedWhen < kKWLua5CrowdedPause)
        return;
    const uint64 before = mUsed;
    const int top = lua_gettop(L);
    // Nothing is refused outside a call: the collection runs before the call counts.
    const int status = lua_cpcall(L, &CollectAll, nullptr);
    if (status != 0) {
        // A finaliser of a player's script that failed.
        const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "<unknown description>";
        if (auto* wrapper = dynamic_cast<cKWLua5Thread*>(KWLua5ThreadOf(L)))
            wrapper->ReportError(KWLua5MapStatus(status), message);
    }
    lua_settop(L, top);
    SetCollectedAt(mUsed);
    mFreedLittle = before < mUsed + mLimits.memoryBytes / 16;
    mCollectedWhen = now;
}

cKWLua5Guard* cKWLua5Guard::Of(lua_State* L) {
    void* context = nullptr;
    return lua_getallocf(L, &context) == &Allocate ? static_cast<cKWLua5Guard*>(context) : nullptr;
}

void cKWLua5Guard::SetBudgeted(lua_State* L, bool budgeted) {
    lua_Hook hook = lua_gethook(L);
    int mask = lua_gethookmask(L);
    if (budgeted) {
        lua_sethook(L, hook ? hook : &CountHook, mask | LUA_MASKCOUNT, kKWLua5HookEvery);
    } else {
        mask &= ~LUA_MASKCOUNT;
        lua_sethook(L, mask ? hook : nullptr, mask, 0);
    }
}

bool cKWLua5Guard::IsBudgeted(lua_State* L) {
    return (lua_gethookmask(L) & LUA_MASKCOUNT) != 0;
}

void cKWLua5Guard::CountHook(lua_State* L, lua_Debug*) {
    cKWLua5Guard* guard = Of(L);
    if (guard == nullptr)
        return;
    // After the budget was spent the hook comes at every instruction; a new call puts it back.
    const int count = lua_gethookcount(L);
    if (count != kKWLua5HookEvery)
        lua_sethook(L, lua_gethook(L), lua_gethookmask(L), kKWLua5HookEvery);
    if (guard->mDepth == 0 || guard->mLimits.instructions == 0)
        return;
    if (!guard->mSpent) {
        guard->mLeft -= count;
        const uint64 seconds = guard->mLimits.seconds;
        bool pastTime = false;
        if (seconds != 0) {
            const auto now = Now();
            if (guard->mStarted == std::chrono::steady_clock::time_point{})
                guard->mStarted = now - guard->mRanBefore;
            else
                pastTime = now - guard->mStarted > std::chrono::seconds(seconds);
        }
        if (pastTime)
            guard->mPastTime = true;
        else if (guard->mLeft >= 0)
            return;
        guard->mSpent = true;
    }
    guard->RaiseSpent(L);
}

void cKWLua5Guard::Charge(lua_State* L, uint64 units) {
    cKWLua5Guard* guard = Of(L);
    if (guard == nullptr || guard->mDepth == 0 || guard->mLimits.instructions == 0)
        return;
    guard->mLeft -= static_cast<int64>(units < uint64(kMostLeft) ? units : uint64(kMostLeft));
    if (IsBudgeted(L) && (guard->mSpent || guard->mLeft < 0)) {
        guard->mSpent = true;
        guard->RaiseSpent(L);
    }
}

int cKWLua5Guard::GuardedHandler(lua_State* L) {
    cKWLua5Guard* guard = Of(L);
    if (guard != nullptr && guard->mSpent)
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

void cKWLua5Guard::RaiseSpent(lua_State* L) {
    // Every instruction from here on raises again, until the outermost call has ended.
    lua_sethook(L, lua_gethook(L), lua_gethookmask(L), 1);
    char text[160];
    if (mPastTime)
        std::snprintf(text, sizeof text, "the script ran past its time limit of %llu seconds in one call",
                      static_cast<unsigned long long>(mLimits.seconds));
    else
        std::snprintf(text, sizeof text, "the script ran past its budget of %llu instructions in one call",
                      static_cast<unsigned long long>(mLimits.instructions));
    // A run the game suspended at the ends of frames is still one call of the script's.
    if (mHeldFrames != 0) {
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, ", which went on over %u frames",
                      unsigned(mHeldFrames + 1));
    }
    luaL_error(L, "%s", text);
    __builtin_unreachable();
}

void cKWLua5Guard::ExplainFailure(lua_State* L, int raw) {
    if (raw != LUA_ERRMEM || mDepth != 0 || !(mCapReached || mSpentAllocating))
        return;
    char text[128];
    if (mCapReached)
        std::snprintf(text, sizeof text, "the script went past the memory cap of %llu bytes",
                      static_cast<unsigned long long>(mLimits.memoryBytes));
    else
        std::snprintf(
            text, sizeof text,
            "the script ran past its budget of %llu instructions in one call (allocating %llu bytes "
            "counts as one)",
            static_cast<unsigned long long>(mLimits.instructions),
            static_cast<unsigned long long>(kKWLua5BytesPerInstruction));
    lua_pushstring(L, text);
    if (lua_gettop(L) >= 2)
        lua_replace(L, -2);
}

#include "framework/commands/log/kw_log_service.h"

#include <cstring>

#include "framework/commands/log/kw_log_back_ends.h"
#include "framework/commands/log/kw_log_levels.h"
#include "framework/core/kw_framework_interface.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_encoding.h"
#include "util/text/jn_string.h"

namespace nKWLog {
namespace {

// Holds the critical section and can let go of it for a while.
class cRelock {
public:
    explicit cRelock(cJNCriticalSection& cs) : mCS(cs) { mCS.Lock(); }
    ~cRelock() {
        if (mHeld)
            mCS.Unlock();
    }
    cRelock(const cRelock&) = delete;
    cRelock& operator=(const cRelock&) = delete;
    void Unlock() {
        mHeld = false;
        mCS.Unlock();
    }
    void Lock() {
        mCS.Lock();
        mHeld = true;
    }

private:
    cJNCriticalSection& mCS;
    bool mHeld = true;
};

// Cuts text to at most `limit` bytes without splitting a UTF-8 sequence.
void CutAtCharacter(cJNString& text, uint32 limit) {
    if (text.Strlen() > limit)
        text.Resize(uint32(UTF8CutLength(text.ToChar(), text.Strlen(), limit)));
}

} // namespace

cService::cService() : cJNSystemService(kServiceID, kServicePriority) {}

cService::~cService() = default;

bool cService::QueryInterface(uint32 iid, void** out) {
    if (iid == kIServiceIID) {
        *out = static_cast<cIService*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cService::Init() {
    {
        cJNLock lock(mCS);
        if (mInitialised)
            return true;
        mOwnerThread = std::this_thread::get_id();
        if (mBackEnds.empty()) {
            mBackEnds.emplace_back(new cDefaultOutputBackEnd);
            mpStandardBackEnd = mBackEnds.back().get();
        }
    }
    ApplyLevelSwitch("filterLevel", &nKWLog::FilterLevelFromString);
    ApplyLevelSwitch("logLevel", &nKWLog::LogLevelFromString);
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->AddToTick(this);
    cJNLock lock(mCS);
    mInitialised = true;
    return true;
}

void cService::ApplyLevelSwitch(const char* switchName, int32 (*convert)(const char*)) {
    cIKWFrameWork* fw = JNGetFramework();
    cIKWCmdLine* cmdLine = fw ? fw->CommandLine() : nullptr;
    if (cmdLine == nullptr)
        return;
    cJNString value;
    if (!cmdLine->IsSwitchPresent(cJNString(switchName), value, true))
        return;
    cJNString token;
    while (value.SplitTokenSeparated(':', token)) {
        const uint32 equals = token.Find("=", 0, true);
        if (equals == kJNStringNPos) {
            SetOutputLevel(nullptr, nullptr, convert(token.ToChar()));
        } else {
            const cJNString group = token.Left(equals);
            const cJNString level = token.Mid(equals + 1, kJNStringNPos);
            SetOutputLevel(nullptr, group.ToChar(), convert(level.ToChar()));
        }
    }
}

bool cService::Shutdown() {
    {
        cJNLock lock(mCS);
        if (!mInitialised)
            return true;
    }
    // Lines other threads queued since the last tick still reach the back ends: those that were
    // waiting when the shutdown began, so that a thread that keeps writing cannot hold it up.
    if (std::this_thread::get_id() == mOwnerThread)
        DrainQueue(GetQueuedLineCount());
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->RemoveFromTick(this);
    std::vector<tBackEndRef> released;
    {
        cJNLock lock(mCS);
        mInitialised = false;
        released.swap(mBackEnds);
        mpStandardBackEnd = nullptr;
        mQueued.clear();
        mDeferred.clear();
        mGroupNames.clear();
        mLastGroup.clear();
        mBackEndNames.clear();
    }
    // `released` closes the back ends outside the lock.
    return true;
}

bool cService::OnTick(uint32) {
    uint32 count;
    {
        cJNLock lock(mCS);
        count = static_cast<uint32>(mQueued.size());
    }
    DrainQueue(count);
    return true;
}

void cService::DrainQueue(uint32 count) {
    cRelock lock(mCS);
    for (uint32 i = 0; i < count && !mQueued.empty(); ++i) {
        DeferredOutputData line = std::move(mQueued.front());
        mQueued.pop_front();
        lock.Unlock();
        OutputLowLevel(line.group, line.level, std::move(line.text));
        lock.Lock();
    }
    if (mDroppedLines != mReportedDroppedLines) {
        const uint64 dropped = mDroppedLines - mReportedDroppedLines;
        mReportedDroppedLines = mDroppedLines;
        lock.Unlock();
        cJNString text;
        text.Sprintf("%llu lines from other threads were dropped: the log queue was full\n",
                     static_cast<unsigned long long>(dropped));
        OutputLowLevel(cJNString(kOwnGroup), 0, std::move(text));
    }
}

void cService::OutputLowLevel(const cJNString& group, int32 level, cJNString&& text, const tBackEndsAsked* asked) {
    cRelock lock(mCS);
    if (std::this_thread::get_id() != mOwnerThread) {
        // A thread that was already inside Output when the shutdown let go of the queue: its line
        // goes with the others, rather than waiting for the first tick of a later run.
        if (!mInitialised)
            return;
        if (mQueued.size() >= kMaxQueuedLines)
            ++mDroppedLines;
        else
            mQueued.push_back(DeferredOutputData{group, level, std::move(text)});
        return;
    }
    if (mBusy) {
        mDeferred.push_back(DeferredOutputData{group, level, std::move(text)});
        return;
    }
    if (++mDepth > kMaxOutputDepth) {
        --mDepth;
        return;
    }
    // A copy, so that back ends may be added or removed (from here or other threads) meanwhile.
    const std::vector<tBackEndRef> backEnds = mBackEnds;
    for (const tBackEndRef& backEnd : backEnds) {
        mBusy = true;
        lock.Unlock();
        // What a back end answered as the line came holds until a back end has written it (which
        // may change the others' thresholds).
        const int32 answer = asked != nullptr ? asked->AnswerOf(backEnd.get()) : -1;
        if (answer >= 0 ? answer != 0 : backEnd->ShouldOutputLevel(group.ToChar(), level)) {
            asked = nullptr;
            backEnd->Output(group.ToChar(), level, text.ToChar());
        }
        lock.Lock();
        mBusy = false;
    }
    while (!mDeferred.empty()) {
        DeferredOutputData line = std::move(mDeferred.front());
        mDeferred.pop_front();
        lock.Unlock();
        OutputLowLevel(line.group, line.level, std::move(line.text));
        lock.Lock();
    }
    --mDepth;
}

int32 cService::tBackEndsAsked::AnswerOf(const cIOutputBackEnd* backEnd) const {
    for (size_t i = 0; i < count; ++i) {
        if (held[i] == backEnd)
            return shows[i] ? 1 : 0;
    }
    return -1;
}

cService::tBackEndsAsked::~tBackEndsAsked() {
    for (size_t i = 0; i < count; ++i)
        held[i]->Release();
}

bool cService::AnyBackEndShows(const char* group, int32 level, tBackEndsAsked& backEnds) const {
    bool any = false;
    for (size_t i = 0; i < backEnds.count; ++i) {
        backEnds.shows[i] = backEnds.held[i]->ShouldOutputLevel(group, level);
        any = any || backEnds.shows[i];
    }
    return any;
}

bool cService::VOutputLevel(const char* group, int32 level, const char* format, va_list args) {
    if (group == nullptr || format == nullptr)
        return false;
    // The back ends that decide whether anything is to be written, each held while it is asked.
    tBackEndsAsked asked;
    bool ask = false;
    {
        cJNLock lock(mCS);
        if (!mInitialised)
            return false;
        // A program logs to a few groups over and over: the last one is known without a look-up.
        if (mLastGroup != group) {
            mGroupNames.insert(cJNString(group));
            mLastGroup = group;
        }
        // The level is asked before anything is formatted, where the back ends would be asked
        // straight away: on the writing thread while no back end writes (other threads' lines
        // are asked on it when their turn comes, and a back end is asked only there).
        ask = std::this_thread::get_id() == mOwnerThread && !mBusy && mBackEnds.size() <= kBackEndsAskedInPlace;
        if (ask) {
            for (const tBackEndRef& backEnd : mBackEnds) {
                backEnd->AddRef();
                asked.held[asked.count++] = backEnd.get();
            }
        }
    }
    if (ask && !AnyBackEndShows(group, level, asked))
        return true;
    cJNString groupName(group);
    cJNString text;
    text.VSprintf(format, args);
    CutAtCharacter(text, kMaxMessageLength);
    OutputLowLevel(groupName, level, std::move(text), ask ? &asked : nullptr);
    return true;
}

bool cService::Output(const char* group, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool result = VOutputLevel(group, 0, format, args);
    va_end(args);
    return result;
}

bool cService::OutputLevel(const char* group, int32 level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool result = VOutputLevel(group, level, format, args);
    va_end(args);
    return result;
}

std::vector<cService::tBackEndRef>::iterator cService::FindBackEnd(const char* name) {
    // The standard back end was attached without a name: whatever it calls itself, a name given
    // to AddOutputBackEnd means another one.
    for (auto it = mBackEnds.begin(); it != mBackEnds.end(); ++it) {
        if (it->get() != mpStandardBackEnd && std::strcmp((*it)->Name(), name) == 0)
            return it;
    }
    for (auto it = mBackEnds.begin(); it != mBackEnds.end(); ++it) {
        if (it->get() != mpStandardBackEnd && JNStricmpAImp((*it)->Name(), name) == 0)
            return it;
    }
    return mBackEnds.end();
}

bool cService::AddOutputBackEnd(const char* name, cIOutputBackEnd* backEnd) {
    if (name == nullptr || backEnd == nullptr)
        return false;
    tBackEndRef held(backEnd);
    cJNLock lock(mCS);
    const cJNString key(name);
    if (mBackEndNames.count(key) != 0)
        return false;
    mBackEndNames.insert(key);
    backEnd->SetName(name);
    backEnd->SetOutputLevel(nullptr, mDefaultThreshold);
    for (const auto& [group, threshold] : mGroupThresholds)
        backEnd->SetOutputLevel(group.ToChar(), threshold);
    mBackEnds.push_back(std::move(held));
    return true;
}

bool cService::AddOutputStream(const char* name, cIKWOStream* stream, bool timestamps,
                               cIOutputBackEnd** out) {
    tBackEndRef backEnd(new cDefaultOutputBackEnd(name, stream, timestamps));
    if (!AddOutputBackEnd(name, backEnd))
        return false;
    if (out != nullptr) {
        backEnd->AddRef();
        *out = backEnd.get();
    }
    return true;
}

bool cService::RemoveOutputBackEnd(const char* name) {
    if (name == nullptr)
        return false;
    tBackEndRef removed;
    cJNLock lock(mCS);
    const cJNString key(name);
    if (mBackEndNames.count(key) == 0)
        return false;
    const auto found = FindBackEnd(name);
    if (found == mBackEnds.end())
        return false;
    removed = std::move(*found);
    mBackEnds.erase(found);
    mBackEndNames.erase(key);
    return true;
}

bool cService::RemoveAllOutputBackEnds() {
    std::vector<tBackEndRef> removed;
    cJNLock lock(mCS);
    removed.swap(mBackEnds);
    mpStandardBackEnd = nullptr;
    mBackEndNames.clear();
    return true;
}

tNameSet cService::OutputBackEndList() const {
    cJNLock lock(mCS);
    return mBackEndNames;
}

tNameSet cService::GroupList() const {
    cJNLock lock(mCS);
    return mGroupNames;
}

bool cService::GetOutputBackEnd(const char* name, cIOutputBackEnd** out) const {
    if (name == nullptr || out == nullptr)
        return false;
    cJNLock lock(mCS);
    if (mBackEndNames.count(cJNString(name)) == 0)
        return false;
    auto* self = const_cast<cService*>(this);
    const auto found = self->FindBackEnd(name);
    if (found == self->mBackEnds.end())
        return false;
    return (*found)->QueryInterface(kIOutputBackEndIID, reinterpret_cast<void**>(out));
}

bool cService::SetOutputLevel(const char* backEndName, const char* group, int32 threshold) {
    if (backEndName != nullptr) {
        tBackEndRef backEnd;
        if (!GetOutputBackEnd(backEndName, backEnd.AsPPTypeParam()))
            return false;
        return backEnd->SetOutputLevel(group, threshold);
    }
    cJNLock lock(mCS);
    if (group == nullptr) {
        mGroupThresholds.clear();
        mDefaultThreshold = threshold;
    } else {
        mGroupThresholds[cJNString(group)] = threshold;
    }
    for (const tBackEndRef& backEnd : mBackEnds)
        backEnd->SetOutputLevel(group, threshold);
    return true;
}

int32 cService::FilterLevelFromString(const char* text) const {
    return nKWLog::FilterLevelFromString(text);
}

const char* cService::StringFromFilterLevel(int32 threshold) const {
    return nKWLog::StringFromFilterLevel(threshold);
}

int32 cService::LogLevelFromString(const char* text) const {
    return nKWLog::LogLevelFromString(text);
}

const char* cService::StringFromLogLevel(int32 threshold) const {
    return nKWLog::StringFromLogLevel(threshold);
}

bool cService::DumpOutputLevels(cIKWOStream& stream) const {
    cJNString text("All Backends:\n-------------\n");
    std::vector<tBackEndRef> backEnds;
    {
        cJNLock lock(mCS);
        AppendThresholdLines(mDefaultThreshold, mGroupThresholds, text);
        backEnds = mBackEnds;
    }
    text += "-------------\n";
    bool ok = stream.SetJNCharStr(text.ToChar());
    for (const tBackEndRef& backEnd : backEnds)
        ok = backEnd->DumpOutputLevels(stream) && ok;
    return ok;
}

bool cService::IsInitialised() const {
    cJNLock lock(mCS);
    return mInitialised;
}

uint32 cService::GetQueuedLineCount() const {
    cJNLock lock(mCS);
    return static_cast<uint32>(mQueued.size());
}

uint64 cService::GetDroppedLineCount() const {
    cJNLock lock(mCS);
    return mDroppedLines;
}

} // namespace nKWLog

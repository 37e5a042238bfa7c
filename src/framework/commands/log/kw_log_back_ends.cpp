#include "framework/commands/log/kw_log_back_ends.h"

#include <cstring>
#include <ctime>
#include <string>

#include "framework/commands/log/kw_log_levels.h"
#include "framework/core/kw_framework.h"
#include "util/io/jn_null_stream.h"

namespace nKWLog {
namespace {

bool SystemTimeOfDay(int32& hours, int32& minutes, int32& seconds) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return false;
    hours = local.tm_hour;
    minutes = local.tm_min;
    seconds = local.tm_sec;
    return true;
}

std::atomic<tTimeOfDaySource> sTimeOfDaySource{nullptr};
std::atomic<uint32> sDefaultBackEndCount{0};

void TwoDigits(char* out, int32 value) {
    if (value < 0 || value > 99)
        value = 0;
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

void SetTimeOfDaySource(tTimeOfDaySource source) {
    sTimeOfDaySource.store(source);
}

// cOutputBackEnd

cOutputBackEnd::~cOutputBackEnd() {
    if (mpStream)
        mpStream->Release();
}

bool cOutputBackEnd::QueryInterface(uint32 iid, void** out) {
    if (iid == kIOutputBackEndIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIOutputBackEnd*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cOutputBackEnd::AddRef() {
    return mRefCount.fetch_add(1) + 1;
}

uint32 cOutputBackEnd::Release() {
    const uint32 before = mRefCount.fetch_sub(1);
    if (before <= 1) {
        delete this;
        return 0;
    }
    return before - 1;
}

bool cOutputBackEnd::ShouldOutputLevel(const char* group, int32 level) const {
    return level < GetOutputLevel(group);
}

bool cOutputBackEnd::SetOutputLevel(const char* group, int32 threshold) {
    cJNLock lock(mCS);
    if (group == nullptr) {
        mGroupThresholds.clear();
        mDefaultThreshold = threshold;
    } else {
        mGroupThresholds[cJNString(group)] = threshold;
    }
    return true;
}

int32 cOutputBackEnd::GetOutputLevel(const char* group) const {
    cJNLock lock(mCS);
    if (group != nullptr && !mGroupThresholds.empty()) {
        const auto found = mGroupThresholds.find(group);
        if (found != mGroupThresholds.end())
            return found->second;
    }
    return mDefaultThreshold;
}

bool cOutputBackEnd::DumpOutputLevels(cIKWOStream& stream) const {
    cJNString text;
    text += "Backend ";
    text += mName;
    text += ":\n-------------\n";
    {
        cJNLock lock(mCS);
        AppendThresholdLines(mDefaultThreshold, mGroupThresholds, text);
    }
    text += "-------------\n";
    return stream.SetJNCharStr(text.ToChar());
}

bool cOutputBackEnd::SetName(const char* name) {
    mName = name ? name : "";
    return true;
}

void cOutputBackEnd::SetStream(cIKWOStream* stream) {
    if (stream)
        stream->AddRef();
    if (mpStream)
        mpStream->Release();
    mpStream = stream;
}

// cDefaultOutputBackEnd

cDefaultOutputBackEnd::cDefaultOutputBackEnd() {
    cJNString name;
    name.Sprintf("BackEnd%u", sDefaultBackEndCount.fetch_add(1));
    mName = name;
    // The framework's standard output (a null stream until the application installs a real one).
    if (cKWFramework* framework = cKWFramework::FrameWork())
        SetStream(framework->StdOut());
    else
        SetStream(new cJNNullOStream);
}

cDefaultOutputBackEnd::cDefaultOutputBackEnd(const char* name, cIKWOStream* stream, bool timestamps)
    : mTimestamps(timestamps) {
    mName = name ? name : "";
    SetStream(stream);
    if (timestamps)
        std::memcpy(mTimestampText, "00:00:00 ", 10);
}

bool cDefaultOutputBackEnd::Output(const char* group, int32 level, const char* text) {
    if (mpStream == nullptr)
        return true;
    if (group == nullptr)
        group = "";
    if (text == nullptr)
        text = "";
    if (mTimestamps) {
        int32 hours = 0;
        int32 minutes = 0;
        int32 seconds = 0;
        const tTimeOfDaySource source = sTimeOfDaySource.load();
        if ((source ? source : SystemTimeOfDay)(hours, minutes, seconds)) {
            TwoDigits(mTimestampText, hours);
            mTimestampText[2] = ':';
            TwoDigits(mTimestampText + 3, minutes);
            mTimestampText[5] = ':';
            TwoDigits(mTimestampText + 6, seconds);
            mTimestampText[8] = ' ';
            mTimestampText[9] = '\0';
        }
    }

    const size_t timestampLength = std::strlen(mTimestampText);
    const size_t groupLength = std::strlen(group);
    const size_t textLength = std::strlen(text);
    bool ok;
    if (timestampLength + groupLength + 2 + textLength <= kMaxSingleWriteLine) {
        std::string line;
        line.reserve(timestampLength + groupLength + 2 + textLength);
        line.append(mTimestampText, timestampLength).append(group, groupLength).append(": ", 2);
        line.append(text, textLength);
        ok = mpStream->SetJNCharStr(line.c_str());
    } else {
        ok = mpStream->SetJNCharStr(mTimestampText);
        ok = mpStream->SetJNCharStr(group) && ok;
        ok = mpStream->SetJNCharStr(": ") && ok;
        ok = mpStream->SetJNCharStr(text) && ok;
    }
    const uint32 before = mLineCount++;
    if (mFlushInterval > 0 && before % static_cast<uint32>(mFlushInterval) == 0)
        ok = mpStream->Flush() && ok;
    return ok;
}

} // namespace nKWLog

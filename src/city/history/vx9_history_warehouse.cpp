#include "city/history/vx9_history_warehouse.h"

#include <algorithm>
#include <cstdint>

#include "city/city/vx9_city_host.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "util/system/time/jn_date.h"
#include "util/system/time/kw_date.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kThinningSliceMs = 5;
// A stored day of this value stands for the day after the previous point.
constexpr uint32 kNextDayMark = 0xCDCDCDCD;

// The yearly thinning of one series on a date in the given year and month: points older than 500
// years go, older ones become one per five years, year or half year by their age, and those of the
// last ten years one per month up to the previous month.
void Thin(cVX9DataHistory& series, int32 year, int32 month) {
    auto jan1 = [](int32 y) { return y >= 1 ? cJNDate(1, 1, uint32(y)).DayNumber() : 0u; };
    const uint32 previousMonth = month == 1 ? cJNDate(12, 1, uint32(year - 1)).DayNumber()
                                            : cJNDate(uint32(month - 1), 1, uint32(year)).DayNumber();
    series.Dispose(0, jan1(year - 500));
    series.Coalesce(jan1(year - 500), jan1(year - 100), cVX9DataHistory::kFiveYears);
    series.Coalesce(jan1(year - 100), jan1(year - 50), cVX9DataHistory::kYear);
    series.Coalesce(jan1(year - 50), jan1(year - 10), cVX9DataHistory::kHalfYear);
    series.Coalesce(jan1(year - 10), previousMonth, cVX9DataHistory::kMonth);
}

// Whether a series still holds points that its thinning in January of the year would merge or
// drop. A series thinned in any month of the year holds none (thinning again changes nothing, and
// a later month's thinning reaches further back in time only by merging more).
bool UnthinnedInYear(const cVX9DataHistory& series, int32 year) {
    cVX9DataHistory copy = series;
    Thin(copy, year, 1);
    const auto& a = copy.Nodes();
    const auto& b = series.Nodes();
    return a.size() != b.size() ||
           !std::equal(a.begin(), a.end(), b.begin(),
                       [](const auto& x, const auto& y) { return x.day == y.day && x.value == y.value; });
}

} // namespace

cVX9HistoryWarehouse::cVX9HistoryWarehouse() = default;

cVX9HistoryWarehouse::~cVX9HistoryWarehouse() { SetMessageServer(nullptr); }

bool cVX9HistoryWarehouse::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9HistoryWarehouseIID || iid == kIKWUnknownIID)
        *out = static_cast<cIVX9HistoryWarehouse*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9HistoryWarehouse::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVX9HistoryWarehouse::SetMessageServer(cIKWMessageServer2* server) {
    VX9HoldMessageServer(mMessageServer, mMessageServerSet, server);
}

bool cVX9HistoryWarehouse::Init(cIVX9Simulator* simulator) {
    if (mInitialised)
        return true;
    // Marked first, so that a shutdown undoes a start that ran out of memory part way.
    mInitialised = true;
    mSimulator = simulator ? simulator : QP::spSimulator;
    if (!mMessageServerSet && QP::spMS2)
        SetMessageServer(QP::spMS2);
    if (mMessageServer) {
        mMessageServer->AddNotification(this, kVX9MsgRecordHistory);
        mMessageServer->AddNotification(this, kVX9MsgSetHistoryLength);
    }
    if (mSimulator) {
        const cJNString name("cVX9HistoryWarehouse");
        const uint32 flags = kVX9AgentBeforeEstablished | kVX9AgentWhenEstablished;
        mSimulator->AddAgent(this, kVX9IntervalDay, name, flags);
        mSimulator->AddAgent(this, kVX9IntervalYear, name, flags);
    }
    // Idle for a new city; a loaded one takes up a yearly thinning it was saved in the middle of.
    ResumeThinning();
    return true;
}

bool cVX9HistoryWarehouse::Shutdown() {
    if (!mInitialised)
        return true;
    if (mMessageServer) {
        mMessageServer->RemoveNotification(this, kVX9MsgRecordHistory);
        mMessageServer->RemoveNotification(this, kVX9MsgSetHistoryLength);
    }
    if (mSimulator)
        mSimulator->RemoveAgent(this);
    mSimulator = nullptr;
    mInitialised = false;
    return true;
}

uint32 cVX9HistoryWarehouse::Today() const {
    return mSimulator ? mSimulator->GetSimDateNumber() : cJNDate(1, 1, 2000).DayNumber();
}

bool cVX9HistoryWarehouse::Store(uint32 key, int32 value) {
    GetKeyVector(key).Store(Today(), value);
    return true;
}

bool cVX9HistoryWarehouse::SetSize(uint32 key, uint32 length) {
    GetKeyVector(key).SetMaxLength(length);
    return true;
}

bool cIVX9HistoryWarehouse::GetCount(uint32 key, const cIKWDate& from, const cIKWDate& to,
                                     float& count) const {
    return GetCount(key, from.DayNumber(), to.DayNumber(), count);
}

bool cIVX9HistoryWarehouse::GetTrend(uint32 key, const cIKWDate& from, const cIKWDate& to, float& slope,
                                     float& intercept) const {
    return GetTrend(key, from.DayNumber(), to.DayNumber(), slope, intercept);
}

bool cIVX9HistoryWarehouse::GetMinMaxAverage(uint32 key, const cIKWDate& from, const cIKWDate& to,
                                             float& minimum, float& maximum, float& average) const {
    return GetMinMaxAverage(key, from.DayNumber(), to.DayNumber(), minimum, maximum, average);
}

bool cIVX9HistoryWarehouse::GetPoint(uint32 key, const cIKWDate& date, float& value) const {
    return GetPoint(key, date.DayNumber(), value);
}

bool cIVX9HistoryWarehouse::Coalesce(uint32 key, const cIKWDate& from, const cIKWDate& to, int32 mode) {
    return Coalesce(key, from.DayNumber(), to.DayNumber(), mode);
}

bool cIVX9HistoryWarehouse::Dispose(uint32 key, const cIKWDate& from, const cIKWDate& to) {
    return Dispose(key, from.DayNumber(), to.DayNumber());
}

bool cVX9HistoryWarehouse::GetCount(uint32 key, uint32 from, uint32 to, float& count) const {
    const auto it = mSeries.find(key);
    if (it == mSeries.end())
        return false;
    std::size_t first = 0, end = 0;
    it->second.Range(from, to, true, first, end);
    count = float(end - first);
    return true;
}

bool cVX9HistoryWarehouse::GetTrend(uint32 key, uint32 from, uint32 to, float& slope, float& intercept) const {
    const auto it = mSeries.find(key);
    double s = 0, i = 0;
    if (it == mSeries.end() || !it->second.Trend(from, to, s, i))
        return false;
    slope = float(s);
    intercept = float(i);
    return true;
}

bool cVX9HistoryWarehouse::GetMinMaxAverage(uint32 key, uint32 from, uint32 to, float& minimum, float& maximum,
                                            float& average) const {
    const auto it = mSeries.find(key);
    return it != mSeries.end() && it->second.MinMaxAverage(from, to, minimum, maximum, average);
}

bool cVX9HistoryWarehouse::GetPoint(uint32 key, uint32 day, float& value) const {
    const auto it = mSeries.find(key);
    double v = 0;
    if (it == mSeries.end() || !it->second.Point(day, v))
        return false;
    value = float(v);
    return true;
}

bool cVX9HistoryWarehouse::Coalesce(uint32 key, uint32 from, uint32 to, int32 mode) {
    const auto it = mSeries.find(key);
    return it != mSeries.end() && it->second.Coalesce(from, to, mode);
}

bool cVX9HistoryWarehouse::Dispose(uint32 key, uint32 from, uint32 to) {
    const auto it = mSeries.find(key);
    return it != mSeries.end() && it->second.Dispose(from, to);
}

bool cVX9HistoryWarehouse::Dispose(uint32 key) {
    const auto it = mSeries.find(key);
    if (it == mSeries.end())
        return false;
    it->second.Nodes().clear();
    return true;
}

void cVX9HistoryWarehouse::RecordHistoryData(uint32 key, int32 value) {
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgRecordHistory);
    message->SetData1(key);
    message->SetData2(uint32(value));
    if (mMessageServer)
        mMessageServer->MessageSend(message);
    else
        DoMessage(message);
}

void cVX9HistoryWarehouse::VariableCoalesce(uint32 key) {
    const auto it = mSeries.find(key);
    if (it == mSeries.end())
        return;
    int32 year = 2000, month = 1;
    if (mSimulator)
        mSimulator->GetSimDate(&year, &month, nullptr, nullptr, nullptr);
    Thin(it->second, year, month);
}

void cVX9HistoryWarehouse::ResumeThinning() {
    mThinningState = 0;
    mThinningKey = 0;
    mThinnedToday = 0;
    if (!mSimulator || mSeries.empty())
        return;
    int32 year = 0, dayOfYear = 0;
    mSimulator->GetSimDate(&year, nullptr, nullptr, &dayOfYear, nullptr);
    if (year < 1 || dayOfYear < 1)
        return;
    // A city that has not lived through a new year (no point before it) has had no year message.
    const uint32 newYear = cJNDate(1, 1, uint32(year)).DayNumber();
    if (std::none_of(mSeries.begin(), mSeries.end(), [&](const auto& entry) {
            return !entry.second.Nodes().empty() && entry.second.Nodes().front().day < newYear;
        }))
        return;
    // From 2 January each day thins the day's quota of unlimited series in key order, so by the end
    // of this day the pass has gone past this many of them. It resumes there, or at an earlier
    // series that still holds unthinned points (a day's share the saved city had not had yet).
    const uint64 walked = uint64(dayOfYear - 1) * (mSeries.size() / 365 + 1);
    uint64 index = 0;
    for (const auto& [key, series] : mSeries) {
        if (series.GetMaxLength() != 0)
            continue;
        if (index == walked || UnthinnedInYear(series, year)) {
            mThinningState = 2;
            mThinningKey = key;
            return;
        }
        ++index;
    }
}

bool cVX9HistoryWarehouse::DoDailySimulation() {
    if (mThinningState == 1) {
        mThinningKey = 0;
        mThinnedToday = 0;
        mThinningState = 2;
    } else if (mThinningState != 2) {
        return true;
    }
    if (mSeries.empty()) {
        mThinningState = 0;
        return true;
    }
    const auto quota = static_cast<uint32>(mSeries.size() / 365 + 1);
    mSliceTimer.Restart();
    auto it = mSeries.lower_bound(mThinningKey);
    while (it != mSeries.end() && mThinnedToday < quota && mSliceTimer.GetElapsedTime() < kThinningSliceMs) {
        if (it->second.GetMaxLength() == 0) {
            VariableCoalesce(it->first);
            ++mThinnedToday;
        }
        ++it;
    }
    if (it == mSeries.end()) {
        mThinningState = 0;
        mThinnedToday = 0;
        return true;
    }
    mThinningKey = it->first;
    if (mThinnedToday >= quota) {
        mThinnedToday = 0;
        return true;
    }
    return false;
}

bool cVX9HistoryWarehouse::DoMessage(cIKWMessage2* message) {
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    if (!message || !message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam()))
        return true;
    switch (message->GetType()) {
    case kVX9MsgRecordHistory:
        return Store(standard->GetData1(), int32(standard->GetData2()));
    case kVX9MsgSetHistoryLength:
        return SetSize(standard->GetData1(), standard->GetData2());
    case kVX9MsgSimulatorDay:
        return DoDailySimulation();
    case kVX9MsgSimulatorYear:
        if (mThinningState == 0)
            mThinningState = 1;
        return true;
    default:
        return true;
    }
}

bool cVX9HistoryWarehouse::Write(cIKWOStream& stream) const {
    stream.SetUint16(kStoredVersion);
    stream.SetUint32(static_cast<uint32>(mSeries.size()));
    for (const auto& [key, series] : mSeries) {
        stream.SetUint32(key);
        stream.SetUint32(series.GetMaxLength());
        stream.SetUint32(static_cast<uint32>(series.Nodes().size()));
        for (const cVX9HistoryNode& node : series.Nodes()) {
            stream.SetUint32(node.day);
            stream.SetSint32(node.value);
        }
    }
    return !stream.GetError();
}

bool cVX9HistoryWarehouse::Read(cIKWIStream& stream) {
    uint16 version = 0;
    uint32 count = 0;
    if (!stream.GetUint16(version) || version > kStoredVersion || !stream.GetUint32(count) ||
        !stream.CheckCount(count, 12))
        return false;
    for (uint32 s = 0; s < count; ++s) {
        uint32 key = 0, maxLength = 0, nodes = 0;
        if (!stream.GetUint32(key) || !stream.GetUint32(maxLength) || !stream.GetUint32(nodes) ||
            !stream.CheckCount(nodes, 8))
            return false;
        auto [it, isNew] = mSeries.try_emplace(key);
        if (!isNew)
            return false;
        cVX9DataHistory& series = it->second;
        series.Nodes().reserve(nodes);
        uint32 previous = 0;
        for (uint32 n = 0; n < nodes; ++n) {
            uint32 day = 0;
            int32 value = 0;
            if (!stream.GetUint32(day) || !stream.GetSint32(value))
                return false;
            if (day == kNextDayMark) {
                // After the last day there is, the mark names no day: the point is left out rather
                // than wrapped onto day 0, where it would replace the last point's value.
                if (previous == UINT32_MAX)
                    continue;
                day = previous + 1;
            }
            auto& list = series.Nodes();
            if (!list.empty() && day <= list.back().day)
                list.back().value = value;
            else
                list.push_back({day, value});
            previous = day;
        }
        // Set once the points are in, so that a series stored longer than its maximum keeps only
        // its newest points, as storing them one by one would have.
        series.SetMaxLength(version == 1 && maxLength == 100 ? 0 : maxLength);
    }
    return !stream.GetError();
}

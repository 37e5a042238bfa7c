// cVX9HistoryWarehouse: the city's statistics over time, one series of (day, value) points per
// 32-bit history key. Components record values by message (0x89EFA536: key, value; 0x89EFA537: key,
// maximum length); readers ask for a value on a date, a count, a trend, or the minimum, maximum and
// average over a range. Once a year the old points are thinned, spread over the days of the year
// through the scheduler's day messages.
//
// Stored form: u16 version 2, u32 series count, then per series in key order u32 key, u32 maximum
// length, u32 point count and the points (u32 day, s32 value). Counts are checked against what the
// stream holds before anything is made from them; a duplicate key or a version above 2 fails the read.
#pragma once

#include <map>

#include "city/history/vx9_data_history.h"
#include "framework/messages/kw_message2.h"
#include "framework/object/kw_unknown.h"
#include "util/io/kw_stream.h"
#include "util/system/jn_timer.h"

class cIVX9Simulator;

inline constexpr uint32 kIVX9HistoryWarehouseIID = 0x69F4A803;
inline constexpr uint32 kVX9MsgRecordHistory = 0x89EFA536;
inline constexpr uint32 kVX9MsgSetHistoryLength = 0x89EFA537;

class cVX9HistoryWarehouse final : public cIKWMessageTarget2, public cIKWSerializable {
public:
    static constexpr uint16 kStoredVersion = 2;

    cVX9HistoryWarehouse();
    ~cVX9HistoryWarehouse();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // The simulator gives the date of stored values and sends the day and year messages; null
    // before Init (QP::spSimulator then).
    bool Init(cIVX9Simulator* simulator = nullptr);
    bool Shutdown();

    bool GetCount(uint32 key, uint32 from, uint32 to, float& count) const;
    bool GetTrend(uint32 key, uint32 from, uint32 to, float& slope, float& intercept) const;
    bool GetMinMaxAverage(uint32 key, uint32 from, uint32 to, float& minimum, float& maximum, float& average) const;
    bool GetPoint(uint32 key, uint32 day, float& value) const;
    bool Coalesce(uint32 key, uint32 from, uint32 to, int32 mode);
    bool Dispose(uint32 key, uint32 from, uint32 to);
    bool Dispose(uint32 key);
    // Sends the record message at once through the message server (which hands it to DoMessage).
    void RecordHistoryData(uint32 key, int32 value);
    void SetHistoryDataQueueLength(uint32 key, uint32 length) { SetSize(key, length); }

    bool Store(uint32 key, int32 value);
    bool SetSize(uint32 key, uint32 length);
    const std::map<uint32, cVX9DataHistory>& Series() const { return mSeries; }

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    // The class id of the catalogue (city_classes.cpp).
    uint32 GetKWCLSID() const override;

    void SetMessageServer(cIKWMessageServer2* server);
    // The yearly thinning of one series, for the simulator's current year and month.
    void VariableCoalesce(uint32 key);
    // One day's share of the thinning; false asks the scheduler to call again.
    bool DoDailySimulation();

private:
    cVX9DataHistory& GetKeyVector(uint32 key) { return mSeries[key]; }
    uint32 Today() const;

    uint32 mRefCount = 0;
    std::map<uint32, cVX9DataHistory> mSeries;
    bool mInitialised = false;
    int32 mThinningState = 0; // 0 idle, 1 requested, 2 running
    uint32 mThinningKey = 0;
    uint32 mThinnedToday = 0;
    cIVX9Simulator* mSimulator = nullptr;
    cIKWMessageServer2* mMessageServer = nullptr;
    bool mMessageServerSet = false;
    cJNTimer mSliceTimer{cJNTimer::kMilliseconds};
};

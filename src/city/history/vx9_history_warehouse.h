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
#include "ground/kw_unknown.h"
#include "util/io/kw_stream.h"
#include "util/system/time/jn_timer.h"

class cIKWDate;
class cIVX9Simulator;

inline constexpr uint32 kIVX9HistoryWarehouseIID = 0x69F4A803;
inline constexpr uint32 kVX9MsgRecordHistory = 0x89EFA536;
inline constexpr uint32 kVX9MsgSetHistoryLength = 0x89EFA537;

// The warehouse as other components see it. Dates are day numbers (cJNDate::DayNumber).
class cIVX9HistoryWarehouse : public cIKWUnknown {
public:
    // Init takes the scheduler from QP::spSimulator.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Each query is false, with the outputs unchanged, when the key has no series.
    virtual bool GetCount(uint32 key, uint32 from, uint32 to, float& count) const = 0;
    virtual bool GetTrend(uint32 key, uint32 from, uint32 to, float& slope, float& intercept) const = 0;
    virtual bool GetMinMaxAverage(uint32 key, uint32 from, uint32 to, float& minimum, float& maximum,
                                  float& average) const = 0;
    virtual bool GetPoint(uint32 key, uint32 day, float& value) const = 0;
    // Modes: cVX9DataHistory::eCoalesce (0 month, 1 half year, 2 year, 3 five years).
    virtual bool Coalesce(uint32 key, uint32 from, uint32 to, int32 mode) = 0;
    virtual bool Dispose(uint32 key, uint32 from, uint32 to) = 0;
    virtual bool Dispose(uint32 key) = 0;
    // Sends the record message at once through the message server (which hands it to the warehouse).
    virtual void RecordHistoryData(uint32 key, int32 value) = 0;
    virtual void SetHistoryDataQueueLength(uint32 key, uint32 length) = 0;

    // The same queries and changes with date objects, each read through its DayNumber.
    bool GetCount(uint32 key, const cIKWDate& from, const cIKWDate& to, float& count) const;
    bool GetTrend(uint32 key, const cIKWDate& from, const cIKWDate& to, float& slope, float& intercept) const;
    bool GetMinMaxAverage(uint32 key, const cIKWDate& from, const cIKWDate& to, float& minimum,
                          float& maximum, float& average) const;
    bool GetPoint(uint32 key, const cIKWDate& date, float& value) const;
    bool Coalesce(uint32 key, const cIKWDate& from, const cIKWDate& to, int32 mode);
    bool Dispose(uint32 key, const cIKWDate& from, const cIKWDate& to);

protected:
    ~cIVX9HistoryWarehouse() = default;
};

class cVX9HistoryWarehouse final : public cIVX9HistoryWarehouse, public cIKWMessageTarget2, public cIKWSerializable {
public:
    static constexpr uint16 kStoredVersion = 2;

    cVX9HistoryWarehouse();
    ~cVX9HistoryWarehouse();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // The simulator gives the date of stored values and sends the day and year messages (null:
    // QP::spSimulator).
    bool Init(cIVX9Simulator* simulator);
    bool Init() override { return Init(nullptr); }
    bool Shutdown() override;

    using cIVX9HistoryWarehouse::Coalesce;
    using cIVX9HistoryWarehouse::Dispose;
    using cIVX9HistoryWarehouse::GetCount;
    using cIVX9HistoryWarehouse::GetMinMaxAverage;
    using cIVX9HistoryWarehouse::GetPoint;
    using cIVX9HistoryWarehouse::GetTrend;
    bool GetCount(uint32 key, uint32 from, uint32 to, float& count) const override;
    bool GetTrend(uint32 key, uint32 from, uint32 to, float& slope, float& intercept) const override;
    bool GetMinMaxAverage(uint32 key, uint32 from, uint32 to, float& minimum, float& maximum,
                          float& average) const override;
    bool GetPoint(uint32 key, uint32 day, float& value) const override;
    bool Coalesce(uint32 key, uint32 from, uint32 to, int32 mode) override;
    bool Dispose(uint32 key, uint32 from, uint32 to) override;
    bool Dispose(uint32 key) override;
    void RecordHistoryData(uint32 key, int32 value) override;
    void SetHistoryDataQueueLength(uint32 key, uint32 length) override { SetSize(key, length); }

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
    // The stored form holds no thinning state: it is made again from the date and the series.
    void ResumeThinning();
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

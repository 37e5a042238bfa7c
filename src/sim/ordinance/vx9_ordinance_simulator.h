// cVX9OrdinanceSimulator (class 0xA990C08E): every ordinance of the city, by ordinance id, made
// from the ordinance exemplars (kind 14) of the game data. It decides each month which become
// available, books their one-time and monthly money, announces each switch, and answers the
// summed or multiplied effect properties of the ordinances in force.
//
// An ordinance enacted while it is unavailable pays its enactment once: becoming available later
// puts it in force without a second fee.
//
// Stored: u16 version (4), s64 monthly expense, s64 monthly income, u32 ordinance count and the
// ordinances as object references in id order, s64 pending one-time balance. Only version 4 is read.
#pragma once

#include <map>
#include <set>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "sim/services/vx9_ordinance_simulator_interface.h"
#include "util/io/kw_stream.h"

inline constexpr uint16 kVX9OrdinanceRecordVersion = 4;
inline constexpr uint32 kVX9OrdinanceExemplarKind = 14;

class cVX9OrdinanceSimulator final : public cIVX9OrdinanceSimulator,
                                     public cIVX9CityComponent,
                                     public cIKWSerializable,
                                     public cIKWMessageTarget2 {
public:
    cVX9OrdinanceSimulator() = default;
    cVX9OrdinanceSimulator(const cVX9OrdinanceSimulator&) = delete;
    cVX9OrdinanceSimulator& operator=(const cVX9OrdinanceSimulator&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool DoMessage(cIKWMessage2* message) override;

    bool AddOrdinance(cIVX9Ordinance* ordinance) override;
    bool RemoveOrdinance(cIVX9Ordinance* ordinance) override;
    bool IsOrdinanceAvailable(uint32 id) const override;
    bool IsOrdinanceOn(uint32 id) const override;
    bool IsOrdinanceAvailableButOff(uint32 id) const override;
    bool SetOrdinanceAvailable(uint32 id, bool available) override;
    uint32 GetOrdinanceAvailableCount() const override;
    uint32 GetOrdinanceAvailableArray(uint32* ids, uint32& count) const override;
    bool SetOrdinanceOn(uint32 id, bool on) override;
    uint32 GetOrdinanceOnCount() const override;
    uint32 GetOrdinanceOnArray(uint32* ids, uint32& count) const override;
    bool IsOrdinanceEnabled(uint32 id) const override;
    bool SetOrdinanceEnabled(uint32 id, bool enabled) override;
    uint32 GetOrdinanceIDArray(uint32* ids, uint32& count) const override;
    uint32 GetOrdinanceIDByName(const cIKWString& name) const override;
    cIVX9Ordinance* GetOrdinanceByID(uint32 id) const override;
    cIVX9Ordinance* GetOrdinanceByName(const cIKWString& name) const override;
    int64 GetOrdinanceMonthlyExpense() const override { return mMonthlyExpense; }
    int64 GetOrdinanceMonthlyIncome() const override { return mMonthlyIncome; }
    int32 GetCumulativeOffset(uint32 property, uint32 index) const override;
    float GetCumulativeFactor(uint32 property, uint32 index) const override;

    // The month's booking and the settling of availability.
    void DoMonthlyPass();
    int64 GetPendingBalance() const { return mPending; }
    // Makes the ordinances of the ordinance exemplars the object model has classes for.
    void LoadStandardOrdinances();

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override;

private:
    ~cVX9OrdinanceSimulator() = default;
    cIVX9Ordinance* Find(uint32 id) const;
    void Post(uint32 type, uint32 id, bool state);
    template <typename Pick> uint32 Ids(uint32* ids, uint32& count, Pick pick) const;

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mLoaded = false;
    bool mOnClock = false;
    int64 mMonthlyExpense = 0;
    int64 mMonthlyIncome = 0;
    int64 mPending = 0;
    std::map<uint32, cJNAutoRefCount<cIVX9Ordinance>> mOrdinances;
    // Ordinances whose enactment was booked while they were unavailable.
    std::set<uint32> mEnactedWhileUnavailable;
};

cIKWUnknown* KWCOM_CreatecVX9OrdinanceSimulator();

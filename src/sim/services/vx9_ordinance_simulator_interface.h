// The ordinance simulator and the ordinances as the rest of the city sees them: which ordinances
// exist, are available and are in force, the money they booked last month, and the summed or
// multiplied effect properties of those in force. Absent (QP::spOrdinanceSim null) until the
// simulator exists; callers then count no ordinance money and no effect (offset 0, factor 1).
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"
#include "props/vx_property_help.h"

class cIKWString;
class cIVXPropertyHolder;

inline constexpr uint32 kIVX9OrdinanceSimulatorIID = 0x41193C3A;
inline constexpr uint32 kIVX9OrdinanceIID = 0xAA5E2247;
// Asked of an ordinance class's object by the simulator when it makes the city's ordinances.
inline constexpr uint32 kIVX9OrdinanceClassIID = 0x8BD4FC74;

// Posted with the simulator as object; data 2 the ordinance id, data 3 1 or 0.
inline constexpr uint32 kVX9MsgOrdinanceAvailabilityChanged = 0xA2D1C5B9;
inline constexpr uint32 kVX9MsgOrdinanceSwitched = 0xC2C09554;
inline constexpr uint32 kVX9MsgOrdinanceMonthDone = 0xC8EA5018;

class cIVX9Ordinance : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual int64 GetCurrentMonthlyIncome() = 0;
    virtual uint32 GetID() const = 0;
    virtual void GetName(cIKWString& name) const = 0;
    virtual void GetDescription(cIKWString& text) const = 0;
    virtual uint32 GetYearFirstAvailable() const = 0;
    virtual VX9Percentage GetChanceAvailability() const = 0;
    virtual int64 GetEnactmentIncome() const = 0;
    virtual int64 GetRetracmentIncome() const = 0;
    virtual int64 GetMonthlyConstantIncome() const = 0;
    virtual float GetMonthlyIncomeFactor() const = 0;
    virtual uint32 GetAdvisorID() const = 0;
    virtual cIVXPropertyHolder* GetMiscProperties() const = 0;
    virtual bool IsAvailable() const = 0;
    virtual bool IsOn() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual int64 GetMonthlyAdjustedIncome() const = 0;
    virtual bool CheckConditions() = 0;
    virtual bool IsIncomeOrdinance() const = 0;
    virtual bool Simulate() = 0;
    virtual bool SetAvailable(bool available) = 0;
    virtual bool SetOn(bool on) = 0;
    virtual bool SetEnabled(bool enabled) = 0;
    virtual bool ForceAvailable(bool available) = 0;
    virtual bool ForceOn(bool on) = 0;
    virtual bool ForceMonthlyAdjustedIncome(int64 amount) = 0;

protected:
    ~cIVX9Ordinance() = default;
};

class cIVX9OrdinanceSimulator : public cIKWUnknown {
public:
    virtual bool AddOrdinance(cIVX9Ordinance* ordinance) = 0;
    virtual bool RemoveOrdinance(cIVX9Ordinance* ordinance) = 0;
    virtual bool IsOrdinanceAvailable(uint32 id) const = 0;
    virtual bool IsOrdinanceOn(uint32 id) const = 0;
    virtual bool IsOrdinanceAvailableButOff(uint32 id) const = 0;
    virtual bool SetOrdinanceAvailable(uint32 id, bool available) = 0;
    virtual uint32 GetOrdinanceAvailableCount() const = 0;
    virtual uint32 GetOrdinanceAvailableArray(uint32* ids, uint32& count) const = 0;
    virtual bool SetOrdinanceOn(uint32 id, bool on) = 0;
    virtual uint32 GetOrdinanceOnCount() const = 0;
    virtual uint32 GetOrdinanceOnArray(uint32* ids, uint32& count) const = 0;
    virtual bool IsOrdinanceEnabled(uint32 id) const = 0;
    virtual bool SetOrdinanceEnabled(uint32 id, bool enabled) = 0;
    virtual uint32 GetOrdinanceIDArray(uint32* ids, uint32& count) const = 0;
    virtual uint32 GetOrdinanceIDByName(const cIKWString& name) const = 0;
    virtual cIVX9Ordinance* GetOrdinanceByID(uint32 id) const = 0;
    virtual cIVX9Ordinance* GetOrdinanceByName(const cIKWString& name) const = 0;
    virtual int64 GetOrdinanceMonthlyExpense() const = 0;
    virtual int64 GetOrdinanceMonthlyIncome() const = 0;
    virtual int32 GetCumulativeOffset(uint32 property, uint32 index) const = 0;
    virtual float GetCumulativeFactor(uint32 property, uint32 index) const = 0;

protected:
    ~cIVX9OrdinanceSimulator() = default;
};

// What every ordinance class answers (under kIVX9OrdinanceClassIID) so that the simulator can
// make the city's ordinances from their exemplars: the exemplar's key, before Init.
class cKWPersistResourceKey;
class cIVX9OrdinanceClass : public cIKWUnknown {
public:
    virtual bool SetKey(const cKWPersistResourceKey& key) = 0;

protected:
    ~cIVX9OrdinanceClass() = default;
};

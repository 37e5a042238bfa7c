// A plain ordinance for the ordinance simulator's tests: its money, conditions and effect
// properties set by the test; in force only while available and enacted.
#pragma once

#include "ground/auto_ref_count.h"
#include "props/vx_property_holder.h"
#include "sim/services/vx9_ordinance_simulator_interface.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

namespace simtest {

class FixtureOrdinance final : public cIVX9Ordinance, public cIKWSerializable {
public:
    explicit FixtureOrdinance(uint32 id, const char* name = "Fixture") : id(id), name(name) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWUnknownIID || iid == kIVX9OrdinanceIID)
            *out = static_cast<cIVX9Ordinance*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    bool Init() override { return enabled = true; }
    bool Shutdown() override { return !(enabled = false); }
    int64 GetCurrentMonthlyIncome() override { return monthly; }
    uint32 GetID() const override { return id; }
    void GetName(cIKWString& out) const override { out = name; }
    void GetDescription(cIKWString& out) const override { out = name; }
    uint32 GetYearFirstAvailable() const override { return 0; }
    VX9Percentage GetChanceAvailability() const override { return 1.0f; }
    int64 GetEnactmentIncome() const override { return enact; }
    int64 GetRetracmentIncome() const override { return repeal; }
    int64 GetMonthlyConstantIncome() const override { return monthly; }
    float GetMonthlyIncomeFactor() const override { return 0; }
    uint32 GetAdvisorID() const override { return 0; }
    cIVXPropertyHolder* GetMiscProperties() const override { return properties.get(); }
    bool IsAvailable() const override { return available; }
    bool IsOn() const override { return available && on; }
    bool IsEnabled() const override { return enabled; }
    int64 GetMonthlyAdjustedIncome() const override { return adjusted; }
    bool CheckConditions() override { return conditions; }
    bool IsIncomeOrdinance() const override { return monthly > 0; }
    bool Simulate() override {
        adjusted = monthly;
        return true;
    }
    bool SetAvailable(bool a) override {
        available = a;
        adjusted = 0;
        return true;
    }
    bool SetOn(bool o) override {
        on = o;
        return true;
    }
    bool SetEnabled(bool e) override {
        enabled = e;
        return true;
    }
    bool ForceAvailable(bool a) override { return available = a, true; }
    bool ForceOn(bool o) override { return on = o, true; }
    bool ForceMonthlyAdjustedIncome(int64 a) override { return adjusted = a, true; }

    bool Write(cIKWOStream& s) const override {
        s.SetUint32(id);
        s.SetUint8(uint8(available) | uint8(on) << 1);
        return !s.GetError();
    }
    bool Read(cIKWIStream& s) override {
        uint8 flags = 0;
        return s.GetUint32(id) && s.GetUint8(flags) && (available = flags & 1, on = flags & 2, true);
    }
    uint32 GetKWCLSID() const override { return id; }

    uint32 refs = 0;
    uint32 id;
    cJNString name;
    bool available = false, on = false, enabled = true, conditions = false;
    int64 enact = 0, repeal = 0, monthly = 0, adjusted = 0;
    cJNAutoRefCount<cVXPropertyHolder> properties{new cVXPropertyHolder};
};

} // namespace simtest

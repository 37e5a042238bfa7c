// The command parameter set: the arguments or results of one command execution, a map from
// parameter id to variant value kept in ascending id order.
#pragma once

#include <map>

#include "framework/commands/kw_command_server.h"
#include "util/data/jn_variant.h"

class cKWCommandParameterSet : public cIKWCommandParameterSet {
public:
    cKWCommandParameterSet() = default;
    virtual ~cKWCommandParameterSet() = default;
    cKWCommandParameterSet(const cKWCommandParameterSet&) = delete;
    cKWCommandParameterSet& operator=(const cKWCommandParameterSet&) = delete;

    // Answers kIKWCommandParameterSetIID, kKWCommandParameterSetIID2 and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the set at a count of 0 or 1.
    uint32 Release() override;

    uint32 GetParameterCount() const override { return static_cast<uint32>(mParameters.size()); }
    bool SetParameterCount(uint32 count) override;
    cIKWVariant& operator[](uint32 id) override;
    cIKWVariant* GetParameter(uint32 id) override;
    bool SetParameter(uint32 id, const cIKWVariant& value) override;
    bool AppendParameter(const cIKWVariant& value) override;
    bool RemoveParameter(uint32 id) override;
    bool SetStatusParameterValue(int32 status) override;
    bool CompareParameterString(uint32 id, const char* text, bool caseSensitive) const override;
    bool ValidateParameter(uint32 id, uint32 type) const override;
    uint32 GetFirstParameterID() const override;
    uint32 GetNextParameterID(uint32 id) const override;

    uint32 RefCount() const { return mRefCount; }

private:
    static bool ValueEquals(const cJNVariant& value, const char* text, bool caseSensitive);

    uint32 mRefCount = 0;
    std::map<uint32, cJNVariant> mParameters;
    cJNVariant mSpare;
};

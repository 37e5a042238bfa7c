#include "framework/commands/kw_command_parameter_set.h"

#include "util/text/jn_string.h"

bool cKWCommandParameterSet::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCommandParameterSetIID || iid == kKWCommandParameterSetIID2 || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWCommandParameterSet*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cKWCommandParameterSet::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWCommandParameterSet::SetParameterCount(uint32 count) {
    const cJNVariant empty;
    while (mParameters.size() < count) {
        // Appending fails only when the highest id is the last one there is.
        if (!AppendParameter(empty))
            return false;
    }
    while (mParameters.size() > count)
        mParameters.erase(std::prev(mParameters.end()));
    return true;
}

cIKWVariant& cKWCommandParameterSet::operator[](uint32 id) {
    auto it = mParameters.find(id);
    if (it != mParameters.end())
        return it->second;
    // A caller that wrote to the spare last time must not see its value as "absent".
    mSpare.Erase();
    return mSpare;
}

cIKWVariant* cKWCommandParameterSet::GetParameter(uint32 id) {
    auto it = mParameters.find(id);
    return it == mParameters.end() ? nullptr : &it->second;
}

bool cKWCommandParameterSet::SetParameter(uint32 id, const cIKWVariant& value) {
    mParameters[id] = value;
    return true;
}

bool cKWCommandParameterSet::AppendParameter(const cIKWVariant& value) {
    uint32 id = 0;
    if (!mParameters.empty()) {
        const uint32 highest = mParameters.rbegin()->first;
        if (highest == UINT32_MAX)
            return false; // no id left above it
        id = highest + 1;
    }
    return SetParameter(id, value);
}

bool cKWCommandParameterSet::RemoveParameter(uint32 id) {
    mParameters.erase(id);
    return true;
}

bool cKWCommandParameterSet::SetStatusParameterValue(int32 status) {
    mParameters[kKWCommandStatusParameterID].SetValSint32(status);
    return true;
}

bool cKWCommandParameterSet::ValueEquals(const cJNVariant& value, const char* text, bool caseSensitive) {
    cJNString valueText;
    if (!value.GetValString(valueText))
        return false;
    return valueText.IsEqual(text, kJNStringNPos, caseSensitive);
}

bool cKWCommandParameterSet::CompareParameterString(uint32 id, const char* text, bool caseSensitive) const {
    if (!text)
        return false;
    if (id == kKWCommandAnyParameterID) {
        for (const auto& [key, value] : mParameters) {
            if (ValueEquals(value, text, caseSensitive))
                return true;
        }
        return false;
    }
    auto it = mParameters.find(id);
    return it != mParameters.end() && ValueEquals(it->second, text, caseSensitive);
}

bool cKWCommandParameterSet::ValidateParameter(uint32 id, uint32 type) const {
    return type == kKWCommandAnyParameterType && mParameters.count(id) != 0;
}

uint32 cKWCommandParameterSet::GetFirstParameterID() const {
    return mParameters.empty() ? kKWCommandNoParameterID : mParameters.begin()->first;
}

uint32 cKWCommandParameterSet::GetNextParameterID(uint32 id) const {
    auto it = mParameters.find(id);
    if (it == mParameters.end() || ++it == mParameters.end())
        return kKWCommandNoParameterID;
    return it->first;
}

#include "persist/resources/vx_res_key_table.h"

#include <algorithm>
#include <new>

#include "framework/object/game_class_ids.h"
#include "persist/resources/vx_res_key_enumerator.h"
#include "util/data/kw_variant.h"

namespace {

constexpr uint32 kStoredKeySize = 12;
// Growth per step while reading from a stream that cannot tell how much it holds.
constexpr uint32 kReadChunk = 4096;

} // namespace

bool cVXResKeyTable::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVXResKeyTableIID || iid == kIKWSerializableIID) {
        *out = static_cast<cIVXResKeyTable*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cVXResKeyTable::GetKWCLSID() const {
    return kVXResKeyTableCLSID;
}

bool cVXResKeyTable::Write(cIKWOStream& stream) const {
    bool ok = stream.SetUint32(static_cast<uint32>(mEntries.size()));
    for (const cKWPersistResourceKey& key : mEntries) {
        ok = stream.SetUint32(key.mType) && ok;
        ok = stream.SetUint32(key.mGroup) && ok;
        ok = stream.SetUint32(key.mInstance) && ok;
    }
    return ok && !stream.GetError();
}

bool cVXResKeyTable::Read(cIKWIStream& stream) {
    uint32 count = 0;
    if (!stream.GetUint32(count) || !stream.CheckCount(count, kStoredKeySize))
        return false;
    std::vector<cKWPersistResourceKey> keys;
    keys.reserve(std::min(count, kReadChunk));
    for (uint32 i = 0; i < count; ++i) {
        cKWPersistResourceKey key;
        if (!stream.GetUint32(key.mType) || !stream.GetUint32(key.mGroup) || !stream.GetUint32(key.mInstance))
            return false;
        keys.push_back(key);
    }
    if (stream.GetError())
        return false;
    mEntries.swap(keys);
    return true;
}

bool cVXResKeyTable::GetEntry(uint32 index, cKWPersistResourceKey& key) const {
    if (index >= mEntries.size())
        return false;
    key = mEntries[index];
    return true;
}

bool cVXResKeyTable::SetEntry(uint32 index, const cKWPersistResourceKey& key) {
    if (index >= mEntries.size()) {
        if (index >= kVXResKeyTableMaxGrowth)
            return false;
        mEntries.resize(std::size_t(index) + 1);
    }
    mEntries[index] = key;
    return true;
}

bool cVXResKeyTable::AddEntries(const cIKWVariant* propertyValue) {
    if (!propertyValue)
        return false;
    const uint32* values = propertyValue->RefUint32();
    if (!values)
        return false;
    const uint32 count = propertyValue->GetCount();
    for (uint32 i = 0; count - i >= 3 && i < count; i += 3)
        mEntries.emplace_back(values[i + 1], values[i], values[i + 2]); // stored group, type, instance
    return true;
}

bool cVXResKeyTable::AddEntry(const cKWPersistResourceKey& key) {
    mEntries.push_back(key);
    return true;
}

bool cVXResKeyTable::RemoveEntry(uint32 index) {
    if (index >= mEntries.size())
        return false;
    mEntries.erase(mEntries.begin() + index);
    return true;
}

bool cVXResKeyTable::RemoveEntry(const cKWPersistResourceKey& key) {
    const auto it = std::find(mEntries.begin(), mEntries.end(), key);
    if (it == mEntries.end())
        return false;
    mEntries.erase(it);
    return true;
}

void cVXResKeyTable::EnumEntries(void (*callback)(const cKWPersistResourceKey&, void*), void* context) const {
    if (!callback)
        return;
    for (const cKWPersistResourceKey& key : mEntries)
        callback(key, context);
}

bool cVXResKeyTable::CreateEnumerator(cIVXResKeyEnumerator** out) const {
    if (!out)
        return false;
    auto* enumerator = new (std::nothrow) cVXResKeyEnumerator(mEntries);
    if (!enumerator)
        return false;
    enumerator->AddRef();
    *out = enumerator;
    return true;
}

bool cVXResKeyTable::Resize(uint32 n) {
    if (n > mEntries.size() && n > kVXResKeyTableMaxGrowth)
        return false;
    mEntries.resize(n);
    return true;
}

// cVXResKeyEnumerator: walks its own copy of a list of resource keys, so later changes to the list
// it was made from do not reach it.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "persist/interfaces/kw_persist_resource_key.h"

inline constexpr uint32 kIVXResKeyEnumeratorIID = 0xA787D86B;

class cIVXResKeyEnumerator : public cIKWUnknown {
public:
    // Stores pointers to up to n keys from the position (valid while the enumerator lives) and moves
    // past them; `fetched` is the number stored. True when all n were stored.
    virtual bool Next(uint32 n, cKWPersistResourceKey** keys, uint32& fetched) = 0;
    // Moves n keys on when that leaves the position before the end; otherwise stays and is false.
    virtual bool Skip(uint32 n) = 0;
    virtual bool Reset() = 0;
    // A new enumerator over a copy of the same keys, at the first key; the caller owns its one
    // reference.
    virtual bool Clone(cIVXResKeyEnumerator** out) = 0;

protected:
    ~cIVXResKeyEnumerator() = default;
};

class cVXResKeyEnumerator : public cIVXResKeyEnumerator, public cJNRefCount {
public:
    explicit cVXResKeyEnumerator(std::vector<cKWPersistResourceKey> keys) : mKeys(std::move(keys)) {}

    // Answers kIVXResKeyEnumeratorIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    bool Next(uint32 n, cKWPersistResourceKey** keys, uint32& fetched) override;
    bool Skip(uint32 n) override;
    bool Reset() override;
    bool Clone(cIVXResKeyEnumerator** out) override;

private:
    std::vector<cKWPersistResourceKey> mKeys;
    std::size_t mPosition = 0;
};

// The string registry: named text values grouped in categories, kept in memory for the life of the
// process. An entry is written as one text, category "://" name "/" value; entries are read back by
// category and name or walked category by category. Nothing is stored on disk.
#pragma once

#include <map>
#include <utility>

#include "framework/core/jn_system_service.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kIKWRegistryIID = 0xa237613c;
inline constexpr uint32 kKWRegistryServiceID = 0x25076b9e;
inline constexpr int32 kKWRegistryPriority = 10000010;
// The longest entry text, in bytes, that the registry takes or makes.
inline constexpr uint32 kKWRegistryMaxEntryLength = 0x10000;

// Called once for each entry of a category; both strings are valid only during the call.
using tKWRegistryEnumCallback = void (*)(const cIKWString& name, const cIKWString& value, void* context);

class cIKWRegistry : public cIKWUnknown {
public:
    // Adds one entry from the text category "://" name "/" value. The category ends at the first
    // "://" and the name at the next "/"; the value is all the rest and may itself hold "/". A text
    // without both separators, or longer than kKWRegistryMaxEntryLength, adds nothing: false.
    virtual bool Register(const cIKWString& entry) = 0;
    // Removes entries, chosen by the same kind of text: "category://name/value" removes the entries
    // of that category with that name and value, "category://name" those with that name, and
    // "category://" every entry of the category. Always true: afterwards no such entry exists,
    // also when none matched.
    virtual bool Unregister(const cIKWString& entry) = 0;
    // The value of the earliest entry of the category with that name (case-sensitive). False, with
    // `value` untouched, for a null category or when there is no such entry.
    virtual bool Lookup(const char* category, const cIKWString& name, cIKWString& value) = 0;
    // Writes category "://" name "/" value into `out`, the text Register takes. False, with `out`
    // untouched, for a null category or when the text would be longer than the registry takes.
    virtual bool MakeRegistryName(const char* category, const cIKWString& name, const cIKWString& value,
                                  cIKWString& out) = 0;
    // Calls the callback for every entry of the category, in registration order. False, calling
    // nothing, when the category, the callback or the context is null; otherwise true, also when none
    // matched.
    virtual bool EnumCategory(const char* category, tKWRegistryEnumCallback callback, void* context) = 0;

protected:
    ~cIKWRegistry() = default;
};

// Takes no lock: it is filled and read on the main thread during start-up.
class cKWRegistry : public cIKWRegistry, public cJNSystemService {
public:
    cKWRegistry();
    ~cKWRegistry() override = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    bool Register(const cIKWString& entry) override;
    bool Unregister(const cIKWString& entry) override;
    bool Lookup(const char* category, const cIKWString& name, cIKWString& value) override;
    bool MakeRegistryName(const char* category, const cIKWString& name, const cIKWString& value,
                          cIKWString& out) override;
    bool EnumCategory(const char* category, tKWRegistryEnumCallback callback, void* context) override;

    uint32 GetEntryCount() const { return static_cast<uint32>(mEntries.size()); }

private:
    // Category, then (name, value); entries of one category stay in registration order.
    std::multimap<cJNString, std::pair<cJNString, cJNString>> mEntries;
};

#include "framework/messages/kw_string_registry.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

const cJNString kCategorySeparator("://");
const cJNString kTokenSeparator("/");

// An entry text taken apart. `hasName` and `hasValue` tell which separators were present.
struct sEntryText {
    cJNString category;
    cJNString name;
    cJNString value;
    bool hasName = false;
    bool hasValue = false;
};

// Splits category "://" [name ["/" value]]; false when the text has no "://" or is too long.
bool SplitEntryText(const cIKWString& entry, sEntryText& out) {
    const uint32 length = entry.Strlen();
    if (length > kKWRegistryMaxEntryLength)
        return false;
    const cJNString text(entry.Data(), length);
    const uint32 categoryEnd = text.Find(kCategorySeparator, 0, true);
    if (categoryEnd == kJNStringNPos)
        return false;
    out.category = text.Left(categoryEnd);
    const uint32 nameStart = categoryEnd + kCategorySeparator.Strlen();
    if (nameStart >= length)
        return true;
    out.hasName = true;
    const uint32 nameEnd = text.Find(kTokenSeparator, nameStart, true);
    if (nameEnd == kJNStringNPos) {
        out.name = text.Mid(nameStart, length - nameStart);
        return true;
    }
    out.name = text.Mid(nameStart, nameEnd - nameStart);
    out.hasValue = true;
    const uint32 valueStart = nameEnd + kTokenSeparator.Strlen();
    out.value = text.Mid(valueStart, length - valueStart);
    return true;
}

// The category as a string, or false when it is longer than any entry could be.
bool CategoryString(const char* category, cJNString& out) {
    const size_t length = strnlen(category, kKWRegistryMaxEntryLength + 1);
    if (length > kKWRegistryMaxEntryLength)
        return false;
    out = cJNString(category, static_cast<uint32>(length));
    return true;
}

} // namespace

cKWRegistry::cKWRegistry() : cJNSystemService(kKWRegistryServiceID, kKWRegistryPriority) {}

bool cKWRegistry::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWRegistryIID) {
        *out = static_cast<cIKWRegistry*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cKWRegistry::Register(const cIKWString& entry) {
    sEntryText parts;
    if (!SplitEntryText(entry, parts) || !parts.hasValue)
        return false;
    // A multimap inserts after the entries with an equal key.
    mEntries.emplace(std::move(parts.category),
                     std::make_pair(std::move(parts.name), std::move(parts.value)));
    return true;
}

bool cKWRegistry::Unregister(const cIKWString& entry) {
    // Whatever the text names is absent afterwards, so the call succeeds also when nothing matched
    // (or the text names no entry at all).
    sEntryText parts;
    if (!SplitEntryText(entry, parts))
        return true;
    auto [it, end] = mEntries.equal_range(parts.category);
    while (it != end) {
        const auto& [name, value] = it->second;
        const bool match =
            (!parts.hasName || name == parts.name) && (!parts.hasValue || value == parts.value);
        it = match ? mEntries.erase(it) : std::next(it);
    }
    return true;
}

bool cKWRegistry::Lookup(const char* category, const cIKWString& name, cIKWString& value) {
    cJNString key;
    if (category == nullptr || !CategoryString(category, key))
        return false;
    auto [it, end] = mEntries.equal_range(key);
    for (; it != end; ++it) {
        if (it->second.first.IsEqual(name, true)) {
            value.Copy(it->second.second);
            return true;
        }
    }
    return false;
}

bool cKWRegistry::MakeRegistryName(const char* category, const cIKWString& name, const cIKWString& value,
                                   cIKWString& out) {
    cJNString text;
    if (category == nullptr || !CategoryString(category, text))
        return false;
    const uint64 length = uint64(text.Strlen()) + kCategorySeparator.Strlen() + name.Strlen() +
                          kTokenSeparator.Strlen() + value.Strlen();
    if (length > kKWRegistryMaxEntryLength)
        return false;
    text.Append(kCategorySeparator);
    text.Append(name);
    text.Append(kTokenSeparator);
    text.Append(value);
    out.Copy(text);
    return true;
}

bool cKWRegistry::EnumCategory(const char* category, tKWRegistryEnumCallback callback, void* context) {
    if (callback == nullptr || context == nullptr || category == nullptr)
        return false;
    cJNString key;
    if (!CategoryString(category, key))
        return true; // longer than any entry: nothing can match
    // The callback may register or unregister entries: walk a copy.
    std::vector<std::pair<cJNString, cJNString>> matches;
    auto [it, end] = mEntries.equal_range(key);
    for (; it != end; ++it)
        matches.push_back(it->second);
    for (const auto& [name, value] : matches)
        callback(name, value, context);
    return true;
}

#include "ui/script/terp/kw_script_vocab.h"

#include "ground/auto_ref_count.h"

#include "util/data/jn_variant.h"
#include "util/text/jn_string.h"

namespace {

constexpr size_t kFoldBuffer = 96;

std::string_view Bytes(const cIKWString& s) {
    return {s.Data(), s.Strlen()};
}

} // namespace

cKWScriptVocab::~cKWScriptVocab() {
    Clear();
}

bool cKWScriptVocab::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWScriptVocabIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWScriptVocab*>(this);
    AddRef();
    return true;
}

uint32 cKWScriptVocab::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

std::string_view cKWScriptVocab::Fold(std::string_view word, char* buffer, size_t size, std::string& spill) {
    char* to = buffer;
    if (word.size() > size) {
        spill.resize(word.size());
        to = spill.data();
    }
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        to[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
    return {to, word.size()};
}

cIKWVariant* cKWScriptVocab::Find(std::string_view word) const {
    char buffer[kFoldBuffer];
    std::string spill;
    auto it = mWords.find(Fold(word, buffer, sizeof buffer, spill));
    return it == mWords.end() ? nullptr : it->second;
}

bool cKWScriptVocab::Add(std::string_view word, cIKWVariant* value) {
    if (value == nullptr)
        return false;
    char buffer[kFoldBuffer];
    std::string spill;
    const std::string_view key = Fold(word, buffer, sizeof buffer, spill);
    if (mWords.find(key) != mWords.end())
        return false;
    // The table's reference is taken once the word is in (a table out of memory keeps none).
    mWords.emplace(std::string(key), value);
    value->AddRef();
    return true;
}

bool cKWScriptVocab::Add(std::string_view word, uint32 number) {
    if (Find(word) != nullptr)
        return false;
    // Held, so that a table out of memory lets go of the value too.
    const cJNAutoRefCount<cJNVariant> value(new cJNVariant(number));
    return Add(word, value.get());
}

bool cKWScriptVocab::Remove(std::string_view word) {
    char buffer[kFoldBuffer];
    std::string spill;
    auto it = mWords.find(Fold(word, buffer, sizeof buffer, spill));
    if (it == mWords.end())
        return false;
    cIKWVariant* value = it->second;
    mWords.erase(it);
    if (value != nullptr)
        value->Release();
    return true;
}

bool cKWScriptVocab::AddTranslation(const cIKWString& word, cIKWVariant* value) {
    return Add(Bytes(word), value);
}

bool cKWScriptVocab::AddTranslation(const cIKWString& word, uint32 number) {
    return Add(Bytes(word), number);
}

bool cKWScriptVocab::RemoveTranslation(const cIKWString& word) {
    return Remove(Bytes(word));
}

bool cKWScriptVocab::GetTranslation(const cIKWString& word, cIKWVariant** out) {
    char buffer[kFoldBuffer];
    std::string spill;
    auto it = mWords.find(Fold(Bytes(word), buffer, sizeof buffer, spill));
    if (it == mWords.end() || out == nullptr)
        return false;
    *out = it->second;
    if (*out != nullptr)
        (*out)->AddRef();
    return true;
}

bool cKWScriptVocab::Clear() {
    auto words = std::move(mWords);
    mWords.clear();
    for (auto& [word, value] : words)
        if (value != nullptr)
            value->Release();
    return true;
}

cIKWUnknown* KWCOM_CreatecKWScriptVocab() {
    return static_cast<cIKWScriptVocab*>(new cKWScriptVocab);
}

// cKWScriptVocab: the word table of the UI script interpreter (class id 0xba2e7954). Words are kept
// folded to lower case (ASCII letters only, as the C library's strcasecmp folds them in the C
// locale; other bytes are compared as they are), in a hash table: the interpreter looks up every
// tag and property name of every script here, and no caller walks the table in order.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/object/game_class_ids.h"
#include "ui/script/terp/script_interfaces.h"

class cKWScriptVocab : public cIKWScriptVocab {
public:
    cKWScriptVocab() = default;
    cKWScriptVocab(const cKWScriptVocab&) = delete;
    cKWScriptVocab& operator=(const cKWScriptVocab&) = delete;
    virtual ~cKWScriptVocab();

    // kIKWScriptVocabIID and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool AddTranslation(const cIKWString& word, cIKWVariant* value) override;
    bool AddTranslation(const cIKWString& word, uint32 number) override;
    bool RemoveTranslation(const cIKWString& word) override;
    bool GetTranslation(const cIKWString& word, cIKWVariant** out) override;
    bool Clear() override;

    // The interpreter's look-up: the value (no reference added) or null.
    cIKWVariant* Find(std::string_view word) const;
    // The same operations on plain bytes.
    bool Add(std::string_view word, cIKWVariant* value);
    bool Add(std::string_view word, uint32 number);
    bool Remove(std::string_view word);
    size_t Size() const { return mWords.size(); }

private:
    struct tHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Folds `word` into `buffer` when it fits (the common case) or into `spill`.
    static std::string_view Fold(std::string_view word, char* buffer, size_t size, std::string& spill);

    std::unordered_map<std::string, cIKWVariant*, tHash, std::equal_to<>> mWords;
    uint32 mRefCount = 0;
};

cIKWUnknown* KWCOM_CreatecKWScriptVocab();

// cKWScriptTerp: the UI script interpreter (class id 0xba2e7953). It reads a script with the
// tokenizer (script_lexer.h) and a state machine of ten states, turns tag and property names into
// 32-bit ids through its stack of vocabularies (the top first; a name no vocabulary has that starts
// with a digit is read as a number), turns property values into variants, and reports what it reads
// to its target (script_interfaces.h).
//
// What it does not accept ends the run at once as a failure (ScriptEnd with false); what it does not
// know (a tag or property word no vocabulary has) is skipped. Text that ends inside a tag ends the
// run successfully, the unfinished tag having no effect. A run cannot start while another run of the
// same interpreter is in progress, and a script larger than kMaxScriptBytes is refused unread.
#pragma once

#include <string_view>
#include <vector>

#include "framework/object/game_class_ids.h"
#include "ui/script/terp/script_interfaces.h"
#include "ui/script/terp/script_lexer.h"
#include "util/text/jn_string.h"

class cKWScriptVocab;

class cKWScriptTerp : public cIKWScriptTerp {
public:
    // The largest script text the interpreter reads (from a string, a file or a record).
    static constexpr size_t kMaxScriptBytes = 16u << 20;

    enum eParseState : uint8 {
        kIdle,
        kText,
        kTagStart,
        kTagBody,
        kPropName,
        kPropValue,
        kSkipTag,
        kSkipProp,
        kSkipValue,
        kFailed,
    };

    cKWScriptTerp();
    cKWScriptTerp(const cKWScriptTerp&) = delete;
    cKWScriptTerp& operator=(const cKWScriptTerp&) = delete;
    virtual ~cKWScriptTerp();

    // kIKWScriptTerpIID and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool SetScriptTarget(cIKWScriptTarget* target) override;
    bool SetContext(cIKWVariant* context) override;
    cIKWVariant* GetContext() override { return mpContext; }
    bool ExecuteScriptString(const cIKWString& text) override;
    // A missing or empty file, or one larger than kMaxScriptBytes: false without any callback.
    bool ExecuteScriptFile(const cIKWString& path) override;
    // Read through the resource manager; a record that cannot be opened or read whole, or that is
    // larger than kMaxScriptBytes: false without any callback.
    bool ExecuteScriptResource(const cKWPersistResourceKey& key) override;
    bool AddToken(const cIKWString& word, cIKWVariant* value) override;
    bool AddToken(const cIKWString& word, uint32 number) override;
    bool RemoveToken(const cIKWString& word) override;
    bool RemoveAllTokens() override;
    bool PushVocabulary(cIKWScriptVocab* vocabulary) override;
    bool PopVocabulary() override;

    // Runs `length` bytes of text (up to its first NUL) in place.
    bool ExecuteScript(const char* text, size_t length);
    eParseState GetState() const { return mState; }
    size_t GetVocabularyCount() const { return mVocabs.size(); }

private:
    struct tVocab {
        cIKWScriptVocab* vocab;
        cKWScriptVocab* direct; // the same object when it is one of ours: looked up without a copy
    };

    void Step(eScriptToken kind, std::string_view token);
    // The id of a tag or property name, as the vocabularies and the digit rule give it.
    bool GetUint32(std::string_view word, uint32& id);
    // The word's entry in the first vocabulary (from the top) that has it; null when none has.
    cIKWVariant* Lookup(std::string_view word);
    void OpenTag(std::string_view word);
    bool TakePropertyName(std::string_view word);
    // False when the value finds no memory (the run then fails).
    bool SetWordValue(std::string_view word);
    bool SetTextValue(std::string_view text);
    void FlushProperty();
    void CloseTag();
    void ClearParams();

    uint32 mRefCount = 0;
    cIKWScriptTarget* mpTarget = nullptr;
    cIKWScriptInterpretingTarget* mpInterpreting = nullptr;
    cIKWScriptCompilingTarget* mpCompiling = nullptr;
    std::vector<tVocab> mVocabs;
    cIKWVariant* mpContext = nullptr;
    eParseState mState = kIdle;
    bool mTagOpen = false;
    uint32 mTag = 0;
    bool mPropertyPending = false;
    uint32 mProperty = 0;
    cIKWVariant* mpValue = nullptr;
    tKWScriptParams mParams;
};

cIKWUnknown* KWCOM_CreatecKWScriptTerp();

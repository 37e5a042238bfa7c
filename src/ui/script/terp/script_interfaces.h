// The interfaces of the UI script language engine: the word table (`cIKWScriptVocab`), the
// interpreter (`cIKWScriptTerp`) and the three callback faces of the object a script is read for
// (its target). The interpreter knows nothing about windows: it cuts the text into tags and
// name=value pairs, turns names into 32-bit ids through a stack of vocabularies and values into
// variants, and tells the target what it read. The UI script service (ui/script/service/) is the
// target that builds windows.
//
// A tag's properties reach the compiling target as one list of (id, value) pairs in script order; a
// name written twice is in the list twice; a name written without "=" has a null value. The list
// belongs to the interpreter and lives for the call only: a target that keeps a value adds its own
// reference.
#pragma once

#include <utility>
#include <vector>

#include "ground/kw_unknown.h"

class cIKWString;
class cIKWVariant;
class cKWPersistResourceKey;

inline constexpr uint32 kIKWScriptVocabIID = 0x1a2bdebb;
inline constexpr uint32 kIKWScriptTerpIID = 0x5a2c1570;
inline constexpr uint32 kIKWScriptTargetIID = 0x1a2bdeb8;
inline constexpr uint32 kIKWScriptInterpretingTargetIID = 0x1a2bdeb9;
inline constexpr uint32 kIKWScriptCompilingTargetIID = 0x1a2bdeba;

// One tag's properties in script order.
using tKWScriptParam = std::pair<uint32, cIKWVariant*>;
using tKWScriptParams = std::vector<tKWScriptParam>;

// A table from word to value. Words are compared without regard to ASCII letter case, so words that
// differ only in case are one word. The table holds one reference on each value.
class cIKWScriptVocab : public cIKWUnknown {
public:
    // Inserts the word when absent (the table adds a reference to the value) and answers true; a word
    // already present keeps its value and the answer is false.
    virtual bool AddTranslation(const cIKWString& word, cIKWVariant* value) = 0;
    // The same with a new uint32 value; when the word is present the new value is dropped.
    virtual bool AddTranslation(const cIKWString& word, uint32 number) = 0;
    virtual bool RemoveTranslation(const cIKWString& word) = 0;
    // The value with one reference for the caller; false when the word is absent.
    virtual bool GetTranslation(const cIKWString& word, cIKWVariant** out) = 0;
    virtual bool Clear() = 0;

protected:
    ~cIKWScriptVocab() = default;
};

class cIKWScriptTerp;

class cIKWScriptTarget : public cIKWUnknown {
public:
    virtual bool ScriptBegin(cIKWScriptTerp* terp) = 0;
    virtual bool ScriptEnd(cIKWScriptTerp* terp, bool success) = 0;
    // Literal text between tags.
    virtual bool ScriptLiteral(cIKWScriptTerp* terp, cIKWString* text) = 0;

protected:
    ~cIKWScriptTarget() = default;
};

class cIKWScriptInterpretingTarget : public cIKWUnknown {
public:
    virtual bool BeginExecuteTag(cIKWScriptTerp* terp, uint32 tag) = 0;
    virtual bool EndExecuteTag(cIKWScriptTerp* terp, uint32 tag) = 0;
    // `value` may be null (a name without "=").
    virtual bool ApplyProperty(cIKWScriptTerp* terp, uint32 property, cIKWVariant* value) = 0;

protected:
    ~cIKWScriptInterpretingTarget() = default;
};

class cIKWScriptCompilingTarget : public cIKWUnknown {
public:
    virtual bool ScriptTag(cIKWScriptTerp* terp, uint32 tag, tKWScriptParams& properties) = 0;

protected:
    ~cIKWScriptCompilingTarget() = default;
};

class cIKWScriptTerp : public cIKWUnknown {
public:
    // Holds a reference to the target and asks it for its interpreting and compiling faces (either
    // may be refused). Null drops the target. Always true.
    virtual bool SetScriptTarget(cIKWScriptTarget* target) = 0;
    virtual bool SetContext(cIKWVariant* context) = 0;
    // No reference added.
    virtual cIKWVariant* GetContext() = 0;

    // Each runs a whole script and answers false when the run failed, or did not start (a run of
    // this interpreter already in progress, a file or record that cannot be read).
    virtual bool ExecuteScriptString(const cIKWString& text) = 0;
    virtual bool ExecuteScriptFile(const cIKWString& path) = 0;
    virtual bool ExecuteScriptResource(const cKWPersistResourceKey& key) = 0;

    // Words of the top vocabulary.
    virtual bool AddToken(const cIKWString& word, cIKWVariant* value) = 0;
    virtual bool AddToken(const cIKWString& word, uint32 number) = 0;
    virtual bool RemoveToken(const cIKWString& word) = 0;
    virtual bool RemoveAllTokens() = 0;

    // The stack's bottom (base) vocabulary is the interpreter's own and is never popped.
    virtual bool PushVocabulary(cIKWScriptVocab* vocabulary) = 0;
    virtual bool PopVocabulary() = 0;

protected:
    ~cIKWScriptTerp() = default;
};

// A script target that writes every callback of the interpreter into a journal, one line each:
//   begin | literal "text" | tag <id> | prop <id>=<value> | endtag <id> | scripttag <id> [<id>=<value>, ...]
//   | end ok|fail
// Values print as u<number> for uint32, "text" for text, null for none, and t<type> otherwise.
// With a control vocabulary set, it is pushed on the interpreter while a tag's properties are read
// (as the UI script service does for the tag of a window), and `onTag` may run a test's hook.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/script/terp/kw_script_terp.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/terp/script_structure_words.h"
#include "util/data/jn_variant.h"

namespace uiscripttest {

inline std::string ValueText(cIKWVariant* v) {
    if (v == nullptr)
        return "null";
    if (v->GetType() == tagJNVariant::Uint32)
        return "u" + std::to_string(v->GetValUint32());
    if (v->GetType() == tagJNVariant::Text) {
        cJNString s;
        v->GetValString(s);
        return "\"" + s.str() + "\"";
    }
    return "t" + std::to_string(v->GetType());
}

inline std::string Hex(uint32 id) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", id);
    return buffer;
}

class ScriptRecorder : public cIKWScriptTarget,
                       public cIKWScriptInterpretingTarget,
                       public cIKWScriptCompilingTarget {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWScriptTargetIID || iid == kIKWUnknownIID)
            *out = static_cast<cIKWScriptTarget*>(this);
        else if (iid == kIKWScriptInterpretingTargetIID)
            *out = static_cast<cIKWScriptInterpretingTarget*>(this);
        else if (iid == kIKWScriptCompilingTargetIID)
            *out = static_cast<cIKWScriptCompilingTarget*>(this);
        else
            return false;
        ++refs;
        return true;
    }
    // The recorder lives on the test's stack: counts only.
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }

    bool ScriptBegin(cIKWScriptTerp*) override { return Note("begin"); }
    // A tag left open at the end keeps its vocabulary pushed: drop it, as the service does.
    bool ScriptEnd(cIKWScriptTerp* terp, bool success) override {
        if (pushed)
            terp->PopVocabulary();
        pushed = false;
        return Note(success ? "end ok" : "end fail");
    }
    bool ScriptLiteral(cIKWScriptTerp*, cIKWString* text) override {
        return !recordLiterals || Note("literal \"" + std::string(text->Data(), text->Strlen()) + "\"");
    }
    bool BeginExecuteTag(cIKWScriptTerp* terp, uint32 tag) override {
        Note("tag " + Hex(tag));
        if (controlVocab != nullptr && tag == pushFor)
            pushed = terp->PushVocabulary(controlVocab);
        if (onTag)
            onTag(terp, tag);
        return true;
    }
    bool EndExecuteTag(cIKWScriptTerp* terp, uint32 tag) override {
        if (pushed)
            terp->PopVocabulary();
        pushed = false;
        return Note("endtag " + Hex(tag));
    }
    bool ApplyProperty(cIKWScriptTerp*, uint32 id, cIKWVariant* value) override {
        return Note("prop " + Hex(id) + "=" + ValueText(value));
    }
    bool ScriptTag(cIKWScriptTerp*, uint32 tag, tKWScriptParams& params) override {
        std::string line = "scripttag " + Hex(tag) + " [";
        for (size_t i = 0; i < params.size(); ++i)
            line += (i ? ", " : "") + Hex(params[i].first) + "=" + ValueText(params[i].second);
        lastParams.clear();
        for (auto& p : params)
            lastParams.push_back(p.second);
        return Note(line + "]");
    }

    bool Note(const std::string& line) {
        journal.push_back(line);
        return true;
    }

    std::vector<std::string> journal;
    std::vector<cIKWVariant*> lastParams; // as the last ScriptTag saw them (not held)
    bool recordLiterals = true;
    cIKWScriptVocab* controlVocab = nullptr;
    uint32 pushFor = kLegacyWindowTag;
    bool pushed = false;
    std::function<void(cIKWScriptTerp*, uint32)> onTag;
    uint32 refs = 0;
};

} // namespace uiscripttest

// Arbitrary bytes as UI script text, read by the interpreter for a target that checks the order of
// the callbacks: one begin and one end per run; a tag's properties come between its begin and its
// end, its end just before its compiled form with the same id; every value handed over is alive and
// of a type the interpreter makes; the run leaves the interpreter idle with its base vocabulary.
// Then the same text once more, with a control vocabulary pushed for the window tags. Last, the UI
// script service builds it into windows: a run that fails leaves no window behind, a set let go
// takes its windows down, and every window the writer can write reads back as one window.
#include <cstdint>
#include <cstdlib>

#include "ui/base/manager/kw_win_mgr.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/service/ui_script_service_world.h"
#include "ui/script/terp/kw_script_terp.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/terp/script_structure_words.h"
#include "ui/script/terp/uncounted_script_target.h"
#include "ui/script/writer/script_writer.h"
#include "util/data/jn_variant.h"

namespace {

class CheckingTarget : public uiscripttest::UncountedScriptTarget {
public:
    bool ScriptBegin(cIKWScriptTerp*) override {
        Check(!begun);
        begun = true;
        return true;
    }
    bool ScriptEnd(cIKWScriptTerp* terp, bool) override {
        Check(begun && !ended);
        ended = true;
        if (pushed)
            terp->PopVocabulary();
        pushed = false;
        return true;
    }
    bool ScriptLiteral(cIKWScriptTerp*, cIKWString* text) override {
        Check(begun && !inTag && text != nullptr && text->Strlen() > 0);
        return true;
    }
    bool BeginExecuteTag(cIKWScriptTerp* terp, uint32 tag) override {
        Check(begun && !inTag);
        inTag = true;
        openTag = tag;
        properties = 0;
        if (control != nullptr && tag == uiscripttest::kLegacyWindowTag)
            pushed = terp->PushVocabulary(control);
        return true;
    }
    bool EndExecuteTag(cIKWScriptTerp* terp, uint32 tag) override {
        Check(inTag && tag == openTag);
        inTag = false;
        closing = true;
        if (pushed)
            terp->PopVocabulary();
        pushed = false;
        return true;
    }
    bool ApplyProperty(cIKWScriptTerp*, uint32, cIKWVariant* value) override {
        Check(inTag);
        CheckValue(value);
        ++properties;
        return true;
    }
    bool ScriptTag(cIKWScriptTerp*, uint32 tag, tKWScriptParams& params) override {
        Check(closing && tag == openTag && params.size() == properties);
        closing = false;
        for (auto& p : params)
            CheckValue(p.second);
        return true;
    }

    static void Check(bool ok) {
        if (!ok)
            std::abort();
    }
    static void CheckValue(cIKWVariant* value) {
        if (value == nullptr)
            return;
        const uint16 type = value->GetType();
        Check(type == tagJNVariant::Uint32 || type == tagJNVariant::Text);
    }

    cIKWScriptVocab* control = nullptr;
    bool begun = false, ended = false, inTag = false, closing = false, pushed = false;
    uint32 openTag = 0;
    size_t properties = 0;
};

void RunOnce(const uint8_t* data, size_t size, bool withControlWords) {
    auto* terp = new cKWScriptTerp;
    terp->AddRef();
    uiscripttest::AddStructureWords(terp);
    auto* control = new cKWScriptVocab;
    control->AddRef();
    for (auto [word, number] : {std::pair<const char*, uint32>{"id", 0x100},
                                {"area", 0x101},
                                {"caption", 0x105},
                                {"center", 0xf008},
                                {"yes", 1}})
        control->Add(word, number);
    CheckingTarget target;
    target.control = withControlWords ? control : nullptr;
    terp->SetScriptTarget(&target);
    terp->ExecuteScript(reinterpret_cast<const char*>(data), size);
    CheckingTarget::Check(target.begun && target.ended);
    CheckingTarget::Check(terp->GetState() == cKWScriptTerp::kIdle && terp->GetVocabularyCount() == 1);
    terp->SetScriptTarget(nullptr);
    terp->Release();
    control->Release();
}

void Build(const uint8_t* data, size_t size) {
    // The framework, window manager and script service, made once for the whole run and never
    // taken down.
    static uiscripttest::UIScriptServiceWorld& world = *new uiscripttest::UIScriptServiceWorld;
    cIKWWin* main = world.manager->GetMainWindow();
    const uint32 before = main->GetChildCount();
    const cJNString text(reinterpret_cast<const char*>(data), uint32(size));
    cIKWScriptableControlSet* set = world.service->ExecuteScriptString(text);
    CheckingTarget::Check(world.service->ParentDepth() == 0);
    if (set == nullptr) {
        CheckingTarget::Check(main->GetChildCount() == before);
        return;
    }
    for (uint32 i = 0; i < set->GetSize() && i < 8; ++i) {
        cIKWWin* window = set->GetByIndexAsIKWWin(i);
        cJNString fragment;
        if (window == nullptr || !nKWScriptWriter::UnscriptIKWWin(window, fragment))
            continue;
        cIKWScriptableControlSet* again = world.service->ExecuteScriptString(fragment);
        CheckingTarget::Check(again != nullptr && again->GetSize() == 1);
        again->Release();
    }
    set->Release();
    CheckingTarget::Check(main->GetChildCount() == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    RunOnce(data, size, false);
    RunOnce(data, size, true);
    Build(data, size);
    return 0;
}

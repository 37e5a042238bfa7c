// UI scripts: reading script text with the interpreter (the tag words of the UI script service and
// the control vocabulary pushed for every window tag, a target that builds nothing), against a bare
// pass of the tokenizer over the same bytes; and building a dialog of 100 windows from its script
// through the UI script service, the windows being custom windows read with the common vocabulary.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/script/legacy/script_classes.h"
#include "ui/script/service/kw_ui_script_service.h"
#include "ui/script/service/ui_script_service_world.h"
#include "ui/script/terp/kw_script_terp.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/terp/script_structure_words.h"
#include "ui/script/terp/uncounted_script_target.h"

namespace {

// A dialog as the game's scripts are written: a panel, then its children, one window tag a line.
std::string DialogScript(int windows) {
    std::string text = "<LEGACY clsid=KWWinCustom iid=IKWWinCustom id=0x00001000 area=(0,0,400,300) "
                       "fillcolor=(40,60,80) caption=\"Dialog\" winflag_visible=yes winflag_moveable=yes>\n"
                       "<children>\n";
    for (int i = 1; i < windows; ++i)
        text += "  <LEGACY clsid=KWWinCustom iid=IKWWinCustom id=0x0000" + std::to_string(2000 + i) +
                " area=(" + std::to_string(i % 10 * 40) + "," + std::to_string(i / 10 * 30) + "," +
                std::to_string(i % 10 * 40 + 36) + "," + std::to_string(i / 10 * 30 + 26) +
                ") fillcolor=(200,200,200) caption=\"Item\" comments=\"row item\" winflag_visible=yes "
                "winflag_enabled=yes winflag_sortable=no winflag_pbuff=no>\n";
    return text + "</children>\n";
}

// Pushes the control vocabulary for window tags, as the service does, and builds nothing.
class ReadingTarget : public uiscripttest::UncountedScriptTarget {
public:
    explicit ReadingTarget(cIKWScriptVocab* vocab) : mVocab(vocab) {}
    bool ScriptBegin(cIKWScriptTerp*) override { return true; }
    bool ScriptEnd(cIKWScriptTerp*, bool) override { return true; }
    bool ScriptLiteral(cIKWScriptTerp*, cIKWString*) override { return true; }
    bool BeginExecuteTag(cIKWScriptTerp* terp, uint32 tag) override {
        mPushed = tag == uiscripttest::kLegacyWindowTag && terp->PushVocabulary(mVocab);
        return true;
    }
    bool EndExecuteTag(cIKWScriptTerp* terp, uint32) override {
        if (mPushed)
            terp->PopVocabulary();
        mPushed = false;
        return true;
    }
    bool ApplyProperty(cIKWScriptTerp*, uint32, cIKWVariant*) override { return true; }
    bool ScriptTag(cIKWScriptTerp*, uint32, tKWScriptParams& params) override {
        properties += params.size();
        return true;
    }
    size_t properties = 0;

private:
    cIKWScriptVocab* mVocab;
    bool mPushed = false;
};

void BM_ReadUIScript(benchmark::State& state) {
    std::string text;
    while (text.size() < (1u << 20))
        text += DialogScript(100);
    auto* terp = new cKWScriptTerp;
    terp->AddRef();
    uiscripttest::AddStructureWords(terp);
    auto* script = new cKWScriptVocab; // the run's own words, as the service pushes one
    terp->PushVocabulary(script);
    cKWScriptVocab* control = nKWScriptClasses::AcquireControlVocabulary();
    ReadingTarget target(control);
    terp->SetScriptTarget(&target);
    for (auto _ : state) {
        if (!terp->ExecuteScript(text.data(), text.size()))
            state.SkipWithError("the script did not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["properties"] = double(target.properties) / double(state.iterations());
    terp->SetScriptTarget(nullptr);
    terp->Release();
    nKWScriptClasses::ReleaseControlVocabulary();
}
BENCHMARK(BM_ReadUIScript);

// The lower bound: the tokenizer alone over the same bytes.
void BM_TokenizeUIScript(benchmark::State& state) {
    std::string text;
    while (text.size() < (1u << 20))
        text += DialogScript(100);
    for (auto _ : state) {
        cKWScriptLexer lexer(text.data(), text.size());
        std::string_view token;
        eScriptToken kind;
        bool inTag = false;
        size_t tokens = 0;
        while (lexer.Next(!inTag, token, kind)) {
            inTag = kind == eScriptToken::kOpen ? true : kind == eScriptToken::kClose ? false : inTag;
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenizeUIScript);

void BM_BuildDialogOf100Windows(benchmark::State& state) {
    uiscripttest::UIScriptServiceWorld world;
    cKWUIScriptService* service = world.service;
    const cJNString text(DialogScript(100).c_str());
    for (auto _ : state) {
        cIKWScriptableControlSet* set = service->ExecuteScriptString(text);
        state.PauseTiming();
        if (set == nullptr || set->GetSize() != 100)
            state.SkipWithError("the dialog was not built");
        if (set != nullptr)
            set->Release(); // the windows go with the set
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildDialogOf100Windows)->Unit(benchmark::kMillisecond);

} // namespace

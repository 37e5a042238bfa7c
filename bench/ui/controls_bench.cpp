// The standard controls: typing one character into a 100 KB text edit and painting it again (the
// goal is at most 1 ms: the lines are laid out again only until they meet the old layout, and only
// the visible lines are measured and drawn), in a wrapped and in an unwrapped edit; and painting
// one page of a list box of 1,000, 10,000 and 100,000 entries, which should cost the same for each
// count. Everything draws into a 32-bit screen in memory through the software engine, with DejaVu
// Sans. Typing at the end of a long single line measures how far the view moves on.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/controls/list_box.h"
#include "ui/controls/text/text_edit.h"

#include "ui/toolkit_bench_world.h"

namespace {

using benchtoolkit::BenchWorld;

// About 100 KB of prose in lines of about 60 characters.
std::string HundredKilobytes() {
    const std::string sentence = "The council votes on the new tram line to the harbour tonight. ";
    std::string text;
    int n = 0;
    while (text.size() < 100 * 1024) {
        text += sentence;
        if (++n % 2 == 0)
            text.back() = '\n';
    }
    return text;
}

void TypeIntoEdit(benchmark::State& state, bool wrapped) {
    BenchWorld world;
    using E = cKWWinTextEdit;
    auto* edit = new E(E::kEditable | E::kOpaque | E::kVScrollBar | E::kAllowUndo | (wrapped ? E::kWrapped : 0));
    edit->SetFont(world.font);
    edit->SetArea(cJNRect(10, 10, 610, 470));
    world.manager->GetMainWindow()->ChildAdd(edit);
    const std::string text = HundredKilobytes();
    edit->SetText(text.c_str(), uint32(text.size()), false);
    world.manager->KWSetFocus(edit);
    edit->SetInsertionIndex(uint32(text.size() / 2));
    edit->PutInsertionPositionInView();
    world.manager->Plot();
    for (auto _ : state) {
        edit->KWOnCharacter('x');
        world.manager->Plot();
    }
    state.counters["lines"] = double(edit->GetLineCount());
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_TypeOneCharacterInto100KBWrapped(benchmark::State& state) {
    TypeIntoEdit(state, true);
}
BENCHMARK(BM_TypeOneCharacterInto100KBWrapped)->Unit(benchmark::kMicrosecond);

void BM_TypeOneCharacterInto100KBUnwrapped(benchmark::State& state) {
    TypeIntoEdit(state, false);
}
BENCHMARK(BM_TypeOneCharacterInto100KBUnwrapped)->Unit(benchmark::kMicrosecond);

// Typing at the end of one long line in a single-line edit: the first visible character moves on
// until the caret stands in the left three quarters, over a line of 2,000 to 32,000 characters.
void BM_TypeAtTheEndOfALongSingleLine(benchmark::State& state) {
    BenchWorld world;
    using E = cKWWinTextEdit;
    auto* edit = new E(E::kEditable | E::kOpaque | E::kSingleLine);
    edit->SetFont(world.font);
    edit->SetArea(cJNRect(10, 10, 310, 30));
    world.manager->GetMainWindow()->ChildAdd(edit);
    world.manager->KWSetFocus(edit);
    const std::string text(size_t(state.range(0)), 'w');
    for (auto _ : state) {
        state.PauseTiming();
        edit->SetText(text.c_str(), uint32(text.size()), false);
        edit->SetInsertionIndex(0xffffffffu);
        state.ResumeTiming();
        edit->KWOnCharacter('x');
    }
    state.counters["first visible"] = double(edit->GetFirstVisibleCharacter());
}
BENCHMARK(BM_TypeAtTheEndOfALongSingleLine)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_ListBoxPagePaint(benchmark::State& state) {
    BenchWorld world;
    auto* box = new cKWWinListBox;
    box->SetFont(world.font);
    box->SetArea(cJNRect(10, 10, 310, 470));
    world.manager->GetMainWindow()->ChildAdd(box);
    const int32 count = int32(state.range(0));
    for (int32 i = 0; i < count; ++i)
        box->InsertString(cJNString(("Entry number " + std::to_string(i)).c_str()), -2, uint32(i));
    box->SetSelection(count / 2, false);
    world.manager->Plot();
    for (auto _ : state) {
        box->InvalidateSelfAndParents();
        world.manager->Plot();
    }
    state.counters["visible"] = double(box->GetVisibleLines());
}
BENCHMARK(BM_ListBoxPagePaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

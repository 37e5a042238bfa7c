#include "ui/script/legacy/script_classes.h"

#include <map>

#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/vocabularies/vocabulary_words.h"

namespace nKWScriptClasses {

namespace {

constexpr tKWScriptClassRow kRows[] = {
    {kFlatRectClass, kIFlatRect, "KWWinFlatRect"},
    {kTextClass, kIText, "KWWinText"},
    {kTextEditClass, kITextEdit, "KWWinTextEdit"},
    {kListBoxClass, kIListBox, "KWWinListBox"},
    {kLineInputClass, kILineInput, "KWWinLineInput"},
    {kComboClass, kICombo, "KWWinCombo"},
    {kButtonClass, kIButton, "KWWinBtn"},
    {kBMPClass, kIBMP, "KWWinBMP"},
    {kScrollbarClass, kIScrollbar, "KWWinScrollbar"},
    {kSliderClass, kISlider, "KWWinSlider"},
    {kOptGrpClass, kIOptGrp, "KWWinOptGrp"},
    {kSpinnerClass, kISpinner, "KWWinSpinner"},
    {kOutlineClass, kIOutline, "KWWinOutline"},
    {kTextTickerClass, kITextTicker, "KWWinTextTicker"},
    {kGenClass, kIGen, "KWWinGen"},
    {kFileBrowserClass, kIFileBrowser, "KWWinFileBrowser"},
    {kTreeViewClass, kITreeView, "KWWinTreeView"},
    {kFoldersClass, kIFolders, "KWWinFolders"},
    {kGridClass, kIGrid, "KWWinGrid"},
    {kCustomClass, kICustom, "KWWinCustom"},
    {kWinClass, kIWin, "KWWin"},
};

// The builders in the order that decides which class a shared word belongs to.
using tBuilder = void (*)(cKWScriptVocab&);
constexpr tBuilder kBuilders[] = {
    ControlVocabularyKWWinCommon,      ControlVocabularyKWWinFlatRect,  ControlVocabularyKWWinText,
    ControlVocabularyKWWinTextEdit,    ControlVocabularyKWWinListBox,   ControlVocabularyKWWinCombo,
    ControlVocabularyKWWinBtn,         ControlVocabularyKWWinBMP,       ControlVocabularyKWWinSlider,
    ControlVocabularyKWWinScrollbar,   ControlVocabularyKWWinLineInput, ControlVocabularyKWWinOptGrp,
    ControlVocabularyKWWinSpinner,     ControlVocabularyKWWinOutline,   ControlVocabularyKWWinTextTicker,
    ControlVocabularyKWWinFileBrowser, ControlVocabularyKWWinTreeView,  ControlVocabularyKWWinFolders,
    ControlVocabularyKWWinGrid,        ControlVocabularyKWWinCustom,    ControlVocabularyPQ3WinGen,
};

struct tJoined {
    tKWScriptInterpreter interpreter = nullptr;
    tKWScriptWriter writer = nullptr;
};

std::map<uint32, tJoined>& Joined() {
    static std::map<uint32, tJoined> joined;
    return joined;
}

cKWScriptVocab* gpControlVocab = nullptr;
uint32 gControlVocabHolders = 0;
tKWScriptWinProcSetter gWinProcSetter = nullptr;

} // namespace

std::span<const tKWScriptClassRow> Table() {
    return kRows;
}

const tKWScriptClassRow* RowOfClass(uint32 clsid) {
    for (const auto& row : kRows)
        if (row.clsid == clsid)
            return &row;
    return nullptr;
}

const tKWScriptClassRow* RowOfInterface(uint32 iid) {
    for (const auto& row : kRows)
        if (row.iid == iid)
            return &row;
    return nullptr;
}

uint32 InterfaceOfClass(uint32 clsid) {
    // The plain window has words but no entry in the class map.
    const tKWScriptClassRow* row = RowOfClass(clsid);
    return row != nullptr && row->clsid != kWinClass ? row->iid : 0;
}

uint32 FirstClassOfInterface(uint32 iid) {
    uint32 best = 0;
    bool found = false;
    for (const auto& row : kRows)
        if (row.iid == iid && row.clsid != kWinClass && (!found || row.clsid < best)) {
            best = row.clsid;
            found = true;
        }
    return best;
}

void RegisterInterpreter(uint32 iid, tKWScriptInterpreter interpreter) {
    Joined()[iid].interpreter = interpreter;
}

void RegisterWriter(uint32 iid, tKWScriptWriter writer) {
    Joined()[iid].writer = writer;
}

void RegisterWinProcSetter(tKWScriptWinProcSetter setter) {
    gWinProcSetter = setter;
}

tKWScriptWinProcSetter FindWinProcSetter() {
    return gWinProcSetter;
}

tKWScriptInterpreter FindInterpreter(uint32 iid) {
    auto it = Joined().find(iid);
    return it != Joined().end() ? it->second.interpreter : nullptr;
}

tKWScriptWriter FindWriter(uint32 iid) {
    auto it = Joined().find(iid);
    return it != Joined().end() ? it->second.writer : nullptr;
}

void BuildControlVocabulary(cKWScriptVocab& vocab) {
    for (tBuilder builder : kBuilders)
        builder(vocab);
}

// The holders are counted here, not through the vocabulary's own count: an interpreter that has
// the vocabulary pushed holds references of its own and may let go of it last.
cKWScriptVocab* AcquireControlVocabulary() {
    if (gpControlVocab == nullptr) {
        // Built whole before it is shared: one that ran out of memory half way would read every
        // later script with words missing, and build other windows than the scripts say. Out of
        // memory, nothing is kept and the failure goes on to the run.
        auto* vocab = new cKWScriptVocab;
        vocab->AddRef();
        try {
            BuildControlVocabulary(*vocab);
        } catch (...) {
            vocab->Release();
            throw;
        }
        gpControlVocab = vocab;
    }
    ++gControlVocabHolders;
    return gpControlVocab;
}

void ReleaseControlVocabulary() {
    if (gpControlVocab == nullptr || gControlVocabHolders == 0 || --gControlVocabHolders != 0)
        return;
    cKWScriptVocab* vocab = gpControlVocab;
    gpControlVocab = nullptr;
    vocab->Release();
}

namespace {
// Runs of two services may nest (a window one builds runs a script of the other's); the inner run
// shares the outer one's allowances.
uint32 gAllowanceDepth = 0;
uint64 gRowsLeft = 0, gWindowsLeft = 0, gNodesLeft = 0, gTextLeft = 0;

bool Take(uint64& left, uint64 count) {
    if (gAllowanceDepth == 0)
        return true;
    if (count > left)
        return false;
    left -= count;
    return true;
}
} // namespace

void OpenRunAllowances() {
    if (gAllowanceDepth++ == 0) {
        gRowsLeft = kRunRowAllowance;
        gWindowsLeft = kRunWindowAllowance;
        gNodesLeft = kRunNodeAllowance;
        gTextLeft = kRunTextAllowance;
    }
}

void CloseRunAllowances() {
    if (gAllowanceDepth > 0 && --gAllowanceDepth == 0)
        gRowsLeft = gWindowsLeft = gNodesLeft = gTextLeft = 0;
}

bool TakeRunRows(uint64 count) {
    return Take(gRowsLeft, count);
}

bool TakeRunWindows(uint64 count) {
    return Take(gWindowsLeft, count);
}

bool TakeRunNodes(uint64 count) {
    return Take(gNodesLeft, count);
}

bool TakeRunText(uint64 bytes) {
    return Take(gTextLeft, bytes);
}

} // namespace nKWScriptClasses

// The scriptable window classes: the class table (class and interface ids and their words, in the
// order the script writer names classes by), the shared control vocabulary that every window tag is
// read with, and the two maps through which a control's class joins the scripts: from interface id
// to the class's interpreter (which reads a tag into a window of that class) and to its writer
// (which writes such a window back).
//
// The words of every class are part of the script language and are always there, whether or not
// the class's code is in the program; a class's interpreter and writer are registered by the
// control's own code (ui/controls/) when its class is registered, so the script library includes no
// control header. A window tag whose interface has no interpreter is read by the common
// vocabulary alone.
#pragma once

#include <span>

#include "ui/script/terp/script_interfaces.h"

class cIKWWin;
class cIKWWinProc;
class cJNString;
class cKWScriptVocab;

// Reads one tag's properties into the window: pass 1 before the window's Init, pass 2 after it is
// attached. An interpreter first asks the window for its class's interface and does nothing
// without it.
using tKWScriptInterpreter = bool (*)(cIKWWin* window, const tKWScriptParams& params, bool firstPass);
// Appends the class's own keys of the window to `text` (the frame and the common keys are the
// writer's); does nothing when the window does not answer the class's interface.
using tKWScriptWriter = bool (*)(cIKWWin* window, cJNString& text);

// Gives a generic window the window procedure the script service holds (the reader's one exception
// to reading a window through its class's words).
using tKWScriptWinProcSetter = bool (*)(cIKWWin* window, cIKWWinProc* proc);

struct tKWScriptClassRow {
    uint32 clsid;
    uint32 iid;
    const char* name; // the class word; "I" + name is the interface word
};

namespace nKWScriptClasses {

// Ids of the classes of the table.
inline constexpr uint32 kFlatRectClass = 0xc2afa76e, kIFlatRect = 0xc2afa76f;
inline constexpr uint32 kTextClass = 0x00000592, kIText = 0x212cdc1f;
inline constexpr uint32 kTextEditClass = 0x231a1c58, kITextEdit = 0x231a1c57;
inline constexpr uint32 kListBoxClass = 0x00000598, kIListBox = 0x4132242b;
inline constexpr uint32 kLineInputClass = 0x21335c5a, kILineInput = 0x21335c59;
inline constexpr uint32 kComboClass = 0x0000059b, kICombo = 0x412ce496;
inline constexpr uint32 kButtonClass = 0x22ecfc47, kIButton = 0x00008810;
inline constexpr uint32 kBMPClass = 0x82fe68c4, kIBMP = 0xc12cea13;
inline constexpr uint32 kScrollbarClass = 0x61325a2e, kIScrollbar = 0x61325a2d;
inline constexpr uint32 kSliderClass = 0x21325208, kISlider = 0x21325207;
inline constexpr uint32 kOptGrpClass = 0xa1336cc1, kIOptGrp = 0xa1336cc0;
inline constexpr uint32 kSpinnerClass = 0x612ce0c4, kISpinner = 0x612ce0c3;
inline constexpr uint32 kOutlineClass = 0x4303e5b6, kIOutline = 0xe303e5ae;
inline constexpr uint32 kTextTickerClass = 0xe32f0b31, kITextTicker = 0x032f0b3c;
inline constexpr uint32 kGenClass = 0x4386d516, kIGen = 0x5386d516;
inline constexpr uint32 kFileBrowserClass = 0x1aa52ea4, kIFileBrowser = 0x3aa52e64;
inline constexpr uint32 kTreeViewClass = 0x3ae8bae1, kITreeView = 0x3ae8bad2;
inline constexpr uint32 kFoldersClass = 0x078e8055, kIFolders = 0xa13351b8;
inline constexpr uint32 kGridClass = 0xdaa6b9bf, kIGrid = 0xdaa6b9be;
inline constexpr uint32 kCustomClass = 0x478d1e6f, kICustom = 0x678d1e84;
inline constexpr uint32 kWinClass = 0xe2ba00ee, kIWin = 0x22ba0121;

// The 21 rows, the plain window last.
std::span<const tKWScriptClassRow> Table();
// The row of a class id or of an interface id; null when none.
const tKWScriptClassRow* RowOfClass(uint32 clsid);
const tKWScriptClassRow* RowOfInterface(uint32 iid);

// The class map: the interface of a scriptable class (0 when the class is none); the first class,
// by ascending class id, whose interface is `iid` (0 when none).
uint32 InterfaceOfClass(uint32 clsid);
uint32 FirstClassOfInterface(uint32 iid);

// A class joins the scripts: its interpreter and writer under its interface id. A later
// registration replaces an earlier one; null removes it.
void RegisterInterpreter(uint32 iid, tKWScriptInterpreter interpreter);
void RegisterWriter(uint32 iid, tKWScriptWriter writer);
void RegisterWinProcSetter(tKWScriptWinProcSetter setter);
tKWScriptWinProcSetter FindWinProcSetter();
tKWScriptInterpreter FindInterpreter(uint32 iid);
tKWScriptWriter FindWriter(uint32 iid);

// The shared control vocabulary, built by the first holder and forgotten when the last lets go (an
// interpreter that still has it pushed keeps its own reference). Each Acquire is matched by one
// Release; the vocabulary is the holders' for as long as they hold it (no reference is handed out).
cKWScriptVocab* AcquireControlVocabulary();
void ReleaseControlVocabulary();

// One script run's allowance of what its window tags make for each entry they list: rows given
// settings in runs (a grid keeps a record for every row of a run, so a short script could otherwise
// ask for millions), windows made for entries (an option group makes a button for each option
// and lays them all out again as each is added; tabbed folders may make a row for each folder, and
// a framed window a child for each colour bar and divider) and tree view nodes (a node goes in
// among its siblings, found and moved one by one, so that a tree of hundreds of thousands of nodes
// kept the game busy for minutes; and a node the script selects lays out the whole tree shown so
// far, so that 16384 nodes, each selected and each under the one before, held the game for a
// minute). The UI script service opens the allowances when a run begins and closes them at its
// end; a tag read outside a run counts against nothing but its own limits.
inline constexpr uint64 kRunRowAllowance = uint64(1) << 18;
inline constexpr uint64 kRunWindowAllowance = 1024;
inline constexpr uint64 kRunNodeAllowance = uint64(1) << 11;
// And the bytes of text the window tags of a run hand their windows: the texts written in the tags,
// every use of a word defined as a text, and every text resource loaded for them. A word defined
// once as a long text, or one long text resource, may be named by every window and list entry of a
// script, each taking a copy, so that a script of a few megabytes asked for a terabyte. A window tag
// whose texts go past the allowance fails the run; a text resource past it is not loaded, as if it
// were missing.
inline constexpr uint64 kRunTextAllowance = uint64(64) << 20;
void OpenRunAllowances();
void CloseRunAllowances();
// Take `count` from the open allowance: false, taking nothing, when fewer are left; true when no
// allowance is open.
bool TakeRunRows(uint64 count);
bool TakeRunWindows(uint64 count);
bool TakeRunNodes(uint64 count);
bool TakeRunText(uint64 bytes);
// Fills `vocab` with every class's words in the builders' order (the first registration of a word
// wins).
void BuildControlVocabulary(cKWScriptVocab& vocab);

} // namespace nKWScriptClasses

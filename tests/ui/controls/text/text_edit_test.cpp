// The text edit: typing (multi-byte characters assembled from their bytes), keys and their
// stepping over characters and words, the limit, undo and redo sequences, the clipboard (and the
// cleaning of what other programs put there), the notifications, line layout, position mapping,
// scrolling and the scroll bars. A fixed-advance font (8 pixels a character, 16 a line) makes
// every position plain arithmetic.
#include <SDL.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "framework/messages/kw_clipboard_manager.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "os/main_thread_timers.h"
#include "platform/loop/frame_loop.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_host.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Edit = cKWWinTextEdit;

constexpr uint32 kBackspace = 0x08, kLeft = 0x25, kRight = 0x27, kUp = 0x26, kDown = 0x28, kDelete = 0x2e;
constexpr uint32 kHome = 0x24, kEnd = 0x23;

const std::string kChanged = "parent " + std::to_string(Edit::kNotifyChanged);

// A parent that notes the edit's notifications (their kind is the notification id).
class NoteParent : public cKWWin {
public:
    explicit NoteParent(WinJournal& journal) : mJournal(journal) {}
    bool DoMessage(cKWMessage& m) override {
        if (m.type >= Edit::kNotifyReturn && m.type <= Edit::kNotifyGotFocus) {
            mJournal.push_back("parent " + std::to_string(m.type) + " " + std::to_string(m.data2));
            return true;
        }
        if (m.type == kKeyDown)
            mJournal.push_back("parent key " + std::to_string(m.data1));
        return cKWWin::DoMessage(m);
    }

private:
    WinJournal& mJournal;
};

class TextEdit : public ControlsWorld {
protected:
    TextEdit() {
        clipboards = new cKWClipboardManager;
        fw->AddSystemService(clipboards);
        clipboards->Init();
        parent = new NoteParent(journal);
        parent->SetArea(cJNRect(0, 0, 320, 240));
        Main()->ChildAdd(parent);
        font = new uitest::FixedFont(8, 16, 12);
        edit = Make(Edit::kEditable | Edit::kAllowUndo | Edit::kEnableClipboard | Edit::kNotifyOnChange |
                    Edit::kOpaque);
    }
    ~TextEdit() override {
        Main()->ChildDeleteAll();
        clipboards->Shutdown();
        fw->RemoveSystemService(clipboards);
    }
    // An edit of 200 x 96 (six lines) at (10, 10) of the parent, with the focus.
    Edit* Make(uint32 style, cJNRect area = cJNRect(10, 10, 210, 106)) {
        auto* e = new Edit(style);
        e->SetFont(font);
        e->SetTextGutterX(0);
        e->SetArea(area);
        EXPECT_TRUE(parent->ChildAdd(e));
        manager->KWSetFocus(e);
        journal.clear();
        return e;
    }
    std::string Text() { return edit->Text(); }
    uint32 Caret() { return edit->GetInsertionIndex(); }
    std::pair<uint32, uint32> Selection() {
        uint32 a = 0, e = 0;
        edit->GetSelection(a, e);
        return {a, e};
    }
    int Changes() {
        int n = 0;
        for (const std::string& e : journal)
            n += e.rfind(kChanged, 0) == 0 ? 1 : 0;
        return n;
    }

    cJNAutoRefCount<cKWClipboardManager> clipboards;
    NoteParent* parent = nullptr;
    cJNAutoRefCount<uitest::FixedFont> font;
    Edit* edit = nullptr;
};

TEST_F(TextEdit, AMultiByteCharacterIsInsertedOnceItsLastByteArrives) {
    Type("a");
    Type("\xe2\x82");
    EXPECT_EQ(Text(), "a") << "waiting for the third byte";
    Type("\xac");
    EXPECT_EQ(Text(), "a\xe2\x82\xac");
    EXPECT_EQ(Caret(), 4u);
    EXPECT_EQ(Changes(), 2);
    Type("\xc3\xa9z"); // é z
    EXPECT_EQ(Text(), "a\xe2\x82\xac\xc3\xa9z");
    // A lead byte followed by a byte that cannot follow: the pending bytes go, nothing is inserted.
    Type("\xe2x");
    EXPECT_EQ(Text(), "a\xe2\x82\xac\xc3\xa9z");
    Type("\x01");
    EXPECT_EQ(Text(), "a\xe2\x82\xac\xc3\xa9z") << "control bytes are swallowed";
}

TEST_F(TextEdit, KeysStepOverWholeCharactersAndWords) {
    edit->SetText(cJNString("ab \xe2\x82\xac\xc3\xa9 cd  ef\ngh"), false);
    struct Step {
        uint32 key;
        uint32 flags;
        uint32 caret;
    };
    // From the end (caret 17), byte offsets: a0 b1 _2 €3-5 é6-7 _8 c9 d10 _11 _12 e13 f14 \n15 g16 h17.
    edit->SetInsertionIndex(0xffffffff);
    const Step steps[] = {
        {kLeft, 0, 17},        {kHome, 0, 16},         {kLeft, 0, 15},   {kLeft, 0, 14},
        {kLeft, kFlagControl, 13}, {kLeft, kFlagControl, 9}, {kLeft, kFlagControl, 3}, {kRight, 0, 6},
        {kRight, 0, 8},        {kLeft, 0, 6},          {kLeft, 0, 3},    {kLeft, kFlagControl, 0},
        {kRight, kFlagControl, 3}, {kRight, kFlagControl, 9}, {kEnd, 0, 15}, {kRight, kFlagAlt, 15},
        {kHome, kFlagControl, 0}, {kEnd, kFlagControl, 18}, {kRight, 0, 18},
    };
    // The first step: Left from 18 reaches 17.
    for (const Step& s : steps) {
        Press(s.key, s.flags);
        EXPECT_EQ(Caret(), s.caret) << "key " << s.key << " flags " << s.flags;
    }
    EXPECT_EQ(Sounds(), (std::vector<uint32>{})) << "no sound ids are set";
    edit->SetSoundID(2, 77);
    Press(kRight);
    EXPECT_EQ(Sounds(), (std::vector<uint32>{77})) << "against the end: sound 2";
    EXPECT_FALSE(edit->SetSoundID(4, 1));

    // Shift keeps the anchor; a plain move collapses.
    edit->SetInsertionIndex(8);
    Press(kLeft, kFlagShift);
    Press(kLeft, kFlagShift);
    EXPECT_EQ(Selection(), std::make_pair(8u, 3u));
    Press(kRight);
    EXPECT_EQ(Selection(), std::make_pair(6u, 6u));
}

// Editing and moving keys need an editable edit, and page keys a multi-line one: elsewhere they
// change nothing, move nothing and sound nothing, and the key is still taken.
TEST_F(TextEdit, KeysThatTheEditsKindDoesNotTakeDoNothing) {
    const uint32 kPageUp = 0x21, kPageDown = 0x22;
    struct Case {
        const char* name;
        uint32 style;
        uint32 key, flags;
    } cases[] = {
        {"read-only Backspace", 0, kBackspace, 0},
        {"read-only Delete", 0, kDelete, 0},
        {"read-only Left", 0, kLeft, 0},
        {"read-only End", 0, kEnd, 0},
        {"read-only Page Down", 0, kPageDown, 0},
        {"read-only paste", Edit::kEnableClipboard, 0x56, kFlagControl},
        {"read-only undo", Edit::kAllowUndo, 0x5a, kFlagControl},
        {"single-line Page Up", Edit::kEditable | Edit::kSingleLine, kPageUp, 0},
        {"single-line Page Down", Edit::kEditable | Edit::kSingleLine, kPageDown, kFlagShift},
    };
    clipboards->SetClipboardText(cJNString("pasted"), true, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit* e = Make(c.style | Edit::kNotifyOnChange);
        for (uint32 slot = 0; slot < 4; ++slot)
            e->SetSoundID(slot, 90 + slot);
        e->SetText(cJNString("abc def"), false);
        e->SetInsertionIndex(3);
        Sounds().clear();
        journal.clear();
        EXPECT_TRUE(Press(c.key, c.flags));
        EXPECT_EQ(e->Text(), "abc def");
        EXPECT_EQ(e->GetInsertionIndex(), 3u);
        uint32 anchor = 0, end = 0;
        e->GetSelection(anchor, end);
        EXPECT_EQ(anchor, end) << "nothing selected";
        EXPECT_EQ(Sounds(), (std::vector<uint32>{}));
        EXPECT_EQ(journal, (WinJournal{}));
        parent->ChildDelete(e);
    }
}

// The line-and-column forms convert through the same mapping as GetIndexFromLineAndColumn; the
// two-position removal takes whichever position comes first.
TEST_F(TextEdit, LineAndColumnFormsOfInsertAndRemove) {
    cIKWWinTextEditControl* face = edit;
    face->SetText("one\ntwo\nthree", 13, false);
    EXPECT_EQ(face->InsertText("X", 1, 1, 2), 1u);
    EXPECT_EQ(Text(), "one\ntwXo\nthree");
    EXPECT_EQ(face->InsertText("Y", 1, 9, 0), 1u) << "a line past the last is the last";
    EXPECT_EQ(Text(), "one\ntwXo\nYthree");

    cJNString removed;
    EXPECT_EQ(face->RemoveText(2, 1, 3, &removed), 3u);
    EXPECT_EQ(std::string(removed.Data(), removed.Strlen()), "thr");
    EXPECT_EQ(Text(), "one\ntwXo\nYee");
    EXPECT_EQ(face->RemoveText(1, 3, 0, 1, &removed), 6u) << "the later position given first";
    EXPECT_EQ(std::string(removed.Data(), removed.Strlen()), "ne\ntwX");
    EXPECT_EQ(Text(), "oo\nYee");
    EXPECT_EQ(face->RemoveText(0, 1, 0, 1, &removed), 0u) << "two equal positions remove nothing";
    EXPECT_EQ(face->RemoveChar(0, false, &removed), true);
    EXPECT_EQ(std::string(removed.Data(), removed.Strlen()), "o");

    char buffer[8] = "-------";
    uint32 length = 3;
    EXPECT_TRUE(face->GetText(buffer, length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(buffer), "o\nY----") << "at most the length given, nothing written past it";
    length = 100;
    EXPECT_TRUE(face->GetText(buffer, length));
    EXPECT_EQ(length, 5u) << "the count is cut to the text";
    EXPECT_EQ(std::string(buffer, length), "o\nYee");

    cJNAutoRefCount<cIKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(2, 2, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    EXPECT_TRUE(face->SetBackgroundImage(image.get(), false));
    cIKWBuffer* got = nullptr;
    bool edge = true;
    EXPECT_TRUE(face->GetBackgroundImage(got, edge));
    EXPECT_EQ(got, image.get());
    EXPECT_FALSE(edge);
}

TEST_F(TextEdit, ColoursGivenAsAColourRecordAreTheSamePackedColours) {
    cIKWWinTextEditControl* face = edit;
    EXPECT_TRUE(face->SetColor(Edit::kColorHighlightedText, cJNColor(0xff112233)));
    uint32 packed = 0;
    ASSERT_TRUE(face->GetColor(Edit::kColorHighlightedText, packed));
    EXPECT_EQ(packed, 0xff112233u);
    EXPECT_TRUE(face->SetColor(Edit::kColorText, 0xff445566u));
    cJNColor color;
    ASSERT_TRUE(face->GetColor(Edit::kColorText, color));
    EXPECT_EQ(color.value, 0xff445566u);
    EXPECT_FALSE(face->SetColor(static_cast<Edit::ColorIndex>(6), cJNColor(1)));
}

// An opaque edit's background image is tiled from its top-left corner, or with the edge flag drawn
// as a frame whose corner cell is the image's top-left third: the far corner then shows the image's
// far corner. An edit of 25 x 25 over a 6 x 6 image tells the two apart at its last pixel.
TEST_F(TextEdit, TheBackgroundImageIsTiledOrFramed) {
    constexpr uint32 kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu;
    cJNAutoRefCount<cIKWBuffer> image(new cKWBuffer);
    ASSERT_TRUE(image->Init(6, 6, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    image->Fill(kBlue, nullptr);
    image->SetPixel(0, 0, kRed);
    image->SetPixel(5, 5, kGreen);
    image->SetPixel(0, 5, kWhite);
    image->SetPixel(5, 0, kWhite);
    for (const bool edge : {false, true}) {
        SCOPED_TRACE(edge ? "framed" : "tiled");
        Edit* e = Make(Edit::kOpaque, cJNRect(20, 20, 45, 45));
        manager->KWSetFocus(nullptr);
        EXPECT_TRUE(e->SetBackgroundImage(image.get(), edge));
        manager->Plot();
        // Pixels of the edit, whose parent covers the screen from its corner.
        const auto at = [&](int32 x, int32 y) { return screen.Pixel(20 + x, 20 + y) | 0xff000000u; };
        EXPECT_EQ(at(0, 0), kRed);
        EXPECT_EQ(at(1, 1), kBlue);
        EXPECT_EQ(at(24, 24), edge ? kGreen : kRed) << "the far corner";
        EXPECT_EQ(at(6, 6), edge ? kBlue : kRed) << "inside: the tiling starts again every 6 pixels";
        parent->ChildDelete(e);
    }
}

TEST_F(TextEdit, BackspaceAndDeleteRemoveWholeCharactersAndReportOnlyRealChanges) {
    edit->SetSoundID(1, 11);
    Type("x\xc3\xa9y");
    edit->SetInsertionIndex(3);
    journal.clear();
    Press(kBackspace);
    EXPECT_EQ(Text(), "xy");
    EXPECT_EQ(Caret(), 1u);
    Press(kDelete);
    EXPECT_EQ(Text(), "x");
    EXPECT_EQ(Changes(), 2);
    Press(kDelete);
    Press(kHome);
    Press(kBackspace);
    EXPECT_EQ(Text(), "x");
    EXPECT_EQ(Sounds(), (std::vector<uint32>{11, 11})) << "nothing to delete at either end";
    EXPECT_EQ(Changes(), 2) << "and nothing reported";
    // Cut with an empty selection deletes the character after the caret.
    Press(0x58, kFlagControl);
    EXPECT_EQ(Text(), "");
}

// A text the game sets from a player's file or an old save may hold bytes that are not UTF-8: a
// follow byte with no character to lead it is a character of one byte for the caret and the erasing
// keys, and a character before such bytes stays where it is.
TEST_F(TextEdit, StrayFollowBytesAreSteppedOverAndErasedOneAtATime) {
    struct Case {
        const char* text;
        std::vector<std::string> afterEachBackspace;
    };
    const Case cases[] = {
        {"hello\x80", {"hello", "hell"}},
        {"a\x80\x80", {"a\x80", "a", ""}},
        {"\xc3\xa9\x80", {"\xc3\xa9", ""}},
        {"x\xe2\x82\xac\x82\xac", {"x\xe2\x82\xac\x82", "x\xe2\x82\xac", "x"}},
        {"h\xc3\xa9", {"h", ""}}, // whole characters as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        edit->SetText(cJNString(c.text), false);
        const uint32 length = uint32(std::strlen(c.text));
        // Left from the end stands on every character's first byte in turn, as Backspace erases.
        edit->SetInsertionIndex(length);
        for (const std::string& after : c.afterEachBackspace) {
            Press(kLeft);
            EXPECT_EQ(Caret(), uint32(after.size()));
        }
        edit->SetInsertionIndex(length);
        for (const std::string& after : c.afterEachBackspace) {
            Press(kBackspace);
            EXPECT_EQ(Text(), after);
            EXPECT_EQ(Caret(), uint32(after.size()));
        }
    }
}

// A lead byte whose follow bytes are cut short before a plain letter is one character of the bytes
// there: Right from the front stops before the letter, Left from the letter goes to the front at
// once and Delete leaves the letter. The lead byte's length was taken whole: Right stepped over the
// letter, Left stopped inside the stray bytes and Delete erased the letter with them.
TEST_F(TextEdit, RightAndDeleteOverACutShortSequenceLeaveTheLetterAfterIt) {
    for (const std::string& text : {std::string("\xe2\x82" "a"), std::string("\xf0\x9f\x98" "ab")}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const uint32 cut = uint32(text.find('a'));
        edit->SetText(cJNString(text.c_str()), false);
        edit->SetInsertionIndex(0);
        Press(kRight);
        EXPECT_EQ(Caret(), cut);
        edit->SetInsertionIndex(cut);
        Press(kLeft);
        EXPECT_EQ(Caret(), 0u) << "Left from the letter goes over the stray bytes at once";
        Press(kDelete);
        EXPECT_EQ(Text(), text.substr(cut));
    }
}

// Byte positions given from outside that fall inside a multi-byte character go to its start, so
// typing or inserting there keeps the text UTF-8; typing inside "é" split it.
TEST_F(TextEdit, PositionsInsideACharacterGoToItsStart) {
    const std::string text = "a\xc3\xa9z\n\xe2\x82\xac" "b"; // a é z, then € b on the second line
    const struct {
        const char* name;
        std::function<void()> place;
        uint32 caret;
        bool selects;
        uint32 anchor;
        const char* typed; // after typing 'y' there
    } cases[] = {
        {"insertion index", [&] { edit->SetInsertionIndex(2); }, 1, true, 1, "ay\xc3\xa9z\n\xe2\x82\xac" "b"},
        {"line and column", [&] { edit->SetInsertionLineAndColumn(1, 2); }, 5, false, 0,
         "a\xc3\xa9z\ny\xe2\x82\xac" "b"},
        {"selection ends", [&] { edit->SetSelection(2, 7); }, 5, true, 1, "ay\xe2\x82\xac" "b"},
        {"selection backwards", [&] { edit->SetSelection(6, 0); }, 0, true, 5, "y\xe2\x82\xac" "b"},
    };
    for (const auto& c : cases) {
        edit->SetText(cJNString(text.c_str()), false);
        c.place();
        EXPECT_EQ(Caret(), c.caret) << c.name;
        if (c.selects)
            EXPECT_EQ(Selection(), std::make_pair(c.anchor, c.caret)) << c.name;
        Type("y");
        EXPECT_EQ(Text(), c.typed) << c.name;
    }
    edit->SetText(cJNString(text.c_str()), false);
    EXPECT_EQ(edit->InsertText("y", 1, 6), 1u);
    EXPECT_EQ(Text(), "a\xc3\xa9z\ny\xe2\x82\xac" "b") << "an insert inside the euro sign goes before it";
}

TEST_F(TextEdit, RemoveCharPastTheEndTakesTheLastWholeCharacter) {
    edit->SetText(cJNString("a\xe2\x82\xac"), false);
    cJNString removed;
    EXPECT_TRUE(edit->RemoveChar(10, true, &removed));
    EXPECT_EQ(Text(), "a") << "the euro sign goes whole, not its last byte";
    EXPECT_EQ(std::string(removed.Data(), removed.Strlen()), "\xe2\x82\xac");
    EXPECT_TRUE(edit->RemoveChar(1, false, nullptr));
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(edit->RemoveChar(0, true, nullptr)) << "nothing left";
}

TEST_F(TextEdit, UndoAndRedoSequences) {
    edit->SetText(cJNString("one xyz two"), false);
    edit->SetSelection(4, 7);
    const auto before = Selection();
    edit->InsertTextHighLevel("ab", 2);
    EXPECT_EQ(Text(), "one ab two");
    Press(0x5a, kFlagControl);
    EXPECT_EQ(Text(), "one xyz two");
    EXPECT_EQ(Selection(), before) << "the caret and the selection of before";
    Press(0x59, kFlagControl);
    EXPECT_EQ(Text(), "one ab two");

    // Typed keys make one step each; undo walks them back, redo forward again.
    edit->SetText(cJNString(""), false);
    Type("hi");
    Press(kBackspace);
    Type("o");
    EXPECT_EQ(Text(), "ho");
    const char* expected[] = {"h", "hi", "h", ""};
    for (const char* e : expected) {
        EXPECT_TRUE(edit->Undo());
        EXPECT_EQ(Text(), e);
    }
    edit->SetSoundID(3, 33);
    Press(0x5a, kFlagControl);
    EXPECT_EQ(Sounds().back(), 33u) << "nothing left to undo";
    for (const char* e : {"h", "hi", "h", "ho"}) {
        EXPECT_TRUE(edit->Redo());
        EXPECT_EQ(Text(), e);
    }
    EXPECT_FALSE(edit->Redo());
    edit->Undo();
    Type("x");
    EXPECT_EQ(edit->RedoCount(), 0u) << "a new step empties the redo list";
}

// "allowundo" turned off and on again: the steps of before survive when nothing was typed in
// between; a change made while it was off goes unrecorded, and the steps before it go with it
// (undoing them would make a text the field never held).
TEST_F(TextEdit, StepsBeforeAnUnrecordedChangeAreNotUndone) {
    Type("ab");
    edit->ClearFlag(Edit::kAllowUndo);
    edit->SetFlag(Edit::kAllowUndo);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Text(), "a");
    EXPECT_TRUE(edit->Redo());
    EXPECT_EQ(Text(), "ab");

    edit->Undo(); // one step on the redo list too
    for (const char* change : {"type", "backspace"}) {
        SCOPED_TRACE(change);
        edit->SetText(cJNString(""), false);
        Type("ab");
        edit->Undo();
        edit->ClearFlag(Edit::kAllowUndo);
        if (std::string(change) == "type")
            Type("c");
        else
            Press(kBackspace);
        const std::string now = Text();
        edit->SetFlag(Edit::kAllowUndo);
        EXPECT_FALSE(edit->Undo());
        EXPECT_FALSE(edit->Redo());
        EXPECT_EQ(Text(), now);
    }
}

// An owner that keeps the field's value (a name, a number it checks) learns it from the change
// notices: an undo or a redo that changes the text sends one as typing does, and one that changes
// nothing (a character typed over itself, nothing left to undo) sends none.
TEST_F(TextEdit, UndoAndRedoReportTheChangesTheyMake) {
    Type("ab");
    Press(kBackspace);
    journal.clear();
    for (uint32 key : {0x5au, 0x5au, 0x59u}) {
        const std::string before = Text();
        Press(key, kFlagControl);
        EXPECT_NE(Text(), before);
    }
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Changes(), 3);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Changes(), 4) << "called by the program too";

    edit->SetText(cJNString("a"), false);
    edit->SetFlag(Edit::kAllowInsert);
    Press(0x2d); // overwrite
    edit->SetInsertionIndex(0);
    Type("a");
    journal.clear();
    EXPECT_TRUE(edit->Undo());
    EXPECT_TRUE(edit->Redo());
    EXPECT_EQ(Text(), "a");
    EXPECT_FALSE(edit->Redo());
    EXPECT_EQ(Changes(), 0);
}

TEST_F(TextEdit, AnInsertThatDoesNotFitLeavesAnUndoableDeletion) {
    edit->SetText(cJNString("abcdef"), false);
    edit->SetMaximumTextToAllow(6);
    edit->SetSelection(1, 3);
    // "\n\n" in a multi-line edit fits; make it not fit: the limit is the text's length after the
    // selection goes, and a three-character insert is cut to whole characters that fit.
    edit->SetMaximumTextToAllow(4);
    edit->InsertTextHighLevel("\xe2\x82\xac", 3);
    EXPECT_EQ(Text(), "adef") << "the selection went, the euro sign did not fit";
    ASSERT_EQ(edit->UndoCount(), 1u);
    edit->Undo();
    EXPECT_EQ(Text(), "abcdef") << "undo gives the selection back";
    EXPECT_EQ(Selection(), std::make_pair(1u, 3u));
    edit->Redo();
    EXPECT_EQ(Text(), "adef");
}

TEST_F(TextEdit, TheLimitIsNeverExceeded) {
    edit->SetSoundID(1, 5);
    edit->SetMaximumTextToAllow(5);
    edit->SetText(cJNString("abcdefgh"), true);
    EXPECT_EQ(Text(), "abcde") << "plain ASCII keeps exactly the limit";
    EXPECT_EQ(Caret(), 0u);
    EXPECT_EQ(Changes(), 1);
    edit->SetText(cJNString("ab\xe2\x82\xac\xe2\x82\xac"), false);
    EXPECT_EQ(Text(), "ab\xe2\x82\xac") << "whole characters up to the limit, none past it";
    edit->SetInsertionIndex(5);
    Type("z");
    EXPECT_EQ(Text(), "ab\xe2\x82\xac");
    EXPECT_EQ(Sounds(), (std::vector<uint32>{5, 5, 5}));
}

TEST_F(TextEdit, TheClipboardCarriesCleanUtf8) {
    edit->SetText(cJNString("copy me"), false);
    edit->SetSelection(0, 4);
    Press(0x43, kFlagControl);
    cJNString held;
    ASSERT_TRUE(clipboards->GetClipboardText(held, 0));
    EXPECT_EQ(held.str(), "copy");
    edit->SetInsertionIndex(0xffffffff);
    Press(0x56, kFlagControl);
    EXPECT_EQ(Text(), "copy mecopy");

    // What another program put there: a stray follow byte, a cut sequence, CR LF and a NUL.
    const char raw[] = "a\x80" "b\r\nc\xe2\x82" "d\0e";
    clipboards->SetClipboardText(cJNString(raw, sizeof raw - 1), true, 0);
    edit->SetText(cJNString(""), false);
    Press(0x56, kFlagControl);
    EXPECT_EQ(Text(), "a\xef\xbf\xbd" "b\nc\xef\xbf\xbd\xef\xbf\xbd" "de");
    // Whole characters come through, of four bytes too (an emoji, kept as typing keeps it); a
    // surrogate written as UTF-8 and a five-byte form name no character and become one U+FFFD each.
    clipboards->SetClipboardText(
        cJNString("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!\xed\xa0\xbd\xf8\x88\x80\x80\x80."), true, 0);
    edit->SetText(cJNString(""), false);
    Press(0x56, kFlagControl);
    EXPECT_EQ(Text(), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80!\xef\xbf\xbd\xef\xbf\xbd.");
    // Copied out and pasted back, a name with one is the same name.
    edit->SetText(cJNString("Smile \xf0\x9f\x98\x80 Town"), false);
    edit->SetSelection(0, 15);
    Press(0x43, kFlagControl);
    edit->SetText(cJNString(""), false);
    Press(0x56, kFlagControl);
    EXPECT_EQ(Text(), "Smile \xf0\x9f\x98\x80 Town");

    // A password field copies nothing.
    Edit* secret = Make(Edit::kEditable | Edit::kEnableClipboard | Edit::kPasswordMode, cJNRect(10, 120, 210, 140));
    clipboards->SetClipboardText(cJNString("kept"), true, 0);
    secret->SetText(cJNString("hunter2"), false);
    secret->SetSelection(0, 7);
    Press(0x43, kFlagControl);
    clipboards->GetClipboardText(held, 0);
    EXPECT_EQ(held.str(), "kept");
    EXPECT_TRUE(secret->IsFlagSet(Edit::kSingleLine)) << "a password field is one line";
}

// Cut deletes only what reached the clipboard: a copy the clipboard refuses leaves the selection
// in the text, with the failure sound. Where no copy is tried (no clipboard service, a password
// field) Cut deletes as Delete does.
TEST_F(TextEdit, CutKeepsTheSelectionWhenTheClipboardRefusesIt) {
    edit->SetSoundID(1, 7);
    edit->SetText(cJNString("keep this"), false);
    edit->SetSelection(0, 5);
    ASSERT_TRUE(clipboards->RemoveClipboard(uint32(0)));
    Press(0x58, kFlagControl);
    EXPECT_EQ(Text(), "keep this");
    EXPECT_EQ(Selection(), std::make_pair(0u, 5u));
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(Sounds(), (std::vector<uint32>{7}));
    Press(0x5a, kFlagControl);
    EXPECT_EQ(Text(), "keep this") << "nothing to undo";

    // A password field copies nothing, and Cut deletes.
    Edit* secret = Make(Edit::kEditable | Edit::kEnableClipboard | Edit::kPasswordMode, cJNRect(10, 120, 210, 140));
    secret->SetText(cJNString("hunter2"), false);
    secret->SetSelection(0, 6);
    Press(0x58, kFlagControl);
    EXPECT_EQ(secret->Text(), "2");

    // No clipboard service at all: the same.
    fw->RemoveSystemService(clipboards);
    Edit* bare = Make(Edit::kEditable | Edit::kEnableClipboard, cJNRect(10, 150, 210, 170));
    fw->AddSystemService(clipboards);
    bare->SetText(cJNString("gone"), false);
    bare->SetSelection(0, 4);
    Press(0x58, kFlagControl);
    EXPECT_EQ(bare->Text(), "");
}

// Cut pressed while the mouse still holds a drag: the copy waits for no capture, so nothing reaches
// the clipboard, and the text selected so far stays. Let go, the same keys cut it.
TEST_F(TextEdit, CutDuringADragKeepsTheText) {
    edit->SetText(cJNString("drag me about"), false);
    clipboards->SetClipboardText(cJNString("before"), true, 0);
    Route(Mouse(kMouseDownL, 12, 13, kFlagLeftButton));
    Route(Mouse(kMouseMove, 60, 13, kFlagLeftButton));
    ASSERT_TRUE(edit->KWAmCapturing());
    const auto selected = Selection();
    ASSERT_NE(selected.first, selected.second);
    Press(0x58, kFlagControl);
    EXPECT_EQ(Text(), "drag me about");
    cJNString held;
    ASSERT_TRUE(clipboards->GetClipboardText(held, 0));
    EXPECT_EQ(held.str(), "before");
    Route(Mouse(kMouseUpL, 60, 13));
    ASSERT_EQ(Selection(), selected);
    Press(0x58, kFlagControl);
    ASSERT_TRUE(clipboards->GetClipboardText(held, 0));
    EXPECT_EQ(held.str() + Text(), "drag me about");
}

// A text copied with the line break before it (a whole line taken from another program) is pasted
// into a one-line edit without its line breaks, like any other: only a typed Return inserts nothing.
TEST_F(TextEdit, PastingALineThatStartsWithALineBreakIntoASingleLineEdit) {
    Edit* line = Make(Edit::kEditable | Edit::kSingleLine | Edit::kEnableClipboard | Edit::kAllowUndo,
                      cJNRect(10, 120, 210, 140));
    line->SetSoundID(0, 9);
    line->SetText(cJNString("old name"), false);
    line->SetSelection(0, 8);
    clipboards->SetClipboardText(cJNString("\r\nNew Town\r\n"), true, 0);
    Press(0x56, kFlagControl);
    EXPECT_EQ(line->Text(), "New Town");
    EXPECT_EQ(Sounds(), (std::vector<uint32>{9})) << "the text was cleaned";
    Press(0x5a, kFlagControl);
    EXPECT_EQ(line->Text(), "old name");

    // Return typed there still inserts nothing and only collapses the selection.
    line->SetSelection(0, 3);
    Type("\r");
    EXPECT_EQ(line->Text(), "old name");
    EXPECT_EQ(line->GetInsertionIndex(), 3u);
}

TEST_F(TextEdit, EscapeInAReadOnlyEditCopiesOnlyWhatCIsAllowedTo) {
    struct Case {
        const char* what;
        uint32 style;
        const char* held;
    };
    const Case cases[] = {
        {"clipboard allowed", Edit::kEnableClipboard, "secr"},
        {"no clipboard", 0, "kept"},
        {"a password field", Edit::kEnableClipboard | Edit::kPasswordMode, "kept"},
    };
    for (const Case& c : cases) {
        Edit* e = Make(c.style, cJNRect(10, 120, 210, 140));
        e->SetText(cJNString("secret"), false);
        e->SetSelection(0, 4);
        clipboards->SetClipboardText(cJNString("kept"), true, 0);
        Press(0x1b);
        cJNString held;
        clipboards->GetClipboardText(held, 0);
        EXPECT_EQ(held.str(), c.held) << c.what;
    }
}

TEST_F(TextEdit, ASingleLineEditDropsNewlinesAndScrollsToKeepTheCaretInView) {
    Edit* line = Make(Edit::kEditable | Edit::kSingleLine | Edit::kEnableClipboard, cJNRect(10, 120, 90, 140));
    line->SetSoundID(0, 9);
    clipboards->SetClipboardText(cJNString("two\nlines"), true, 0);
    Press(0x56, kFlagControl);
    EXPECT_EQ(line->Text(), "twolines");
    EXPECT_EQ(Sounds(), (std::vector<uint32>{9})) << "the text was cleaned";
    // 80 pixels show 10 characters; typing past the edge scrolls the caret into the left three
    // quarters.
    line->SetText(cJNString(""), false);
    Type("0123456789");
    EXPECT_EQ(line->GetFirstVisibleCharacter(), 0u);
    Type("a");
    EXPECT_GT(line->GetFirstVisibleCharacter(), 0u);
    int32 x = 0, y = 0;
    line->GetPositionFromLineAndColumn(0, 11, x, y);
    EXPECT_LT(x, 60) << "caret x " << x;
}

TEST_F(TextEdit, TypingAtTheEndOfALongSingleLineShowsItsLastCharacters) {
    Edit* line = Make(Edit::kEditable | Edit::kSingleLine, cJNRect(10, 120, 90, 140));
    line->SetText(cJNString(std::string(3000, 'w').c_str()), false);
    line->SetInsertionIndex(0xffffffffu);
    Type("x");
    // 80 pixels: the caret after character 3001 stands below 60, seven characters in.
    EXPECT_EQ(line->GetFirstVisibleCharacter(), 3001u - 7);
    int32 x = 0, y = 0;
    line->GetPositionFromLineAndColumn(0, 3001, x, y);
    EXPECT_EQ(x, 7 * 8);
    // Home and back to the end: the view follows the caret both ways.
    Press(kHome);
    EXPECT_EQ(line->GetFirstVisibleCharacter(), 0u);
    Press(kEnd);
    EXPECT_EQ(line->GetFirstVisibleCharacter(), 3001u - 7);
}

TEST_F(TextEdit, LinesPositionsAndTheMouse) {
    edit->SetText(cJNString("first line\nsecond\n"), false);
    EXPECT_EQ(edit->GetLineCount(), 3u) << "a final newline makes an empty last line";
    uint32 line = 9, column = 9;
    edit->GetLineAndColumnFromIndex(line, column, 18);
    EXPECT_EQ(line, 2u);
    EXPECT_EQ(column, 0u);
    // Screen (10 + x, 10 + y): clicks right of a line's end land before its newline.
    Click(10 + 150, 10 + 3);
    EXPECT_EQ(Caret(), 10u);
    clock.Advance(1000); // no double clicks here
    Click(10 + 19, 10 + 16 + 3);
    EXPECT_EQ(Caret(), 11u + 2) << "19 px is nearer the boundary at 16";
    clock.Advance(1000);
    Click(10 + 21, 10 + 16 + 3);
    EXPECT_EQ(Caret(), 11u + 3);
    clock.Advance(1000);
    Click(10 + 5, 10 + 32 + 3);
    EXPECT_EQ(Caret(), 18u) << "the empty last line takes the caret";
    // Dragging selects.
    clock.Advance(1000);
    Route(Mouse(kMouseDownL, 10 + 1, 10 + 3, kFlagLeftButton));
    Route(Mouse(kMouseMove, 10 + 41, 10 + 3, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 10 + 41, 10 + 3));
    EXPECT_EQ(Selection(), std::make_pair(0u, 5u));
    // Up and Down keep to the column.
    edit->SetInsertionIndex(8);
    Press(kDown);
    EXPECT_EQ(Caret(), 17u) << "column 8 of a six-character line: its end, before the newline";
    Press(kUp);
    EXPECT_EQ(Caret(), 8u) << "back to the remembered pixel x";
}

// Up and Down keep to the remembered x; Page Up and Page Down go from the caret's own x (and
// remember it only when nothing is remembered).
TEST_F(TextEdit, PageKeysMoveFromTheCaretsOwnX) {
    std::string text = "abcdefgh\nab\n";
    for (int i = 0; i < 10; ++i)
        text += "abcdefgh\n";
    edit->SetText(cJNString(text.c_str()), false);
    ASSERT_EQ(edit->GetLinesPerPage(), 6u);
    edit->SetInsertionIndex(8);
    Press(kDown);
    EXPECT_EQ(Caret(), 9u + 2) << "line 1 is shorter: its end";
    Press(0x22);
    EXPECT_EQ(Caret(), edit->GetLineStart(7) + 2) << "the caret's x, not the remembered one";
    Press(kUp);
    EXPECT_EQ(Caret(), edit->GetLineStart(6) + 8) << "Up still goes by the remembered x";
    Press(kHome);
    Press(0x21);
    EXPECT_EQ(Caret(), edit->GetLineStart(0)) << "no x remembered: the caret's, column 0";
    Press(kDown);
    EXPECT_EQ(Caret(), edit->GetLineStart(1)) << "and it is remembered";
}

TEST_F(TextEdit, DoubleClicksSelectWordsNotSpaces) {
    edit->SetText(cJNString("alpha  beta"), false);
    Click(10 + 68, 13);
    Click(10 + 68, 13);
    EXPECT_EQ(Selection(), std::make_pair(7u, 11u));
    clock.Advance(1000);
    Click(10 + 48, 13);
    clock.Advance(100);
    Click(10 + 48, 13);
    EXPECT_EQ(Selection(), std::make_pair(6u, 6u)) << "between two blanks: the caret only";
}

TEST_F(TextEdit, ScrollingAndTheVerticalBar) {
    Edit* e = Make(Edit::kEditable | Edit::kVScrollBar | Edit::kNotifyOnChange);
    EXPECT_EQ(e->GetLinesPerPage(), 6u);
    e->SetText(cJNString("1\n2\n3\n4\n5\n6"), false);
    EXPECT_EQ(e->VerticalBar(), nullptr);
    e->SetInsertionIndex(0xffffffff);
    Type("\n7");
    ASSERT_NE(e->VerticalBar(), nullptr) << "a seventh line needs the bar";
    EXPECT_EQ(e->GetFirstVisibleLine(), 1u) << "the caret's line is brought into view";
    Press(kBackspace);
    Press(kBackspace);
    EXPECT_EQ(e->VerticalBar(), nullptr) << "back to six lines: the bar goes";
    EXPECT_EQ(e->GetFirstVisibleLine(), 0u);

    e->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), false);
    EXPECT_TRUE(e->KWOnMouseWheel(0, 0, 0, -120));
    EXPECT_EQ(e->GetFirstVisibleLine(), 1u);
    e->KWOnMouseWheel(0, 0, 0, -250);
    EXPECT_EQ(e->GetFirstVisibleLine(), 3u) << "two whole hundreds";
    e->KWOnMouseWheel(0, 0, 0, 120);
    EXPECT_EQ(e->GetFirstVisibleLine(), 2u);
    e->ScrollToEnd();
    EXPECT_EQ(e->GetFirstVisibleLine(), 6u);
    EXPECT_FALSE(e->ScrollLineDown());
    // The bar moves the view.
    ASSERT_NE(e->VerticalBar(), nullptr);
    e->VerticalBar()->SetValue(1);
    EXPECT_EQ(e->GetFirstVisibleLine(), 1u);
}

TEST_F(TextEdit, ScrollOperationsStopAtTheirEnds) {
    edit->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), false);
    ASSERT_EQ(edit->GetLinesPerPage(), 6u);
    struct Step {
        bool (Edit::*scroll)();
        bool scrolled;
        uint32 firstLine;
    };
    const Step steps[] = {
        {&Edit::ScrollLineUp, false, 0},   {&Edit::ScrollPageUp, false, 0},
        {&Edit::ScrollToStart, false, 0},  {&Edit::ScrollLineDown, true, 1},
        {&Edit::ScrollPageDown, true, 6},  {&Edit::ScrollPageDown, false, 6},
        {&Edit::ScrollLineDown, false, 6}, {&Edit::ScrollToEnd, false, 6},
        {&Edit::ScrollPageUp, true, 0},    {&Edit::ScrollToEnd, true, 6},
        {&Edit::ScrollLineUp, true, 5},    {&Edit::ScrollPageUp, true, 0},
        {&Edit::ScrollLineDown, true, 1},  {&Edit::ScrollToStart, true, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_EQ((edit->*s.scroll)(), s.scrolled) << "step " << n;
        EXPECT_EQ(edit->GetFirstVisibleLine(), s.firstLine) << "step " << n;
        ++n;
    }
}

TEST_F(TextEdit, ADragPastAnEdgeScrollsOnEachTickAndTheSelectionFollows) {
    edit->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), false);
    for (int i = 0; i < 3; ++i)
        edit->ScrollLineDown();
    cKWMessage tick{Edit::kDragScroll, 0, 0, 0};
    Route(Mouse(kMouseDownL, 12, 13, kFlagLeftButton)); // line 3, its start at 6
    ASSERT_EQ(Caret(), 6u);
    struct Step {
        int32 x, y; // the pointer on the screen; the edit is at (10, 10) and 200 x 96
        uint32 firstLine, end;
    };
    const Step steps[] = {
        {12, 0, 2, 4},    // above: a line up, the end on the line now at the top
        {12, 116, 3, 16}, // below: a line down, the end on the line now at the bottom (line 8)
        {0, 30, 3, 8},    // left: no horizontal scroll to take back, the end at the line's start
        {12, 50, 3, 10},  // inside: nothing scrolls, the end on line 5
    };
    for (const Step& s : steps) {
        Route(Mouse(kMouseMove, s.x, s.y, kFlagLeftButton));
        EXPECT_TRUE(edit->DoMessage(tick));
        EXPECT_EQ(edit->GetFirstVisibleLine(), s.firstLine) << s.x << "," << s.y;
        EXPECT_EQ(Selection(), std::make_pair(6u, s.end)) << s.x << "," << s.y;
    }
    Route(Mouse(kMouseUpL, 12, 0));
    Route(Mouse(kMouseMove, 12, 0));
    EXPECT_TRUE(edit->DoMessage(tick));
    EXPECT_EQ(edit->GetFirstVisibleLine(), 3u) << "no scrolling once the button is up";
}

// The drag's end after a scroll is on the line now drawn at the edge passed, whatever sets the lines
// off from the edit's edges: a gutter above and below them, a horizontal scroll bar below.
TEST_F(TextEdit, ADragPastAnEdgeEndsOnTheLineDrawnAtThatEdgeInsideGuttersAndBars) {
    struct Case {
        int32 gutterY;
        uint32 style;
    };
    const Case cases[] = {{0, 0}, {8, 0}, {12, 0}, {0, Edit::kHScrollBar}, {10, Edit::kHScrollBar}};
    // The start of line k of the text below: lines 0 to 8 take two bytes, the others three.
    const auto lineStart = [](uint32 k) { return k < 9 ? 2 * k : 18 + 3 * (k - 9); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gutter " << c.gutterY << (c.style != 0 ? ", scroll bar" : ""));
        parent->ChildDeleteAll();
        edit = Make(Edit::kEditable | Edit::kOpaque | c.style, cJNRect(10, 10, 210, 106 + 2 * c.gutterY));
        edit->SetTextGutterY(c.gutterY);
        edit->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), false);
        const uint32 perPage = edit->GetLinesPerPage();
        ASSERT_GE(perPage, 3u);
        for (int i = 0; i < 3; ++i)
            edit->ScrollLineDown();
        cKWMessage tick{Edit::kDragScroll, 0, 0, 0};
        Route(Mouse(kMouseDownL, 12, 10 + c.gutterY + 1, kFlagLeftButton)); // the first line shown
        ASSERT_EQ(Caret(), lineStart(3));
        Route(Mouse(kMouseMove, 12, 10 + edit->GetH() + 20, kFlagLeftButton));
        EXPECT_TRUE(edit->DoMessage(tick));
        ASSERT_EQ(edit->GetFirstVisibleLine(), 4u);
        EXPECT_EQ(Selection().second, lineStart(4 + perPage - 1)) << "the end on the bottom line shown";
        Route(Mouse(kMouseMove, 12, 0, kFlagLeftButton));
        EXPECT_TRUE(edit->DoMessage(tick));
        ASSERT_EQ(edit->GetFirstVisibleLine(), 3u);
        EXPECT_EQ(Selection().second, lineStart(3)) << "the end on the top line shown";
        Route(Mouse(kMouseUpL, 12, 0));
    }
}

// A drag's end follows the pointer only over the text drawn: the pointer under a scroll bar, and
// the move that follows a tick's scroll past the right edge, end on the last column or line shown,
// not on one the bar hides.
TEST_F(TextEdit, ADragUnderAScrollBarEndsOnTheTextDrawnBesideIt) {
    parent->ChildDeleteAll();
    edit = Make(Edit::kEditable | Edit::kOpaque | Edit::kHScrollBar | Edit::kVScrollBar);
    std::string text;
    for (int line = 0; line < 12; ++line)
        text += std::string(40, char('a' + line)) + (line < 11 ? "\n" : "");
    edit->SetText(cJNString(text.c_str()), false);
    ASSERT_NE(edit->VerticalBar(), nullptr);
    ASSERT_NE(edit->HorizontalBar(), nullptr);
    cJNRect area;
    edit->GetTextArea(area);
    ASSERT_EQ(area, cJNRect(0, 0, 184, 80)) << "five lines of 23 columns shown";
    cKWMessage tick{Edit::kDragScroll, 0, 0, 0};
    Route(Mouse(kMouseDownL, 12, 13, kFlagLeftButton));
    ASSERT_EQ(Caret(), 0u);
    struct Step {
        const char* what;
        int32 x, y; // the pointer in the edit, which is at (10, 10)
        bool tick;
        uint32 end;
    };
    const Step steps[] = {
        {"under the vertical bar", 190, 20, false, 41 + 23},
        {"under the horizontal bar", 2, 85, false, 4 * 41},
        {"under both", 195, 90, false, 4 * 41 + 23},
        {"past the right edge, after a scroll", 205, 40, true, 2 * 41 + 25},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Route(Mouse(kMouseMove, 10 + s.x, 10 + s.y, kFlagLeftButton));
        if (s.tick)
            EXPECT_TRUE(edit->DoMessage(tick));
        EXPECT_EQ(Selection(), std::make_pair(0u, s.end));
        uint32 line = 0, column = 0;
        int32 x = 0, y = 0;
        edit->GetLineAndColumnFromIndex(line, column, Selection().second);
        edit->GetPositionFromLineAndColumn(line, column, x, y);
        EXPECT_LE(x, area.right) << "the end is drawn";
        EXPECT_LT(y, area.bottom) << "the end's line is drawn";
    }
    Route(Mouse(kMouseUpL, 12, 13));
}

// A press, and a Shift+press that moves the selection's end, in the gutter below the last line
// shown: the caret stands on that line, not on the hidden one below it.
TEST_F(TextEdit, APressInTheGutterBelowTheLinesPutsTheCaretOnTheLastLineShown) {
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+press" : "press");
        parent->ChildDeleteAll(); // a new edit each time: a second press would be a double click
        edit = Make(Edit::kEditable | Edit::kOpaque, cJNRect(10, 10, 210, 130));
        edit->SetTextGutterY(12);
        edit->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), false);
        const uint32 perPage = edit->GetLinesPerPage();
        ASSERT_GE(perPage, 2u);
        const int32 gutter = 10 + edit->GetH() - 3; // in the bottom gutter
        const uint32 flags = kFlagLeftButton | (shift ? kFlagShift : 0);
        Route(Mouse(kMouseDownL, 12, gutter, flags));
        Route(Mouse(kMouseUpL, 12, gutter));
        EXPECT_EQ(edit->GetFirstVisibleLine(), 0u);
        uint32 line = 0, column = 0;
        edit->GetLineAndColumnFromIndex(line, column, Selection().second);
        EXPECT_EQ(line, perPage - 1) << "the last line shown";
        EXPECT_EQ(Selection().first, shift ? 0u : Selection().second);
    }
}

// The owner makes the field read-only while the player drags a selection in it (a form locked as
// the game starts its work): the release still lets go of the mouse, and the next press reaches the
// window under it. Ignored because the edit was no longer editable, the release left the mouse held
// by the edit for good.
TEST_F(TextEdit, AFieldMadeReadOnlyDuringADragLetsGoOfTheMouse) {
    edit->SetText(cJNString("one two three"), false);
    Route(Mouse(kMouseMove, 12, 13));
    Route(Mouse(kMouseDownL, 12, 13, kFlagLeftButton));
    Route(Mouse(kMouseMove, 60, 13, kFlagLeftButton));
    ASSERT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(edit));
    edit->ClearFlag(Edit::kEditable);
    Route(Mouse(kMouseUpL, 60, 13));
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    AddProbe("other", cJNRect(250, 200, 300, 230), parent);
    journal.clear();
    Click(260, 210);
    EXPECT_EQ(CountEntries(journal, "other downL 10,10"), 1) << "the press reaches the window under it";
}

// The capture taken from a drag (the game's window losing the focus, a modal window coming up) ends
// the drag: no drag-scroll tick is left running while the pointer is elsewhere and nothing moves.
TEST_F(TextEdit, ADragWhoseCaptureIsTakenAwayLeavesNoScrollTimerRunning) {
    edit->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"), false);
    uint64 due = 0;
    ASSERT_FALSE(platform::NextMainThreadTimerDue(due)) << "no timer before the drag";
    Route(Mouse(kMouseDownL, 12, 13, kFlagLeftButton));
    Route(Mouse(kMouseMove, 12, 116, kFlagLeftButton));
    ASSERT_TRUE(platform::NextMainThreadTimerDue(due)) << "the drag past the edge ticks";
    ProbeWin* other = AddProbe("other", cJNRect(0, 200, 40, 230));
    struct Taker {
        const char* what;
        std::function<void()> take;
    };
    const Taker takers[] = {
        {"another window", [&] { manager->KWSetCapture(other); }},
        {"nobody", [&] { manager->KWSetCapture(nullptr); }},
    };
    for (const Taker& t : takers) {
        SCOPED_TRACE(t.what);
        manager->KWSetCapture(nullptr);
        Route(Mouse(kMouseDownL, 12, 13, kFlagLeftButton));
        Route(Mouse(kMouseMove, 12, 116, kFlagLeftButton));
        ASSERT_TRUE(platform::NextMainThreadTimerDue(due));
        t.take();
        EXPECT_FALSE(platform::NextMainThreadTimerDue(due)) << "the tick outlived the drag";
    }
    manager->KWSetCapture(nullptr);
}

TEST_F(TextEdit, IndexOfALineAndColumn) {
    uint32 index = 7;
    EXPECT_FALSE(edit->GetIndexFromLineAndColumn(0, 0, index)) << "no text";
    EXPECT_EQ(index, 0u);
    edit->SetText(cJNString("ab\ncd"), false);
    struct Case {
        uint32 line, column;
        bool inside;
        uint32 index;
    };
    const Case cases[] = {
        {0, 1, true, 1}, {1, 2, true, 5}, {1, 3, false, 5}, {9, 0, true, 3}, {0, 0xffffffffu, false, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit->GetIndexFromLineAndColumn(c.line, c.column, index), c.inside)
            << c.line << "," << c.column;
        EXPECT_EQ(index, c.index) << c.line << "," << c.column;
    }
}

TEST_F(TextEdit, AWrappedLineThatFillsTheWidthTakesItsNewline) {
    Edit* e = Make(Edit::kEditable | Edit::kWrapped);
    e->SetText(cJNString((std::string(25, 'w') + "\nx" + std::string(30, 'y')).c_str()), false);
    // 25 characters fill the 200 pixels; the newline after them ends the same line, and a run
    // without blanks is cut where the width ends.
    EXPECT_EQ(e->GetLineCount(), 3u);
    EXPECT_EQ(e->GetLineStart(1), 26u);
    EXPECT_EQ(e->GetLineStart(2), 26u + 25);
}

// A word longer than a line, after a blank that stands alone on the first line, is broken between
// characters over the lines below. Deleting its last line (its end and what follows) leaves a word
// that fits after the blank, and the edit lays its lines out as a layout from scratch does. Laid
// out again only from the line before the change, the blank kept its line of its own. With the
// game's kind of font, whose characters leave room at a line's end.
TEST_F(TextEdit, AWordShortenedFromItsLastLineMovesUpBesideTheBlankBeforeIt) {
    const cJNAutoRefCount<cIKWFont> sans = SansFont(12);
    int found = 0;
    for (int32 width = 150; width < 260; ++width) {
        Edit* e = Make(Edit::kEditable | Edit::kWrapped, cJNRect(10, 10, 10 + width, 110));
        e->SetFont(sans.get());
        e->SetText(cJNString((" " + std::string(60, 'w') + "\n ").c_str()), false);
        const auto starts = [&] {
            std::vector<uint32> out;
            for (uint32 line = 0; line < e->GetLineCount(); ++line)
                out.push_back(e->GetLineStart(line));
            return out;
        };
        const std::vector<uint32> before = starts();
        ASSERT_GE(before.size(), 3u) << width;
        ASSERT_EQ(before[1], 1u) << "the blank alone on the first line";
        // From the word's second line to the end of the text: the word keeps what its first line held.
        e->SetSelection(uint32(e->GetTextLength()), before[2]);
        e->SetFocus();
        Press(kBackspace);
        const std::vector<uint32> edited = starts();
        e->RecalculateAll();
        EXPECT_EQ(edited, starts()) << width;
        found += starts().size() == 1 ? 1 : 0;
        parent->ChildDelete(e);
    }
    EXPECT_GT(found, 0) << "some widths leave the word room beside the blank";
}

TEST_F(TextEdit, AScrollBarSkinIsHandedToTheBarNowOrWhenItComes) {
    auto strip = [](uint32 w, uint32 h) {
        cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
        b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        return b;
    };
    cJNAutoRefCount<cKWBuffer> narrow = strip(48, 8), wide = strip(96, 16);
    Edit* e = Make(Edit::kEditable | Edit::kVScrollBar);
    cJNRect rect;
    EXPECT_FALSE(e->GetScrollBarImageVertical(rect)) << "no skin yet";
    // Six frames of 8 in the given part of the strip: the bar that comes is 8 wide.
    EXPECT_TRUE(e->SetScrollBarImageVertical(narrow, cJNRect(0, 0, 48, 8)));
    EXPECT_TRUE(e->GetScrollBarImageVertical(rect));
    EXPECT_EQ(rect, cJNRect(0, 0, 48, 8));
    e->SetText(cJNString("1\n2\n3\n4\n5\n6\n7"), false);
    ASSERT_NE(e->VerticalBar(), nullptr);
    EXPECT_EQ(e->VerticalBar()->AsIKWWin()->GetW(), 8);
    // An empty rectangle stands for the whole strip, given to the bar at once.
    e->SetScrollBarImageVertical(wide, cJNRect());
    EXPECT_EQ(e->VerticalBar()->AsIKWWin()->GetW(), 16);
}

TEST_F(TextEdit, TheWidestWheelTurnsReachTheEnds) {
    Edit* e = Make(Edit::kEditable | Edit::kVScrollBar);
    e->SetText(cJNString("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"), false);
    e->KWOnMouseWheel(0, 0, 0, INT32_MIN);
    EXPECT_EQ(e->GetFirstVisibleLine(), 4u) << "the last page";
    e->KWOnMouseWheel(0, 0, 0, INT32_MAX);
    EXPECT_EQ(e->GetFirstVisibleLine(), 0u);
}

TEST_F(TextEdit, TypingALineWiderThanTheEditAddsTheHorizontalBarAndDeletingRemovesIt) {
    Edit* e = Make(Edit::kEditable | Edit::kHScrollBar);
    Type(std::string(25, 'w'));
    EXPECT_EQ(e->HorizontalBar(), nullptr) << "25 x 8 = 200 pixels fit";
    Type("w");
    ASSERT_NE(e->HorizontalBar(), nullptr) << "208 pixels do not";
    int32 minimum = -1, maximum = -1;
    e->HorizontalBar()->GetMinMax(minimum, maximum);
    EXPECT_EQ(maximum, 8) << "the range is the part that does not fit";
    Press(kBackspace);
    EXPECT_EQ(e->HorizontalBar(), nullptr);
    // A newline in the middle of the widest line makes it narrower: the bar goes with the width.
    Type("w");
    ASSERT_NE(e->HorizontalBar(), nullptr);
    e->SetInsertionIndex(13);
    Type("\n");
    EXPECT_EQ(e->HorizontalBar(), nullptr);
    // The flag set on a wide text asks for the bar at once.
    Edit* plain = Make(Edit::kEditable, cJNRect(10, 120, 210, 200));
    plain->SetText(cJNString(std::string(30, 'w').c_str()), false);
    plain->SetFlag(Edit::kHScrollBar);
    EXPECT_NE(plain->HorizontalBar(), nullptr);
}

// The bars decided after every change of flags or text, each with the room the other leaves: six
// lines fit the 96-pixel edit until a horizontal bar takes 16 of them, and a bar made needless by the
// other's going is removed. The same flags give the same bars however the edit came by them.
TEST_F(TextEdit, EachScrollBarIsDecidedWithTheRoomTheOtherLeaves) {
    const std::string six = std::string(30, 'w') + "\nb\nc\nd\ne\nf";
    const std::string five = std::string(30, 'w') + "\nb\nc\nd\ne"; // six lines once wrapped
    const uint32 hbar = Edit::kEditable | Edit::kHScrollBar;
    const uint32 both = hbar | Edit::kVScrollBar;
    const uint32 vbar = Edit::kEditable | Edit::kVScrollBar;
    struct Case {
        const char* name;
        const std::string& text;
        uint32 from, to;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {"both flags on the wide text", six, both, both, true, true},
        {"the vertical flag added beside the horizontal bar", six, hbar, both, true, true},
        {"the horizontal bar given up for the vertical one", six, hbar, vbar, false, false},
        {"both given up for the vertical one", six, both, vbar, false, false},
        {"the horizontal bar given up for wrapping", five, hbar, vbar | Edit::kWrapped, false, false},
    };
    int32 top = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit* e = Make(c.from, cJNRect(10, top, 210, top + 96));
        e->SetText(cJNString(c.text.c_str()), false);
        e->SetFlags(c.to);
        EXPECT_EQ(e->VerticalBar() != nullptr, c.vertical);
        EXPECT_EQ(e->HorizontalBar() != nullptr, c.horizontal);
        EXPECT_EQ(e->GetLineCount(), 6u);
        EXPECT_EQ(e->GetLinesPerPage(), c.horizontal ? 5u : 6u);
        if (e->HorizontalBar() != nullptr)
            EXPECT_EQ(e->HorizontalBar()->AsIKWWin()->GetW(), 200 - (e->VerticalBar() != nullptr ? 16 : 0));
        parent->ChildDelete(e);
    }
}

TEST_F(TextEdit, HorizontalScrollingStopsAtTheStart) {
    Edit* e = Make(Edit::kEditable | Edit::kHScrollBar);
    e->SetText(cJNString(std::string(60, 'w').c_str()), false);
    e->SetInsertionIndex(0xffffffff);
    e->PutInsertionPositionInView();
    EXPECT_EQ(e->GetHorizontalScroll(), 60 * 8 - 200);
    ASSERT_NE(e->HorizontalBar(), nullptr);
    e->SetInsertionIndex(0);
    e->PutInsertionPositionInView();
    EXPECT_EQ(e->GetHorizontalScroll(), 0);
    for (int i = 0; i < 3; ++i)
        e->ScrollRight();
    e->ScrollLeft();
    e->ScrollLeft();
    e->ScrollLeft();
    e->ScrollLeft();
    EXPECT_EQ(e->GetHorizontalScroll(), 0) << "never below the start";
}

TEST_F(TextEdit, NotificationsAndReadOnlyEdits) {
    Edit* e = Make(Edit::kNotifyOnReturn | Edit::kNotifyOnChange, cJNRect(10, 120, 210, 140));
    Type("x");
    EXPECT_EQ(e->Text(), "") << "a read-only edit takes no typing";
    Press(0x0d);
    Press(kUp);
    Click(20, 125);
    EXPECT_EQ(journal, (WinJournal{"parent " + std::to_string(Edit::kNotifyReturn) + " 13",
                                   "parent " + std::to_string(Edit::kNotifyReturn) + " 38",
                                   "parent " + std::to_string(Edit::kNotifyClick) + " 10"}));
    journal.clear();
    manager->KWSetFocus(edit);
    Press(0x1b);
    EXPECT_EQ(journal, (WinJournal{"parent key 27"})) << "Escape goes on to the target";
    edit->SetCaretPeriod(100);
    EXPECT_EQ(edit->GetCaretPeriod(), 250u);
    edit->SetCaretPeriod(20000);
    EXPECT_EQ(edit->GetCaretPeriod(), 10000u);
}

TEST_F(TextEdit, OverwriteModeReplacesTheNextCharacterAndUndoesWhole) {
    Press(0x2d);
    EXPECT_TRUE(edit->GetInsertMode()) << "Insert needs allowinsert";
    edit->SetFlag(Edit::kAllowInsert);
    Press(0x2d);
    EXPECT_FALSE(edit->GetInsertMode());
    edit->SetText(cJNString("a\xe2\x82\xac" "c"), false);
    Type("xy");
    EXPECT_EQ(Text(), "xyc") << "the euro sign is replaced whole";
    edit->SetInsertionIndex(0xffffffff);
    Type("z");
    EXPECT_EQ(Text(), "xycz") << "at the end typing appends";
    for (const char* e : {"xyc", "x\xe2\x82\xac" "c", "a\xe2\x82\xac" "c"}) {
        EXPECT_TRUE(edit->Undo());
        EXPECT_EQ(Text(), e);
    }
    Press(0x2d);
    EXPECT_TRUE(edit->GetInsertMode());
}

TEST_F(TextEdit, TheUndoListDropsItsOldestQuarterAtTheLimit) {
    edit->SetMaxUndoLevelCount(4);
    Type("abcde");
    EXPECT_EQ(edit->UndoCount(), 4u);
    while (edit->Undo()) {
    }
    EXPECT_EQ(Text(), "a") << "the oldest step is gone";
}

TEST_F(TextEdit, RemovingFindingAndPlacingClampToTheText) {
    edit->SetText(cJNString("one two\nthree"), false);
    cJNString removed;
    EXPECT_EQ(edit->RemoveText(13, 2, &removed), 0u) << "at the end nothing goes";
    EXPECT_EQ(edit->RemoveText(11, 99, &removed), 2u);
    EXPECT_EQ(std::string(removed.Data(), removed.Strlen()), "ee");
    EXPECT_EQ(Text(), "one two\nthr");
    EXPECT_EQ(edit->FindText("two", 3, 0, true), 4u);
    EXPECT_EQ(edit->FindText("zzz", 3, 0, true), Edit::kNoIndex);
    EXPECT_EQ(edit->FindText("one", 3, 50, true), Edit::kNoIndex);
    EXPECT_EQ(edit->FindText("o", 1, 10, false), 6u);

    edit->SetSelection(2, 500);
    EXPECT_EQ(Selection(), std::make_pair(2u, 11u));
    EXPECT_EQ(Caret(), 11u);
    edit->SetInsertionLineAndColumn(9, 9);
    uint32 line = 0, column = 0;
    edit->GetInsertionLineAndColumn(line, column);
    EXPECT_EQ(std::make_pair(line, column), std::make_pair(1u, 3u));
    EXPECT_EQ(Caret(), 11u);
    EXPECT_FALSE(edit->SetSoundID(4, 1));
    EXPECT_FALSE(edit->SetSoundID(-1, 1));
}

TEST_F(TextEdit, WordStepsAndAltMovesFollowTheSeparators) {
    edit->SetText(cJNString("ab  cd\nef"), false);
    struct Step {
        uint32 from;
        int32 words;
        uint32 to;
    };
    for (const Step& s : {Step{0, 1, 4}, Step{4, 1, 7}, Step{7, 1, 9}, Step{0, 3, 9}, Step{9, -1, 7},
                          Step{7, -1, 4}, Step{4, -1, 0}, Step{3, -1, 0}, Step{9, -9, 0}}) {
        edit->SetInsertionIndex(s.from);
        edit->IncrementInsertionPositionByWord(s.words);
        EXPECT_EQ(Caret(), s.to) << s.from << " by " << s.words;
    }
    edit->SetInsertionIndex(2);
    Press(kRight, kFlagAlt);
    EXPECT_EQ(Caret(), 6u) << "Alt+Right goes to the line's end";
    Press(kLeft, kFlagAlt | kFlagShift);
    EXPECT_EQ(Selection(), std::make_pair(6u, 0u)) << "Shift keeps the anchor";
}

TEST_F(TextEdit, StyleRulesAndSingleLineNewlines) {
    edit->SetFlags(Edit::kEditable | Edit::kPasswordMode | Edit::kWrapped | Edit::kHScrollBar);
    EXPECT_TRUE(edit->IsFlagSet(Edit::kSingleLine));
    EXPECT_FALSE(edit->IsFlagSet(Edit::kWrapped | Edit::kHScrollBar));
    edit->SetFlags(Edit::kEditable | Edit::kWrapped | Edit::kHScrollBar);
    EXPECT_FALSE(edit->IsFlagSet(Edit::kHScrollBar)) << "wrapping leaves no room for a horizontal bar";
    EXPECT_TRUE(edit->IsFlagSet(Edit::kWrapped));

    edit->SetFlags(Edit::kEditable | Edit::kSingleLine | Edit::kAllowUndo);
    edit->SetText(cJNString("keep"), false);
    edit->SetSelection(1, 3);
    edit->InsertTextHighLevel("\nnew", 4);
    EXPECT_EQ(Text(), "keep") << "a leading newline in a single line inserts nothing";
    EXPECT_EQ(Selection(), std::make_pair(3u, 3u));
    edit->SetSoundID(0, 7);
    edit->InsertTextHighLevel("x\ny", 3);
    EXPECT_EQ(Text(), "keexyp");
    EXPECT_EQ(Sounds().back(), 7u) << "the dropped newline is heard";
    EXPECT_EQ(edit->GetLineCount(), 1u);
}

// A password field shows one mask character per character, and the mouse and the keys work in the
// field's characters while the text keeps its bytes.
TEST_F(TextEdit, APasswordFieldMasksWholeCharactersAndMapsClicksToBytes) {
    Edit* secret = Make(Edit::kEditable | Edit::kPasswordMode | Edit::kCaretVisible, cJNRect(10, 120, 210, 140));
    Type("a\xe2\x82\xac" "b");
    EXPECT_EQ(secret->Text(), "a\xe2\x82\xac" "b");
    auto shown = [&] {
        font->drawn.clear();
        manager->Plot();
        std::string last;
        for (const auto& d : font->drawn)
            last += d.text; // the other edit is empty and draws nothing
        return last;
    };
    EXPECT_EQ(shown(), "***");
    Click(10 + 17, 125);
    EXPECT_EQ(secret->GetInsertionIndex(), 4u) << "after the second mask, after the euro sign's bytes";
    Press(kBackspace);
    EXPECT_EQ(secret->Text(), "ab");
    EXPECT_EQ(shown(), "**");
    Press(kRight);
    EXPECT_EQ(secret->GetInsertionIndex(), 2u);
}

// The program removes text behind the undo list's back: the steps it holds then name places the
// text no longer has, and undoing or redoing them must stay inside the text.
TEST_F(TextEdit, UndoStepsLeftStaleByTheProgramStayInsideTheText) {
    Type("abc\xe2\x82\xac");
    edit->SetSelection(1, 2);
    Press(kBackspace);
    ASSERT_EQ(Text(), "ac\xe2\x82\xac");
    EXPECT_EQ(edit->RemoveText(0, 5, nullptr), 5u);
    ASSERT_EQ(Text(), "");
    while (edit->Undo())
        EXPECT_LE(Caret(), edit->GetTextLength());
    while (edit->Redo())
        EXPECT_LE(Caret(), edit->GetTextLength());
    edit->SetInsertionIndex(0xffffffff);
    Type("z");
    EXPECT_EQ(Text().back(), 'z') << "the edit goes on working";
}

TEST_F(TextEdit, NullTextsAreEmptyTexts) {
    edit->SetText(cJNString("keep"), false);
    EXPECT_EQ(edit->InsertText(nullptr, 5, 0), 0u);
    EXPECT_EQ(edit->FindText(nullptr, 3, 0, true), Edit::kNoIndex);
    EXPECT_EQ(Text(), "keep");
    EXPECT_TRUE(edit->SetText(nullptr, 9, false));
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(edit->GetLineCount(), 0u);
}

// A single line scrolled to its end, then cut short by the program: the view comes back inside the
// text before anything is drawn or clicked.
TEST_F(TextEdit, ASingleLineScrolledPastWhatTheProgramLeavesComesBack) {
    Edit* line = Make(Edit::kEditable | Edit::kSingleLine | Edit::kCaretVisible, cJNRect(10, 120, 90, 140));
    Type(std::string(40, 'w'));
    ASSERT_GT(line->GetFirstVisibleCharacter(), 20u);
    EXPECT_EQ(line->RemoveText(3, 37, nullptr), 37u);
    EXPECT_LE(line->GetFirstVisibleCharacter(), line->GetTextLength());
    font->drawn.clear();
    manager->Plot();
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.back().text, "www") << "the three that are left are shown";
    Click(10 + 50, 125);
    EXPECT_EQ(line->GetInsertionIndex(), 3u);
}

// The Command and Control keys of a clipboard key are those held when the key went down, not those
// SDL counts by the time the game takes the key: a Control pressed right after V, already counted,
// makes no paste of the V, and a Command let go right after V still pastes.
TEST_F(TextEdit, ClipboardKeysTakeTheModifiersOfTheirOwnKeyEvent) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    nKWControlsHost::SetModifierSource(nullptr); // the platform's own
    platform::SetEventHandler([this](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN)
            Press(0x56, 0); // the toolkit's flags of the key: none of Shift, Control, Alt
    });
    const AtScopeEnd undoEventHandler([] { platform::SetEventHandler(nullptr); });
    const auto dispatchV = [](Uint16 mods) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_V;
        e.key.keysym.mod = mods;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        uint32 message = 0;
        uintptr_t word1 = 0, word2 = 0;
        EXPECT_EQ(platform::RunNestedLoopPass(50, message, word1, word2), platform::NestedLoopPass::kDispatched);
    };
    clipboards->SetClipboardText(cJNString("pasted"), true, 0);
    edit->SetText(cJNString(""), false);
    struct Case {
        SDL_Keymod countedNow; // what SDL counts as the game takes the key
        Uint16 atTheKey;       // the modifiers the key event carries
        const char* text;
    };
    const Case cases[] = {
        {KMOD_LCTRL, KMOD_NONE, ""},
        {KMOD_LGUI, KMOD_NONE, ""},
        {KMOD_NONE, KMOD_LGUI, "pasted"},
    };
    for (const Case& c : cases) {
        edit->SetText(cJNString(""), false);
        SDL_SetModState(c.countedNow);
        dispatchV(c.atTheKey);
        EXPECT_EQ(Text(), c.text) << "counted now " << c.countedNow << ", at the key " << c.atTheKey;
    }
    SDL_SetModState(KMOD_NONE);
    platform::SetEventHandler(nullptr);
    nKWControlsHost::SetModifierSource([] { return uint32{0}; }); // as the other tests have it
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace

// Every editing key under each modifier and pair of them, from a selection and from none, as the
// player presses them: the text and the selection after, and undo bringing the text back.
TEST_F(TextEdit, EditingKeysUnderEveryModifier) {
    constexpr uint32 S = kFlagShift, C = kFlagControl, A = kFlagAlt;
    constexpr uint32 kX = 0x58, kV = 0x56, kZ = 0x5a;
    // "ab  cd\nef" (9 bytes, a run of two spaces, two lines).
    struct Case {
        uint32 anchor, end; // the selection before; the caret stands at the end
        uint32 key, flags;
        const char* text;   // after
        uint32 a, e;        // the selection after
    };
    const Case cases[] = {
        // Word moves grown and shrunk past the anchor, stopping at both ends of the text.
        {6, 6, kLeft, C | S, "ab  cd\nef", 6, 4},
        {6, 4, kLeft, C | S, "ab  cd\nef", 6, 0},
        {6, 0, kLeft, C | S, "ab  cd\nef", 6, 0},
        {6, 0, kRight, C | S, "ab  cd\nef", 6, 4},
        {6, 4, kRight, C | S, "ab  cd\nef", 6, 7},
        {6, 7, kRight, C | S, "ab  cd\nef", 6, 9},
        {6, 9, kRight, C | S, "ab  cd\nef", 6, 9},
        {2, 2, kRight, C, "ab  cd\nef", 4, 4},
        {3, 3, kLeft, C, "ab  cd\nef", 0, 0},
        // Alt before Command: the line's ends.
        {8, 8, kLeft, C | A, "ab  cd\nef", 7, 7},
        {8, 8, kLeft, A | S, "ab  cd\nef", 8, 7},
        {1, 1, kRight, C | A | S, "ab  cd\nef", 1, 6},
        {5, 5, kHome, C | S, "ab  cd\nef", 5, 0},
        {5, 5, kEnd, C | S, "ab  cd\nef", 5, 9},
        {8, 8, kHome, S, "ab  cd\nef", 8, 7},
        {1, 1, kEnd, A | S, "ab  cd\nef", 1, 6},
        {1, 4, kHome, C, "ab  cd\nef", 0, 0},
        // Deleting keys take one character whatever is held, or the selection.
        {4, 4, kBackspace, C, "ab cd\nef", 3, 3},
        {4, 4, kBackspace, C | S | A, "ab cd\nef", 3, 3},
        {0, 0, kBackspace, C, "ab  cd\nef", 0, 0},
        {4, 4, kDelete, S, "ab  d\nef", 4, 4},
        {9, 9, kDelete, C, "ab  cd\nef", 9, 9},
        {6, 2, kDelete, C | S, "ab\nef", 2, 2},
        {2, 6, kBackspace, A, "ab\nef", 2, 2},
        // Cut takes Command alone; with Shift or Alt it does nothing.
        {0, 2, kX, C, "  cd\nef", 0, 0},
        {0, 2, kX, C | S, "ab  cd\nef", 0, 2},
        {0, 2, kX, C | A, "ab  cd\nef", 0, 2},
        {0, 2, kX, 0, "ab  cd\nef", 0, 2},
        {5, 5, kX, C, "ab  c\nef", 5, 5},
        // Paste ("XY" on the clipboard) the same.
        {0, 2, kV, C, "XY  cd\nef", 2, 2},
        {0, 2, kV, C | S, "ab  cd\nef", 0, 2},
        {0, 2, kV, C | A, "ab  cd\nef", 0, 2},
        {9, 9, kV, C, "ab  cd\nefXY", 11, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " flags " + std::to_string(c.flags) + " from " +
                     std::to_string(c.anchor) + "-" + std::to_string(c.end));
        edit->SetText(cJNString("ab  cd\nef"), false);
        clipboards->SetClipboardText(cJNString("XY"), true, 0);
        edit->SetSelection(c.anchor, c.end);
        Press(c.key, c.flags);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Selection(), std::make_pair(c.a, c.e));
        EXPECT_EQ(Caret(), c.e) << "the caret stands at the selection's moving end";
        if (Text() != "ab  cd\nef") {
            // Command with Shift still undoes; with Alt it does not.
            Press(kZ, C | A);
            EXPECT_EQ(Text(), c.text);
            Press(kZ, C | S);
            EXPECT_EQ(Text(), "ab  cd\nef");
            EXPECT_EQ(Selection(), std::make_pair(c.anchor, c.end)) << "undo gives the selection back";
            Press(0x59, C);
            EXPECT_EQ(Text(), c.text) << "and redo the change";
        }
    }
}

// Word moves over what is not plain ASCII: letters of several bytes, a combining mark and a run of
// spaces at either end of the text.
TEST_F(TextEdit, WordMovesOverWideLettersAndSpacesAtTheEnds) {
    // "  é\xcc\x81t  €x  " : sp0 sp1 é2-3 U+0301 4-5 t6 sp7 sp8 €9-11 x12 sp13 sp14 (15 bytes)
    edit->SetText(cJNString("  \xc3\xa9\xcc\x81t  \xe2\x82\xacx  "), false);
    edit->SetInsertionIndex(0);
    for (uint32 expected : {2u, 9u, 15u, 15u}) {
        Press(kRight, kFlagControl);
        EXPECT_EQ(Caret(), expected);
    }
    for (uint32 expected : {9u, 2u, 0u, 0u}) {
        Press(kLeft, kFlagControl);
        EXPECT_EQ(Caret(), expected);
    }
    // A word selected from its end and cut takes its letters whole.
    edit->SetInsertionIndex(13);
    Press(kLeft, kFlagControl | kFlagShift);
    EXPECT_EQ(Selection(), std::make_pair(13u, 9u));
    Press(0x58, kFlagControl);
    EXPECT_EQ(Text(), "  \xc3\xa9\xcc\x81t    ");
    // Back over two spaces, the t and the mark: the end stands on a character's first byte.
    for (int i = 0; i < 4; ++i)
        Press(kLeft, kFlagShift);
    const uint32 end = Selection().second;
    ASSERT_TRUE(end == 4 || end == 2) << end;
    Press(kBackspace);
    EXPECT_EQ(Text(), end == 4 ? "  \xc3\xa9  " : "    ");
    Press(0x5a, kFlagControl);
    Press(0x5a, kFlagControl);
    EXPECT_EQ(Text(), "  \xc3\xa9\xcc\x81t  \xe2\x82\xacx  ");
}

// A caret the control itself stands on is where typing goes: after a cut-short sequence (a lead
// byte and one follow byte, then a plain letter, as in text from a file that is not UTF-8) Left
// from the end stops before the letter, and the letter there is typed before it, not at the front;
// undo then takes back the typed letter and nothing else.
TEST_F(TextEdit, TypingWhereTheCaretStandsAfterACutShortSequenceTypesThere) {
    const std::string text = "\xe2\x82"
                             "a";
    edit->SetText(cJNString(text.c_str()), false);
    edit->SetInsertionIndex(uint32(text.size()));
    Press(kLeft);
    ASSERT_EQ(Caret(), 2u);
    Type("y");
    EXPECT_EQ(Text(), "\xe2\x82"
                      "ya");
    EXPECT_EQ(Caret(), 3u);
    EXPECT_TRUE(edit->Undo());
    EXPECT_EQ(Text(), text);
}

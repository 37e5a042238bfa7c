// The one-line input: a table of keys and characters over text, caret and selection (the limit, whole
// UTF-8 characters, Shift, read-only fields), the notifications, the minimum size, clicks and drags
// that place the caret, and the view that follows the caret.
#include <gtest/gtest.h>

#include <cstdio>

#include "ui/controls/command_log.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/text/line_input.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using Input = cKWWinLineInput;

class LineInput : public ControlsWorld {
protected:
    LineInput() {
        font = new uitest::FixedFont(8, 12, 9);
        controls->SetSystemFont(0x68963c4c, font);
        log = Add(new CommandLog, cJNRect(0, 0, 320, 240));
        input = new Input(true);
        input->SetSoundID(0, 21);
        input->SetSoundID(1, 22);
        input->SetArea(cJNRect(10, 10, 110, 30));
        EXPECT_TRUE(log->ChildAdd(input));
        manager->KWSetFocus(input);
    }
    int Changes() {
        int n = 0;
        for (const std::string& s : log->seen)
            n += s.rfind("3 a871112f", 0) == 0 ? 1 : 0;
        return n;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    CommandLog* log = nullptr;
    Input* input = nullptr;
};

struct EditCase {
    const char* text;
    uint32 limit;
    int32 selStart, selEnd; // the caret goes to the moving end
    bool editable;
    uint32 key; // 0: type `typed` instead
    char typed;
    bool shift;
    const char* after;
    int32 caret, afterStart, afterEnd;
    int changes;
    uint32 sound;
};

TEST_F(LineInput, KeysAndCharacters) {
    const uint32 kNone = Input::kNoLimit;
    const EditCase cases[] = {
        {"", 3, 0, 0, true, 0, 'a', false, "a", 1, 1, 1, 1, 0},
        {"abc", 3, 3, 3, true, 0, 'd', false, "abc", 3, 3, 3, 0, 22},         // full: slot 1
        {"abc", 3, 0, 3, true, 0, 'x', false, "x", 1, 1, 1, 2, 0},            // the selection makes room
        {"ab", kNone, 2, 2, true, 0, '\x07', false, "ab", 2, 2, 2, 0, 21},    // a control character: slot 0
        {"abc", kNone, 3, 3, true, 0x08, 0, false, "ab", 2, 2, 2, 1, 0},      // Backspace
        {"abc", kNone, 0, 0, true, 0x08, 0, false, "abc", 0, 0, 0, 0, 0},     // nothing before the caret
        {"a\xc3\xa9", kNone, 3, 3, true, 0x08, 0, false, "a", 1, 1, 1, 1, 0}, // a whole character
        {"abc", kNone, 3, 3, true, 0x2e, 0, false, "abc", 3, 3, 3, 0, 0},     // Delete at the end
        {"abc", kNone, 1, 1, true, 0x2e, 0, false, "ac", 1, 1, 1, 1, 0},
        {"abcd", kNone, 1, 3, true, 0x2e, 0, false, "ad", 1, 1, 1, 1, 0},  // a selection goes
        {"abcd", kNone, 2, 2, true, 0x25, 0, true, "abcd", 1, 2, 1, 0, 0}, // Shift+Left extends
        {"abcd", kNone, 2, 2, true, 0x27, 0, true, "abcd", 3, 2, 3, 0, 0},
        {"a\xc3\xa9z", kNone, 1, 1, true, 0x27, 0, false, "a\xc3\xa9z", 3, 3, 3, 0, 0}, // over é
        // Follow bytes no character leads (a text that is not UTF-8) are one byte each, and the
        // character before them stays.
        {"hello\x80", kNone, 6, 6, true, 0x08, 0, false, "hello", 5, 5, 5, 1, 0},
        {"ab\x80\x80", kNone, 4, 4, true, 0x25, 0, false, "ab\x80\x80", 3, 3, 3, 0, 0},
        {"ab\x80", kNone, 3, 3, true, 0x25, 0, true, "ab\x80", 2, 3, 2, 0, 0},
        {"abcd", kNone, 1, 3, true, 0x24, 0, true, "abcd", 0, 0, 0, 0, 0},              // Home ignores Shift
        {"abcd", kNone, 1, 3, true, 0x23, 0, true, "abcd", 4, 4, 4, 0, 0},              // End too
        {"abcd", kNone, 2, 2, true, 0x26, 0, false, "abcd", 2, 2, 2, 0, 0},             // Up does nothing
        {"abc", kNone, 3, 3, false, 0, 'x', false, "abc", 3, 3, 3, 0, 0},    // read-only: no typing, no sound
        {"abcd", kNone, 1, 3, false, 0x08, 0, false, "abcd", 1, 1, 1, 0, 0}, // only collapses
    };
    for (const EditCase& c : cases) {
        input->SetCharacterLimit(c.limit);
        input->SetText(c.text);
        input->SetEditable(c.editable);
        if (c.selStart == c.selEnd)
            input->SetCursorLoc(uint32(c.selStart));
        else
            input->SetSelection(uint32(c.selStart), uint32(c.selEnd - c.selStart));
        log->seen.clear();
        Sounds().clear();
        if (c.key == 0) {
            cKWMessage m = Key(kCharacter, uint8(c.typed));
            input->DoMessage(m);
        } else {
            EXPECT_TRUE(input->KWOnKeyDown(c.key, c.shift ? kFlagShift : 0));
        }
        const std::string label = std::string(c.text) + " key " + std::to_string(c.key) + " char " + c.typed;
        EXPECT_EQ(input->Text().str(), c.after) << label;
        EXPECT_EQ(input->Caret(), uint32(c.caret)) << label;
        EXPECT_EQ(input->SelectionStart(), c.afterStart) << label;
        EXPECT_EQ(input->SelectionEnd(), c.afterEnd) << label;
        EXPECT_EQ(Changes(), c.changes) << label;
        EXPECT_EQ(Sounds(), c.sound == 0 ? std::vector<uint32>{} : std::vector<uint32>{c.sound}) << label;
    }
}

// A character of several bytes arrives one byte at a time; at the limit it is taken whole or not at
// all. The front of a character that did not fit stayed in the text, drawn as replacement marks.
TEST_F(LineInput, TheLimitTakesACharacterWholeOrNotAtAll) {
    input->SetCharacterLimit(8);
    input->SetText("123456");
    input->SetCursorLoc(6);
    const auto type = [&](const char* bytes) {
        for (const char* b = bytes; *b != 0; ++b) {
            cKWMessage m = Key(kCharacter, uint8(*b));
            input->DoMessage(m);
        }
    };
    Sounds().clear();
    type("\xf0\x9f\x98\x80"); // U+1F600, four bytes where two are left
    EXPECT_EQ(input->Text().str(), "123456");
    EXPECT_EQ(Sounds(), std::vector<uint32>{22}) << "one refusal for the character";
    type("\xc3\xa9"); // two bytes: they fit
    EXPECT_EQ(input->Text().str(), "123456\xc3\xa9");
    EXPECT_EQ(input->Caret(), 8u);
    input->SetText("1234");
    input->SetCursorLoc(4);
    type("\xf0\x9f\x98\x80" "x");
    EXPECT_EQ(input->Text().str(), "1234\xf0\x9f\x98\x80") << "exactly at the limit, then full";
}

// A text set longer than the limit is cut to it at the end of a whole character: a cut inside one
// kept its front, shown as a replacement mark and handed on as the field's text.
TEST_F(LineInput, ATextSetPastTheLimitIsCutAtACharacter) {
    input->SetCharacterLimit(8);
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {{"123456\xc3\xa9xyz", "123456\xc3\xa9"},
                 {"1234567\xc3\xa9", "1234567"},
                 {"12345\xf0\x9f\x98\x80", "12345"},
                 {"123456789", "12345678"}};
    for (const auto& c : cases) {
        input->SetText(c.text);
        EXPECT_EQ(input->Text().str(), c.kept) << c.text;
    }
}

TEST_F(LineInput, ShiftLeftTwiceGivesANegativeCount) {
    input->SetText("abcd");
    input->SetCursorLoc(2);
    input->KWOnKeyDown(0x25, kFlagShift);
    input->KWOnKeyDown(0x25, kFlagShift);
    uint32 start = 0, count = 0;
    input->GetSelection(start, count);
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(count, 0xfffffffeu) << "-2 as a 32-bit difference";
    EXPECT_EQ(input->Caret(), 0u);
}

// A drag leaves the selection end apart from the caret; Shift and an arrow then move that end over
// its own character, so that it never stands inside a multi-byte one.
TEST_F(LineInput, ShiftArrowsMoveADraggedSelectionEndOverWholeCharacters) {
    input->SetText("\xc3\xa9" "a" "\xc3\xa9"); // é a é: bytes 0-1, 2, 3-4
    Route(Mouse(kMouseDownL, 10 + 2 + 1, 15, kFlagLeftButton));
    Route(Mouse(kMouseMove, 10 + 2 + 16, 15, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 10 + 2 + 16, 15));
    ASSERT_EQ(input->Caret(), 0u);
    ASSERT_EQ(input->SelectionEnd(), 2);
    const std::pair<uint32, int32> steps[] = {{0x27, 3}, {0x27, 5}, {0x25, 3}, {0x25, 2}};
    for (const auto& [key, end] : steps) {
        input->KWOnKeyDown(key, kFlagShift);
        EXPECT_EQ(input->SelectionEnd(), end) << "key " << key;
    }
    input->KWOnKeyDown(0x2e, 0);
    EXPECT_EQ(input->Text().str(), "a\xc3\xa9") << "the selected é went whole";
}

TEST_F(LineInput, NotificationsAndKeysHandedOn) {
    log->seen.clear();
    input->SetText("long text for the limit");
    EXPECT_EQ(Changes(), 1) << "SetText reports the change";
    input->SetCharacterLimit(4);
    input->SetText("abcdefg");
    EXPECT_EQ(input->Text().str(), "abcd") << "cut to the limit";
    EXPECT_EQ(input->Caret() + input->ViewStart() + uint32(input->SelectionEnd()), 0u);
    log->seen.clear();
    Press(0x0d);
    Press(0x09);
    Press(0x1b);
    EXPECT_EQ(log->seen, (std::vector<std::string>{"3 a8711130 0 0", "5 9 0 0", "5 1b 0 0"}));
}

TEST_F(LineInput, TheMinimumSizeFollowsTheFontGuttersAndOutline) {
    input->SetOutlineType(2);
    cJNRect limits;
    input->GetMinMaxInfo(limits);
    EXPECT_EQ(cJNRect(limits.left, limits.top, 0, 0), cJNRect(6, 14, 0, 0));
    input->SetArea(cJNRect(0, 0, 2, 2));
    EXPECT_EQ(cJNRect(0, 0, input->GetW(), input->GetH()), cJNRect(0, 0, 6, 14));
    input->SetOutlineType(3);
    input->GetMinMaxInfo(limits);
    EXPECT_EQ(limits.top, 12 + 4);
}

TEST_F(LineInput, PaintingTheTextTheSelectionTheCaretAndTheOutlines) {
    // The field is (10, 10)-(110, 30) with gutters of 2, painted through a buffer of its own: the
    // text starts 2 pixels in (12 on the screen), its top at (20 - 12) / 2 = 4 (14 on the screen).
    constexpr uint32 kFill = 0xff204060u, kHighlight = 0xffc08040u;
    input->SetFillColor(kFill);
    input->SetHighlightFillColor(kHighlight);
    input->SetFontColor(0, 0xff000011u);
    input->SetFontColor(1, 0xff000022u);
    input->SetFontColor(2, 0xff000033u);
    input->SetOutlineType(0);
    input->SetText("hello");
    auto paint = [&] {
        font->drawn.clear();
        manager->Plot();
        std::vector<std::string> runs;
        for (const auto& d : font->drawn) {
            char colour[16];
            std::snprintf(colour, sizeof colour, "%x", d.colour);
            runs.push_back(d.text + "@" + std::to_string(d.x) + "," + std::to_string(d.y) + ":" + colour);
        }
        return runs;
    };
    using Runs = std::vector<std::string>;

    input->SetSelection(1, 3); // "ell", from 12 + 8 to 12 + 32
    EXPECT_EQ(paint(), (Runs{"hello@2,4:ff000011", "ell@10,4:ff000033"}));
    EXPECT_EQ(screen.Pixel(12 + 8, 10), kHighlight) << "the highlight spans the inner height";
    EXPECT_EQ(screen.Pixel(12 + 31, 29), kHighlight);
    EXPECT_EQ(screen.Pixel(12 + 7, 20), kFill);
    EXPECT_EQ(screen.Pixel(12 + 32, 20), kFill);
    input->SetHighlightFillAlpha(0.0f);
    paint();
    EXPECT_EQ(screen.Pixel(12 + 8, 12), kFill) << "alpha 0: no background";

    input->SetCursorLoc(2);
    EXPECT_EQ(paint(), (Runs{"hello@2,4:ff000011"}));
    const int32 caretX = 12 + 16 - 0 - 1;
    EXPECT_EQ(screen.Pixel(caretX, 14 + 5), 0xff000000u) << "a one-pixel caret left of the boundary";
    EXPECT_EQ(screen.Pixel(caretX + 1, 14 + 5), kFill);

    manager->KWSetFocus(nullptr);
    input->SetFlag(cKWWin::kWinFlagEnabled, false);
    EXPECT_EQ(paint(), (Runs{"hello@2,4:ff000022"})) << "without the focus, disabled: colour 1";
    EXPECT_EQ(screen.Pixel(caretX, 14 + 5), kFill) << "no caret without the focus";

    const uint32 edges[4] = {0xff110000u, 0xff220000u, 0xff330000u, 0xff440000u};
    for (uint32 i = 0; i < 4; ++i)
        input->SetOutlineColor(i, edges[i]);
    struct Case {
        uint32 type;
        uint32 outer, outerFar, inner, innerFar;
    };
    const Case cases[] = {
        {0, kFill, kFill, kFill, kFill},
        {1, edges[0], edges[0], kFill, kFill},
        {2, edges[0], edges[1], kFill, kFill},
        {3, edges[0], edges[1], edges[2], edges[3]},
    };
    for (const Case& c : cases) {
        input->SetOutlineType(c.type);
        input->SetArea(cJNRect(10, 10, 110, 30));
        paint();
        EXPECT_EQ(screen.Pixel(10, 10), c.outer) << "type " << c.type;
        EXPECT_EQ(screen.Pixel(109, 29), c.outerFar) << "type " << c.type;
        EXPECT_EQ(screen.Pixel(11, 11), c.inner) << "type " << c.type;
        EXPECT_EQ(screen.Pixel(108, 28), c.innerFar) << "type " << c.type;
    }
}

TEST_F(LineInput, TheMouseSetsTheCaretAndDragsASelection) {
    input->SetText("abcdefgh");
    // The text starts at the left gutter (2): the boundary nearest the pointer, a tie going left.
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(2), 0u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(2 + 11), 1u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(2 + 12), 1u) << "half way: the left boundary";
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(2 + 13), 2u);
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(95), 8u) << "right of the text: its end";
    Route(Mouse(kMouseDownL, 10 + 2 + 16, 15, kFlagLeftButton));
    Route(Mouse(kMouseMove, 10 + 2 + 40, 15, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 10 + 2 + 40, 15));
    EXPECT_EQ(input->SelectionStart(), 2);
    EXPECT_EQ(input->SelectionEnd(), 5);
    EXPECT_EQ(input->Caret(), 2u) << "the caret stays where the button went down";
}

// A selection whose caret stands at its anchor (a drag) or that a Shift-click made: Left at the start,
// Right at the end and Return collapse it at the caret without touching the text; a Shift-click
// moves the caret and the selection end and keeps the anchor.
TEST_F(LineInput, KeysCollapseADraggedOrShiftClickedSelection) {
    const auto at = [](uint32 index) { return int32(10 + 2 + 8 * index); };
    struct Case {
        const char* name;
        uint32 down, to; // the drag, as text indexes
        bool shiftClick; // down: the caret before; to: the Shift-click
        uint32 key;
        uint32 caretBefore;
        int32 startBefore, endBefore;
        uint32 caret; // the selection collapses there
    } cases[] = {
        {"Left at the start", 0, 3, false, 0x25, 0, 0, 3, 0},
        {"Right at the end", 8, 5, false, 0x27, 8, 8, 5, 8},
        {"Return after a Shift-click", 2, 5, true, 0x0d, 5, 2, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input->SetText("abcdefgh");
        if (c.shiftClick) {
            input->SetCursorLoc(c.down);
            Route(Mouse(kMouseDownL, at(c.to), 15, kFlagLeftButton | kFlagShift));
        } else {
            Route(Mouse(kMouseDownL, at(c.down), 15, kFlagLeftButton));
            Route(Mouse(kMouseMove, at(c.to), 15, kFlagLeftButton));
        }
        Route(Mouse(kMouseUpL, at(c.to), 15));
        ASSERT_EQ(input->Caret(), c.caretBefore);
        ASSERT_EQ(input->SelectionStart(), c.startBefore);
        ASSERT_EQ(input->SelectionEnd(), c.endBefore);
        log->seen.clear();
        EXPECT_TRUE(input->KWOnKeyDown(c.key, 0));
        EXPECT_EQ(input->Text().str(), "abcdefgh");
        EXPECT_EQ(input->Caret(), c.caret);
        EXPECT_EQ(input->SelectionStart(), int32(c.caret));
        EXPECT_EQ(input->SelectionEnd(), int32(c.caret));
        EXPECT_EQ(Changes(), 0);
    }
}

TEST_F(LineInput, TheViewFollowsTheCaret) {
    // 96 pixels inside the gutters: 12 characters.
    input->SetText("");
    for (char c : std::string("abcdefghijklmnopq")) {
        cKWMessage m = Key(kCharacter, uint8(c));
        input->DoMessage(m);
    }
    EXPECT_EQ(input->ViewStart(), 5u) << "17 characters: the first 5 scrolled out";
    Press(0x24);
    EXPECT_EQ(input->ViewStart(), 0u);
    Press(0x23);
    EXPECT_EQ(input->ViewStart(), 5u);
}

TEST_F(LineInput, TheEndOfALongTextComesIntoView) {
    // 96 pixels inside the gutters: the last 12 of 3,000 characters show.
    input->SetText(std::string(3000, 'w').c_str());
    Press(0x23);
    EXPECT_EQ(input->ViewStart(), 3000u - 12);
    Press(0x25);
    Press(0x24);
    EXPECT_EQ(input->ViewStart(), 0u);
}

// The view start only ever stands on a character's first byte, also where it steps back by bytes
// (ten after a Backspace at the left edge) or to the last character; else the field would show a
// stray byte and a click there would put the caret inside a character.
TEST_F(LineInput, TheViewStartStaysOnACharacterStart) {
    std::string euros;
    for (int i = 0; i < 10; ++i)
        euros += "\xe2\x82\xac"; // three bytes each; the field shows twelve
    input->SetText(euros.c_str());
    Press(0x23);
    for (int i = 0; i < 5; ++i)
        Press(0x25);
    ASSERT_EQ(input->ViewStart(), 15u) << "the caret at the left edge takes the view with it";
    Press(0x27);
    Press(0x08);
    EXPECT_EQ(input->Caret(), 15u);
    EXPECT_EQ(input->ViewStart(), 3u) << "ten bytes back is inside a character: its start";
    EXPECT_EQ(input->FindTextIndexFromCursorLocation(2 + 1), 3u);

    input->SetArea(cJNRect(10, 10, 30, 30)); // two bytes wide inside the gutters
    input->SetText("\xc3\xa9\xe2\x82\xac"); // é €
    Press(0x23);
    Press(0x25);
    ASSERT_EQ(input->ViewStart(), 2u);
    Press(0x2e);
    EXPECT_EQ(input->Text().str(), "\xc3\xa9");
    EXPECT_EQ(input->ViewStart(), 0u) << "the last character is shown from its first byte";

    // A selection asked for past the end starts at the last character, whole.
    input->SetText("a\xc3\xa9");
    input->SetSelection(10, 5);
    EXPECT_EQ(input->SelectionStart(), 1);
    EXPECT_EQ(input->SelectionEnd(), 3);
    input->KWOnKeyDown(0x2e, 0);
    EXPECT_EQ(input->Text().str(), "a");
}

// Positions given from outside count bytes: one inside a multi-byte character goes to the
// character's start, so typing there keeps the text UTF-8. Typing inside "é" split it.
TEST_F(LineInput, PositionsInsideACharacterGoToItsStart) {
    const auto type = [&](char c) {
        cKWMessage m = Key(kCharacter, uint8(c));
        input->DoMessage(m);
    };
    // a é z: "é" is bytes 1 and 2; "€" in "x€" is bytes 1 to 3.
    input->SetText("a\xc3\xa9z");
    input->SetCursorLoc(2);
    EXPECT_EQ(input->Caret(), 1u);
    EXPECT_EQ(input->SelectionStart(), 1);
    EXPECT_EQ(input->SelectionEnd(), 1);
    type('x');
    EXPECT_EQ(input->Text().str(), "ax\xc3\xa9z");

    const struct {
        const char* text;
        uint32 start, count;
        int32 selStart, selEnd;
        const char* typed; // after typing 'y' over the selection
    } cases[] = {
        {"a\xc3\xa9z", 2, 1, 1, 3, "ayz"},       // the start inside "é"
        {"a\xc3\xa9z", 0, 2, 0, 1, "y\xc3\xa9z"}, // the end inside it
        {"x\xe2\x82\xac", 3, 5, 1, 4, "xy"},     // both inside "€", the count past the end
        {"x\xe2\x82\xac", 9, 0, 1, 1, "xy\xe2\x82\xac"}, // past the end: the last character's start
    };
    for (const auto& c : cases) {
        input->SetText(c.text);
        input->SetSelection(c.start, c.count);
        EXPECT_EQ(input->SelectionStart(), c.selStart) << c.text << " " << c.start << "+" << c.count;
        EXPECT_EQ(input->SelectionEnd(), c.selEnd) << c.text << " " << c.start << "+" << c.count;
        EXPECT_EQ(input->Caret(), uint32(c.selEnd));
        type('y');
        EXPECT_EQ(input->Text().str(), c.typed) << c.text << " " << c.start << "+" << c.count;
    }
}

// After a cut-short sequence (a lead byte and one follow byte, then a plain letter, as in text from
// a file that is not UTF-8) the letter starts a character: Left from the end stops before it and
// typing goes there. The caret went to the front of the text instead.
TEST_F(LineInput, TypingAfterACutShortSequenceTypesAtTheCaret) {
    const std::string text = "\xe2\x82"
                             "a";
    input->SetText(text.c_str());
    Press(0x23);
    Press(0x25);
    EXPECT_EQ(input->Caret(), 2u);
    cKWMessage m = Key(kCharacter, uint8('y'));
    input->DoMessage(m);
    EXPECT_EQ(input->Text().str(), "\xe2\x82"
                                   "ya");
    EXPECT_EQ(input->Caret(), 3u);
    input->SetCursorLoc(2);
    EXPECT_EQ(input->Caret(), 2u);
    input->SetCursorLoc(1); // the follow byte belongs to the lead byte
    EXPECT_EQ(input->Caret(), 0u);
}

// The other way over a cut-short sequence: Right from the front stops before the letter, Left from
// the letter goes to the front at once and Delete there takes the stray bytes only. The lead byte's
// length was taken whole, so Right stepped over the letter, Left stopped inside the stray bytes
// and Delete erased the letter with them.
TEST_F(LineInput, RightAndDeleteOverACutShortSequenceLeaveTheLetterAfterIt) {
    for (const std::string& text : {std::string("\xe2\x82" "a"), std::string("\xf0\x9f\x98" "ab")}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const uint32 cut = uint32(text.find('a'));
        input->SetText(text.c_str());
        Press(0x24);
        Press(0x27);
        EXPECT_EQ(input->Caret(), cut);
        Press(0x23);
        for (int i = 0; i < int(text.size() - cut) + 1; ++i)
            Press(0x25);
        EXPECT_EQ(input->Caret(), 0u) << "Left from the letter goes over the stray bytes at once";
        Press(0x2e);
        EXPECT_EQ(input->Text().str(), text.substr(cut));
    }
}

TEST_F(LineInput, AReadOnlyFieldInAComboBoxHandsClicksOn) {
    input->SetEditable(false);
    log->seen.clear();
    Route(Mouse(kMouseDownL, 20, 15, kFlagLeftButton));
    EXPECT_TRUE(log->seen.empty()) << "the parent is no combo box";
}

TEST_F(LineInput, OutOfRangeArgumentsAnswerFalseAndSelectionsStayInTheText) {
    uint32 colour = 0;
    EXPECT_FALSE(input->SetFontColor(3, 0xff112233u));
    EXPECT_FALSE(input->GetFontColor(3, colour));
    input->ClearFontColor(0);
    EXPECT_FALSE(input->GetFontColor(0, colour)) << "an unset colour is not answered";
    EXPECT_FALSE(input->SetOutlineColor(4, 0xff112233u));
    EXPECT_FALSE(input->GetOutlineColor(4, colour));
    EXPECT_FALSE(input->SetSoundID(3, 9));
    input->SetHighlightFillAlpha(7.0f);
    EXPECT_EQ(input->GetHighlightFillAlpha(), 1.0f);
    input->SetHighlightFillAlpha(-1.0f);
    EXPECT_EQ(input->GetHighlightFillAlpha(), 0.0f);

    input->SetText("abcdef");
    const struct {
        uint32 start, count, selStart, selEnd;
    } selections[] = {{2, 0xffffffffu, 2, 6}, {0xffffffffu, 0xffffffffu, 5, 6}, {1, 2, 1, 3}, {6, 0, 5, 5}};
    for (const auto& c : selections) {
        input->SetSelection(c.start, c.count);
        EXPECT_EQ(input->SelectionStart(), int32(c.selStart)) << c.start << "+" << c.count;
        EXPECT_EQ(input->SelectionEnd(), int32(c.selEnd)) << c.start << "+" << c.count;
        EXPECT_EQ(input->Caret(), c.selEnd);
    }
    input->SetCursorLoc(99);
    EXPECT_EQ(input->Caret(), 6u);
    input->SetText(static_cast<const cIKWString*>(nullptr));
    EXPECT_EQ(input->Text().str(), "") << "no string empties the text";
    input->SetText("again");
    input->SetText(static_cast<const char*>(nullptr));
    EXPECT_EQ(input->Text().str(), "") << "nor does a null C string";
    input->SetSelection(4, 4);
    EXPECT_EQ(input->SelectionStart() + input->SelectionEnd(), 0) << "an empty text has only 0";
}

// A target that answers a change by setting the text again gets the first notice only.
class Resetter : public CommandLog {
public:
    bool DoMessage(cKWMessage& m) override {
        if (m.type == kCommand && m.data1 == 0xa871112f && field && ++depth < 4)
            field->SetText("again");
        return CommandLog::DoMessage(m);
    }
    Input* field = nullptr;
    int depth = 0;
};

TEST_F(LineInput, ASetTextFromInsideTheChangeNoticeIsNotReportedAgain) {
    auto* target = Add(new Resetter, cJNRect(0, 100, 100, 200));
    input->SetNotificationTarget(target);
    target->field = input;
    input->SetText("first");
    EXPECT_EQ(input->Text().str(), "again");
    EXPECT_EQ(target->depth, 1) << "the inner SetText sent nothing";
}

} // namespace

// Text fields whose owner answers the player's typing at once: a number field that writes its text
// again in its own form each time it changes, a name field that closes as soon as it is edited.
// The keys come through the window manager as the player presses them; the field must come out of
// each key with its caret and selection inside whatever text it was left with.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls_world.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

constexpr uint32 kKeyBackspace = 0x08, kKeyDelete = 0x2e, kKeyLeft = 0x25, kKeyRight = 0x27, kKeyEnd = 0x23;

// The owner: runs `answer` on every command and on every text-edit notice it hears.
class AnsweringOwner : public cKWWin {
public:
    bool DoMessage(cKWMessage& m) override {
        const bool notice = m.type == kCommand || m.type == kKeyDown || m.type == cKWWinSpinner::kValueChanged ||
                            (m.type >= cKWWinTextEdit::kNotifyReturn && m.type <= cKWWinTextEdit::kNotifyGotFocus);
        if (notice && answer) {
            ++heard;
            answer(m);
            return true;
        }
        return cKWWin::DoMessage(m);
    }
    std::function<void(cKWMessage&)> answer;
    int heard = 0;
};

class OwnerAnswersTyping : public ControlsWorld {
protected:
    OwnerAnswersTyping() {
        font = new uitest::FixedFont(8, 12, 9);
        controls->SetSystemFont(0x68963c4c, font);
        owner = Add(new AnsweringOwner, cJNRect(0, 0, 320, 240));
    }
    cKWWinLineInput* NewInput(const char* text) {
        auto* input = new cKWWinLineInput(true);
        input->SetArea(cJNRect(10, 10, 110, 30));
        EXPECT_TRUE(owner->ChildAdd(input));
        input->SetText(text);
        manager->KWSetFocus(input);
        return input;
    }
    static std::string TextOf(cKWWinLineInput* input) {
        cJNString s;
        input->GetText(s);
        return std::string(s.Data(), s.Strlen());
    }
    // Caret and both selection ends lie in the text.
    static void ExpectInside(cKWWinLineInput* input) {
        const uint32 length = uint32(TextOf(input).size());
        uint32 caret = 0, start = 0, count = 0;
        input->GetCursorLoc(caret);
        input->GetSelection(start, count);
        EXPECT_LE(caret, length);
        EXPECT_LE(start, length);
        EXPECT_LE(uint32(int32(start) + int32(count)), length) << "start " << start << " count " << int32(count);
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    AnsweringOwner* owner = nullptr;
};

// The owner puts its own form of the number back as the player edits it ("1,234" from "1234"),
// which moves the caret to the start as every text set from outside does.
TEST_F(OwnerAnswersTyping, ALineInputWhoseOwnerWritesItsTextAgainOnEveryChange) {
    struct Case {
        const char* name;
        const char* text;
        uint32 key; // 0: type `typed`
        const char* typed;
        const char* written; // what the owner writes back
    };
    const Case cases[] = {
        {"backspace at the end", "12345", kKeyBackspace, "", "1"},
        {"backspace at the end, emptied", "12345", kKeyBackspace, "", ""},
        {"backspace of a selection", "12345", kKeyBackspace, "", "9"},
        {"delete", "12345", kKeyDelete, "", "1"},
        {"a character typed", "12345", 0, "6", "7"},
        {"a character typed, emptied", "12345", 0, "6", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKWWinLineInput* input = NewInput(c.text);
        Press(kKeyEnd);
        if (c.key == kKeyDelete)
            Press(kKeyLeft);
        if (std::string(c.name).find("selection") != std::string::npos) {
            Press(kKeyLeft, kFlagShift);
            Press(kKeyLeft, kFlagShift);
        }
        bool inside = false;
        owner->heard = 0;
        owner->answer = [&](cKWMessage& m) {
            if (m.data1 == cKWWinLineInput::kTextChanged && !inside) {
                inside = true;
                input->SetText(c.written);
                inside = false;
            }
        };
        if (c.key != 0)
            Press(c.key);
        else
            Type(c.typed);
        owner->answer = nullptr;
        EXPECT_GE(owner->heard, 1);
        EXPECT_EQ(TextOf(input), c.written);
        ExpectInside(input);
        // The field goes on working from wherever it was left.
        Press(kKeyRight, kFlagShift);
        Press(kKeyBackspace);
        Type("x");
        ExpectInside(input);
        EXPECT_NE(TextOf(input).find('x'), std::string::npos);
        manager->Plot();
        owner->ChildDelete(input);
    }
}

// The owner closes the field on its first notice: every key that changes the text, and Return and
// Escape which hand the field's notices on.
TEST_F(OwnerAnswersTyping, FieldsClosedByTheirOwnerAsThePlayerEditsThem) {
    struct Case {
        const char* name;
        uint32 key; // 0: type "q"
        uint32 style; // a text edit of that style; 0: a line input
    };
    const uint32 edit = cKWWinTextEdit::kEditable | cKWWinTextEdit::kNotifyOnChange |
                        cKWWinTextEdit::kNotifyOnReturn | cKWWinTextEdit::kAllowUndo;
    const Case cases[] = {
        {"line input, typed", 0, 0},
        {"line input, backspace", kKeyBackspace, 0},
        {"line input, delete", kKeyDelete, 0},
        {"line input, return", 0x0d, 0},
        {"line input, escape", 0x1b, 0},
        {"line input, tab", 0x09, 0},
        {"text edit, typed", 0, edit},
        {"text edit, backspace", kKeyBackspace, edit},
        {"text edit, delete", kKeyDelete, edit},
        {"text edit, return", 0x0d, edit},
        {"text edit, escape", 0x1b, edit},
        {"single-line edit, up", 0x26, edit | cKWWinTextEdit::kSingleLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIKWWin* field = nullptr;
        if (c.style == 0) {
            field = NewInput("abcdef");
        } else {
            auto* e = new cKWWinTextEdit(c.style);
            e->SetFont(font);
            e->SetArea(cJNRect(10, 10, 210, 106));
            EXPECT_TRUE(owner->ChildAdd(e));
            e->SetText("abcdef", 0, false);
            manager->KWSetFocus(e);
            field = e;
        }
        Press(kKeyRight);
        Press(kKeyRight);
        owner->heard = 0;
        bool closed = false;
        cIKWWin* victim = field;
        owner->answer = [&](cKWMessage&) {
            if (!closed) {
                closed = true;
                owner->ChildDelete(victim);
            }
        };
        if (c.key != 0)
            Press(c.key);
        else
            Type("q");
        owner->answer = nullptr;
        EXPECT_TRUE(closed) << "the owner heard of the key";
        EXPECT_FALSE(manager->IsWindowValid(field));
        // The keys after it go nowhere harmful.
        Press(kKeyBackspace);
        Type("z");
        manager->Plot();
    }
}

// The number and choice controls closed by their owner as the player's key changes them, and the
// owner's own value written back as it hears.
TEST_F(OwnerAnswersTyping, SpinnersAndCombosAnsweredAsTheirKeysChangeThem) {
    for (uint32 key : {0x26u, 0x28u, 0x24u, 0x23u}) {
        SCOPED_TRACE("spinner key " + std::to_string(key));
        auto* spinner = Add(new cKWWinSpinner, cJNRect(10, 10, 80, 40), owner);
        spinner->SetMinMax(0, 10);
        spinner->SetValue(5);
        manager->KWSetFocus(spinner);
        bool closed = false;
        owner->answer = [&](cKWMessage&) {
            if (!closed) {
                closed = true;
                owner->ChildDelete(spinner);
            }
        };
        Press(key, kFlagShift | kFlagControl);
        owner->answer = nullptr;
        EXPECT_TRUE(closed);
        EXPECT_FALSE(manager->IsWindowValid(spinner));
        Press(key);
        manager->Plot();
    }
    for (uint32 key : {0x26u, 0x28u}) {
        SCOPED_TRACE("combo key " + std::to_string(key));
        auto* combo = Add(new cKWWinCombo, cJNRect(10, 10, 120, 30), owner);
        combo->SetFont(font);
        for (const char* s : {"one", "two", "three"})
            combo->InsertString(cJNString(s), -2);
        combo->SetSelection(1, false);
        manager->KWSetFocus(combo);
        bool closed = false;
        owner->answer = [&](cKWMessage& m) {
            if (!closed && m.type == kCommand && m.data1 == cKWWinCombo::kComboChanged) {
                closed = true;
                owner->ChildDelete(combo);
            }
        };
        Press(key);
        owner->answer = nullptr;
        EXPECT_TRUE(closed);
        EXPECT_FALSE(manager->IsWindowValid(combo));
        Press(key);
        manager->Plot();
    }
}

} // namespace

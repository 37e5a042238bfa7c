// The message box, run modally by the window manager and driven by synthetic input: each button set
// answers Return with its first button, Escape and Alt+F4 with its last, a click with the button
// clicked, Space with the button Tab moved the keyboard to; only the low 16 bits of the style count
// and a set outside the six makes no box. Its layout (wrapped message, centred button row, the box
// centred on the main window), dragging, and a message shown as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "live_heap.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/dialogs/dialog.h"
#include "ui/controls/dialogs/message_box.h"
#include "ui/controls/text/static_text.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;
using B = cKWWinMsgBox;

class MessageBox : public ControlsWorld {
protected:
    MessageBox() : ControlsWorld(640, 480) {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0x68963c54, font);
    }
    // Runs a box; `step` runs inside the modal run with the box.
    uint32 Run(const char* text, const char* caption, uint32 style, std::function<void(cKWWinMsgBox*)> step) {
        queue.Then([&, step] {
            cIKWWin* w = Main()->GetChildWindowFromID(B::kBoxID);
            auto* box = w != nullptr ? dynamic_cast<cKWWinMsgBox*>(w) : nullptr;
            EXPECT_NE(box, nullptr) << "the box is up";
            if (box != nullptr)
                step(box);
            else
                Press(27);
        });
        return manager->KWMsgBox(cJNString(text), cJNString(caption), style, false, 0);
    }
    static cJNRect AreaOf(cIKWWin* w) {
        cJNRect a;
        w->GetArea(a);
        return a;
    }

    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(MessageBox, EachSetAnswersItsOwnButtons) {
    struct Case {
        uint32 style;
        uint32 returnKey, escape;
    };
    const Case cases[] = {
        {0, B::kOK, B::kOK},        {1, B::kOK, B::kCancel},       {2, B::kRetry, B::kCancel},
        {3, B::kYes, B::kNo},       {0x00010003, B::kYes, B::kNo}, {4, B::kYes, B::kCancel},
        {5, B::kAbort, B::kIgnore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("Sure?", "", c.style, [&](cKWWinMsgBox*) { Press(13); }), c.returnKey) << c.style;
        EXPECT_EQ(Run("Sure?", "", c.style, [&](cKWWinMsgBox*) { Press(27); }), c.escape) << c.style;
        EXPECT_EQ(Run("Sure?", "", c.style, [&](cKWWinMsgBox*) { Press(115, kFlagAlt); }), c.escape)
            << c.style;
    }
    // Other keys do nothing: the run goes on until a button ends it.
    EXPECT_EQ(Run("Sure?", "", 4,
                  [&](cKWWinMsgBox* box) {
                      Press('x');
                      Press(115);
                      cIKWWin* no = box->GetChildWindowFromID(B::kNo);
                      ASSERT_NE(no, nullptr);
                      const cJNRect* a = no->GetAreaAbsolute();
                      Click((a->left + a->right) / 2, (a->top + a->bottom) / 2);
                  }),
              B::kNo);
}

// A box asked again and again, as a game asks its questions for hours, leaves nothing alive once
// answered, whichever way it was answered.
TEST_F(MessageBox, BoxesAnsweredAgainAndAgainKeepNothing) {
    const auto round = [&] {
        EXPECT_EQ(Run("Save the city before you quit?", "Quit", 4, [&](cKWWinMsgBox*) { Press(13); }), B::kYes);
        EXPECT_EQ(Run("Sure?", "", 1, [&](cKWWinMsgBox*) { Press(27); }), B::kCancel);
        manager->ProcessPostedMessages();
    };
    const int times = 30;
    const int64_t growth = LiveBlocksAddedBy(round, 3, times);
    if (growth >= 0)
        EXPECT_LT(growth, times / 3);
}

TEST_F(MessageBox, ASetOutsideTheSixMakesNoBox) {
    const uint32 answer = manager->KWMsgBox(cJNString("?"), cJNString(""), 6, false, 0);
    for (uint32 id : {B::kAbort, B::kCancel, B::kIgnore, B::kNo, B::kOK, B::kRetry, B::kYes})
        EXPECT_NE(answer, id);
    EXPECT_EQ(Main()->GetChildWindowFromID(B::kBoxID), nullptr);
}

TEST_F(MessageBox, TheLayout) {
    Run("Short", "", 0, [&](cKWWinMsgBox* box) {
        EXPECT_EQ(box->GetTitleText(), nullptr) << "no caption, no caption bar";
        EXPECT_EQ(box->GetW(), 208) << "200 and the margins";
        cIKWWin* message = box->GetMessageText()->AsIKWWin();
        const cJNRect m = AreaOf(message);
        EXPECT_EQ(m.left, 8);
        EXPECT_EQ(m.top, 8);
        const cJNRect ok = AreaOf(box->GetDefaultButton()->AsIKWWin());
        EXPECT_EQ(ok.top, m.bottom + 16) << "the buttons 16 below the message";
        EXPECT_EQ(ok.left, (200 - 100) / 2 + 8);
        EXPECT_EQ(ok.Width(), 100);
        EXPECT_EQ(box->GetCancelButton(), box->GetDefaultButton()) << "one button is both";
        EXPECT_EQ(box->GetH(), ok.bottom + 8);
        const cJNRect* a = box->GetAreaAbsolute();
        EXPECT_EQ(a->left, (640 - 208) / 2) << "centred on the main window";
        EXPECT_EQ(a->top, (480 - box->GetH()) / 2);
        Press(13);
    });
    Run("Three", "Title", 4, [&](cKWWinMsgBox* box) {
        ASSERT_NE(box->GetTitleText(), nullptr);
        cIKWWin* title = box->GetTitleText()->AsIKWWin();
        EXPECT_EQ(AreaOf(title).left, 8);
        EXPECT_EQ(title->GetW(), box->GetW() - 16);
        EXPECT_EQ(AreaOf(box->GetMessageText()->AsIKWWin()).top, AreaOf(title).bottom + 8);
        // The row of 316 starts 8 in and the box takes its end: 8 + 316 + 8.
        const int32 first = (316 - 316) / 2 + 8;
        EXPECT_EQ(box->GetW(), first + 316 + 8);
        EXPECT_EQ(AreaOf(box->GetChildWindowFromID(B::kYes)).left, first);
        EXPECT_EQ(AreaOf(box->GetChildWindowFromID(B::kNo)).left, first + 108);
        EXPECT_EQ(AreaOf(box->GetChildWindowFromID(B::kCancel)).left, first + 216);
        Press(27);
    });
    // A long message wraps, and the box widens while it is no more than twice the message's height.
    Run(std::string(400, 'w').append(" end").c_str(), "", 0, [&](cKWWinMsgBox* box) {
        cIKWWin* message = box->GetMessageText()->AsIKWWin();
        EXPECT_GT(box->GetW() - 8, 2 * message->GetH());
        EXPECT_GT(message->GetH(), 16) << "more than one line";
        Press(13);
    });
}

// The message is fitted to the box's width and then shown 8 pixels narrower inside its margins: a
// text that just fills its lines at the first width wraps once more at the second, and that line
// must still be inside the message, with the buttons below it.
TEST_F(MessageBox, AMessageThatWrapsOnceMoreInsideTheMarginsIsShownWhole) {
    // Second words of every length around the 25 characters of 8 pixels that 200 pixels hold: one
    // of them fills the first width, and wraps inside the margins.
    for (int n = 6; n <= 16; ++n) {
        const std::string text = "aaaaaaaaaaaa " + std::string(size_t(n), 'b');
        for (const char* caption : {"", "Title"}) {
            Run(text.c_str(), caption, 0, [&](cKWWinMsgBox* box) {
                cIKWWin* message = box->GetMessageText()->AsIKWWin();
                const cJNRect shown = AreaOf(message);
                box->GetMessageText()->FitWindowToText(false, false); // the height its width needs
                EXPECT_EQ(message->GetH(), shown.Height()) << "every line of the message inside it: " << text;
                const cJNRect ok = AreaOf(box->GetDefaultButton()->AsIKWWin());
                // 16 below the message, or 8 below it under a caption bar.
                EXPECT_EQ(ok.top, shown.bottom + (*caption != 0 ? 8 : 16)) << "the buttons below the message";
                EXPECT_EQ(box->GetH(), ok.bottom + 8);
                EXPECT_EQ(shown.Width(), box->GetW() - 16);
                Press(13);
            });
        }
    }
}

// A message longer than the main window shows: the box widened without end (past the window's
// edges, its buttons with it, fitting the whole text at every step of 16 pixels) and grew below the
// window. It stays inside the main window, its buttons inside it and below the message, whose first
// lines show; a message that fits at a narrower width keeps it. A caption wider than the main window
// does not widen the box past it either.
TEST_F(MessageBox, AMessageLongerThanTheMainWindowKeepsTheBoxAndItsButtonsOnIt) {
    std::string huge;
    for (int i = 0; i < 40000; ++i)
        huge += "word ";
    const struct {
        std::string text;
        std::string caption;
        uint32 style;
    } cases[] = {{huge, "", 0},
                 {huge, "A caption", 4},
                 {std::string(3000, 'w'), "Title", 1},
                 {"Short", std::string(200, 'c'), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " bytes, style " + std::to_string(c.style));
        Run(c.text.c_str(), c.caption.c_str(), c.style, [&](cKWWinMsgBox* box) {
            const cJNRect* a = box->GetAreaAbsolute();
            EXPECT_GE(a->left, 0);
            EXPECT_GE(a->top, 0);
            EXPECT_LE(a->right, 640);
            EXPECT_LE(a->bottom, 480);
            const cJNRect message = AreaOf(box->GetMessageText()->AsIKWWin());
            for (uint32 id : {B::kOK, B::kCancel, B::kYes, B::kNo}) {
                cIKWWin* button = box->GetChildWindowFromID(id);
                if (button == nullptr)
                    continue;
                const cJNRect b = AreaOf(button);
                EXPECT_GE(b.left, 0) << std::hex << id;
                EXPECT_LE(b.right, box->GetW()) << std::hex << id;
                EXPECT_LE(b.bottom, box->GetH()) << std::hex << id;
                EXPECT_GE(b.top, message.bottom) << std::hex << id << " below the message";
            }
            uint32 alignment = 0;
            auto* text = dynamic_cast<cKWWinText*>(box->GetMessageText()->AsIKWWin());
            ASSERT_NE(text, nullptr);
            ASSERT_TRUE(text->GetAlignment(alignment));
            if (c.text.size() > 100000)
                EXPECT_EQ(alignment, 3u) << "cut at the bottom, its first lines shown";
            Press(13);
        });
    }
    // The text that fits is laid out as before: more than twice as wide as it is tall, and whole.
    Run(std::string(1000, 'w').c_str(), "", 0, [&](cKWWinMsgBox* box) {
        cIKWWin* message = box->GetMessageText()->AsIKWWin();
        EXPECT_GT(box->GetW() - 8, 2 * message->GetH());
        EXPECT_LT(box->GetW(), 640);
        uint32 alignment = 0;
        auto* text = dynamic_cast<cKWWinText*>(message);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(text->GetAlignment(alignment));
        EXPECT_EQ(alignment, 4u);
        Press(13);
    });
}

// The buttons' captions come from the game's texts in the player's language, and a translation can
// be far longer than "Yes": a button is as wide as its caption needs (100 pixels at least) and the
// row stays centred in the box, where a fixed 100 cut such a caption at both ends. However long the
// captions, the box stays on the main window.
TEST_F(MessageBox, AButtonTakesTheWidthItsTranslatedCaptionNeeds) {
    const auto caption = [&](uint32 id, const std::string& text) {
        cJNAutoRefCount<cJNString> held(new cJNString(text.c_str()));
        controls->SetDefaultText(id, held);
    };
    const struct {
        const char *yes, *no, *cancel;
    } cases[] = {
        {"Ja, und alle anderen auch", "Nein", "Abbrechen"},       // 200 pixels, 32 and 72
        {"Oui", "Non, sans enregistrer la ville", "Annuler"},     // 24, 248 and 56
        {"Ja", "Nein", "Schließen, ohne die Stadt zu speichern"}, // the cancel button last
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel);
        caption(B::kYes, c.yes);
        caption(B::kNo, c.no);
        caption(B::kCancel, c.cancel);
        Run("Save the city?", "City", 4, [&](cKWWinMsgBox* box) {
            int32 previousRight = -1, left = 0, right = 0;
            for (uint32 id : {B::kYes, B::kNo, B::kCancel}) {
                cIKWWin* button = box->GetChildWindowFromID(id);
                ASSERT_NE(button, nullptr);
                const cJNRect b = AreaOf(button);
                const cIKWString* text = button->GetCaption();
                EXPECT_GE(b.Width(), std::max(100, font->GetStringWidth(text->Data(), text->Strlen())))
                    << text->ToChar();
                if (previousRight >= 0)
                    EXPECT_EQ(b.left, previousRight + 8) << "8 between buttons";
                else
                    left = b.left;
                previousRight = right = b.right;
            }
            EXPECT_GE(left, 8);
            EXPECT_LE(right, box->GetW() - 8);
            EXPECT_LE(std::abs((box->GetW() - right) - left), 1) << "the row centred in the box";
            Press(27);
        });
    }
    // Captions wider than the main window all together: the buttons share what it holds.
    const std::string endless(100, 'W');
    for (uint32 id : {B::kYes, B::kNo, B::kCancel})
        caption(id, endless);
    Run("Save the city?", "", 4, [&](cKWWinMsgBox* box) {
        const cJNRect* a = box->GetAreaAbsolute();
        EXPECT_GE(a->left, 0);
        EXPECT_LE(a->right, 640);
        int32 previousRight = -1;
        for (uint32 id : {B::kYes, B::kNo, B::kCancel}) {
            const cJNRect b = AreaOf(box->GetChildWindowFromID(id));
            EXPECT_GE(b.Width(), 100);
            EXPECT_GT(b.left, previousRight) << "no button over another";
            EXPECT_LE(b.right, box->GetW());
            previousRight = b.right;
        }
        Press(27);
    });
    // One caption too long for the row beside two short ones: the short buttons keep their width
    // and the long one takes all the rest of the row, rather than a third of it with room to spare.
    caption(B::kYes, "Ja");
    caption(B::kNo, "Nein");
    caption(B::kCancel, endless);
    Run("Save the city?", "", 4, [&](cKWWinMsgBox* box) {
        const cJNRect* a = box->GetAreaAbsolute();
        EXPECT_GE(a->left, 0);
        EXPECT_LE(a->right, 640);
        const cJNRect yes = AreaOf(box->GetChildWindowFromID(B::kYes));
        const cJNRect no = AreaOf(box->GetChildWindowFromID(B::kNo));
        const cJNRect cancel = AreaOf(box->GetChildWindowFromID(B::kCancel));
        EXPECT_EQ(yes.Width(), 100);
        EXPECT_EQ(no.Width(), 100);
        // The main window's 640, less the box's margins and the gaps between the buttons.
        EXPECT_EQ(cancel.Width(), 640 - 24 - 2 * 8 - 2 * 100);
        EXPECT_EQ(no.left, yes.right + 8);
        EXPECT_EQ(cancel.left, no.right + 8);
        EXPECT_LE(cancel.right, box->GetW() - 8);
        Press(27);
    });
}

TEST_F(MessageBox, DraggingMovesTheBoxWithItsButtons) {
    Run("Drag me", "", 0, [&](cKWWinMsgBox* box) {
        const cJNRect before = *box->GetAreaAbsolute();
        const cJNRect ok = AreaOf(box->GetDefaultButton()->AsIKWWin());
        Route(Mouse(kMouseDownL, before.left + 4, before.top + 4, kFlagLeftButton));
        Route(Mouse(kMouseMove, before.left + 14, before.top + 4, kFlagLeftButton));
        Route(Mouse(kMouseUpL, before.left + 14, before.top + 4));
        const cJNRect after = *box->GetAreaAbsolute();
        EXPECT_EQ(after.left, before.left + 10);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(AreaOf(box->GetDefaultButton()->AsIKWWin()), ok) << "in place within it";
        EXPECT_EQ(manager->KWGetCapture(), nullptr);
        Press(13);
    });
}

TEST_F(MessageBox, TheMessageIsShownAsItStands) {
    Run("100% %s %n done", "", 0, [&](cKWWinMsgBox* box) {
        EXPECT_STREQ(box->GetMessageText()->AsIKWWin()->GetCaption()->Data(), "100% %s %n done");
        Press(13);
    });
}

// The dialog base hands a key to the child whose key equivalent it is, with the focus; other keys,
// characters and releases stop at the dialog.
TEST_F(MessageBox, TheDialogBaseGivesAKeyToItsEquivalentChild) {
    auto* dialog = Add(new cKWWinDlg, cJNRect(10, 10, 200, 100));
    ProbeWin* quit = AddProbe("quit", cJNRect(5, 5, 50, 25), dialog);
    quit->SetKeyEquivalent(quit->MakeKeyEquivalent('Q', 0));
    EXPECT_TRUE(dialog->KWOnKeyDown('Q', 0)) << "the probe's answer comes back";
    EXPECT_EQ(journal.back(), "quit key 81");
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(quit));
    journal.clear();
    EXPECT_FALSE(dialog->KWOnKeyDown('W', 0)) << "no child answers to it";
    EXPECT_TRUE(dialog->KWOnKeyUp('Q', 0));
    EXPECT_TRUE(dialog->KWOnCharacter('q'));
    EXPECT_TRUE(journal.empty());
}

} // namespace

namespace {

// A drag cut off by the game losing the focus: the button comes up elsewhere, and the box stays
// where it was left when the pointer next passes over it with no button held.
TEST_F(MessageBox, ADragCutOffByALostCaptureEndsThere) {
    Run("Drag me", "", 0, [&](cKWWinMsgBox* box) {
        const cJNRect before = *box->GetAreaAbsolute();
        Route(Mouse(kMouseMove, before.left + 4, before.top + 4));
        Route(Mouse(kMouseDownL, before.left + 4, before.top + 4, kFlagLeftButton));
        Route(Mouse(kMouseMove, before.left + 14, before.top + 4, kFlagLeftButton));
        manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        const cJNRect left = *box->GetAreaAbsolute();
        EXPECT_EQ(left.left, before.left + 10);
        Route(Mouse(kMouseMove, left.left + 30, left.top + 20));
        Route(Mouse(kMouseMove, left.left + 60, left.top + 30));
        EXPECT_EQ(*box->GetAreaAbsolute(), left) << "no button is held";
        Press(13);
    });
}

// A button of a dialog answering to a letter: the player types it, the dialog hands the key to
// the button, and the button, which takes only Space and Return itself, hands it back.
TEST_F(MessageBox, AKeyEquivalentButtonThatDoesNotTakeItsKey) {
    auto* dialog = Add(new cKWWinDlg, cJNRect(10, 10, 200, 100));
    auto* quit = Add(new cKWWinBtn, cJNRect(5, 5, 50, 25), dialog);
    quit->SetKeyEquivalent(quit->MakeKeyEquivalent('Q', 0));
    manager->KWSetFocus(dialog);
    EXPECT_FALSE(dialog->KWOnKeyDown('Q', 0)) << "handed back, the key is not handled";
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(quit));
    Press('Q');
    manager->KWSetFocus(dialog);
    dialog->KWOnKeyDown('Q', 0);
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(quit)) << "the next key is handed as the first";
}

} // namespace

namespace {

// Keys held down (the canvas repeats the press without a release), Tab and Space, and two buttons
// pressed before the box's end is read: the box ends once, with the first answer, and the box shown
// next is not ended by what is left of the first.
TEST_F(MessageBox, HeldKeysAndTwoAnswersInOneFrame) {
    const auto hold = [&](uint32 key, int repeats, uint32 flags = 0) {
        for (int i = 0; i < repeats; ++i) {
            cKWMessage down = Key(kKeyDown, key, flags);
            manager->ProcessKeyboardMessage(down);
        }
    };
    const auto clickOn = [&](cKWWinMsgBox* box, uint32 id) {
        cIKWWin* button = box->GetChildWindowFromID(id);
        ASSERT_NE(button, nullptr) << id;
        const cJNRect* a = button->GetAreaAbsolute();
        Click((a->left + a->right) / 2, (a->top + a->bottom) / 2);
    };
    EXPECT_EQ(Run("Save the city?", "Leaving", 4,
                  [&](cKWWinMsgBox*) {
                      hold(13, 4);
                      hold(' ', 3);
                      Press(' ');
                  }),
              B::kYes)
        << "Return held answers once";
    EXPECT_EQ(Run("Save the city?", "Leaving", 4,
                  [&](cKWWinMsgBox*) {
                      hold(9, 3);
                      hold(9, 2, kFlagShift);
                      Press(9);
                      hold(' ', 3);
                      Press(' ');
                  }),
              B::kCancel)
        << "each repeat of a held Tab moves on; a held Space presses once, as it is let go";
    EXPECT_EQ(Run("Again?", "", 3, [&](cKWWinMsgBox*) { Press(27); }), B::kNo)
        << "the repeats of the first box's Return do not end the next";
    EXPECT_EQ(Run("Quit?", "", 4,
                  [&](cKWWinMsgBox* box) {
                      clickOn(box, B::kNo);
                      clickOn(box, B::kCancel);
                  }),
              B::kNo);
    EXPECT_EQ(Run("Retry?", "", 5,
                  [&](cKWWinMsgBox* box) {
                      hold(27, 2);
                      clickOn(box, B::kRetry);
                      Press(13);
                  }),
              B::kIgnore);
    EXPECT_EQ(Run("Last", "", 0, [&](cKWWinMsgBox*) { Press(13); }), B::kOK);
    EXPECT_EQ(Main()->GetChildWindowFromID(B::kBoxID), nullptr) << "every box went";
}

} // namespace

namespace {

// A press on a button that the player takes back by moving off it before letting go answers
// nothing, and the keys stay the box's: Return answers the first button and Escape the last.
TEST_F(MessageBox, APressTakenBackOffAButtonLeavesTheKeysToTheBox) {
    const auto pressOff = [&](cKWWinMsgBox* box, uint32 id) {
        cIKWWin* button = box->GetChildWindowFromID(id);
        ASSERT_NE(button, nullptr) << id;
        const cJNRect* a = button->GetAreaAbsolute();
        const int32 x = (a->left + a->right) / 2, y = (a->top + a->bottom) / 2;
        Route(Mouse(kMouseMove, x, y));
        Route(Mouse(kMouseDownL, x, y, kFlagLeftButton));
        Route(Mouse(kMouseMove, x, y + 200, kFlagLeftButton));
        Route(Mouse(kMouseUpL, x, y + 200));
    };
    EXPECT_EQ(Run("Save the city?", "", 4,
                  [&](cKWWinMsgBox* box) {
                      pressOff(box, B::kNo);
                      Press(13);
                  }),
              B::kYes);
    EXPECT_EQ(Run("Save the city?", "", 4,
                  [&](cKWWinMsgBox* box) {
                      pressOff(box, B::kNo);
                      Press(27);
                  }),
              B::kCancel);
    EXPECT_EQ(Run("Try again?", "", 5,
                  [&](cKWWinMsgBox* box) {
                      pressOff(box, B::kRetry);
                      Press(13);
                  }),
              B::kAbort);
}

} // namespace

namespace {

// The keyboard starts on the default button; Tab and Shift+Tab move it round the row (with Control
// it stays), and Space presses the button it is on. Return still answers the first button and
// Escape the last, wherever the keyboard is.
TEST_F(MessageBox, TabMovesAlongTheButtonsAndSpacePressesTheOneItIsOn) {
    struct Case {
        std::vector<uint32> tabs; // the modifiers of each Tab
        uint32 key;
        uint32 answer;
    };
    const uint32 shift = kFlagShift, control = kFlagControl;
    const Case cases[] = {
        {{}, ' ', B::kYes},
        {{0}, ' ', B::kNo},
        {{0, 0}, ' ', B::kCancel},
        {{0, 0, 0}, ' ', B::kYes},
        {{shift}, ' ', B::kCancel},
        {{0, 0, shift}, ' ', B::kNo},
        {{control}, ' ', B::kYes},
        {{0}, 13, B::kYes},
        {{0, 0}, 13, B::kYes},
        {{0}, 27, B::kCancel},
        {{shift, shift}, 27, B::kCancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("Save the city?", "", 4,
                      [&](cKWWinMsgBox*) {
                          for (uint32 flags : c.tabs)
                              Press(9, flags);
                          Press(c.key);
                      }),
                  c.answer)
            << c.tabs.size() << " tabs, key " << c.key;
    }
    // Tab shows where the keyboard went (the button draws its frame), and the one button of set 0
    // keeps it.
    Run("Save the city?", "", 1, [&](cKWWinMsgBox* box) {
        EXPECT_EQ(manager->KWGetFocus(), box->GetDefaultButton()->AsIKWWin());
        Press(9);
        EXPECT_EQ(manager->KWGetFocus(), box->GetCancelButton()->AsIKWWin());
        EXPECT_TRUE(manager->IsFocusFromKeyboard());
        Press(27);
    });
    EXPECT_EQ(Run("Done.", "", 0,
                  [&](cKWWinMsgBox* box) {
                      Press(9);
                      EXPECT_EQ(manager->KWGetFocus(), box->GetDefaultButton()->AsIKWWin());
                      Press(' ');
                  }),
              B::kOK);
    // Dragging the box by its background leaves the keyboard where Tab put it.
    EXPECT_EQ(Run("Save the city?", "", 4,
                  [&](cKWWinMsgBox* box) {
                      Press(9);
                      const cJNRect at = *box->GetAreaAbsolute();
                      Route(Mouse(kMouseMove, at.left + 4, at.top + 4));
                      Route(Mouse(kMouseDownL, at.left + 4, at.top + 4, kFlagLeftButton));
                      Route(Mouse(kMouseMove, at.left + 24, at.top + 4, kFlagLeftButton));
                      Route(Mouse(kMouseUpL, at.left + 24, at.top + 4));
                      EXPECT_EQ(box->GetAreaAbsolute()->left, at.left + 20) << "the box was dragged";
                      Press(' ');
                  }),
              B::kNo);
}

} // namespace

namespace {

// Escape while the box is being dragged ends it there: the box does not keep the pointer once it
// is gone, the window that had the keyboard has it again, and a second Escape reaches that window.
TEST_F(MessageBox, EscapeInTheMiddleOfADragHandsThePointerAndKeysBack) {
    ProbeWin* panel = AddProbe("panel", cJNRect(0, 0, 640, 480));
    manager->KWSetFocus(panel);
    EXPECT_EQ(Run("Drag me", "", 1,
                  [&](cKWWinMsgBox* box) {
                      const cJNRect at = *box->GetAreaAbsolute();
                      Route(Mouse(kMouseMove, at.left + 4, at.top + 4));
                      Route(Mouse(kMouseDownL, at.left + 4, at.top + 4, kFlagLeftButton));
                      Route(Mouse(kMouseMove, at.left + 24, at.top + 4, kFlagLeftButton));
                      ASSERT_EQ(manager->KWGetCapture(), static_cast<cIKWWin*>(box));
                      Press(27);
                  }),
              B::kCancel);
    EXPECT_EQ(manager->KWGetCapture(), nullptr);
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(panel));
    journal.clear();
    Route(Mouse(kMouseUpL, 300, 200));
    Route(Mouse(kMouseMove, 310, 210));
    Press(27);
    EXPECT_EQ(CountEntries(journal, "panel key 27"), 1) << "the second Escape";
}

} // namespace

namespace {

// A box asked while another is up (a script's message over a question): the inner one's keys are
// its own, and once it is answered the keyboard is back on the button Tab had put it on in the
// outer box, and after both on the window that had it before.
TEST_F(MessageBox, ABoxOverABoxGivesTheKeyboardBackWhereItWas) {
    ProbeWin* panel = AddProbe("panel", cJNRect(0, 0, 640, 480));
    manager->KWSetFocus(panel);
    uint32 inner = 0;
    cIKWWin* focusAfterInner = nullptr;
    cIKWWin* noButton = nullptr;
    EXPECT_EQ(Run("Outer?", "", 4,
                  [&](cKWWinMsgBox* box) {
                      Press(9);
                      noButton = box->GetChildWindowFromID(B::kNo);
                      EXPECT_EQ(manager->KWGetFocus(), noButton);
                      queue.Then([&] { Press(13); });
                      inner = manager->KWMsgBox(cJNString("Inner"), cJNString(""), 0, false, 0);
                      focusAfterInner = manager->KWGetFocus();
                      Press(' ');
                  }),
              B::kNo);
    EXPECT_EQ(inner, B::kOK);
    EXPECT_EQ(focusAfterInner, noButton);
    EXPECT_EQ(manager->KWGetFocus(), static_cast<cIKWWin*>(panel));
}

} // namespace

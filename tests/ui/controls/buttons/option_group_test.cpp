// The option group: columns measured and laid out alike, exactly one button on through clicks and
// SetValue (an unknown id leaves the selection alone), deletion of the selected button, colours
// handed down to the buttons and the caption, and the manual fill.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/command_log.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/text/static_text.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using Grp = cKWWinOptGrp;

class OptionGroup : public ControlsWorld {
protected:
    OptionGroup() {
        // Buttons of 28 x 20: a frame of 16 x 16 (without a strip the manager gives a frame as high as
        // the font) beside a caption of one 8 x 16 character with gutters of 2.
        font = new uitest::FixedFont(8, 16, 12);
        font->colour = 0xff000000u;
        controls->SetSystemFont(0xc8963c5c, font);
        log = Add(new CommandLog, cJNRect(0, 0, 320, 240));
        group = new Grp;
        group->SetArea(cJNRect(10, 10, 100, 138));
        EXPECT_TRUE(log->ChildAdd(group));
    }
    void AddButtons(uint32 count) {
        for (uint32 id = 1; id <= count; ++id)
            EXPECT_TRUE(group->OptBtnAdd(id, cJNString(std::string(1, char('A' + id - 1)).c_str()), 0,
                                         nullptr, nullptr));
    }
    cIKWWin* ButtonWindow(uint32 id) { return group->GetChildWindowFromID(id); }
    bool IsOn(uint32 id) {
        cIKWWinBtnControl* b = group->GetOptBtn(id);
        const bool on = b != nullptr && b->IsOn();
        if (b != nullptr)
            b->Release();
        return on;
    }
    void Deliver() {
        manager->ProcessPostedMessages();
        manager->ProcessPostedMessages();
    }

    cJNAutoRefCount<uitest::FixedFont> font;
    CommandLog* log = nullptr;
    Grp* group = nullptr;
};

TEST_F(OptionGroup, SixButtonsFillAColumnOf128AndTheSeventhStartsTheNext) {
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);
    group->SetAutoFillType(0, 128);
    AddButtons(7);
    EXPECT_EQ(ButtonWindow(1)->GetW(), 28);
    EXPECT_EQ(ButtonWindow(1)->GetH(), 20);
    cJNRect limits;
    ASSERT_TRUE(group->GetMinMaxInfo(limits));
    EXPECT_EQ(limits.left, 4 + 28 + 4 + 28 + 4);
    EXPECT_EQ(limits.top, 4 + 6 * 20 + 4) << "the sixth button ends at 124, the limit";
    group->AutoSize();
    EXPECT_EQ(cJNRect(0, 0, group->GetW(), group->GetH()), cJNRect(0, 0, limits.left, limits.top));
    // Laid out as measured.
    EXPECT_EQ(ButtonWindow(6)->GetT(), 4 + 5 * 20);
    EXPECT_EQ(ButtonWindow(7)->GetL(), 4 + 28 + 4);
    EXPECT_EQ(ButtonWindow(7)->GetT(), 4);
    cJNRect again;
    group->GetMinMaxInfo(again);
    EXPECT_EQ(again, limits) << "a group of its own minimum size measures the same";
}

TEST_F(OptionGroup, ExactlyOneButtonIsOn) {
    AddButtons(3);
    group->SetAutoFillType(0, 200);
    group->AutoSize();
    Deliver();
    log->seen.clear();
    const cJNRect* b2 = ButtonWindow(2)->GetAreaAbsolute();
    Click(b2->left + 2, b2->top + 2);
    Deliver();
    EXPECT_EQ(group->GetValue(), 2);
    EXPECT_TRUE(IsOn(2) && !IsOn(1) && !IsOn(3));
    Click(b2->left + 2, b2->top + 2);
    Deliver();
    EXPECT_TRUE(IsOn(2)) << "the selected button clicked again stays on";
    EXPECT_EQ(log->Values(Grp::kValueChanged), (std::vector<uint32>{2, 2}));

    EXPECT_FALSE(group->SetValue(9));
    EXPECT_EQ(group->GetValue(), 2) << "an unknown id changes nothing";
    EXPECT_TRUE(IsOn(2));
    EXPECT_TRUE(group->SetValue(3));
    EXPECT_TRUE(IsOn(3) && !IsOn(2));

    EXPECT_FALSE(group->OptBtnAdd(3, cJNString("dup"), 0, nullptr, nullptr));
    EXPECT_FALSE(group->OptBtnAdd(0, cJNString("zero"), 0, nullptr, nullptr));
    EXPECT_TRUE(group->OptBtnDelete(3));
    EXPECT_EQ(group->GetValue(), 0) << "deleting the selected button clears the value";
    EXPECT_FALSE(group->OptBtnDelete(3));
    EXPECT_EQ(group->ButtonIDs(), (std::vector<uint32>{1, 2}));
}

TEST_F(OptionGroup, AButtonIsHadThroughEitherFace) {
    AddButtons(2);
    cIKWWinBtnControl* control = nullptr;
    cIKWWinBtn* face = nullptr;
    ASSERT_TRUE(group->GetOptBtn(2, &control));
    ASSERT_TRUE(group->GetOptBtn(2, &face));
    EXPECT_EQ(face, static_cast<cIKWWinBtn*>(control));
    EXPECT_EQ(face->AsIKWWin()->GetID(), 2u);
    face->Release();
    control->Release();
    EXPECT_FALSE(group->GetOptBtn(9, &face)) << "no such button";
    EXPECT_FALSE(group->GetOptBtn(2, static_cast<cIKWWinBtn**>(nullptr)));
}

TEST_F(OptionGroup, ColoursAreHandedDownAndDisablingDisablesEveryButton) {
    AddButtons(2);
    group->SetCaption(cJNString("Zones"));
    cKWWinText* caption = static_cast<cKWWinText*>(group->Caption());
    ASSERT_NE(caption, nullptr);
    cIKWWinBtnControl* b1 = group->GetOptBtn(1);
    ASSERT_NE(b1, nullptr);
    uint32 c = 0;
    group->SetFontColor(2, 0xff00ff00u);
    EXPECT_TRUE(b1->GetFontColor(0, c) && c == 0xff00ff00u);
    EXPECT_TRUE(b1->GetFontColor(1, c) && c == 0xff00ff00u);
    group->SetFontColor(2, 0xff000000u);
    EXPECT_FALSE(b1->GetFontColor(0, c)) << "the font's own colour clears the pair";
    EXPECT_FALSE(b1->GetFontColor(1, c));

    group->SetFontColor(1, 0xff808080u);
    group->SetFlag(cIKWWin::kWinFlagEnabled, false);
    EXPECT_FALSE(b1->AsIKWWin()->IsEnabled());
    EXPECT_TRUE(caption->GetTextColor(0, c));
    EXPECT_EQ(c, caption->ConvertPackedRGBToNative(caption->ConvertNativeToPackedRGB(0xff808080u)));
    group->SetFlag(cIKWWin::kWinFlagEnabled, true);
    EXPECT_TRUE(b1->AsIKWWin()->IsEnabled());
    EXPECT_TRUE(caption->GetWinTextFlag(cKWWinText::kFlagFontColors)) << "enabled again, the font's colour";
    b1->Release();
    EXPECT_FALSE(group->SetFontColor(5, 0));

    // A button added to a disabled group is disabled with the others, and enabled with them.
    group->SetFlag(cIKWWin::kWinFlagEnabled, false);
    ASSERT_TRUE(group->OptBtnAdd(3, cJNString("C"), 0, nullptr, nullptr));
    EXPECT_FALSE(ButtonWindow(3)->IsEnabled());
    group->SetFlag(cIKWWin::kWinFlagEnabled, true);
    EXPECT_TRUE(ButtonWindow(3)->IsEnabled());
}

TEST_F(OptionGroup, ClearingAColourTakesTheFontsOwnAndKeysGoToTheTarget) {
    AddButtons(1);
    cIKWWinBtnControl* b1 = group->GetOptBtn(1);
    ASSERT_NE(b1, nullptr);
    uint32 c = 0;
    group->SetFontColor(3, 0xff00ff00u);
    EXPECT_TRUE(b1->GetFontColor(2, c) && c == 0xff00ff00u);
    EXPECT_TRUE(group->ClearFontColor(3));
    EXPECT_TRUE(group->GetFontColor(3, c) && c == 0xff000000u) << "the button font's colour";
    EXPECT_FALSE(b1->GetFontColor(2, c)) << "and the highlighted pair is cleared";
    EXPECT_TRUE(group->ClearFontColor(0));
    EXPECT_TRUE(group->GetFontColor(0, c) && c == 0xff000000u);
    EXPECT_FALSE(group->ClearFontColor(5));
    b1->Release();

    log->seen.clear();
    manager->KWSetFocus(group);
    Press('A');
    EXPECT_EQ(log->seen, (std::vector<std::string>{"5 41 0 0", "6 41 0 0"}));
}

TEST_F(OptionGroup, TheBackgroundAndTheFourOutlineSides) {
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);
    group->SetArea(cJNRect(10, 10, 100, 138));
    constexpr uint32 kLeft = 0xffff0000u, kTop = 0xff00ff00u, kRight = 0xff0000ffu, kBottom = 0xffffff00u;
    group->SetOutlineColors(kLeft, kTop, kRight, kBottom);
    group->SetFillColor(cJNColor(0xff304050u));
    group->SetOptGrpFlag(Grp::kFlagFill, true);
    manager->Plot();
    EXPECT_EQ(screen.Pixel(10, 50), kLeft);
    EXPECT_EQ(screen.Pixel(50, 10), kTop);
    EXPECT_EQ(screen.Pixel(99, 50), kRight);
    EXPECT_EQ(screen.Pixel(50, 137), kBottom);
    EXPECT_EQ(screen.Pixel(50, 50), 0xff304050u) << "filled with the window's fill colour";
    // A back image is tiled from the window's corner and replaces the fill.
    cJNAutoRefCount<cKWBuffer> back(new cKWBuffer);
    back->Init(2, 2, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    back->Fill(0xff111111u, nullptr);
    back->SetPixel(1, 0, 0xff222222u);
    back->SetPixel(0, 1, 0xff222222u);
    group->SetBackBMP(back);
    group->InvalidateSelfAndParents();
    manager->Plot();
    EXPECT_EQ(screen.Pixel(50, 50), 0xff111111u);
    EXPECT_EQ(screen.Pixel(51, 50), 0xff222222u);
    EXPECT_EQ(screen.Pixel(51, 51), 0xff111111u);
    EXPECT_EQ(screen.Pixel(10, 50), kLeft) << "the outline over the image";
}

TEST_F(OptionGroup, AManualGroupKeepsItsButtonsWhereTheyArePut) {
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);
    group->SetAutoFillType(1, 0);
    AddButtons(2);
    EXPECT_TRUE(group->OptBtnMoveTo(1, 50, 60));
    EXPECT_TRUE(group->OptBtnMoveTo(2, 10, 90));
    EXPECT_FALSE(group->OptBtnMoveTo(7, 0, 0));
    group->SetArea(cJNRect(10, 10, 200, 200));
    EXPECT_EQ(ButtonWindow(1)->GetL(), 50);
    cJNRect limits;
    group->GetMinMaxInfo(limits);
    EXPECT_EQ(limits.left, 50 + 28 + 4);
    EXPECT_EQ(limits.top, 90 + 20 + 4);
}

} // namespace

namespace {

// An empty group: nothing to select, a size of its gutters, and a paint.
TEST_F(OptionGroup, AGroupWithoutButtons) {
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);
    EXPECT_FALSE(group->SetValue(1));
    EXPECT_FALSE(group->SetValue(0)) << "0 names no button";
    EXPECT_EQ(group->GetValue(), 0);
    cJNRect limits;
    ASSERT_TRUE(group->GetMinMaxInfo(limits));
    EXPECT_EQ(limits.left, 8);
    EXPECT_EQ(limits.top, 8);
    group->SetArea(cJNRect(10, 10, 10, 10));
    EXPECT_EQ(group->GetW(), 8) << "no smaller than its minimum";
    EXPECT_EQ(group->GetH(), 8);
    manager->Plot();
}

// The caption's window id is the group's own: a button that took it before the caption was made
// is not taken for the caption, and the caption deleted as if it were a button leaves the group
// working with what it has.
TEST_F(OptionGroup, TheCaptionsIdInOtherHands) {
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);
    const bool added = group->OptBtnAdd(Grp::kCaptionID, cJNString("B"), 0, nullptr, nullptr);
    group->SetOptGrpFlag(Grp::kFlagMainCaption, true);
    group->SetCaption(cJNString("Zones"));
    group->SetFontColor(0, 0xff00ff00u);
    group->SetFlag(cIKWWin::kWinFlagEnabled, false);
    group->SetFlag(cIKWWin::kWinFlagEnabled, true);
    group->SetLabelFont(font);
    group->AutoSize();
    manager->Plot();
    if (added) {
        cIKWWinBtnControl* b = group->GetOptBtn(Grp::kCaptionID);
        ASSERT_NE(b, nullptr) << "the button is still a button";
        b->Release();
    }
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);

    // The caption deleted by its id, then everything that speaks to it.
    group->SetOptGrpFlag(Grp::kFlagMainCaption, true);
    AddButtons(2);
    group->OptBtnDelete(Grp::kCaptionID);
    manager->ProcessPostedMessages();
    group->SetCaption(cJNString("Roads"));
    group->SetLabelFont(font);
    group->SetFontColor(1, 0xff808080u);
    group->SetFlag(cIKWWin::kWinFlagEnabled, false);
    group->SetArea(cJNRect(10, 10, 120, 150));
    manager->Plot();
    // Turning the caption off took the button that held its id; the group lists what it still has.
    EXPECT_EQ(group->ButtonIDs(), (std::vector<uint32>{1, 2}));
    for (uint32 id : group->ButtonIDs())
        EXPECT_NE(ButtonWindow(id), nullptr) << id;
}

// A caption or a label font set after the group was made: the caption is fitted to its text, as it
// is when the group is laid out, not left as large as the caption it replaced, and the buttons move
// with it.
TEST_F(OptionGroup, ACaptionSetLaterIsFittedToItsText) {
    AddButtons(1);
    cIKWWin* caption = group->GetChildWindowFromID(Grp::kCaptionID);
    ASSERT_NE(caption, nullptr);
    group->SetCaption(cJNString("Zones of the city"));
    EXPECT_GE(caption->GetW(), 17 * 8) << "the whole text";
    group->SetCaption(cJNString("Zones"));
    EXPECT_LT(caption->GetW(), 17 * 8);
    EXPECT_GE(caption->GetW(), 5 * 8);

    // A taller label font: the buttons move down under the caption.
    cJNAutoRefCount<uitest::FixedFont> big(new uitest::FixedFont(12, 30, 24));
    group->SetLabelFont(big);
    EXPECT_GE(caption->GetH(), 30);
    EXPECT_GE(ButtonWindow(1)->GetT(), caption->GetB()) << "below the caption";
}

// The caption turned off and on again: the buttons move up into its room and back under it; and a
// button deleted makes room for the next.
TEST_F(OptionGroup, TheButtonsMoveWithTheCaptionAndEachOther) {
    group->SetCaption(cJNString("Zones"));
    AddButtons(2);
    EXPECT_EQ(ButtonWindow(1)->GetT(), 4 + 20 + 4);
    group->SetOptGrpFlag(Grp::kFlagMainCaption, false);
    Deliver();
    EXPECT_EQ(group->GetChildWindowFromID(Grp::kCaptionID), nullptr);
    EXPECT_EQ(ButtonWindow(1)->GetT(), 4) << "up at the gutter";
    EXPECT_EQ(ButtonWindow(2)->GetT(), 4 + 20);
    group->SetOptGrpFlag(Grp::kFlagMainCaption, true);
    cIKWWin* caption = group->GetChildWindowFromID(Grp::kCaptionID);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetL(), 4);
    EXPECT_EQ(caption->GetT(), 4);
    EXPECT_GE(caption->GetW(), 5 * 8) << "the group's caption, fitted";
    EXPECT_EQ(ButtonWindow(1)->GetT(), caption->GetB() + 4) << "under the caption again";
    // A button deleted leaves no hole: the next closes up.
    EXPECT_TRUE(group->OptBtnDelete(1));
    Deliver();
    EXPECT_EQ(ButtonWindow(2)->GetT(), caption->GetB() + 4);
}

// A click whose activation is still on its way when the button, or the whole group, goes.
TEST_F(OptionGroup, AButtonOrItsGroupGoneBeforeTheClickArrives) {
    AddButtons(3);
    group->SetAutoFillType(0, 200);
    group->AutoSize();
    Deliver();
    const cJNRect b2 = *ButtonWindow(2)->GetAreaAbsolute();
    // Pressed, then deleted under the pointer, then released.
    Route(Mouse(nKWWinMsg::kMouseMove, b2.left + 2, b2.top + 2));
    Route(Mouse(nKWWinMsg::kMouseDownL, b2.left + 2, b2.top + 2, nKWWinMsg::kFlagLeftButton));
    EXPECT_TRUE(group->OptBtnDelete(2));
    Deliver();
    Route(Mouse(nKWWinMsg::kMouseUpL, b2.left + 2, b2.top + 2));
    Deliver();
    EXPECT_EQ(group->GetValue(), 0) << "nothing chosen by a button that went";
    EXPECT_EQ(group->ButtonIDs(), (std::vector<uint32>{1, 3}));

    // Clicked, then the button deleted before its activation is delivered.
    const cJNRect b3 = *ButtonWindow(3)->GetAreaAbsolute();
    Click(b3.left + 2, b3.top + 2);
    EXPECT_TRUE(group->OptBtnDelete(3));
    Deliver();
    EXPECT_NE(group->GetValue(), 3u) << "the value never names a button that went";
    EXPECT_EQ(log->Values(Grp::kValueChanged), (std::vector<uint32>{}));

    // Clicked, then the group closed before the activation is delivered.
    const cJNRect b1 = *ButtonWindow(1)->GetAreaAbsolute();
    Click(b1.left + 2, b1.top + 2);
    log->ChildDelete(group);
    group = nullptr;
    Deliver();
    Deliver();
    EXPECT_EQ(log->Values(Grp::kValueChanged), (std::vector<uint32>{}));
}

} // namespace

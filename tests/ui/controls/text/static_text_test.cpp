// The static text: the nine placements, measuring and fitting to the text, the font's own colours,
// the opaque and transparent backgrounds, and messages that pass through to the parent only when
// asked to.
#include <gtest/gtest.h>

#include "ui/controls/controls_world.h"
#include "ui/controls/text/static_text.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class StaticText : public ControlsWorld {
protected:
    StaticText() {
        font = new uitest::FixedFont(8, 16, 12);
        font->colour = 0xff102030u;
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        text = new cKWWinText;
        text->SetFont(font);
        text->SetArea(cJNRect(100, 50, 200, 100));
        text->SetCaption(cJNString("abc"));
        EXPECT_TRUE(parent->ChildAdd(text));
        journal.clear();
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* parent = nullptr;
    cKWWinText* text = nullptr;
};

TEST_F(StaticText, TheNinePlacements) {
    struct Case {
        uint32 alignment;
        cJNRect rect;
    };
    // 100 x 50 with gutters 2: one wrapped line of 16 high.
    const Case cases[] = {{0, {2, 2, 98, 48}},  {3, {2, 2, 98, 48}},  {1, {2, 17, 98, 33}},
                          {7, {2, 17, 98, 33}}, {2, {2, 32, 98, 48}}, {8, {2, 32, 98, 48}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(text->SetAlignment(c.alignment));
        EXPECT_EQ(text->TextRect(), c.rect) << c.alignment;
    }
    EXPECT_FALSE(text->SetAlignment(9));
    uint32 alignment = 0;
    EXPECT_TRUE(text->GetAlignment(alignment) && alignment == 8);
    text->SetCaption(cJNString(""));
    EXPECT_EQ(text->TextRect(), cJNRect(2, 32, 98, 48)) << "an empty caption leaves the rectangle";
}

TEST_F(StaticText, FittingToTheText) {
    text->SetCaption(cJNString("ab\ncdef"));
    text->FitWindowToText(true, true);
    EXPECT_EQ(text->GetW(), 4 * 8 + 4) << "the widest line, its newline not counted, and the gutters";
    EXPECT_EQ(text->GetH(), 2 * 16 + 4);
    text->SetCaption(cJNString(std::string(200, 'x').c_str()));
    text->FitWindowToText(true, false);
    EXPECT_EQ(text->GetW(), 60 * 16 + 4) << "a long caption is held to 60 line heights";
    text->SetWinTextFlag(cKWWinText::kFlagWrap, false);
    text->SetCaption(cJNString("abcd"));
    text->FitWindowToText(false, false);
    EXPECT_EQ(cJNRect(0, 0, text->GetW(), text->GetH()), cJNRect(0, 0, 32 + 4, 16 + 4));
    text->SetFont(nullptr);
    EXPECT_EQ(text->MinTextArea(false, false), cJNRect(0, 0, 1, 1));
}

TEST_F(StaticText, TheFontsOwnColoursAreDrawnAsTheFontsColours) {
    EXPECT_TRUE(text->GetWinTextFlag(cKWWinText::kFlagFontColors)) << "the colours came from the font";
    manager->Plot();
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.back().colour, 0x08000000u);
    EXPECT_EQ(font->drawn.back().background, 0x08000000u);
    text->SetTextColor(0, cJNColor(0x00c00000u));
    EXPECT_FALSE(text->GetWinTextFlag(cKWWinText::kFlagFontColors));
    manager->Plot();
    EXPECT_EQ(font->drawn.back().colour, text->ConvertPackedRGBToNative(0x00c00000u));
    EXPECT_FALSE(text->SetTextColor(2, cJNColor(0)));
    EXPECT_TRUE(text->ClearTextColor(0));
    EXPECT_TRUE(text->GetWinTextFlag(cKWWinText::kFlagFontColors));
    text->SetFont(nullptr);
    EXPECT_FALSE(text->ClearTextColor(0)) << "without a font there is no colour to go back to";
}

TEST_F(StaticText, MessagesReachTheParentOnlyWithTheNotifyFlag) {
    cKWMessage click = Mouse(kMouseDownL, 3, 4, kFlagLeftButton);
    EXPECT_FALSE(text->DoMessage(click));
    EXPECT_TRUE(journal.empty());
    text->SetWinTextFlag(cKWWinText::kFlagNotify, true);
    click = Mouse(kMouseDownL, 3, 4, kFlagLeftButton);
    EXPECT_TRUE(text->DoMessage(click));
    EXPECT_EQ(journal, (WinJournal{"parent downL 103,54"}));
    journal.clear();
    cKWMessage key = Key(kKeyDown, 'Q');
    text->DoMessage(key);
    EXPECT_EQ(journal, (WinJournal{"parent key 81"})) << "keys go to the notification target";
}

TEST_F(StaticText, ATransparentBackgroundErasesThePrivateBuffer) {
    EXPECT_TRUE(text->IsBackgroundOpaque());
    text->SetBackgroundOpaque(false);
    EXPECT_TRUE(text->GetFlag(cIKWWin::kWinFlagPBuffTrans) && text->GetFlag(cIKWWin::kWinFlagPBuffErase));
    text->SetBackgroundOpaque(true);
    EXPECT_FALSE(text->GetFlag(cIKWWin::kWinFlagPBuffTrans) || text->GetFlag(cIKWWin::kWinFlagPBuffErase));
}

} // namespace

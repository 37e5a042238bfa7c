// Drawing tests: each control in its states, drawn through the toolkit's painting into the 32-bit
// memory screen by the software draw engine, with the starter skin and DejaVu Sans, compared pixel
// for pixel with pictures that were reviewed once by eye. The arithmetic is fixed (blits, fills,
// glyph blends), so the comparison is exact.
#include <gtest/gtest.h>

#include "control_pictures.h"
#include "controls_world.h"
#include "scripted_windows.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/dialogs/message_box.h"
#include "ui/controls/flat_rect.h"
#include "ui/controls/folders.h"
#include "ui/controls/framed_window.h"
#include "ui/controls/knob.h"
#include "ui/controls/list_box.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/controls/outline.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/scroll_bar2.h"
#include "ui/controls/slider.h"
#include "ui/controls/spinner.h"
#include "ui/controls/text/line_input.h"
#include "ui/controls/text/static_text.h"
#include "ui/controls/text/text_edit.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/controls/tips/tool_tip.h"
#include "ui/controls/title_bar.h"
#include "ui/interfaces/kw_font_interface.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class ControlDrawing : public ControlsWorld {
protected:
    ControlDrawing() : ControlsWorld(320, 240) {
        EXPECT_EQ(InstallSkin(controls), SkinEntries().size()) << "the starter skin of the built data folder";
        font = SansFont(11);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0xe2b14587, SansFont(12, 0xffffffffu));
        // The bar colours the application installs at start-up.
        controls->SetDefaultColor(0xbb5b2ec6, 124, 144, 255);
        controls->SetDefaultColor(0xbb5b2ec7, 40, 48, 96);
        backdrop = AddProbe("backdrop", cJNRect(0, 0, 320, 240));
        backdrop->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xff506070u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
    }
    void Expect(const std::string& name) {
        manager->Plot();
        EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), name), "");
    }
    cJNAutoRefCount<cIKWFont> font;
    ProbeWin* backdrop = nullptr;
};

TEST_F(ControlDrawing, TheSkinBitmaps) {
    // The skin itself on a grey ground, for the record, in rows in the order of the list.
    backdrop->onPaint = [](ProbeWin& w) {
        w.GetDrawContext()->SetColor(0xff808080u);
        w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
    };
    std::vector<cJNAutoRefCount<cIKWBuffer>> images;
    int32 x = 4, y = 4, row = 0;
    for (const SkinEntry& e : SkinEntries()) {
        cJNAutoRefCount<cIKWBuffer> b = LoadSkinBitmap(e.instance);
        ASSERT_TRUE(b) << e.name;
        const int32 w = int32(b->Width()), h = int32(b->Height());
        if (x + w > 316) {
            x = 4;
            y += row + 8;
            row = 0;
        }
        row = std::max(row, h);
        ProbeWin* holder = AddProbe(e.name, cJNRect(x, y, x + w, y + h), backdrop);
        cIKWBuffer* image = b.get();
        holder->onPaint = [image](ProbeWin& win) {
            cJNRect whole;
            image->GetBufferArea(whole);
            // Blended by each pixel's own alpha, so that transparent parts show the ground.
            win.GetDrawContext()->SetColor(0xffffffffu);
            win.GetDrawContext()->SetBltModulate(true);
            win.GetDrawContext()->SetAlphaBlend(1);
            win.GetDrawContext()->Blt(image, whole, *win.GetAreaToDrawTo());
            win.GetDrawContext()->SetBltModulate(false);
            win.GetDrawContext()->SetAlphaBlend(0);
        };
        images.push_back(b);
        x += w + 4;
    }
    manager->Plot();
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "skin"), "");
    backdrop->ChildDeleteAll();
}

TEST_F(ControlDrawing, ScrollBarsInTheirStates) {
    auto bar = [&](cJNRect area, uint32 direction, int32 max, int32 value) {
        cIKWWinScrollbar* made = controls->CreateScrollbar(0, direction, 0, max, value);
        auto* b = static_cast<cKWWinScrollbar*>(static_cast<cIKWWinScrollbarControl*>(made));
        b->SetArea(area);
        backdrop->ChildAdd(b);
        made->Release();
        return b;
    };
    bar(cJNRect(10, 10, 26, 200), 2, 100, 0);
    bar(cJNRect(40, 10, 56, 200), 2, 100, 50);
    cKWWinScrollbar* pressed = bar(cJNRect(70, 10, 86, 200), 2, 100, 100);
    bar(cJNRect(100, 10, 300, 26), 1, 10, 3);
    cKWWinScrollbar* paging = bar(cJNRect(100, 40, 300, 56), 1, 10, 10);
    // The next arrow of the third held down; the previous arrow of the last one.
    Route(Mouse(kMouseDownL, 78, 195, kFlagLeftButton));
    EXPECT_EQ(pressed->GetPressedPart(), 2);
    Expect("scroll_bars_pressed");
    Route(Mouse(kMouseUpL, 78, 195));
    Route(Mouse(kMouseDownL, 105, 45, kFlagLeftButton));
    EXPECT_EQ(paging->GetPressedPart(), 1);
    Route(Mouse(kMouseUpL, 105, 45));
    Expect("scroll_bars");
}

TEST_F(ControlDrawing, ListBoxesInTheirStates) {
    auto make = [&](cJNRect area, bool enabled) {
        void* made = nullptr;
        EXPECT_TRUE(controls->CreateCtrl(0x28963e36, nKWControlIDs::kIListBox, &made));
        auto* box = static_cast<cIKWWinListBoxControl*>(made);
        box->AsIKWWin()->SetArea(area);
        const char* entries[] = {"Residential",
                                 "#C02020Commercial",
                                 "##Industrial",
                                 "#20A040Parks",
                                 "Roads",
                                 "Rail",
                                 "Power",
                                 "Water",
                                 "A rather long entry that is cut at the edge"};
        uint32 id = 1;
        for (const char* e : entries)
            box->InsertString(cJNString(e), -2, id++);
        box->SetSelection(2, false);
        backdrop->ChildAdd(box->AsIKWWin());
        box->AsIKWWin()->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
        box->Release();
        return box;
    };
    make(cJNRect(10, 10, 150, 110), true);
    make(cJNRect(170, 10, 310, 110), false);
    cIKWWinListBoxControl* scrolled = make(cJNRect(10, 130, 150, 230), true);
    scrolled->SetSelection(7, false);
    Expect("list_boxes");
}

TEST_F(ControlDrawing, TextEditsInTheirStates) {
    auto make = [&](cJNRect area, uint32 style, const char* text) {
        void* made = nullptr;
        EXPECT_TRUE(controls->CreateCtrl(0xe8963e41, nKWControlIDs::kITextEdit, &made));
        auto* edit = static_cast<cKWWinTextEdit*>(static_cast<cIKWWinTextEditControl*>(made));
        edit->SetFlags(style);
        edit->SetColor(cKWWinTextEdit::kColorText, 0xff101820u);
        edit->SetColor(cKWWinTextEdit::kColorHighlightedText, 0xffffffffu);
        edit->SetHighlightFillColor(0xff3060c0u);
        edit->SetArea(area);
        edit->SetText(cJNString(text), false);
        backdrop->ChildAdd(edit);
        edit->Release();
        return edit;
    };
    using E = cKWWinTextEdit;
    E* wrapped = make(cJNRect(10, 10, 170, 110),
                      E::kEditable | E::kWrapped | E::kVScrollBar | E::kOpaque | E::kOutline,
                      "The city grows where the roads go. Zones fill with houses, shops and factories, "
                      "and the budget decides what the mayor can build next.");
    wrapped->SetSelection(4, 14);
    make(cJNRect(180, 10, 310, 40), E::kEditable | E::kPasswordMode | E::kOpaque, "hunter2");
    E* caret = make(cJNRect(180, 50, 310, 80), E::kEditable | E::kSingleLine | E::kOpaque | E::kCaretVisible,
                    "Caret at the end");
    E* plain = make(cJNRect(10, 120, 310, 230), E::kEditable | E::kOpaque | E::kHScrollBar | E::kVScrollBar,
                    "Line one\nLine two is a little longer than the box is wide, so a bar appears below\n"
                    "Line three\nLine four\nLine five\nLine six\nLine seven\nLine eight\nLine nine");
    plain->SetFlag(cIKWWin::kWinFlagEnabled, false);
    manager->KWSetFocus(wrapped);
    Expect("text_edits_selection");
    manager->KWSetFocus(caret);
    caret->SetInsertionIndex(0xffffffff);
    cKWMessage blink{E::kCaretBlink, 0, 0, 0};
    caret->DoMessage(blink);
    ASSERT_TRUE(caret->CaretShown());
    Expect("text_edits_caret");
}

TEST_F(ControlDrawing, AFramedWindowWithItsControls) {
    auto* gen = new cKWWinGen;
    gen->SetWinGenFlag(cKWWinGen::kWinGenFlagSizeable | cKWWinGen::kWinGenFlagSideBar |
                           cKWWinGen::kWinGenFlagGoBackVisible | cKWWinGen::kWinGenFlagMinMaxVisible,
                       true);
    gen->SetCaption(cJNString("Budget and city services overview"));
    gen->SetArea(cJNRect(20, 16, 300, 224));
    backdrop->ChildAdd(gen);
    gen->AddDividerH(0x777, 120);
    cJNRect user;
    gen->GetUserArea(user);
    auto* edit =
        new cKWWinTextEdit(cKWWinTextEdit::kEditable | cKWWinTextEdit::kOpaque | cKWWinTextEdit::kWrapped);
    edit->SetFont(font);
    edit->SetArea(cJNRect(user.left + 4, user.top + 4, user.right - 4, user.top + 60));
    gen->ChildAdd(edit);
    edit->SetText(cJNString("Notes: raise the fire budget before the summer."), false);
    void* made = nullptr;
    ASSERT_TRUE(controls->CreateCtrl(0x28963e36, nKWControlIDs::kIListBox, &made));
    auto* box = static_cast<cIKWWinListBoxControl*>(made);
    box->AsIKWWin()->SetArea(cJNRect(user.left + 4, 128, user.right - 4, user.bottom - 4));
    for (const char* e : {"Police", "Fire", "Health", "Education", "Transit", "Utilities"})
        box->InsertString(cJNString(e), -2, 0);
    box->SetSelection(1, false);
    gen->ChildAdd(box->AsIKWWin());
    box->Release();
    Expect("framed_window");
}

TEST_F(ControlDrawing, SlidersAndFlatRectangles) {
    // Flat sliders (no image): horizontal at its start and half way, vertical at three quarters.
    auto flat = [&](cJNRect area, uint32 direction, int32 value) {
        auto* s = new cKWWinSlider;
        s->SetDirection(direction);
        s->SetArea(area);
        s->SetFillColor(uint8(200), uint8(200), uint8(210));
        s->SetMaximumValue(100);
        s->SetValue(value);
        backdrop->ChildAdd(s);
    };
    flat(cJNRect(10, 10, 150, 26), cKWWinSlider::kDirectionHorizontal, 0);
    flat(cJNRect(10, 34, 150, 50), cKWWinSlider::kDirectionHorizontal, 50);
    flat(cJNRect(160, 10, 176, 110), cKWWinSlider::kDirectionVertical, 75);
    // Sliders from the skin's four-cell strips.
    auto skinned = [&](cJNRect area, uint32 direction, uint32 image, int32 value) {
        auto* s = new cKWWinSlider;
        s->SetDirection(direction);
        s->SetImage(controls->SystemBMP(image), nullptr);
        s->SetArea(area);
        s->SetMaximumValue(100);
        s->SetValue(value);
        backdrop->ChildAdd(s);
    };
    skinned(cJNRect(10, 60, 150, 76), cKWWinSlider::kDirectionHorizontal, 0x88963ec1, 25);
    skinned(cJNRect(190, 10, 206, 110), cKWWinSlider::kDirectionVertical, 0xa8963ec4, 60);
    // Flat rectangles: raised, sunken, two sides, and sides without fill.
    controls->SetDefaultColor(0xa8963fad, 40, 40, 40);
    controls->SetDefaultColor(0x08963faf, 240, 240, 240);
    auto rect = [&](cJNRect area, int32 flags) {
        auto* r = new cKWWinFlatRect;
        r->SetArea(area);
        r->SetFillColor(uint8(150), uint8(160), uint8(180));
        r->SetOutlineColor(uint8(255), uint8(220), uint8(0));
        r->SetOutlineFlags(flags);
        backdrop->ChildAdd(r);
    };
    rect(cJNRect(10, 130, 70, 170), 0x10);
    rect(cJNRect(80, 130, 140, 170), 0x20);
    rect(cJNRect(150, 130, 210, 170), 0x1 | 0x8);
    rect(cJNRect(220, 130, 280, 170), 0x40 | 0xf);
    Expect("sliders_and_flat_rects");
}

TEST_F(ControlDrawing, ButtonsSpinnersAndOneLineInputsInTheirStates) {
    // Buttons on the skin's strips, captioned: push buttons as they stand, under the mouse, pressed
    // and disabled; check boxes and radio buttons off, on, and on but disabled.
    auto button = [&](cJNRect area, uint32 style, uint32 strip, const char* caption, uint32 flags,
                      bool enabled) {
        auto* b = new cKWWinBtn;
        cIKWBuffer* image = controls->SystemBMP(strip);
        ASSERT_NE(image, nullptr) << std::hex << strip;
        cJNRect whole;
        image->GetBufferArea(whole);
        b->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
        b->SetStyle(style, image, &whole);
        b->SetFont(font);
        b->SetCaption(cJNString(caption));
        b->SetArea(area);
        backdrop->ChildAdd(b);
        b->SetBtnFlag(flags, true);
        b->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
    };
    using Btn = cKWWinBtn;
    button(cJNRect(10, 10, 90, 34), Btn::kStylePush, 0xE8963EF1, "Build", 0, true);
    button(cJNRect(100, 10, 180, 34), Btn::kStylePush, 0xE8963EF1, "Zone", Btn::kFlagHovered, true);
    button(cJNRect(190, 10, 270, 34), Btn::kStylePush, 0xE8963EF1, "Bulldoze", Btn::kFlagPressed, true);
    button(cJNRect(10, 40, 90, 64), Btn::kStylePush, 0xE8963EF1, "Disabled", 0, false);
    button(cJNRect(10, 74, 150, 92), Btn::kStyleCheck, 0xA8963EF3, "Show grid", 0, true);
    button(cJNRect(10, 96, 150, 114), Btn::kStyleCheck, 0xA8963EF3, "Day and night", Btn::kFlagOn, true);
    button(cJNRect(10, 118, 150, 136), Btn::kStyleCheck, 0xA8963EF3, "Disasters", Btn::kFlagOn, false);
    button(cJNRect(160, 74, 300, 92), Btn::kStyleCheck, 0xC8963EF6, "Slow", 0, true);
    button(cJNRect(160, 96, 300, 114), Btn::kStyleCheck, 0xC8963EF6, "Fast", Btn::kFlagOn, true);
    // A spinner with its skin buttons and its value beside them, and one with buttons only.
    auto* spin = new cKWWinSpinner;
    spin->SetSpinnerType(cKWWinSpinner::kTypeTextLeft);
    spin->SetImage(controls->SystemBMP(0x68963ED6), nullptr);
    spin->SetFont(font);
    spin->SetMinMax(0, 100);
    spin->SetValue(42);
    spin->SetArea(cJNRect(10, 150, 90, 170));
    backdrop->ChildAdd(spin);
    auto* bare = new cKWWinSpinner;
    bare->SetSpinnerType(cKWWinSpinner::kTypeButtons);
    bare->SetImage(controls->SystemBMP(0x68963ED6), nullptr);
    bare->SetArea(cJNRect(100, 150, 116, 170));
    backdrop->ChildAdd(bare);
    // One-line inputs: with a text, and with the keyboard and part of its text selected.
    auto input = [&](cJNRect area, const char* text) {
        auto* line = new cKWWinLineInput;
        line->SetFont(font);
        line->SetArea(area);
        backdrop->ChildAdd(line);
        line->SetText(text);
        return line;
    };
    input(cJNRect(10, 180, 150, 198), "New Riverton");
    cKWWinLineInput* focused = input(cJNRect(160, 180, 300, 198), "Harbour district");
    manager->KWSetFocus(focused);
    focused->SetSelection(0, 7);
    Expect("buttons_spinners_inputs");
}

TEST_F(ControlDrawing, OptionGroupsKnobsAndSecondScrollBarsInTheirStates) {
    // Option groups of the skin's radio buttons, one with its second choice on, one disabled.
    auto group = [&](cJNRect area, bool enabled) {
        auto* g = new cKWWinOptGrp;
        g->SetArea(area);
        backdrop->ChildAdd(g);
        g->SetLabelFont(font);
        g->SetBtnFont(font);
        g->SetCaption(cJNString("Speed"));
        cIKWBuffer* radio = controls->SystemBMP(0xC8963EF6);
        ASSERT_NE(radio, nullptr);
        cJNRect whole;
        radio->GetBufferArea(whole);
        uint32 id = 1;
        for (const char* choice : {"Pause", "Slow", "Fast"})
            EXPECT_TRUE(g->OptBtnAdd(id++, cJNString(choice), 0, radio, &whole));
        g->SetValue(2);
        g->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
    };
    group(cJNRect(10, 10, 110, 100), true);
    group(cJNRect(120, 10, 220, 100), false);
    // Knobs on the skin's dial at its ends and half way, and one disabled.
    cJNAutoRefCount<cIKWBuffer> dial = LoadSkinBitmap(0x5A2C1B01);
    ASSERT_TRUE(dial);
    int32 x = 10;
    for (const auto& [value, enabled] : {std::pair{0.0f, true}, {0.5f, true}, {1.0f, true}, {0.5f, false}}) {
        auto* knob = new cKWWinKnob;
        knob->SetArea(cJNRect(x, 120, x + 24, 144));
        backdrop->ChildAdd(knob);
        knob->SetKnobImage(dial);
        knob->SetFrameCount(8);
        knob->SetValue(value);
        knob->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
        x += 34;
    }
    // Second scroll bars from the skin's pieces, vertical and horizontal, part way along.
    auto bar = [&](cJNRect area, int32 orientation, uint32 arrows, uint32 track, uint32 thumb) {
        auto* b = new cKWWinScrollbar2;
        b->SetOrientation(orientation);
        b->SetArrowsImage(controls->SystemBMP(arrows));
        b->SetContainerImage(controls->SystemBMP(track));
        b->SetThumbImage(controls->SystemBMP(thumb));
        b->SetArea(area);
        backdrop->ChildAdd(b);
        b->SetMinimumValue(0);
        b->SetMaximumValue(300);
        b->SetVisibleRange(60);
        b->SetValue(90, false);
    };
    bar(cJNRect(240, 10, 256, 150), 1, 0x0BD7935F, 0xCBD79361, 0x4BD79362);
    bar(cJNRect(10, 160, 230, 176), 0, 0x4BD79360, 0x8BD79361, 0x0BD79363);
    Expect("option_groups_knobs_scroll_bars2");
}

TEST_F(ControlDrawing, CombosClosedAndDropped) {
    auto combo = [&](cJNRect area, bool enabled) {
        auto* c = new cKWWinCombo;
        c->SetArea(area);
        backdrop->ChildAdd(c);
        for (const char* e : {"Residential", "  Commercial  ", "Industrial", "Parks"})
            c->InsertString(cJNString(e), -2);
        c->SetSelection(1, false);
        c->SetFlag(cIKWWin::kWinFlagEnabled, enabled);
        return c;
    };
    cKWWinCombo* open = combo(cJNRect(10, 10, 150, 30), true);
    combo(cJNRect(170, 10, 310, 30), false);
    cKWWinCombo* plain = combo(cJNRect(170, 50, 310, 70), true);
    plain->SetComboDownArrow(nullptr, nullptr); // the raised button drawn without the strip
    Expect("combos");
    queue.Then([&] {
        Press(40);
        Expect("combo_dropped");
        Press(27);
    });
    EXPECT_TRUE(open->DropDown());
}

TEST_F(ControlDrawing, AMessageBox) {
    queue.Then([&] {
        Expect("message_box");
        Press(27);
    });
    EXPECT_EQ(
        manager->KWMsgBox(cJNString("The budget is short by 1,200. Raise taxes before the end of the year?"),
                          cJNString("Budget"), 1, false, 0),
        cKWWinMsgBox::kCancel);
}

TEST_F(ControlDrawing, TabbedFolders) {
    auto* folders = new cKWWinFolders;
    for (const char* name : {"Budget", "Services", "Taxes", "Ordinances", "Loans"})
        folders->AddFolder(cJNString(name), 0);
    folders->SetArea(cJNRect(10, 10, 250, 30));
    backdrop->ChildAdd(folders);
    EXPECT_TRUE(folders->SetSelectedFolder(cJNString("Taxes")));
    auto* narrow = new cKWWinFolders;
    narrow->AddFolder(cJNString("One"), 1);
    narrow->AddFolder(cJNString("Two"), 2);
    narrow->SetArea(cJNRect(10, 100, 200, 120));
    backdrop->ChildAdd(narrow);
    EXPECT_TRUE(narrow->SetSelectedFolder(1u));
    Expect("folders");
}

TEST_F(ControlDrawing, ATickerPartWayThrough) {
    auto* ticker = new cKWWinTextTicker;
    ticker->SetFont(font);
    ticker->SetFillColor(uint8(20), uint8(24), uint8(40));
    ticker->SetArea(cJNRect(10, 100, 310, 116));
    backdrop->ChildAdd(ticker);
    cJNString first("Mayor opens the new harbour."), second("Fire in the west end!");
    ticker->AddMessage(&first, 0xffffffffu, 0xff142840u, cKWWinTextTicker::kFlagUnderline, nullptr);
    ticker->AddMessage(&second, 0xffffd040u, 0xff601010u, 0, nullptr);
    for (int i = 0; i < 150; ++i)
        ticker->DoDraw();
    Expect("ticker");
}

TEST_F(ControlDrawing, APieMenuWithItsChoice) {
    auto* menu = new cKWWinPieMenu;
    backdrop->ChildAdd(menu);
    menu->SetTitle(cJNString("Build"));
    for (const char* item : {"Roads", "Rail", "Power", "Water", "Zones", "Parks", "Civic", "Bulldoze"})
        menu->InsertString(cJNString(item), nullptr);
    menu->SetRadii(50, 36);
    menu->PopupBegin(160, 120, false, 1);
    menu->SetSelection(2, false);
    Expect("pie_menu");
}

TEST_F(ControlDrawing, StaticTextsInTheirStates) {
    auto text = [&](cJNRect area, uint32 alignment, const char* caption) {
        auto* t = new cKWWinText;
        t->SetArea(area);
        backdrop->ChildAdd(t);
        t->SetFillColor(uint8(232), uint8(234), uint8(238));
        t->SetCaption(cJNString(caption));
        EXPECT_TRUE(t->SetAlignment(alignment));
        return t;
    };
    // One line left, centred and right, in the middle row; then the top and bottom rows.
    text(cJNRect(10, 10, 100, 34), 1, "Left");
    text(cJNRect(115, 10, 205, 34), 4, "Centred");
    text(cJNRect(220, 10, 310, 34), 7, "Right");
    text(cJNRect(10, 44, 100, 84), 0, "Top left");
    text(cJNRect(115, 44, 205, 84), 5, "Bottom centre");
    text(cJNRect(220, 44, 310, 84), 8, "Bottom right");
    // A wrapped paragraph, centred, inside its outline; the same words in a window too low for them.
    const char* paragraph = "The city grows where the roads go. Zones fill with houses, shops and factories.";
    text(cJNRect(10, 94, 150, 154), 3, paragraph)->SetOutlineUse(true, 0xff203040u);
    text(cJNRect(170, 94, 310, 124), 0, paragraph)->SetOutlineUse(true, 0xff203040u);
    // One line wider than its window, not wrapped: its first word, cut at the window's edge.
    cKWWinText* unwrapped = text(cJNRect(170, 134, 240, 154), 0, "Commercial district");
    unwrapped->SetWinTextFlag(cKWWinText::kFlagWrap, false);
    // Disabled (a static text has no disabled look: it reads as it stands); in a colour of its own on
    // the backdrop, with no fill; in a light colour over a dark fill.
    text(cJNRect(10, 164, 100, 188), 1, "Disabled")->SetFlag(cIKWWin::kWinFlagEnabled, false);
    cKWWinText* clear = text(cJNRect(115, 164, 205, 188), 4, "Transparent");
    clear->SetBackgroundOpaque(false);
    clear->SetTextColor(0, cJNColor(0xffd040));
    cKWWinText* dark = text(cJNRect(220, 164, 310, 188), 4, "On dark");
    dark->SetFillColor(uint8(20), uint8(24), uint8(40));
    dark->SetTextColor(0, cJNColor(0xffffff));
    // Fitted to its text.
    cKWWinText* fitted = text(cJNRect(10, 200, 20, 210), 0, "Fitted to its text");
    fitted->SetOutlineUse(true, 0xffc02020u);
    fitted->FitWindowToText(true, true);
    Expect("static_texts");
}

TEST_F(ControlDrawing, ToolTipsBesideTheirTools) {
    // Each tip in a tip window of its own (the manager keeps one and shows one tip at a time), shown
    // as the manager shows it, beside its tool, a grey block.
    cJNString captions[6];
    auto tip = [&](int index, const char* caption, uint32 placement, cJNRect tool) {
        auto* block = AddProbe("tool", tool, backdrop);
        block->onPaint = [](ProbeWin& w) {
            w.GetDrawContext()->SetColor(0xffa0a8b0u);
            w.GetDrawContext()->Fill(*w.GetAreaToDrawTo());
        };
        auto* t = new cKWWinToolTip;
        EXPECT_TRUE(Main()->ChildAdd(t));
        t->SetFont(font, 3, 1);
        captions[index] = cJNString(caption);
        tKWTipInfo info;
        info.flags = placement;
        info.text = &captions[index];
        info.left = tool.left;
        info.top = tool.top;
        info.right = tool.right;
        info.bottom = tool.bottom;
        info.textColor = 0x000000;
        info.backgroundColor = 0xffffe0;
        info.outlineColor = 0x000000;
        t->CopyTipInfo(info);
        cKWMessage show{nKWToolTips::kShow, 0, 0, 0};
        t->DoMessage(show);
        EXPECT_TRUE(t->IsVisible()) << caption;
    };
    // One line centred below its tool; two lines beside one; a line too long for the tip, cut.
    tip(0, "Bulldoze", 0, cJNRect(40, 20, 64, 44));
    tip(1, "Residential zone\nLow density", 0x200000, cJNRect(110, 20, 134, 44));
    tip(2, "A very long tip text that is wider than any tip can ever be drawn, cut at the end", 0x4000000,
        cJNRect(10, 90, 34, 114));
    // Near the screen's edges, held 2 pixels inside it: beside a tool at the right edge, below one at
    // the bottom, above one at the top-left corner.
    tip(3, "Query\nShows what lies here", 0x100000, cJNRect(296, 150, 320, 174));
    tip(4, "Roads", 0x8000000, cJNRect(150, 216, 174, 240));
    tip(5, "Zones", 0x800000, cJNRect(0, 0, 8, 8));
    Expect("tool_tips");
}

TEST_F(ControlDrawing, OutlinesInTheirStyles) {
    auto outline = [&](cJNRect area, uint32 flags) {
        auto* o = new cKWWinOutline;
        o->SetArea(area);
        backdrop->ChildAdd(o);
        o->SetFlags(flags);
        return o;
    };
    using O = cKWWinOutline;
    // Rectangles: flat, sunken, raised; each again filled.
    outline(cJNRect(10, 10, 70, 50), O::kFlat);
    outline(cJNRect(80, 10, 140, 50), O::kSunken);
    outline(cJNRect(150, 10, 210, 50), O::kRaised);
    outline(cJNRect(10, 60, 70, 100), O::kFlat | O::kFill)->SetColor(0, 150, 160, 180);
    outline(cJNRect(80, 60, 140, 100), O::kSunken | O::kFill)->SetColor(0, 150, 160, 180);
    outline(cJNRect(150, 60, 210, 100), O::kRaised | O::kFill)->SetColor(0, 150, 160, 180);
    // Colours of its own: a red dark and a yellow light side.
    O* coloured = outline(cJNRect(220, 10, 310, 100), O::kSunken);
    coloured->SetColor(1, 200, 30, 30);
    coloured->SetColor(2, 255, 220, 0);
    // Polygons: a flat triangle, a sunken diamond filled, a notched shape raised and filled.
    auto polygon = [&](cJNRect area, uint32 flags, std::initializer_list<cJNPoint> points) {
        O* o = outline(area, flags);
        std::vector<cJNPoint> p(points);
        EXPECT_TRUE(o->SetShapePoly(int32(p.size()), p.data(), false, false));
        o->SetFlags(flags | O::kPolygon);
        o->SetColor(0, 150, 160, 180);
    };
    polygon(cJNRect(10, 120, 90, 200), O::kFlat, {{40, 0}, {0, 70}, {79, 70}});
    polygon(cJNRect(100, 120, 180, 200), O::kSunken | O::kFill, {{40, 0}, {0, 40}, {40, 79}, {79, 40}});
    polygon(cJNRect(190, 120, 310, 200), O::kRaised | O::kFill,
            {{0, 0}, {40, 0}, {60, 30}, {80, 0}, {119, 0}, {119, 79}, {0, 79}});
    Expect("outlines");
}

} // namespace

// The alignment words of a static text's script, drawn with a real font (the tests' fixed font draws
// every paragraph at its left edge): each places the text where its name says. "left" and "right"
// are no alignment of a static text: they are refused and the text stays at the top left, which is
// also what its script is written back as.
TEST_F(ControlDrawing, EachAlignmentWordOfAStaticTextPlacesItsText) {
    ScriptedWindows scripts{fw};
    const struct {
        const char* word;
        int32 left, top; // where the ink starts in a 200 x 60 window
        const char* written;
    } cases[] = {
        {"lefttop", 0, 4, "lefttop"},           {"leftcenter", 0, 25, "leftcenter"},
        {"leftbottom", 0, 47, "leftbottom"},    {"centertop", 90, 4, "centertop"},
        {"center", 90, 25, "center"},           {"centerbottom", 90, 47, "centerbottom"},
        {"righttop", 180, 4, "righttop"},       {"rightcenter", 180, 25, "rightcenter"},
        {"rightbottom", 180, 47, "rightbottom"}, {"right", 0, 4, "lefttop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        cIKWWin* text = scripts.Run(std::string("<LEGACY clsid=KWWinText area=(0,0,200,60) caption=\"abc\" "
                                                "fillcolor=(255,255,255) align=") +
                                    c.word + ">");
        ASSERT_NE(text, nullptr);
        backdrop->ChildAdd(text);
        text->ShowWindow();
        manager->Plot();
        int32 left = 200, top = 60, right = -1;
        for (int32 y = 0; y < 60; ++y)
            for (int32 x = 0; x < 200; ++x)
                if ((screen.Pixel(x, y) & 0xffffffu) != 0xffffffu) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right - left, 19) << "the whole caption, once";
        EXPECT_NE(scripts.Write(text).find(std::string("align=") + c.written + " "), std::string::npos);
        backdrop->ChildRemove(text);
    }
}

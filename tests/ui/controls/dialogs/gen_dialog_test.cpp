// The code-built dialog: its three backgrounds, the adders of the fifteen control kinds with their
// ids, commands handed to the callback (buttons and check boxes identified by the id of the window
// the adder returned), dragging, and a picture of a framed dialog with its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/control_pictures.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/dialogs/gen_dialog.h"
#include "ui/controls/graphs/line_graph.h"
#include "ui/interfaces/kw_font_interface.h"

namespace gen_dialog {

using namespace ctltest;
using namespace nKWWinMsg;

struct Heard {
    std::vector<std::pair<uint32, uintptr_t>> commands; // activations and the test's own codes
    int others = 0;                                     // the buttons' other notifications
};
void Note(uint32 code, uintptr_t data, void* context) {
    auto* heard = static_cast<Heard*>(context);
    if (code == cKWWinGenDlg::kButtonActivated || code == 0x1234)
        heard->commands.push_back({code, data});
    else
        ++heard->others;
}

// A background of three by three 24-pixel cells: a dark blue frame round a light grey centre.
cJNAutoRefCount<cIKWBuffer> FrameBitmap() {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    b->Init(72, 72, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    b->Fill(0xff203060u, nullptr);
    b->Fill(0xffd8d8d0u, cJNRect(24, 24, 48, 48), nullptr);
    b->Fill(0xffd8d8d0u, cJNRect(4, 23, 24, 48), nullptr);
    b->Fill(0xffd8d8d0u, cJNRect(48, 23, 68, 48), nullptr);
    b->Fill(0xffd8d8d0u, cJNRect(24, 23, 48, 24), nullptr);
    b->Fill(0xffd8d8d0u, cJNRect(4, 48, 68, 64), nullptr);
    return b;
}

class GenDialog : public ControlsWorld {
protected:
    GenDialog() : ControlsWorld(320, 240) {}
    cKWWinGenDlg* Dialog(cKWWinGenDlg::tWindowBackgroundStyle style, cJNRect area = cJNRect(20, 20, 300, 220)) {
        auto* d = new cKWWinGenDlg(style);
        d->SetArea(area);
        return d;
    }
};

TEST_F(GenDialog, BackgroundsAndBorders) {
    cKWWinGenDlg* flat = Dialog(cIKWWinGenDlg::kFillColour);
    flat->SetFillColorRGB(0x336699);
    ASSERT_TRUE(Main()->ChildAdd(flat)) << "a flat dialog needs no picture";
    void* face = nullptr;
    ASSERT_TRUE(flat->QueryInterface(kIKWWinGenDlgIID, &face));
    EXPECT_EQ(static_cast<cIKWWinGenDlg*>(face), flat) << "the dialog's own interface";
    static_cast<cIKWWinGenDlg*>(face)->Release();
    EXPECT_EQ(flat->GetBorderWidths(), cJNRect(0, 0, 0, 0));
    manager->Plot();
    EXPECT_EQ(screen.pixels->GetPixel(25, 25), 0xff336699u);
    EXPECT_EQ(screen.pixels->GetPixel(299, 219), 0xff336699u);

    cKWWinGenDlg* plain = Dialog(cKWWinGenDlg::kPlainBitmap);
    EXPECT_FALSE(Main()->ChildAdd(plain)) << "a plain-bitmap dialog without its picture";
    delete plain;
    cKWWinGenDlg* framed = Dialog(cKWWinGenDlg::kFramedBitmap);
    EXPECT_FALSE(Main()->ChildAdd(framed)) << "no picture and none in the control manager";
    delete framed;

    framed = Dialog(cKWWinGenDlg::kFramedBitmap);
    controls->SetSystemBMP(cKWWinGenDlg::kBackgroundBitmapID, FrameBitmap());
    ASSERT_TRUE(Main()->ChildAdd(framed)) << "the control manager's picture";
    EXPECT_EQ(framed->GetBorderWidths(), cJNRect(6, 23, 6, 8));
    cKWWinGenDlg* withOwn = Dialog(cKWWinGenDlg::kPlainBitmap);
    withOwn->SetBackground(FrameBitmap());
    ASSERT_TRUE(Main()->ChildAdd(withOwn));
    EXPECT_EQ(withOwn->GetBorderWidths(), cJNRect(0, 0, 0, 0));
    manager->Plot();
    EXPECT_EQ(screen.pixels->GetPixel(21, 21), 0xff203060u) << "the picture from the dialog's corner";
    EXPECT_EQ(screen.pixels->GetPixel(20 + 30, 20 + 30), 0xffd8d8d0u) << "drawn once, at its own size";
}

TEST_F(GenDialog, EveryAdderMakesItsControlWithAnIdOfItsOwn) {
    // Combo boxes and option groups need a font to initialise.
    controls->SetSystemFont(cKWWinGenDlg::kTextFontID, SansFont(11));
    controls->SetSystemFont(0x68963c4c, SansFont(11));
    cKWWinGenDlg* d = Dialog(cKWWinGenDlg::kFillColour);
    ASSERT_TRUE(Main()->ChildAdd(d));
    const cJNString text("Text");
    const cJNRect r(10, 10, 100, 30);
    cIKWWin* made[] = {
        d->AddListBox(r),           d->AddBMP(r, nullptr),      d->AddBtn(r, text),
        d->AddCombo(r, false),      d->AddLineInput(r),         d->AddSlider(r, 0, 10, 5, 1),
        d->Scrollbar(r, 0, 10, 5, 2), d->AddSpinner(r, 0, 10, 5), d->AddCheck(r, text),
        d->AddOptionGroup(r, text), d->AddText(r, text, 1, true), d->AddTextEdit(r, text),
        d->AddLineGraph(r),         d->AddBarGraph(r),          d->AddScatterGraph(r),
    };
    std::set<uint32> ids;
    int index = 0;
    for (cIKWWin* w : made) {
        ASSERT_NE(w, nullptr) << "adder " << index;
        EXPECT_TRUE(d->ChildExists(w)) << "adder " << index;
        // Buttons, check boxes and option groups size themselves to their captions at Init.
        if (index != 2 && index != 8 && index != 9)
            EXPECT_EQ(*w->GetArea(), r) << "adder " << index;
        if (index < 10)
            EXPECT_TRUE(ids.insert(w->GetID()).second) << "adder " << index << " shares an id";
        else
            EXPECT_EQ(w->GetID(), 0u) << "adder " << index;
        ++index;
    }
    EXPECT_EQ(ids.count(0), 0u);
    // The label lies behind the others.
    EXPECT_EQ(d->GetChildWindowFromPoint(50, 20) == made[10], false);
}

TEST_F(GenDialog, CommandsReachTheCallback) {
    cKWWinGenDlg* d = Dialog(cKWWinGenDlg::kFillColour);
    ASSERT_TRUE(Main()->ChildAdd(d));
    cIKWWin* ok = d->AddBtn(cJNRect(10, 10, 90, 30), cJNString("OK"));
    cIKWWin* check = d->AddCheck(cJNRect(10, 40, 120, 60), cJNString("Sound"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(check, nullptr);
    Click(20 + 20, 20 + 20);
    manager->ProcessPostedMessages();
    EXPECT_TRUE(d->IsVisible()) << "no callback: nothing happens and the dialog stays";

    Heard heard;
    d->SetCommandCallback(&Note, &heard);
    Click(20 + 20, 20 + 20);
    manager->ProcessPostedMessages();
    ASSERT_EQ(heard.commands.size(), 1u);
    EXPECT_EQ(heard.commands[0].first, cKWWinGenDlg::kButtonActivated);
    EXPECT_EQ(heard.commands[0].second, ok->GetID()) << "the id of the window AddBtn returned";

    Click(20 + 15, 20 + 50);
    manager->ProcessPostedMessages();
    ASSERT_EQ(heard.commands.size(), 2u) << "a check box is heard too";
    EXPECT_EQ(heard.commands[1].second, check->GetID());

    d->KWOnCommand(0x1234, 77);
    ASSERT_EQ(heard.commands.size(), 3u);
    EXPECT_EQ(heard.commands[2], (std::pair<uint32, uintptr_t>{0x1234, 77})) << "other codes pass unchanged";
    EXPECT_GT(heard.others, 0) << "the buttons' other notifications reach it too";
    d->KWOnCommand(cKWWinGenDlg::kButtonActivated, 0x99999);
    EXPECT_EQ(heard.commands.size(), 3u) << "a push from no child of the dialog";

    // A child numbered 0 ends the dialog's modal run with result 0 instead of reaching the callback.
    const size_t posted = queue.posts.size();
    d->KWOnCommand(cKWWinGenDlg::kButtonActivated, 0);
    EXPECT_EQ(queue.posts.size(), posted) << "no child numbered 0 yet";
    ok->SetID(0);
    Click(20 + 20, 20 + 20);
    manager->ProcessPostedMessages();
    EXPECT_EQ(heard.commands.size(), 3u);
    auto ends = std::find_if(queue.posts.begin() + posted, queue.posts.end(),
                             [](const auto& p) { return p.number == cKWWinMgr::kEndModalMessageNumber; });
    ASSERT_NE(ends, queue.posts.end());
    EXPECT_EQ(ends->word1, Word(static_cast<cIKWWin*>(d)));
    EXPECT_EQ(uint32(ends->word2), 0u) << "the code, below the end's tag";
}

TEST_F(GenDialog, AMoveableDialogFollowsTheMouseAndOtherwiseHandsMovesToItsParent) {
    ProbeWin* parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
    auto* d = Dialog(cKWWinGenDlg::kFillColour, cJNRect(20, 20, 120, 100));
    ASSERT_TRUE(parent->ChildAdd(d));
    Route(Mouse(kMouseMove, 30, 30));
    Route(Mouse(kMouseDownL, 30, 30, kFlagLeftButton));
    Route(Mouse(kMouseMove, 50, 45, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 50, 45));
    EXPECT_EQ(*d->GetArea(), cJNRect(40, 35, 140, 115));

    d->SetFlag(cIKWWin::kWinFlagMoveable, false);
    journal.clear();
    Route(Mouse(kMouseMove, 60, 50));
    EXPECT_EQ(CountEntries(journal, "parent move 60,50"), 1);
    EXPECT_EQ(*d->GetArea(), cJNRect(40, 35, 140, 115));

    // A dialog placed at the end of the coordinate range: the move reaches the parent with the low
    // 16 bits of the wrapped sum, as the message carries them, and nothing overflows on the way.
    d->SetArea(cJNRect(INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MIN + 10));
    journal.clear();
    cKWMessage far = Mouse(kMouseMove, 100, -5);
    d->DoMessage(far);
    EXPECT_EQ(CountEntries(journal, "parent move 89,-5"), 1) << ::testing::PrintToString(journal);
}

// A moveable dialog inside a panel smaller than the screen, dragged with the pointer far outside
// the panel and let go there: the point it was taken by stays inside the panel, where the player
// can take it again.
TEST_F(GenDialog, ADialogInsideAPanelIsDraggedNoFurtherThanThePanelShowsIt) {
    ProbeWin* panel = AddProbe("panel", cJNRect(60, 50, 260, 200));
    auto* d = Dialog(cKWWinGenDlg::kFillColour, cJNRect(20, 20, 120, 100));
    d->SetFlag(cIKWWin::kWinFlagMoveable, true);
    ASSERT_TRUE(panel->ChildAdd(d));
    const int32 gx = 10, gy = 6; // the press in the dialog
    Route(Mouse(kMouseMove, 80 + gx, 70 + gy));
    Route(Mouse(kMouseDownL, 80 + gx, 70 + gy, kFlagLeftButton));
    ASSERT_EQ(manager->KWGetCapture(), d);
    for (const auto& to : {std::pair{-900, -900}, {5000, 5000}, {-900, 5000}, {5000, -900}}) {
        Route(Mouse(kMouseMove, to.first, to.second, kFlagLeftButton));
        const cJNRect a = *d->GetArea();
        EXPECT_TRUE(a.left + gx >= 0 && a.left + gx < panel->GetW() && a.top + gy >= 0 && a.top + gy < panel->GetH())
            << "pointer at " << to.first << "," << to.second << ": the dialog at " << a.left << "," << a.top;
        EXPECT_EQ(a.Width(), 100);
        EXPECT_EQ(a.Height(), 80);
    }
    Route(Mouse(kMouseUpL, 5000, -900));
    const cJNRect left = *d->GetAreaAbsolute();
    Route(Mouse(kMouseMove, left.left + gx, left.top + gy));
    Route(Mouse(kMouseDownL, left.left + gx, left.top + gy, kFlagLeftButton));
    EXPECT_EQ(manager->KWGetCapture(), d) << "taken again where it was left";
    Route(Mouse(kMouseUpL, left.left + gx, left.top + gy));
}

// A drag cut off by the game losing the focus or by another window taking the mouse: the button
// comes up elsewhere, and the dialog stays where it was left when the pointer next passes over it
// with no button held.
TEST_F(GenDialog, ADragCutOffByALostCaptureEndsThere) {
    ProbeWin* other = AddProbe("other", cJNRect(300, 0, 320, 20));
    auto* d = Dialog(cKWWinGenDlg::kFillColour, cJNRect(20, 20, 120, 100));
    ASSERT_TRUE(Main()->ChildAdd(d));
    for (bool deactivated : {true, false}) {
        const cJNRect before = *d->GetArea();
        Route(Mouse(kMouseMove, before.left + 4, before.top + 4));
        Route(Mouse(kMouseDownL, before.left + 4, before.top + 4, kFlagLeftButton));
        Route(Mouse(kMouseMove, before.left + 14, before.top + 4, kFlagLeftButton));
        if (deactivated)
            manager->OnCanvasEvent(cKWWinMgr::kCanvasDeactivated);
        else
            manager->KWSetCapture(other);
        const cJNRect left = *d->GetArea();
        EXPECT_EQ(left.left, before.left + 10) << deactivated;
        manager->KWSetCapture(nullptr);
        Route(Mouse(kMouseMove, left.left + 30, left.top + 20));
        Route(Mouse(kMouseMove, left.left + 60, left.top + 30));
        EXPECT_EQ(*d->GetArea(), left) << "no button is held; " << deactivated;
    }
}

TEST_F(GenDialog, AFramedDialogWithItsControls) {
    EXPECT_EQ(InstallSkin(controls), SkinEntries().size());
    cJNAutoRefCount<cIKWFont> font = SansFont(11);
    controls->SetSystemFont(cKWWinGenDlg::kTextFontID, font);
    controls->SetSystemFont(cKWWinGenDlg::kCaptionFontID, SansFont(12, 0xffffffffu));
    controls->SetSystemFont(0x68963c4c, font);
    controls->SetDefaultColor(cKWWinGenDlg::kControlFillColourID, 255, 255, 255);
    // The private buffers' transparent colour, as the application sets it.
    controls->SetDefaultColor(cKWWin::kTransparentColorID, 255, 0, 255);
    controls->SetSystemBMP(cKWWinGenDlg::kBackgroundBitmapID, FrameBitmap());
    cKWWinGenDlg* d = Dialog(cKWWinGenDlg::kFramedBitmap, cJNRect(10, 10, 310, 230));
    d->SetCaption(cJNString("Ordinances"));
    ASSERT_TRUE(Main()->ChildAdd(d));
    d->AddText(cJNRect(14, 32, 150, 48), cJNString("Water restrictions"), 0, true);
    d->AddCheck(cJNRect(160, 30, 290, 50), cJNString("Enacted"));
    d->AddSlider(cJNRect(14, 56, 150, 72), 0, 100, 40, 1);
    auto* graph = static_cast<cKWLineGraph*>(d->AddLineGraph(cJNRect(14, 80, 286, 180)));
    graph->SetAxisTickFont(cIKWGraph::kAxisY, font, 0xff000000u);
    graph->SetTickColor(0xffc0c0c0u);
    graph->SetGraphAreaOutlineColor(0xff000000u);
    graph->SetBackgroundOutlineColor(0xff000000u);
    graph->SetSeriesCount(1);
    graph->SetSeriesColor(0xff2050c0u, 0);
    graph->SetSymbolUse(0, 1, 0);
    graph->SetGraphArea(cJNRect(30, 8, 262, 90));
    graph->SetAxisMinValue(cIKWGraph::kAxisY, 0.0f);
    graph->SetAxisMaxValue(cIKWGraph::kAxisY, 15.0f);
    graph->SetMajorTickSpacing(cIKWGraph::kAxisY, 5.0f);
    graph->SetData(std::vector<float>{3, 5, 4, 8, 7, 9, 12}, 0);
    d->AddBtn(cJNRect(190, 186, 286, 208), cJNString("Close"));
    manager->Plot();
    EXPECT_EQ(CompareWithExpected(PictureOf(screen.pixels), "gen_dialog"), "");
}

// Dialogs put together from odd descriptions: a frame picture smaller than its 24-pixel cell, a
// style with no background, controls at empty, turned round and huge rectangles with ranges upside
// down, and a dialog of no size. Each is built, painted and taken down.
TEST_F(GenDialog, OddDescriptionsBuildPaintAndGo) {
    controls->SetSystemFont(cKWWinGenDlg::kTextFontID, SansFont(11));
    controls->SetSystemFont(cKWWinGenDlg::kCaptionFontID, SansFont(40));
    struct Case {
        const char* what;
        uint32 style;
        uint32 pictureSize; // 0: none
        cJNRect area;
    };
    const Case cases[] = {
        {"frame from a 1-pixel picture", 0, 1, cJNRect(20, 20, 300, 220)},
        {"frame from a 10-pixel picture", 0, 10, cJNRect(20, 20, 300, 220)},
        {"frame of no size", 0, 72, cJNRect(40, 40, 40, 40)},
        {"frame smaller than its borders", 0, 72, cJNRect(40, 40, 45, 50)},
        {"plain picture larger than the dialog", 1, 500, cJNRect(20, 20, 60, 60)},
        {"unknown style", 7, 72, cJNRect(20, 20, 300, 220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = new cKWWinGenDlg(cKWWinGenDlg::tWindowBackgroundStyle(c.style));
        d->SetArea(c.area);
        d->SetCaption(cJNString("A caption far too wide for any dialog of this size"));
        if (c.pictureSize != 0) {
            cJNAutoRefCount<cIKWBuffer> picture(new cKWBuffer);
            picture->Init(c.pictureSize, c.pictureSize, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
            picture->Fill(0xff203060u, nullptr);
            d->SetBackground(picture);
        }
        manager->Plot();
        std::vector<uint32> outside;
        for (int32 i = 0; i < 240; ++i)
            outside.insert(outside.end(), {screen.Pixel(1, i), screen.Pixel(318, i)});
        ASSERT_TRUE(Main()->ChildAdd(d));
        manager->Plot();
        // The dialog paints nothing outside itself.
        for (int32 i = 0; i < 240; ++i) {
            ASSERT_EQ(screen.Pixel(1, i), outside[2 * i]) << i;
            ASSERT_EQ(screen.Pixel(318, i), outside[2 * i + 1]) << i;
        }
        // Controls with no room, turned round or far larger than the dialog (children are not cut
        // to their parent, so these may paint beyond it, up to the whole int32 range), with ranges
        // upside down.
        const cJNString empty("");
        const cJNRect rects[] = {cJNRect(0, 0, 0, 0), cJNRect(90, 90, 10, 10),
                                 cJNRect(-100000, -100000, 100000, 100000),
                                 cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)};
        for (const cJNRect& r : rects) {
            EXPECT_NE(d->AddOptionGroup(r, empty), nullptr);
            EXPECT_NE(d->AddBtn(r, empty), nullptr);
            EXPECT_NE(d->AddText(r, empty, 99, false), nullptr);
            EXPECT_NE(d->AddSlider(r, 10, -10, 50, 7), nullptr);
            EXPECT_NE(d->Scrollbar(r, 5, 5, 9, 3), nullptr);
            EXPECT_NE(d->AddSpinner(r, 10, 0, -4), nullptr);
            EXPECT_NE(d->AddListBox(r), nullptr);
            EXPECT_NE(d->AddTextEdit(r, empty), nullptr);
            EXPECT_NE(d->AddBarGraph(r), nullptr);
        }
        manager->Plot();
        manager->DestroyWindow(d);
    }
}

// Giving the dialog the picture it already holds keeps it, even when the dialog holds the only
// reference.
TEST_F(GenDialog, TheSameBackgroundTwice) {
    cKWWinGenDlg* d = Dialog(cKWWinGenDlg::kPlainBitmap);
    cIKWBuffer* picture = nullptr;
    {
        cJNAutoRefCount<cIKWBuffer> own = FrameBitmap();
        picture = own;
        EXPECT_TRUE(d->SetBackground(picture));
    }
    EXPECT_TRUE(d->SetBackground(picture));
    ASSERT_TRUE(Main()->ChildAdd(d));
    manager->Plot();
    EXPECT_EQ(screen.pixels->GetPixel(21, 21), 0xff203060u);
    EXPECT_TRUE(d->SetBackground(nullptr));
}

// The usual way out of a dialog: its callback takes it down when a button is pushed. The button
// that sent the command goes with it while its own click is still being handled.
struct Closer {
    cKWWinMgr* manager;
    cKWWinGenDlg* dialog;
    int heard = 0;
};
void CloseOnPush(uint32 code, uintptr_t, void* context) {
    auto* closer = static_cast<Closer*>(context);
    if (code != cKWWinGenDlg::kButtonActivated)
        return;
    ++closer->heard;
    closer->manager->DestroyWindow(closer->dialog);
}

TEST_F(GenDialog, ACallbackThatClosesTheDialogFromItsButton) {
    cKWWinGenDlg* d = Dialog(cKWWinGenDlg::kFillColour);
    ASSERT_TRUE(Main()->ChildAdd(d));
    ASSERT_NE(d->AddBtn(cJNRect(10, 10, 90, 30), cJNString("Close")), nullptr);
    Closer closer{manager, d};
    d->SetCommandCallback(&CloseOnPush, &closer);
    Click(20 + 20, 20 + 20);
    manager->ProcessPostedMessages();
    EXPECT_EQ(closer.heard, 1);
    EXPECT_FALSE(Main()->ChildExists(static_cast<cIKWWin*>(d)));
    Click(20 + 20, 20 + 20);
    manager->ProcessPostedMessages();
    EXPECT_EQ(closer.heard, 1);
}

// The cheat-code entry as the game runs it: a dialog built, run modally until its close button
// (numbered 0) is pushed, taken down, and built and run again. Each run ends with the close
// button's result, the second dialog's own buttons reach its own callback, and the first leaves
// no capture, focus or mouse window behind.
TEST_F(GenDialog, BuiltRunClosedAndBuiltAgain) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        cKWWinGenDlg* d = Dialog(cKWWinGenDlg::kFillColour);
        d->SetFlag(cIKWWin::kWinFlagMoveable, true);
        ASSERT_TRUE(Main()->ChildAdd(d));
        cIKWWin* close = d->AddBtn(cJNRect(200, 160, 270, 190), cJNString("Close"));
        cIKWWin* other = d->AddBtn(cJNRect(10, 10, 90, 30), cJNString("Other"));
        ASSERT_NE(close, nullptr);
        ASSERT_NE(other, nullptr);
        close->SetID(0);
        Heard heard;
        d->SetCommandCallback(&Note, &heard);
        queue.Then([&] {
            // A drag of the dialog by its background first, then a push of each button.
            Route(Mouse(kMouseMove, 20 + 150, 20 + 100));
            Route(Mouse(kMouseDownL, 20 + 150, 20 + 100, kFlagLeftButton));
            Route(Mouse(kMouseMove, 20 + 160, 20 + 100, kFlagLeftButton));
            Route(Mouse(kMouseUpL, 20 + 160, 20 + 100));
            Click(30 + 20, 20 + 20);
            Click(30 + 210, 20 + 170);
        });
        EXPECT_EQ(manager->DoModalWin(d), 0u);
        EXPECT_EQ(d->GetL(), 30) << "the drag moved it by ten pixels";
        ASSERT_EQ(heard.commands.size(), 1u) << "only the other button reaches the callback";
        EXPECT_EQ(heard.commands[0].second, other->GetID());
        manager->DestroyWindow(d);
        manager->ProcessPostedMessages();
        EXPECT_EQ(manager->KWGetCapture(), nullptr);
        EXPECT_FALSE(Main()->ChildExists(static_cast<cIKWWin*>(d)));
        // A click where the dialog stood reaches whatever lies there now, and nothing breaks.
        Click(30 + 210, 20 + 170);
        manager->ProcessPostedMessages();
    }
}

} // namespace gen_dialog

// The pie menu: the item chosen for each pointer direction (eight, four and two sectors, the first
// direction turned), the inactive circle, labels that win inside it, the maximum radius cancelling,
// Escape and other keys, a selection in an empty menu, a menu pushed inside its parent, items past
// the eighth stacked, a modal run ended by a drag and release, and an owner-draw interface: what it
// is asked and in which order, its measurements and drawing taking the place of the menu's own, and
// the references the menu holds to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "framework/object/game_class_ids.h"
#include "framework/object/game_directors.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/buttons/button.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

const std::string kPieChosen = "parent command " + std::to_string(cKWWinPieMenu::kChosen);
const std::string kPieCancelled = "parent command " + std::to_string(cKWWinPieMenu::kCancelled);

class PieMenu : public ControlsWorld {
protected:
    PieMenu() {
        font = new uitest::FixedFont(8, 16, 12);
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        menu = new cKWWinPieMenu;
        menu->SetFont(font);
        Add(menu, cJNRect(0, 0, 10, 10), parent);
        journal.clear();
    }
    void Items(int n) {
        menu->Clear();
        for (int i = 0; i < n; ++i)
            menu->InsertString(cJNString(std::string(1, char('a' + i)).c_str()), nullptr);
    }
    // The item for a pointer at (dx, dy) from the opening point.
    int32 At(int32 dx, int32 dy) {
        return menu->CalcItem(menu->GetPopupDownX() + dx - menu->GetPopupX(),
                              menu->GetPopupDownY() + dy - menu->GetPopupY());
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* parent = nullptr;
    cKWWinPieMenu* menu = nullptr;
};

TEST_F(PieMenu, TheItemForEachDirection) {
    struct Case {
        int items;
        uint32 first;
        int32 dx, dy;
        int32 item;
    };
    const Case cases[] = {
        {8, 0, 0, -30, 0},  {8, 0, 30, -30, 1}, {8, 0, 30, 0, 2},  {8, 0, 30, 30, 3},
        {8, 0, 0, 30, 4},   {8, 0, -30, 30, 5}, {8, 0, -30, 0, 6}, {8, 0, -30, -30, 7},
        {8, 0, 11, -30, 0}, {8, 0, 13, -30, 1}, // the sector boundary lies at 22.5 degrees
        {2, 0, 0, 30, 1},   {2, 0, 0, -30, 0},  {2, 0, 30, -2, 0}, {2, 0, 30, 2, 1},
        {4, 0, 30, 0, 1},   {4, 0, -30, 0, 3},  {4, 2, 30, 0, 0},  {4, 2, 0, 30, 1}, // turned a quarter
        {3, 0, -30, 0, -1}, // the fourth sector has no item
        {8, 0x80000002u, 30, 0, 0}, {4, 0xfffffffau, 0, 30, 1}, // whole turns count for nothing
    };
    for (const Case& c : cases) {
        Items(c.items);
        menu->SetFirstDirection(c.first);
        menu->PopupBegin(160, 120, false, 1);
        EXPECT_EQ(At(c.dx, c.dy), c.item)
            << c.items << " items, first " << c.first << ": " << c.dx << "," << c.dy;
    }
}

TEST_F(PieMenu, TheInactiveCircleAndTheLabels) {
    Items(8);
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_EQ(menu->GetInactiveRadius(), 8) << "no background image";
    EXPECT_EQ(At(5, 0), -1);
    EXPECT_EQ(menu->GetDirection(), 0.0f);
    EXPECT_EQ(At(0, 0), -1);
    // Labels win anywhere, the inactive circle included: make the first label large and close.
    menu->SetRadii(4, 20);
    menu->PopupBegin(160, 120, false, 1);
    const cJNRect label = menu->Item(0).label;
    EXPECT_EQ(menu->CalcItem(label.left + 1, label.bottom - 1), 0);
    menu->EnableItem(2, false);
    EXPECT_EQ(At(30, 0), -1) << "a disabled item";
}

TEST_F(PieMenu, ReleasingInsideTheCircleKeepsTheMenuOpen) {
    Items(4);
    menu->PopupBegin(160, 120, false, 1);
    Route(Mouse(kMouseDownL, 162, 120, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 163, 120));
    EXPECT_EQ(CountEntries(journal, kPieChosen), 0);
    EXPECT_EQ(CountEntries(journal, kPieCancelled), 0) << "still open";
    EXPECT_TRUE(menu->InClickMode());
    EXPECT_TRUE(menu->GetPoppedUp());
    Route(Mouse(kMouseMove, 200, 120));
    Route(Mouse(kMouseDownL, 200, 120, kFlagLeftButton)); // abbreviated: the press chooses
    EXPECT_EQ(CountEntries(journal, kPieChosen), 1);
    EXPECT_EQ(menu->GetSelection(), 1);
}

TEST_F(PieMenu, CancellingByDistanceAndByEscape) {
    Items(4);
    menu->SetMaxRadius(100);
    menu->SetAutoCancel(true);
    menu->PopupBegin(160, 120, false, 1);
    Route(Mouse(kMouseMove, 160, 10)); // 110 above
    EXPECT_EQ(CountEntries(journal, kPieCancelled), 1);
    journal.clear();
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_TRUE(menu->KWOnKeyDown(27, 0));
    EXPECT_EQ(journal.back(), kPieCancelled);
    EXPECT_EQ(menu->GetSelection(), -1);
    EXPECT_FALSE(menu->KWOnKeyDown('q', 0)) << "reported, not handled";
    EXPECT_EQ(journal.back(), "parent command " + std::to_string(cKWWinPieMenu::kKeyPressed));
}

TEST_F(PieMenu, ASelectionInAnEmptyMenuIsNoItem) {
    Items(0);
    menu->PopupBegin(160, 120, false, 0);
    EXPECT_TRUE(menu->SetSelection(3, true));
    EXPECT_EQ(menu->GetSelection(), -1);
    EXPECT_EQ(CountEntries(journal, kPieChosen), 0);
    EXPECT_EQ(CountEntries(journal, kPieCancelled), 1);
    Items(3);
    menu->SetSelection(7, false);
    EXPECT_EQ(menu->GetSelection(), 2) << "clamped to the items there are";
}

TEST_F(PieMenu, PushedInsideItsParent) {
    Items(8);
    menu->PopupBegin(318, 120, false, 1);
    cJNRect a;
    menu->GetArea(a);
    EXPECT_EQ(a.right, 320);
    EXPECT_EQ(menu->GetPopupDownX(), menu->GetPopupX() + menu->GetPopupCenterX())
        << "the opening point moves too";
    EXPECT_LT(menu->GetPopupDownX(), 318);
}

TEST_F(PieMenu, ItemsPastTheEighthStack) {
    Items(10);
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_EQ(menu->Item(8).label.bottom, menu->Item(0).label.top) << "the ninth above the first";
    EXPECT_EQ(menu->Item(9).label.top, menu->Item(4).label.bottom) << "the tenth below the fifth";
}

TEST_F(PieMenu, AModalRunEndsWithTheItemChosen) {
    Items(8);
    queue.Then([&] {
        Route(Mouse(kMouseDownL, 160, 120, kFlagLeftButton));
        Route(Mouse(kMouseMove, 190, 120, kFlagLeftButton));
        Route(Mouse(kMouseUpL, 190, 120));
    });
    EXPECT_EQ(menu->Popup(160, 120, false, 1), 2u);
    EXPECT_FALSE(menu->GetPoppedUp());
}

TEST_F(PieMenu, ButtonItemsComeAndGoWithThePopupAndKeepWhatTheyWereGiven) {
    // A button item is placed by its label and lives in the parent while the menu is open; closing
    // takes it out again, and it comes back as it was given, image and font included, next time.
    cJNAutoRefCount<cKWBuffer> strip(new cKWBuffer);
    strip->Init(80, 12, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    const cJNRect whole(0, 0, 80, 12);
    cJNAutoRefCount<cKWWinBtn> button(new cKWWinBtn);
    button->SetStyle(cKWWinBtn::kStylePush, strip, &whole);
    button->SetBtnFlag(cKWWinBtn::kFlagAutoSize, false);
    button->SetFont(font);
    button->SetArea(cJNRect(0, 0, 30, 14));
    Items(2);
    menu->InsertString(cJNString("button"), button);
    for (int round = 0; round < 2; ++round) {
        menu->PopupBegin(160, 120, false, 1);
        ASSERT_EQ(button->GetParentWin(), static_cast<cIKWWin*>(parent)) << round;
        const cJNRect label = menu->Item(2).label;
        cJNRect menuArea, buttonArea;
        menu->GetArea(menuArea);
        button->GetArea(buttonArea);
        EXPECT_EQ(buttonArea, cJNRect(menuArea.left + label.left, menuArea.top + label.top,
                                      menuArea.left + label.left + 30, menuArea.top + label.top + 14))
            << round;
        cIKWBuffer* image = nullptr;
        EXPECT_TRUE(button->GetBuffer(image) && image == strip.get()) << round;
        EXPECT_EQ(button->GetImageW(), 20) << round;
        EXPECT_TRUE(button->IsWindowValid(button)) << round;
        menu->EndPopup();
        EXPECT_EQ(button->GetParentWin(), nullptr) << round;
        manager->ProcessPostedMessages();
    }
    menu->Clear();
}

TEST_F(PieMenu, MadeByClassIdWithItsInterface) {
    void* made = nullptr;
    ASSERT_TRUE(GetKWWinCOMDllDirector()->GetClassObject(kKWWinPieMenuCLSID, kIKWWinPieMenuIID, &made));
    auto* face = static_cast<cIKWWinPieMenu*>(made);
    face->InsertString(cJNString("one"), nullptr);
    EXPECT_EQ(face->GetItemCount(), 1);
    EXPECT_NE(face->AsIKWWin(), nullptr);
    face->Release();
}

// An owner that writes down every call with its arguments, and answers true to the measurements
// and drawings of the labels a test names ("title" or an item's text).
class RecordingOwner : public cIKWWinPieMenuOwnerDraw, public cJNRefCount {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWUnknownIID || out == nullptr)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }

    bool MeasureItemLabel(cIKWWinPieMenu* m, int32 index, const tKWPieMenuItem* item,
                          cJNRect& rect) override {
        Note(m, "measure item %d %s", index, item != nullptr ? item->text.c_str() : "(null)");
        if (!measured.count(item->text))
            return false;
        rect = measured[item->text];
        return true;
    }
    bool MeasureTitleLabel(cIKWWinPieMenu* m, const cIKWString& title, cJNRect& rect) override {
        Note(m, "measure title %s", title.ToChar());
        if (!measured.count("title"))
            return false;
        rect = measured["title"];
        return true;
    }
    bool DrawItemLabel(cIKWWinPieMenu* m, int32 index, const cIKWString& text, int32 x, int32 y, int32 w,
                       int32 h, uint32 colour, uint32 fill) override {
        Note(m, "draw item %d %s %d,%d %dx%d %08x %08x", index, text.ToChar(), x, y, w, h, colour, fill);
        const bool mine = drawn.count(text.ToChar()) != 0;
        if (onDrawItem)
            onDrawItem();
        return mine;
    }
    void GetItemLabelOffset(cIKWWinPieMenu* m, int32 index, const tKWPieMenuItem* item, int32& dx,
                            int32& dy) override {
        Note(m, "item offset %d %s %d,%d", index, item != nullptr ? item->text.c_str() : "(null)", dx, dy);
        dx = itemOffset.x;
        dy = itemOffset.y;
    }
    void DrawItemLabelDone(cIKWWinPieMenu* m, int32 index, const cIKWString& text, int32 x, int32 y, int32 w,
                           int32 h, uint32 colour, uint32 fill) override {
        Note(m, "item done %d %s %d,%d %dx%d %08x %08x", index, text.ToChar(), x, y, w, h, colour, fill);
    }
    bool DrawTitleLabel(cIKWWinPieMenu* m, const cIKWString& title, int32 x, int32 y, int32 w, int32 h,
                        uint32 colour, uint32 fill) override {
        Note(m, "draw title %s %d,%d %dx%d %08x %08x", title.ToChar(), x, y, w, h, colour, fill);
        return drawn.count("title") != 0;
    }
    void GetTitleLabelOffset(cIKWWinPieMenu* m, const tKWPieMenuItem* item, int32& dx, int32& dy) override {
        Note(m, "title offset %s %d,%d", item != nullptr ? "item" : "(null)", dx, dy);
    }
    void DrawTitleLabelDone(cIKWWinPieMenu* m, const cIKWString& title, int32 x, int32 y, int32 w, int32 h,
                            uint32 colour, uint32 fill) override {
        Note(m, "title done %s %d,%d %dx%d %08x %08x", title.ToChar(), x, y, w, h, colour, fill);
    }

    cIKWWinPieMenu* menu = nullptr; // the menu every call must name
    std::vector<std::string> calls;
    std::map<std::string, cJNRect> measured;
    std::set<std::string> drawn;
    cJNPoint itemOffset{3, 3};
    std::function<void()> onDrawItem; // run inside DrawItemLabel

private:
    template <class... A> void Note(cIKWWinPieMenu* m, const char* format, A... args) {
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        calls.push_back(m == menu ? line : std::string("wrong menu: ") + line);
    }
};

// A label as the owner is told of it: window position, size, text colour, fill colour.
std::string Label(const cJNRect& r, uint32 colour, uint32 fill) {
    char line[80];
    std::snprintf(line, sizeof line, "%d,%d %dx%d %08x %08x", r.left, r.top, r.Width(), r.Height(), colour,
                  fill);
    return line;
}

class PieMenuOwnerDraw : public PieMenu {
protected:
    PieMenuOwnerDraw() {
        owner = new RecordingOwner;
        owner->menu = menu;
        EXPECT_TRUE(menu->SetOwnerDraw(owner));
        menu->SetTitle(cJNString("T"));
        Items(3);
        menu->EnableItem(2, false);
    }
    // The text the font drew, by text.
    const uitest::FixedFont::Drawn* Text(const std::string& text) const {
        for (const uitest::FixedFont::Drawn& d : font->drawn)
            if (d.text == text)
                return &d;
        return nullptr;
    }
    cJNAutoRefCount<RecordingOwner> owner;
};

TEST_F(PieMenuOwnerDraw, AskedAtEachLabelInOrder) {
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"measure title T", "measure item 0 a",
                                                      "measure item 1 b", "measure item 2 c"}));
    menu->SetSelection(1, false);
    owner->calls.clear();
    font->drawn.clear();
    manager->Plot();

    const uint32 fill = menu->GetFillColor();
    const uint32 low = menu->MakeFillColor(185, 185, 208), high = menu->MakeFillColor(0, 255, 255);
    const uint32 selected = menu->MakeFillColor(255, 255, 255);
    // The title's rectangle is the one text line grown by 3, centred on the opening point.
    const int32 cx = menu->GetPopupCenterX(), cy = menu->GetPopupCenterY();
    const std::string title = Label(cJNRect(cx - 7, cy - 11, cx + 7, cy + 11), selected, fill);
    const std::string a = Label(menu->Item(0).label, low, fill), b = Label(menu->Item(1).label, high, fill);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{
                                "draw title T " + title,
                                "title offset (null) 3,3",
                                "title done T " + title,
                                "draw item 0 a " + a,
                                "item offset 0 a 3,3",
                                "item done 0 a " + a,
                                "draw item 1 b " + b,
                                "item offset 1 b 3,3",
                                "item done 1 b " + b,
                            }))
        << "the disabled third item is neither drawn nor reported";
    ASSERT_NE(Text("T"), nullptr);
    ASSERT_NE(Text("a"), nullptr);
    ASSERT_NE(Text("b"), nullptr);
    EXPECT_EQ(Text("c"), nullptr);
}

TEST_F(PieMenuOwnerDraw, TheOffsetMovesTheTextInItsLabel) {
    owner->itemOffset = cJNPoint(5, 9);
    menu->PopupBegin(160, 120, false, 1);
    font->drawn.clear();
    manager->Plot();
    ASSERT_NE(Text("T"), nullptr);
    ASSERT_NE(Text("a"), nullptr);
    // The title keeps the offset the owner left alone; both are drawn in the same area.
    const int32 left = Text("T")->x - (menu->GetPopupCenterX() - 7) - 3;
    const int32 top = Text("T")->y - (menu->GetPopupCenterY() - 11) - 3;
    EXPECT_EQ(Text("a")->x, left + menu->Item(0).label.left + 5);
    EXPECT_EQ(Text("a")->y, top + menu->Item(0).label.top + 9);
}

TEST_F(PieMenuOwnerDraw, AMeasureReplacesTheTextsSize) {
    owner->measured["b"] = cJNRect(10, 20, 60, 50);
    owner->measured["title"] = cJNRect(-5, -5, 35, 5);
    owner->measured["c"] = cJNRect(10, 10, 0, 0); // turned inside out: an empty label
    menu->PopupBegin(160, 120, false, 1);
    EXPECT_EQ(menu->Item(0).label.Width(), 8 + 6) << "the text's size, the owner declined";
    EXPECT_EQ(menu->Item(0).label.Height(), 16 + 6);
    EXPECT_EQ(menu->Item(1).label.Width(), 50) << "the owner's size, not grown";
    EXPECT_EQ(menu->Item(1).label.Height(), 30);
    EXPECT_EQ(menu->Item(2).label.Width(), 0);
    EXPECT_EQ(menu->Item(2).label.Height(), 0);
    // The second of three items lies straight right: placed by the owner's size, centred vertically.
    EXPECT_EQ(menu->Item(1).label.left, menu->GetPopupCenterX() + 40);
    EXPECT_EQ(menu->Item(1).label.top, menu->GetPopupCenterY() - 15);
    owner->calls.clear();
    manager->Plot();
    const int32 cx = menu->GetPopupCenterX(), cy = menu->GetPopupCenterY();
    ASSERT_FALSE(owner->calls.empty());
    EXPECT_EQ(owner->calls[0],
              "draw title T " + Label(cJNRect(cx - 20, cy - 5, cx + 20, cy + 5),
                                      menu->MakeFillColor(255, 255, 255), menu->GetFillColor()));
}

TEST_F(PieMenuOwnerDraw, ADrawSkipsTheMenusOwnDrawing) {
    owner->drawn = {"a", "title"};
    screen.Clear(0xff000000u);
    menu->PopupBegin(160, 120, false, 1);
    font->drawn.clear();
    manager->Plot();
    EXPECT_EQ(Text("T"), nullptr);
    EXPECT_EQ(Text("a"), nullptr);
    EXPECT_NE(Text("b"), nullptr);
    EXPECT_EQ(CountEntries(owner->calls, "item offset 0 a 3,3"), 0) << "nothing drawn, no offset asked";
    EXPECT_EQ(CountEntries(owner->calls, "item offset 1 b 3,3"), 1);
    int done = 0;
    for (const std::string& c : owner->calls)
        done += c.rfind("item done", 0) == 0 || c.rfind("title done", 0) == 0 ? 1 : 0;
    EXPECT_EQ(done, 3) << "done follows every label, drawn by the owner or not";
    // The labels' frames: the menu filled the second one's middle and left the first one's alone.
    cJNRect where;
    menu->GetArea(where);
    auto middle = [&](int32 i) {
        const cJNRect& r = menu->Item(i).label;
        return screen.Pixel(where.left + r.left + r.Width() / 2, where.top + r.top + r.Height() / 2);
    };
    EXPECT_EQ(middle(1), 0xff767676u);
    EXPECT_NE(middle(0), 0xff767676u);
}

TEST_F(PieMenuOwnerDraw, AnOwnerThatEmptiesTheMenuWhileDrawn) {
    // The menu holds the only reference; drawing the first label, the owner clears the items and
    // lets itself go. The paint finishes with what it copied, and the owner lives until it ends.
    auto* alone = new RecordingOwner;
    alone->menu = menu;
    menu->SetOwnerDraw(alone);
    owner = nullptr;
    alone->onDrawItem = [this] {
        menu->Clear();
        menu->SetOwnerDraw(nullptr);
    };
    menu->PopupBegin(160, 120, false, 1);
    font->drawn.clear();
    manager->Plot();
    EXPECT_EQ(menu->GetItemCount(), 0);
    ASSERT_NE(Text("a"), nullptr) << "the label the owner declined is still drawn, from the copy";
    EXPECT_EQ(Text("b"), nullptr);
}

TEST_F(PieMenuOwnerDraw, TheMenuHoldsOneReference) {
    EXPECT_EQ(owner->RefCount(), 2u) << "ours and the menu's";
    cJNAutoRefCount<RecordingOwner> other(new RecordingOwner);
    EXPECT_TRUE(menu->SetOwnerDraw(other));
    EXPECT_EQ(owner->RefCount(), 1u) << "the previous one let go";
    EXPECT_EQ(other->RefCount(), 2u);
    EXPECT_TRUE(menu->SetOwnerDraw(other));
    EXPECT_EQ(other->RefCount(), 2u) << "the same one again";
    EXPECT_TRUE(menu->SetOwnerDraw(nullptr));
    EXPECT_EQ(other->RefCount(), 1u);
    menu->PopupBegin(160, 120, false, 1);
    manager->Plot();
    EXPECT_TRUE(other->calls.empty()) << "no owner, nothing asked";

    auto* alone = new cKWWinPieMenu;
    alone->AddRef();
    alone->SetOwnerDraw(other);
    EXPECT_EQ(other->RefCount(), 2u);
    alone->Release();
    EXPECT_EQ(other->RefCount(), 1u) << "a menu destroyed lets its owner go";
}

} // namespace

namespace {

// The window that opened the menu closed while the menu runs (the panel shut by the game, say): the
// run ends, nothing of the menu or its button items is used after it went, and the items' buttons
// do not outlive the run in a window that is gone.
TEST_F(PieMenu, TheOwnerClosedWhileTheMenuRuns) {
    for (const bool fromItsOwnClick : {false, true}) {
        SCOPED_TRACE(fromItsOwnClick ? "opened from the owner's click" : "opened by the game");
        auto* owner = AddProbe("owner", cJNRect(0, 0, 320, 240));
        auto* pie = new cKWWinPieMenu;
        pie->SetFont(font);
        Add(pie, cJNRect(0, 0, 10, 10), owner);
        cJNAutoRefCount<cKWWinBtn> button(new cKWWinBtn);
        button->SetArea(cJNRect(0, 0, 30, 14));
        pie->InsertString(cJNString("a"), nullptr);
        pie->InsertString(cJNString("button"), button);
        queue.Then([&] { Main()->ChildDelete(owner); });
        uint32 result = 0;
        if (fromItsOwnClick) {
            // The owner busy with the click goes when the click is done: until then the menu stays
            // up and is closed as any other.
            queue.Then([&] { Press(27); });
            bool opened = false;
            owner->onMessage = [&](ProbeWin&) {
                if (!opened) {
                    opened = true;
                    result = pie->Popup(160, 120, false, 1);
                }
            };
            Route(Mouse(kMouseMove, 160, 120));
            Route(Mouse(kMouseDownR, 160, 120, kFlagRightButton));
        } else {
            result = pie->Popup(160, 120, false, 1);
        }
        manager->ProcessPostedMessages();
        EXPECT_EQ(result, fromItsOwnClick ? uint32(-1) : kKWModalFailed);
        EXPECT_EQ(CountEntries(journal, "owner dies"), 1);
        EXPECT_EQ(button->GetParentWin(), nullptr) << "the button item left with the menu";
        journal.clear();
    }
}

// An owner that rebuilds the items of an open menu: the button items that were shown go with
// their items, and no stray button is left in the parent once the menu closes.
TEST_F(PieMenu, ItemsClearedWhileTheMenuIsOpenTakeTheirButtonsAlong) {
    cJNAutoRefCount<cKWWinBtn> old(new cKWWinBtn), fresh(new cKWWinBtn);
    for (cKWWinBtn* b : {old.get(), fresh.get()})
        b->SetArea(cJNRect(0, 0, 30, 14));
    Items(1);
    menu->InsertString(cJNString("old"), old);
    menu->PopupBegin(160, 120, false, 1);
    ASSERT_EQ(old->GetParentWin(), static_cast<cIKWWin*>(parent));
    menu->Clear();
    EXPECT_EQ(old->GetParentWin(), nullptr) << "no stray button";
    menu->InsertString(cJNString("fresh"), fresh);
    menu->ReLayout();
    manager->Plot();
    menu->EndPopup();
    EXPECT_EQ(old->GetParentWin(), nullptr);
    EXPECT_EQ(fresh->GetParentWin(), nullptr);
    manager->ProcessPostedMessages();

    // The menu's window closed on its own while open.
    menu->PopupBegin(160, 120, false, 1);
    ASSERT_EQ(fresh->GetParentWin(), static_cast<cIKWWin*>(parent));
    parent->ChildDelete(menu);
    manager->ProcessPostedMessages();
    EXPECT_EQ(fresh->GetParentWin(), nullptr);
}

} // namespace

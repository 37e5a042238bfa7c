// scratch probes, not to be committed
#include <gtest/gtest.h>

#include "controls_world.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/buttons/option_group.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/folders.h"
#include "ui/controls/menus/pie_menu.h"
#include "ui/controls/outline.h"
#include "ui/controls/scroll_bar2.h"
#include "ui/controls/slider.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/controls/text/static_text.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class Probe2 : public ControlsWorld {
protected:
    Probe2() : ControlsWorld(320, 240) {
        font = new uitest::FixedFont(8, 16, 12);
        controls->SetSystemFont(0x68963c4c, font);
        controls->SetSystemFont(0xc8963c5c, font);
    }
    ~Probe2() override { Main()->ChildDeleteAll(); }
    cJNAutoRefCount<uitest::FixedFont> font;
};

TEST_F(Probe2, Combo) {
    auto* c = Add(new cKWWinCombo, cJNRect(10, 10, 100, 30));
    c->RemoveString(-5);
    c->RemoveString(0);
    c->SetSelection(5, true);
    c->InsertString(cJNString("a"), -2);
    c->InsertString(cJNString("b"), -7);
    c->InsertString(cJNString("c"), 100);
    c->SetSelection(2, true);
    c->RemoveString(2);
    c->RemoveString(-3);
    c->RemoveString(INT32_MIN);
    c->SetSelection(INT32_MIN, true);
    c->SetSelection(INT32_MAX, true);
    cJNString s;
    int32 i = 0;
    c->GetSelection(i, s);
    c->GetStringFromIndex(-1, s);
    c->GetStringFromIndex(INT32_MAX, s);
    c->RemoveAllStrings();
    c->GetSelection(i, s);
    manager->Plot();
}

TEST_F(Probe2, Outline) {
    auto* o = Add(new cKWWinOutline, cJNRect(10, 10, 100, 100));
    cJNPoint pts[3] = {cJNPoint(0, 0), cJNPoint(INT32_MAX, 0), cJNPoint(0, INT32_MIN)};
    o->SetShapePoly(0, pts, true, true);
    o->SetShapePoly(-3, pts, true, true);
    o->SetShapePoly(3, nullptr, true, true);
    manager->Plot();
    o->SetShapePoly(3, pts, false, false);
    manager->Plot();
    cJNPoint big[3] = {cJNPoint(0, 0), cJNPoint(20000, 0), cJNPoint(0, 20000)};
    o->SetShapePoly(3, big, false, true);
    manager->Plot();
    cJNPoint out[3];
    o->GetShapePoly(out, 0);
    o->GetShapePoly(out, -1);
    o->ResizeToFitVertexBounds(true);
    manager->Plot();
}

TEST_F(Probe2, OptionGroup) {
    auto* g = Add(new cKWWinOptGrp, cJNRect(10, 10, 100, 100));
    g->SetValue(5);
    g->OptBtnAdd(1, cJNString("one"), 0, nullptr, nullptr);
    g->OptBtnAdd(1, cJNString("again"), 0, nullptr, nullptr);
    g->OptBtnAdd(2, cJNString("two"), 0, nullptr, nullptr);
    g->SetValue(2);
    g->OptBtnDelete(2);
    g->SetValue(2);
    g->LayoutW(0);
    g->LayoutH(0);
    g->LayoutW(-5);
    g->LayoutH(INT32_MIN);
    g->AutoSize();
    g->OptBtnSize(1, 30000, 30000);
    g->AutoSize();
    manager->Plot();
}

TEST_F(Probe2, PieMenu) {
    auto* m = Add(new cKWWinPieMenu, cJNRect(10, 10, 100, 100));
    m->SetSelection(5, true);
    m->CalcItem(0, 0);
    m->Layout();
    for (int i = 0; i < 40; ++i)
        m->InsertString(cJNString("x"), nullptr);
    m->SetSelection(INT32_MAX, false);
    m->SetSelection(INT32_MIN, false);
    m->CalcItem(INT32_MAX, INT32_MIN);
    m->SetRadii(1000, 1000);
    m->SetInactiveRadius(100000);
    m->SetMaxRadius(-5);
    m->Layout();
    m->CalcItem(50, 50);
    m->SetFirstDirection(0xffffffffu);
    m->Layout();
    manager->Plot();
    m->Clear();
    m->SetSelection(0, true);
    manager->Plot();
}

TEST_F(Probe2, FoldersAndTicker) {
    auto* f = Add(new cKWWinFolders, cJNRect(10, 10, 100, 100));
    f->AddFolder(cJNString("a"), 1);
    f->SetFont(nullptr);
    f->AddFolder(cJNString("b"), 2);
    f->SetArea(10, 10, 11, 11);
    f->AddFolder(cJNString("a very long folder name indeed"), 3);
    f->RecalcTabs();
    manager->Plot();
    f->DeleteAllFolders();
    auto* t = Add(new cKWWinTextTicker, cJNRect(0, 100, 200, 120));
    cJNString text("hello ticker");
    t->AddMessage(&text, 0xffffffff, 0, 0, 0);
    t->SetSpeed(0xffffffffu);
    t->SetFrequency(0);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100);
        manager->Plot();
    }
    t->SetSpeed(1000);
    t->AddMessage(&text, 0xffffffff, 0, 0, 0);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100);
        manager->Plot();
    }
    t->SetArea(0, 100, 2, 101);
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100);
        manager->Plot();
    }
    t->ClearQueue();
    manager->Plot();
}

TEST_F(Probe2, SlidersAndBar2) {
    auto* s = Add(new cKWWinSlider, cJNRect(0, 0, 16, 100));
    cJNAutoRefCount<cKWBuffer> tiny(new cKWBuffer);
    tiny->Init(3, 3, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    s->SetImage(tiny, nullptr);
    manager->Plot();
    s->SetDirection(1);
    s->SetImage(tiny, nullptr);
    manager->Plot();
    auto* b = Add(new cKWWinScrollbar2, cJNRect(20, 0, 40, 100));
    b->SetMinimumValue(INT32_MIN);
    b->SetMaximumValue(INT32_MAX);
    b->SetVisibleRange(INT32_MAX);
    b->SetValue(INT32_MAX, true);
    b->SetPageOverlapRange(INT32_MIN);
    b->SetIncrementDelta(INT32_MAX);
    manager->Plot();
    Click(25, 5);
    Click(25, 95);
    Click(25, 50);
    b->SetVisibleRange(0);
    manager->Plot();
    Route(Mouse(kMouseDownL, 25, 30, kFlagLeftButton));
    Route(Mouse(kMouseMove, 25, 100000, kFlagLeftButton));
    Route(Mouse(kMouseMove, 25, -100000, kFlagLeftButton));
    Route(Mouse(kMouseUpL, 25, 30));
    b->SetArrowsImage(tiny);
    b->SetContainerImage(tiny);
    b->SetThumbImage(tiny);
    manager->Plot();
    b->SetArea(20, 0, 40, 2);
    manager->Plot();
    auto* st = Add(new cKWWinText, cJNRect(0, 150, 2, 152));
    st->SetCaption(cJNString("some words that wrap a lot"));
    manager->Plot();
}

} // namespace

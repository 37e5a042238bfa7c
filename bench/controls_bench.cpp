// The standard controls: typing one character into a 100 KB text edit and painting it again (the
// goal is at most 1 ms: the lines are laid out again only until they meet the old layout, and only
// the visible lines are measured and drawn), in a wrapped and in an unwrapped edit; and painting
// one page of a list box of 1,000, 10,000 and 100,000 entries, which should cost the same for each
// count. Everything draws into a 32-bit screen in memory through the software engine, with DejaVu
// Sans.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/kw_draw_classes.h"
#include "ui/base/controls/kw_win_ctrl_mgr.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/list_box.h"
#include "ui/controls/text/text_edit.h"
#include "ui/fonts/kw_draw_font_renderer.h"
#include "ui/fonts/kw_font.h"

namespace {

// The screen in memory, as the toolkit's graphics.
class BenchScreen : public cIKWWinGraphics {
public:
    BenchScreen(int32 w, int32 h) : mArea(0, 0, w, h) {
        gfx2d::tScreenFormatSource source;
        source.screenColorType = [](cKWBufferColorType& type) {
            type = MakeColorType(cKWBufferColorType::kColorTypeARGB8888);
            return true;
        };
        gfx2d::SetScreenFormatSource(source);
        mPixels = new cKWBuffer;
        mPixels->AddRef();
        mPixels->Init(uint32(w), uint32(h), MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
        mContext = new cKWDrawContext;
        mContext->AddRef();
        mScreen = new cKWDrawContextAsBuffer;
        mScreen->AddRef();
        mScreen->Init(mContext, mPixels);
        nKWWinHost::SetGraphics(this);
    }
    ~BenchScreen() override {
        nKWWinHost::SetGraphics(nullptr);
        gfx2d::SetScreenFormatSource({});
        mScreen->Release();
        mContext->Release();
        mPixels->Release();
    }
    cIKWBuffer* ActiveDrawBuffer() override { return mScreen->AsIKWBuffer(); }
    bool CreateBuffer(cIKWBuffer** out) override {
        *out = new cKWBuffer;
        (*out)->AddRef();
        return true;
    }
    bool ConvertRGBValueToNative(uint32& native, uint8 r, uint8 g, uint8 b) override {
        native = 0xff000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
        return true;
    }
    bool ConvertNativeValueToRGB(uint32 native, uint8& r, uint8& g, uint8& b) override {
        r = uint8(native >> 16);
        g = uint8(native >> 8);
        b = uint8(native);
        return true;
    }
    bool ShowCursor(bool) override { return true; }
    cIKWCanvas* GetCanvas() override { return nullptr; }
    bool GetCanvasArea(cJNRect& area) override {
        area = mArea;
        return true;
    }
    void RequestFrame() override { ++framesAsked; }
    uint64 framesAsked = 0; // the windows' asks for a frame: the benchmarks draw when they choose

private:
    cJNRect mArea;
    cKWBuffer* mPixels;
    cKWDrawContext* mContext;
    cKWDrawContextAsBuffer* mScreen;
};

class BenchWorld {
public:
    BenchWorld() : mScreen(640, 480) {
        mFw = new cKWFramework;
        cKWFramework::sSetFrameWork(mFw);
        mMessages = new cKWMessageServer;
        mFw->AddSystemService(mMessages);
        mMessages->Init();
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        JNGetCOMDllDirector()->AddDirector(GetKWWinCOMDllDirector());
        KWRegisterDrawClasses();
        KWRegisterControlClasses();
        void* draw = nullptr;
        if (mFw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &draw)) {
            mDraw = static_cast<cIKWSystemService*>(draw);
            mDraw->Init();
        }
        mControls = new cKWWinCtrlMgr;
        mFw->AddSystemService(mControls);
        mControls->Init();
        manager = new cKWWinMgr;
        mFw->AddSystemService(manager);
        manager->Init();
        font = new cKWFont;
        font->AddRef();
        font->SetFilePath(cJNString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        font->SetSize(11);
        font->SetCodePage(8);
        font->SetAntialiasing(cIKWFont::kAntialiasBlend);
        font->Init();
        auto* renderer = new cKWDrawFontRenderer;
        renderer->AddRef();
        font->SetRenderer(renderer);
        renderer->Release();
    }
    ~BenchWorld() {
        manager->Shutdown();
        mFw->RemoveSystemService(manager);
        mControls->Shutdown();
        mFw->RemoveSystemService(mControls);
        if (mDraw != nullptr) {
            mDraw->Shutdown();
            mDraw->Release();
        }
        mMessages->Shutdown();
        mFw->RemoveSystemService(mMessages);
        font->Release();
        cKWFramework::sSetFrameWork(nullptr);
        delete mFw;
        JNDropServiceCaches();
    }

    cKWWinMgr* manager = nullptr;
    cKWFont* font = nullptr;

private:
    BenchScreen mScreen;
    cKWFramework* mFw = nullptr;
    cKWMessageServer* mMessages = nullptr;
    cKWWinCtrlMgr* mControls = nullptr;
    cIKWSystemService* mDraw = nullptr;
};

// About 100 KB of prose in lines of about 60 characters.
std::string HundredKilobytes() {
    const std::string sentence = "The council votes on the new tram line to the harbour tonight. ";
    std::string text;
    int n = 0;
    while (text.size() < 100 * 1024) {
        text += sentence;
        if (++n % 2 == 0)
            text.back() = '\n';
    }
    return text;
}

void TypeIntoEdit(benchmark::State& state, bool wrapped) {
    BenchWorld world;
    using E = cKWWinTextEdit;
    auto* edit = new E(E::kEditable | E::kOpaque | E::kVScrollBar | E::kAllowUndo | (wrapped ? E::kWrapped : 0));
    edit->SetFont(world.font);
    edit->SetArea(cJNRect(10, 10, 610, 470));
    world.manager->GetMainWindow()->ChildAdd(edit);
    const std::string text = HundredKilobytes();
    edit->SetText(text.c_str(), uint32(text.size()), false);
    world.manager->KWSetFocus(edit);
    edit->SetInsertionIndex(uint32(text.size() / 2));
    edit->PutInsertionPositionInView();
    world.manager->Plot();
    for (auto _ : state) {
        edit->KWOnCharacter('x');
        world.manager->Plot();
    }
    state.counters["lines"] = double(edit->GetLineCount());
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_TypeOneCharacterInto100KBWrapped(benchmark::State& state) {
    TypeIntoEdit(state, true);
}
BENCHMARK(BM_TypeOneCharacterInto100KBWrapped)->Unit(benchmark::kMicrosecond);

void BM_TypeOneCharacterInto100KBUnwrapped(benchmark::State& state) {
    TypeIntoEdit(state, false);
}
BENCHMARK(BM_TypeOneCharacterInto100KBUnwrapped)->Unit(benchmark::kMicrosecond);

void BM_ListBoxPagePaint(benchmark::State& state) {
    BenchWorld world;
    auto* box = new cKWWinListBox;
    box->SetFont(world.font);
    box->SetArea(cJNRect(10, 10, 310, 470));
    world.manager->GetMainWindow()->ChildAdd(box);
    const int32 count = int32(state.range(0));
    for (int32 i = 0; i < count; ++i)
        box->InsertString(cJNString(("Entry number " + std::to_string(i)).c_str()), -2, uint32(i));
    box->SetSelection(count / 2, false);
    world.manager->Plot();
    for (auto _ : state) {
        box->InvalidateSelfAndParents();
        world.manager->Plot();
    }
    state.counters["visible"] = double(box->GetVisibleLines());
}
BENCHMARK(BM_ListBoxPagePaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

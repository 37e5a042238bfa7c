// The window toolkit: routing a message through a five-deep window tree (a mouse move from the
// window manager down to the deepest window, at one point, wandering inside it, and alternating
// between two branches; and a command sent up from it through its parents)
// against a chain of five objects that pass a call on through one virtual call each; and plotting
// 200 windows that each keep their picture in a private buffer, all of them invalid against one;
// and posting 10,000 messages to 200 windows, broadcasts among them, and delivering them; and
// closing chains of 50 to 400 buffered windows, each inside the one before.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_message_server.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/kw_draw_classes.h"
#include "ground/auto_ref_count.h"
#include "paired_timing.h"
#include "ui/base/host/win_graphics.h"
#include "ui/base/manager/kw_win_mgr.h"
#include "ui/base/win/kw_win.h"
#include "ui/toolkit_bench_world.h"

namespace {

constexpr int kDepth = 5;

// ---- The reference: five objects, each handing the call to the next ----

struct Link {
    virtual ~Link() = default;
    virtual bool Handle(cKWMessage& m) = 0;
};

struct PassOn : Link {
    explicit PassOn(Link* next) : next(next) {}
    bool Handle(cKWMessage& m) override { return next->Handle(m); }
    Link* next;
};

struct End : Link {
    bool Handle(cKWMessage& m) override {
        sum += m.data1;
        return true;
    }
    uint64 sum = 0;
};

// The five links of the reference, each handing the call to the next.
struct Chain {
    Chain() {
        Link* next = &end;
        for (int i = 1; i < kDepth; ++i) {
            links.push_back(std::make_unique<PassOn>(next));
            next = links.back().get();
        }
        head = next;
    }
    End end;
    std::vector<std::unique_ptr<PassOn>> links;
    Link* head;
};

// ---- The toolkit's world ----

// The screen in memory, keeping its picture between plots.
class Screen : public benchtoolkit::BenchScreen {
public:
    Screen(int32 w, int32 h) : BenchScreen(w, h, true) {}
};

// A screen that takes each window's picture at no cost, as a GPU that draws it later does: what
// remains is the toolkit's own work and the windows' painting into their buffers.
class FreeScreen : public cKWBuffer {
public:
    bool Blt(cIKWBuffer*, const cJNRect&, const cJNRect&, const cJNRect*) override {
        ++blits;
        return true;
    }
    uint64 blits = 0;
};

struct World {
    World() : screen(640, 480) {
        fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        messages = new cKWMessageServer;
        fw->AddSystemService(messages);
        JNGetCOMDllDirector()->AddDirector(GetKWDrawCOMDllDirector());
        KWRegisterDrawClasses();
        void* found = nullptr;
        if (fw->GetSystemService(kKWDrawSystemServiceID, kIKWSystemServiceIID, &found)) {
            draw = static_cast<cIKWSystemService*>(found);
            draw->Init();
        }
        manager = new cKWWinMgr;
        fw->AddSystemService(manager);
        manager->Init();
    }
    ~World() {
        manager->Shutdown();
        fw->RemoveSystemService(manager);
        if (draw != nullptr) {
            draw->Shutdown();
            draw->Release();
        }
        fw->RemoveSystemService(messages);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        JNDropServiceCaches();
    }
    Screen screen;
    cKWFramework* fw;
    cKWMessageServer* messages;
    cIKWSystemService* draw = nullptr;
    cKWWinMgr* manager;
};

// A window that handles moves and commands; a command goes on to its parent.
class Handler : public cKWWin {
public:
    bool KWOnMouseMove(int32 x, int32, uint32) override {
        sum += uint32(x);
        return true;
    }
    bool KWOnCommand(uint32 id, uintptr_t argument) override {
        if (mpParent != nullptr && mpParent != GetMainWindow())
            return SendMsg(mpParent, nKWWinMsg::kCommand, id, argument, 0);
        sum += id;
        return true;
    }
    bool KWPaint() override {
        // A plain control's picture: a face, a bevel and a few marks.
        cIKWDrawContext* c = GetDrawContext();
        if (c == nullptr)
            return true;
        const cJNRect r = *GetAreaToDrawTo();
        c->SetColor(0xff808080u);
        c->Fill(r);
        c->SetColor(0xffffffffu);
        c->Line(r.left, r.top, r.right - 1, r.top);
        c->Line(r.left, r.top, r.left, r.bottom - 1);
        c->SetColor(0xff202020u);
        c->Line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        c->Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        for (int32 i = 0; i < 6; ++i)
            c->Fill(cJNRect(r.left + 3 + i * 4, r.top + 10, r.left + 6 + i * 4, r.top + 18));
        return true;
    }
    uint64 sum = 0;
};

// Five windows, each inside the one before, under the main window.
std::vector<Handler*> BuildChain(World& world) {
    std::vector<Handler*> chain;
    cIKWWin* parent = world.manager->GetMainWindow();
    for (int i = 0; i < kDepth; ++i) {
        auto* w = new Handler;
        w->SetArea(1, 1, 200 - i * 10, 200 - i * 10);
        parent->ChildAdd(w);
        chain.push_back(w);
        parent = w;
    }
    return chain;
}

// Moves from the window manager, each to the point `nextMove` gives, over the chain's windows.
template <class tNextMove>
void TimeMouseMoves(benchmark::State& state, World& world, const std::vector<Handler*>& chain,
                    tNextMove nextMove) {
    for (auto _ : state) {
        cKWMessage m = nextMove();
        benchmark::DoNotOptimize(world.manager->ProcessMouseMessage(m));
    }
    benchmark::DoNotOptimize(chain.back()->sum);
    state.SetItemsProcessed(state.iterations());
}

// 200 windows of 24 x 24 pixels in a 20 x 10 grid under `parent`, each with its own private buffer
// when `ownBuffers`.
std::vector<Handler*> AddGridOf200Windows(cIKWWin* parent, bool ownBuffers) {
    std::vector<Handler*> windows;
    for (int i = 0; i < 200; ++i) {
        auto* w = new Handler;
        const int32 x = (i % 20) * 30;
        const int32 y = (i / 20) * 30;
        w->SetArea(x, y, x + 24, y + 24);
        parent->ChildAdd(w);
        if (ownBuffers)
            w->SetFlag(cIKWWin::kWinFlagPBuff, true);
        windows.push_back(w);
    }
    return windows;
}

// Plots after every window, or (argument 0) window 57 alone, was made invalid.
void TimePlots(benchmark::State& state, World& world, const std::vector<Handler*>& windows) {
    const bool all = state.range(0) != 0;
    for (auto _ : state) {
        if (all) {
            for (Handler* w : windows)
                w->InvalidateSelf();
        } else {
            windows[57]->InvalidateSelfAndParents();
        }
        world.manager->Plot();
    }
}

void BM_DirectVirtualChain(benchmark::State& state) {
    Chain chain;
    Link* head = chain.head;
    benchmark::DoNotOptimize(head);
    cKWMessage m{nKWWinMsg::kMouseMove, 7, 8, 0};
    for (auto _ : state) {
        m.data1 = 7;
        benchmark::DoNotOptimize(head->Handle(m));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(chain.end.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectVirtualChain);

void BM_MouseMoveDownTheTree(benchmark::State& state) {
    World world;
    std::vector<Handler*> chain = BuildChain(world);
    TimeMouseMoves(state, world, chain, [] { return cKWMessage{nKWWinMsg::kMouseMove, 50, 50, 0}; });
}
BENCHMARK(BM_MouseMoveDownTheTree);

// The mouse wandering inside the deepest window: every move lands at another point of it.
void BM_MouseWanderingInTheDeepestWindow(benchmark::State& state) {
    World world;
    std::vector<Handler*> chain = BuildChain(world);
    int32 step = 0;
    TimeMouseMoves(state, world, chain, [&step] {
        step = (step + 7) & 63;
        return cKWMessage{nKWWinMsg::kMouseMove, nKWWinMsg::Word(40 + step), nKWWinMsg::Word(100 - step), 0};
    });
}
BENCHMARK(BM_MouseWanderingInTheDeepestWindow);

// Every move changes window: the deepest window of one five-deep branch, then of its twin beside
// it, so each move walks the whole way down and hit tests every level.
void BM_MouseMoveBetweenTwoBranches(benchmark::State& state) {
    World world;
    std::vector<Handler*> chain = BuildChain(world);
    cIKWWin* parent = world.manager->GetMainWindow();
    for (int i = 0; i < kDepth; ++i) {
        auto* w = new Handler;
        w->SetArea(i == 0 ? 300 : 1, 1, i == 0 ? 500 : 200 - i * 10, 200 - i * 10);
        parent->ChildAdd(w);
        parent = w;
    }
    bool right = false;
    TimeMouseMoves(state, world, chain, [&right] {
        right = !right;
        return cKWMessage{nKWWinMsg::kMouseMove, nKWWinMsg::Word(right ? 350 : 50), 50, 0};
    });
}
BENCHMARK(BM_MouseMoveBetweenTwoBranches);

void BM_CommandUpTheTree(benchmark::State& state) {
    World world;
    std::vector<Handler*> chain = BuildChain(world);
    Handler* leaf = chain.back();
    for (auto _ : state) {
        cKWMessage m{nKWWinMsg::kCommand, 3, 0, 0};
        benchmark::DoNotOptimize(leaf->DoMessage(m));
    }
    benchmark::DoNotOptimize(chain.front()->sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommandUpTheTree);

// The command up the tree and the mouse move down it against the chain, in batches timed in turn
// (which goes first alternates), so that the machine's drift and the run's memory layout touch both
// alike: the ratio is the median of the pairs' ratios.
void BM_RoutingOverChainPaired(benchmark::State& state) {
    World world;
    std::vector<Handler*> windows = BuildChain(world);
    Handler* leaf = windows.back();
    Chain chain;
    // The head read back through a volatile, so that the calls stay virtual. (GCC 12 left out the
    // store of a local that benchmark::DoNotOptimize had taken, which this lambda reads by
    // reference: the first call went through an unset pointer.)
    Link* volatile heldHead = chain.head;
    Link* const head = heldHead;
    constexpr int kBatch = 4096;
    const auto throughChain = [&] {
        cKWMessage m{nKWWinMsg::kMouseMove, 7, 8, 0};
        for (int i = 0; i < kBatch; ++i) {
            m.data1 = 7;
            benchmark::DoNotOptimize(head->Handle(m));
            benchmark::ClobberMemory();
        }
    };
    const auto commands = [&] {
        for (int i = 0; i < kBatch; ++i) {
            cKWMessage m{nKWWinMsg::kCommand, 3, 0, 0};
            benchmark::DoNotOptimize(leaf->DoMessage(m));
        }
    };
    const auto moves = [&] {
        for (int i = 0; i < kBatch; ++i) {
            cKWMessage m{nKWWinMsg::kMouseMove, 50, 50, 0};
            benchmark::DoNotOptimize(world.manager->ProcessMouseMessage(m));
        }
    };
    std::vector<double> commandRatios, moveRatios, chainNs, commandNs, moveNs;
    bool chainFirst = true;
    for (auto _ : state) {
        double viaChain = 0;
        if (chainFirst)
            viaChain = benchtiming::Seconds(throughChain);
        const double viaCommands = benchtiming::Seconds(commands);
        const double viaMoves = benchtiming::Seconds(moves);
        if (!chainFirst)
            viaChain = benchtiming::Seconds(throughChain);
        chainFirst = !chainFirst;
        commandRatios.push_back(viaCommands / viaChain);
        moveRatios.push_back(viaMoves / viaChain);
        chainNs.push_back(viaChain * 1e9 / kBatch);
        commandNs.push_back(viaCommands * 1e9 / kBatch);
        moveNs.push_back(viaMoves * 1e9 / kBatch);
        state.SetIterationTime(viaCommands + viaMoves);
    }
    state.counters["command_ratio"] = benchtiming::Median(commandRatios);
    state.counters["move_ratio"] = benchtiming::Median(moveRatios);
    state.counters["chain_ns"] = benchtiming::Median(chainNs);
    state.counters["command_ns"] = benchtiming::Median(commandNs);
    state.counters["move_ns"] = benchtiming::Median(moveNs);
    benchmark::DoNotOptimize(windows.front()->sum);
    benchmark::DoNotOptimize(leaf->sum);
}
BENCHMARK(BM_RoutingOverChainPaired)->Iterations(301)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 10,000 window messages posted to 200 windows (one in a thousand a broadcast to every window)
// and delivered by one tick of the window manager.
void BM_PostAndDeliver10kMessages(benchmark::State& state) {
    World world;
    std::vector<Handler*> windows = AddGridOf200Windows(world.manager->GetMainWindow(), false);
    constexpr int kMessages = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) {
            cIKWWin* target = i % 1000 == 999 ? nullptr : windows[size_t(i) % windows.size()];
            world.manager->PostMessageToTarget(target, nKWWinMsg::kCommand, 1, 0, 0);
        }
        world.manager->OnTick(0);
    }
    benchmark::DoNotOptimize(windows.front()->sum);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PostAndDeliver10kMessages)->Unit(benchmark::kMicrosecond);

// 200 windows of 24 x 24 pixels in a 20 x 10 grid, each with its own private buffer. Argument 1:
// every window invalid (all repaint); 0: one window invalid (the screen keeps its picture, so only
// the box around that window is drawn again).
void BM_Plot200Windows(benchmark::State& state) {
    World world;
    std::vector<Handler*> windows = AddGridOf200Windows(world.manager->GetMainWindow(), true);
    world.manager->Plot();
    TimePlots(state, world, windows);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Plot200Windows)->Arg(1)->Arg(0);

// The 200 buffered windows over a screen that presents at no cost.
void BM_Plot200WindowsFreePresent(benchmark::State& state) {
    World world;
    cJNAutoRefCount<FreeScreen> free(new FreeScreen);
    free->Init(640, 480, MakeColorType(cKWBufferColorType::kColorTypeARGB8888));
    struct FreeGraphics : Screen {
        FreeGraphics(cIKWBuffer* target) : Screen(640, 480), target(target) {}
        cIKWBuffer* ActiveDrawBuffer() override { return target; }
        cIKWBuffer* target;
    } graphics(free);
    std::vector<Handler*> windows = AddGridOf200Windows(world.manager->GetMainWindow(), true);
    world.manager->GetMainWindow()->SetBufferToDrawToRecursive();
    world.manager->Plot();
    TimePlots(state, world, windows);
    state.counters["presents"] = double(free->blits) / double(state.iterations() + 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Plot200WindowsFreePresent)->Arg(1)->Arg(0);

// The same 200 windows drawn into one buffered panel, the one that changes marked delayed-plot so
// that its invalidation stops at itself: the panel presents its kept picture and the one window
// is drawn on its own.
void BM_Plot200WindowsInAPanel(benchmark::State& state) {
    World world;
    auto* panel = new Handler;
    panel->SetArea(0, 0, 600, 300);
    world.manager->GetMainWindow()->ChildAdd(panel);
    panel->SetFlag(cIKWWin::kWinFlagPBuff, true);
    std::vector<Handler*> windows = AddGridOf200Windows(panel, false);
    windows[57]->SetFlag(cIKWWin::kWinFlagDelayedPlot, true);
    world.manager->Plot();
    const bool all = state.range(0) != 0;
    for (auto _ : state) {
        if (all)
            panel->InvalidateSelf();
        else
            windows[57]->InvalidateSelfAndParents();
        world.manager->Plot();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Plot200WindowsInAPanel)->Arg(1)->Arg(0);

// Closing a chain of n windows, each inside the one before and each with a buffer of its own (a
// script that makes every window inside the last): the first is destroyed, and the rest with it.
// The chain is made again outside the timing. The time per window should stay about the same as
// n grows; each window of the branch choosing again for the branch below it, or walking up to the
// top to invalidate, to choose its buffer or to look at the busy windows above, made it grow with n.
// Its reference is the same chain of plain objects, each holding a picture of its size and its
// children, freed from the first.
struct PlainNode {
    std::vector<uint32> pixels = std::vector<uint32>(40 * 40);
    std::vector<std::unique_ptr<PlainNode>> children;
    ~PlainNode() {
        // Inner nodes go first, as a window's children do, without a recursion as deep as the chain.
        while (!children.empty()) {
            std::unique_ptr<PlainNode> child = std::move(children.back());
            children.pop_back();
            for (auto& grandchild : child->children)
                children.push_back(std::move(grandchild));
            child->children.clear();
        }
    }
};

void BM_CloseAChainOfPlainObjects(benchmark::State& state) {
    const int32 n = int32(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto first = std::make_unique<PlainNode>();
        PlainNode* parent = first.get();
        for (int32 i = 1; i < n; ++i) {
            parent->children.push_back(std::make_unique<PlainNode>());
            parent = parent->children.back().get();
        }
        benchmark::DoNotOptimize(parent->pixels.data());
        state.ResumeTiming();
        first.reset();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CloseAChainOfPlainObjects)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_CloseAChainOfBufferedWindows(benchmark::State& state) {
    World world;
    const int32 n = int32(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        cIKWWin* first = nullptr;
        cIKWWin* parent = world.manager->GetMainWindow();
        for (int32 i = 0; i < n; ++i) {
            auto* w = new Handler;
            w->SetArea(1, 1, 41, 41);
            parent->ChildAdd(w);
            w->SetFlag(cIKWWin::kWinFlagPBuff, true);
            if (first == nullptr)
                first = w;
            parent = w;
        }
        state.ResumeTiming();
        world.manager->DestroyWindow(first);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CloseAChainOfBufferedWindows)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/system/graphic_world.h"
#include "os/key_state.h"
#include "util/data/jn_variant.h"

namespace {

using namespace gfx2dtest;

// Writes down every canvas, mouse and key message sent through message server 2, one text each,
// and how many references the message had while it was delivered.
class MessageLog : public cIKWMessageTarget2, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2* m) override {
        void* out = nullptr;
        if (m->QueryInterface(kIKWCanvasMessageIID, &out)) {
            auto* c = static_cast<cIKWCanvasMessage*>(out);
            texts.push_back("canvas " + std::to_string(c->EventType()));
            c->Release();
        } else if (m->QueryInterface(kIKWMouseMessageIID, &out)) {
            auto* c = static_cast<cIKWMouseMessage*>(out);
            texts.push_back("mouse " + std::to_string(c->EventType()) + " " +
                            std::to_string(c->Position().x) + "," + std::to_string(c->Position().y) + " " +
                            std::to_string(c->WheelDelta()) + " " + std::to_string(c->KeyFlags()));
            mouse = static_cast<cKWMouseMessage*>(c);
            referencesInDelivery = mouse->RefCount() - 1; // less the query above
            c->Release();
        } else if (m->QueryInterface(kIKWKeyMessageIID, &out)) {
            auto* c = static_cast<cIKWKeyMessage*>(out);
            texts.push_back("key " + std::to_string(c->EventType()) + " " + std::to_string(c->Key()) + " " +
                            std::to_string(c->KeyFlags()) + " " + std::to_string(c->RepeatCount()));
            c->Release();
        }
        return true;
    }
    std::vector<std::string> texts;
    cKWMouseMessage* mouse = nullptr;
    uint32 referencesInDelivery = 0;
};

class Canvas : public GraphicWorld {
protected:
    void SetUp() override {
        log = new MessageLog;
        for (uint32 type : {kKWCanvasMessageType, kKWMouseMessageType, kKWKeyMessageType})
            ms2->AddNotification(log, type);
        ASSERT_TRUE(Start(800, 600));
        platform::SetEventInputState({});
        log->texts.clear();
    }
    void TearDown() override {
        for (uint32 type : {kKWCanvasMessageType, kKWMouseMessageType, kKWKeyMessageType})
            ms2->RemoveNotification(log, type);
        platform::SetEventInputState({});
    }
    std::vector<std::string> Take() {
        auto out = log->texts;
        log->texts.clear();
        return out;
    }

    cJNAutoRefCount<MessageLog> log;
};

TEST_F(Canvas, ButtonsMovesAndTheWheelBecomeMouseMessagesInsideTheCanvas) {
    cIKWCanvasPlatformInput* input = gfx2d::GetCanvasPlatformInput();
    ASSERT_EQ(input, canvas);
    input->OnLButtonDown(nullptr, 0, 10, 20, 0);
    input->OnRButtonDown(nullptr, 0, 11, 21, 0);
    input->OnLButtonUp(nullptr, 12, 22, 0);
    input->OnRButtonUp(nullptr, 13, 23, 0);
    input->OnMouseMove(nullptr, -5, 2000, 0);
    input->OnMouseMove(nullptr, 900, -1, 0);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"mouse 7 10,20 0 0", "mouse 8 11,21 0 0", "mouse 10 12,22 0 0",
                                        "mouse 11 13,23 0 0", "mouse 13 0,599 0 0", "mouse 13 799,0 0 0"}));

    // The wheel: the notches x 120 in the upper half; 100 per notch, ten at most either way.
    const struct {
        int32 upper;
        int32 delta;
    } wheels[] = {{120, 100},     {360, 300}, {1200, 1000}, {2400, 1000}, {-1200, -1000},
                  {-3600, -1000}, {1, 0},     {-119, -99},  {-120, -100}};
    for (const auto& w : wheels) {
        input->OnMouseWheel(nullptr, 5, 6, uint32(uint16(int16(w.upper))) << 16);
        EXPECT_EQ(Take(), std::vector<std::string>{"mouse 14 5,6 " + std::to_string(w.delta) + " 0"})
            << w.upper;
    }
    // The message the canvas reuses is held by the canvas alone between events: every query of a
    // receiver or of the canvas itself was given back.
    ASSERT_NE(log->mouse, nullptr);
    EXPECT_EQ(log->referencesInDelivery, 2u) << "the canvas's and its own query's";
    EXPECT_EQ(log->mouse->RefCount(), 1u);
}

// A canvas object made and let go while the game's canvas runs (the object model makes one for any
// class id it is asked for: a UI script naming the class for a window, a script thread naming it
// for its wrapper) leaves the platform's input with the game's canvas; it took the input and then
// cleared it, and the game took no more clicks or keys.
TEST_F(Canvas, ACanvasMadeAndLetGoLeavesTheInputWithTheGamesCanvas) {
    ASSERT_EQ(gfx2d::GetCanvasPlatformInput(), canvas);
    { cJNAutoRefCount<cKWCanvas> other(new cKWCanvas); }
    ASSERT_EQ(gfx2d::GetCanvasPlatformInput(), canvas);
    EXPECT_EQ(cKWCanvas::mspThis, canvas);
    gfx2d::GetCanvasPlatformInput()->OnLButtonDown(nullptr, 0, 10, 20, 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"mouse 7 10,20 0 0"});
}

TEST_F(Canvas, KeyFlagsFromModifiersAndHeldButtons) {
    const struct {
        uint32 modifiers;
        bool left;
        uint32 flags;
    } cases[] = {{0x0200, false, 0x01}, {0x1000, false, 0x02}, {0x1200, false, 0x03}, {0x1A00, false, 0x07},
                 {0x1A00, true, 0x17},  {0x0800, false, 0x04}, {0x0500, false, 0x00}};
    for (const auto& c : cases) {
        platform::InputState state;
        state.leftButton = c.left;
        platform::SetEventInputState(state);
        EXPECT_EQ(cKWCanvas::KeyFlags(c.modifiers), c.flags) << std::hex << c.modifiers;
    }
    platform::InputState buttons;
    buttons.rightButton = buttons.middleButton = true;
    platform::SetEventInputState(buttons);
    EXPECT_EQ(cKWCanvas::KeyFlags(0), 0x60u);
}

TEST_F(Canvas, KeysAndCharactersBecomeKeyMessages) {
    canvas->OnKeyDown(nullptr, 0x41, 1, 0x0200);
    canvas->OnKeyUp(nullptr, 0x41, 0, 0x0200);
    canvas->OnKeyDown(nullptr, 229, 0, 0); // kept by an input method
    canvas->OnUnicodeChar(nullptr, 'a', 0, 0);
    canvas->OnUnicodeChar(nullptr, 0xE9, 0, 0);   // two bytes in the framework code page
    canvas->OnUnicodeChar(nullptr, 0xD83D, 0, 0); // a surrogate pair: one four-byte character
    canvas->OnUnicodeChar(nullptr, 0xDE00, 0, 0);
    canvas->OnUnicodeChar(nullptr, 0xDC00, 0, 0); // a lone low surrogate is nothing
    EXPECT_EQ(Take(), (std::vector<std::string>{"key 5 65 1 1", "key 6 65 1 0", "key 4 97 0 0",
                                                "key 4 195 0 0", "key 4 169 0 0", "key 4 240 0 0",
                                                "key 4 159 0 0", "key 4 152 0 0", "key 4 128 0 0"}));
}

TEST_F(Canvas, InputGenerationIsSwitchedOffAndOnCounted) {
    canvas->SetInputGenerationEnabled(kKWCanvasInputMouse, true); // already on: nothing changes
    EXPECT_EQ(canvas->MouseInputOffCount(), 0);
    canvas->SetInputGenerationEnabled(kKWCanvasInputMouse | kKWCanvasInputKeys, false);
    canvas->SetInputGenerationEnabled(kKWCanvasInputMouse, false);
    canvas->SetInputGenerationEnabled(kKWCanvasInputMouse, true);
    EXPECT_FALSE(canvas->GetInputGenerationEnabled(kKWCanvasInputMouse));
    EXPECT_FALSE(canvas->GetInputGenerationEnabled(kKWCanvasInputKeys));
    EXPECT_FALSE(canvas->GetInputGenerationEnabled(4));
    canvas->OnMouseMove(nullptr, 1, 1, 0);
    canvas->OnKeyDown(nullptr, 0x41, 0, 0);
    canvas->OnUnicodeChar(nullptr, 'a', 0, 0);
    EXPECT_TRUE(Take().empty());

    // Meanwhile mouse moves from other senders keep the last cursor position.
    cJNAutoRefCount<cKWMouseMessage> other(new cKWMouseMessage);
    other->Initialize(cIKWMouseMessage::kMouseEventMove, cJNPoint(33, 44), 0, 0);
    ms2->MessageSend(other);
    EXPECT_EQ(canvas->LastCursorPositionX(), 33);
    EXPECT_EQ(canvas->LastCursorPositionY(), 44);
    Take();

    canvas->SetInputGenerationEnabled(kKWCanvasInputMouse | kKWCanvasInputKeys, true);
    EXPECT_TRUE(canvas->GetInputGenerationEnabled(kKWCanvasInputMouse));
    canvas->OnMouseMove(nullptr, 2, 3, 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"mouse 13 2,3 0 0"});
    other->Initialize(cIKWMouseMessage::kMouseEventMove, cJNPoint(50, 60), 0, 0);
    ms2->MessageSend(other);
    EXPECT_EQ(canvas->LastCursorPositionX(), 33) << "no longer listening";
}

TEST_F(Canvas, WindowEventsActivationAndTheLifeOfTheWindow) {
    canvas->OnActivate(nullptr, 1, nullptr, 0);
    canvas->OnActivate(nullptr, 0, nullptr, 0);
    canvas->Paint();
    EXPECT_EQ(Take(), (std::vector<std::string>{"canvas 2", "canvas 3", "canvas 4"}));

    EXPECT_TRUE(canvas->Uninitialize());
    EXPECT_FALSE(canvas->IsInitialized());
    EXPECT_TRUE(canvas->Restore());
    EXPECT_EQ(Take(), (std::vector<std::string>{"canvas 6", "canvas 9", "canvas 8", "canvas 7"}));

    EXPECT_TRUE(canvas->Shutdown());
    EXPECT_EQ(Take(), (std::vector<std::string>{"canvas 1", "canvas 9"}));
    EXPECT_FALSE(canvas->Init()) << "a canvas that was shut down does not start again";
}

TEST_F(Canvas, PostedMessagesNeedThreeWordsAndFiltersAreAddedOnce) {
    cJNAutoRefCount<cJNVariant> two(new cJNVariant);
    const uint32 words[3] = {0x400, 1, 2};
    two->RefUint32(words, 2);
    EXPECT_FALSE(canvas->PostSystemMessage(two));
    EXPECT_FALSE(canvas->PostSystemMessage(nullptr));
    cJNAutoRefCount<cJNVariant> number(new cJNVariant(uint32(7)));
    EXPECT_FALSE(canvas->PostSystemMessage(number));

    class Filter : public cIKWWinProcFilterW32, public cJNRefCount {
    public:
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return cJNRefCount::AddRef(); }
        uint32 Release() override { return cJNRefCount::Release(); }
    };
    cJNAutoRefCount<Filter> filter(new Filter);
    EXPECT_TRUE(canvas->AddWinProcFilter(filter, true));
    EXPECT_FALSE(canvas->AddWinProcFilter(filter, true));
    EXPECT_TRUE(canvas->AddWinProcFilter(filter, false));
    EXPECT_FALSE(canvas->AddWinProcFilter(filter, false));
    EXPECT_FALSE(canvas->AddWinProcFilter(nullptr, true));
}

TEST_F(Canvas, AWindowModeThatDoesNotOpenFailsTheStart) {
    canvas->Shutdown();
    gs->Shutdown();
    auto* second = new cKWCanvas;
    fw->AddSystemService(second);
    DriverClasses::Setup() = [](RecordingDriver& d) { d.failModes = true; };
    gs->PreInitSetWindowedMode(true);
    gs->PreInitSetDesiredGameResolution(cKWDisplayMetrics{800, 600, 32, {}});
    ASSERT_TRUE(gs->Init());
    EXPECT_FALSE(second->Init());
    EXPECT_FALSE(second->IsInitialized());
    second->Shutdown();
    fw->RemoveSystemService(second);
}

} // namespace

namespace canvas_edges {

using namespace gfx2dtest;

class CanvasEdges : public Canvas {};

// Platform events that arrive while the window is given up, after the canvas was shut down, or
// once its area shrank to nothing: nothing is lost, nothing points outside the area, and a canvas
// that is shut down sends nothing.
TEST_F(CanvasEdges, EventsWhileGivenUpShutDownOrOfNoSize) {
    canvas->SetArea(0, 0, 0, 0);
    canvas->OnMouseMove(nullptr, 5, 7, 0);
    canvas->OnLButtonDown(nullptr, 0, -3, 900, 0);
    canvas->OnPaint(nullptr, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"mouse 13 0,0 0 0", "mouse 7 0,0 0 0", "canvas 4"}));
    canvas->SetArea(10, 10, 5, 5); // right and bottom before left and top
    canvas->OnMouseMove(nullptr, 5, 7, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"mouse 13 0,0 0 0"}));

    canvas->SetArea(0, 0, 800, 600);
    ASSERT_TRUE(canvas->Uninitialize());
    Take();
    canvas->OnPaint(nullptr, nullptr);
    canvas->OnMouseMove(nullptr, 5, 7, 0);
    EXPECT_EQ(Take().size(), 2u) << "a window given up still reports what reaches it";
    ASSERT_TRUE(canvas->Restore());

    ASSERT_TRUE(canvas->Shutdown());
    Take();
    canvas->OnPaint(nullptr, nullptr);
    canvas->Paint();
    canvas->OnMouseMove(nullptr, 5, 7, 0);
    canvas->OnMouseWheel(nullptr, 5, 7, 120 << 16);
    canvas->OnKeyDown(nullptr, 65, 1, 0);
    canvas->OnUnicodeChar(nullptr, 'a', 1, 0);
    canvas->OnActivate(nullptr, 1, nullptr, 0);
    EXPECT_TRUE(Take().empty());
}

} // namespace canvas_edges

// The text ticker: no message without a font, one step per paint once the frequency has passed,
// the 20-pixel lead-in before a message's first character, an empty message passed over, a message
// that scrolls out while it is still being drawn (the next one taken, the old one never touched
// again), the colour key as a background, clicks, and a buffer that follows the window's size up to
// its bound.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ui/controls/controls_world.h"
#include "ui/controls/text/text_ticker.h"
#include "ui/fakes/fixed_font.h"

namespace {

using namespace ctltest;
using namespace nKWWinMsg;

class Ticker : public ControlsWorld {
protected:
    Ticker() {
        font = new uitest::FixedFont(8, 16, 12);
        parent = AddProbe("parent", cJNRect(0, 0, 320, 240));
        ticker = new cKWWinTextTicker;
        ticker->SetFont(font);
        ticker->SetFillColor(uint8(10), uint8(20), uint8(30));
        Add(ticker, cJNRect(10, 10, 110, 30), parent);
    }
    uint32 Queue(const char* text, uint32 background = 0xff000080u, uint32 flags = 0) {
        cJNString s(text);
        return ticker->AddMessage(&s, 0xffffffffu, background, flags, nullptr);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            ticker->DoDraw();
    }
    cJNAutoRefCount<uitest::FixedFont> font;
    ProbeWin* parent = nullptr;
    cKWWinTextTicker* ticker = nullptr;
};

TEST_F(Ticker, MessagesNeedAFont) {
    auto* bare = new cKWWinTextTicker;
    bare->AddRef();
    cJNString s("news");
    EXPECT_EQ(bare->AddMessage(&s, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(bare->PendingCount(), 0u);
    bare->Release();
    EXPECT_EQ(Queue("one"), 1u);
    EXPECT_EQ(Queue("two"), 2u);
    EXPECT_TRUE(ticker->RemoveMessage(1));
    EXPECT_FALSE(ticker->RemoveMessage(1));
    EXPECT_EQ(Queue("three"), 3u) << "ids are not reused";
    EXPECT_EQ(ticker->GetH(), 16) << "one line of the font";
}

TEST_F(Ticker, OneStepPerPaintOnceTheFrequencyHasPassed) {
    Queue("abc");
    manager->Plot();
    EXPECT_EQ(ticker->Current(), nullptr) << "no step yet";
    clock.Advance(51);
    manager->Plot();
    ASSERT_NE(ticker->Current(), nullptr) << "the first step takes the message";
    const int32 pending = ticker->PendingPixels();
    clock.Advance(20);
    manager->Plot();
    EXPECT_EQ(ticker->PendingPixels(), pending) << "too soon";
    clock.Advance(31);
    manager->Plot();
    EXPECT_EQ(ticker->PendingPixels(), pending + 2) << "2 pixels a step";
}

TEST_F(Ticker, TheFirstCharacterAfterTheLeadIn) {
    Queue("Hi");
    Steps(1); // the message becomes current; pending -20
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->PendingPixels(), -20);
    font->drawn.clear();
    Steps(10);
    EXPECT_TRUE(font->drawn.empty()) << "-18 .. 0: still the gap";
    Steps(1);
    ASSERT_EQ(font->drawn.size(), 1u);
    EXPECT_EQ(font->drawn[0].text, "H");
    EXPECT_EQ(font->drawn[0].x, 100 - 2);
}

TEST_F(Ticker, AnEmptyMessageIsPassedOver) {
    Queue("");
    Queue("next");
    Steps(2);
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->Current()->text, "next");
}

// Faster than a character's width: every character that came in during a step is drawn in it,
// each where the one before it ends, so the whole message shows, in its place, before it leaves.
TEST_F(Ticker, AtASpeedAboveACharactersWidthTheWholeMessageIsDrawnInPlace) {
    for (const uint32 speed : {2u, 8u, 12u, 30u, 100u}) {
        SCOPED_TRACE(speed);
        ticker->ClearQueue();
        ticker->SetSpeed(speed);
        Queue("abcdefghij");
        font->drawn.clear();
        // Where each drawn character stands in the scrolling text: its x plus all the scrolling done
        // by the end of the step it was drawn in.
        std::vector<std::pair<std::string, int32>> placed;
        for (int32 step = 1; step <= 200; ++step) {
            const size_t before = font->drawn.size();
            ticker->DoDraw();
            for (size_t i = before; i < font->drawn.size(); ++i) {
                const auto& d = font->drawn[i];
                EXPECT_GE(d.x + 8, 1) << "step " << step << ": drawn off the window";
                if (placed.empty() || placed.back().first != d.text)
                    placed.emplace_back(d.text, d.x + step * int32(speed));
                else
                    EXPECT_EQ(placed.back().second, d.x + step * int32(speed)) << "drawn again in its place";
            }
            if (placed.size() == 10 && ticker->Current() != nullptr && ticker->Current()->startX > 100)
                break; // shown whole and started over
        }
        ASSERT_EQ(placed.size(), 10u) << "every character of the message";
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].first, std::string(1, char('a' + i)));
            EXPECT_EQ(placed[i].second, placed[0].second + 8 * int32(i)) << "each where the one before ends";
        }
    }
}

TEST_F(Ticker, AMessageScrolledOutWhileDrawnIsLetGo) {
    // Queued in 8-pixel characters, drawn at 40 pixels a character in the font set since, at 30
    // pixels a step: the text lags behind its span, which leaves the window while the message is
    // still the one being drawn.
    ticker->SetSpeed(30);
    Queue("abcdefgh");
    cJNAutoRefCount<uitest::FixedFont> wide(new uitest::FixedFont(40, 16, 12));
    ticker->SetFont(wide);
    Steps(1);
    ASSERT_NE(ticker->Current(), nullptr);
    auto held = [&](int step) {
        const auto* current = ticker->Current();
        if (current == nullptr)
            return;
        bool listed = false;
        for (const auto& m : ticker->Visible())
            listed |= m.get() == current;
        EXPECT_TRUE(listed) << "step " << step << ": the current message is one the ticker holds";
    };
    // Alone: once its span has left, nothing is current until something new comes.
    for (int i = 0; i < 20 && !ticker->Visible().empty(); ++i) {
        ticker->DoDraw();
        held(i);
    }
    EXPECT_TRUE(ticker->Visible().empty()) << "scrolled out after seven steps, five characters drawn";
    EXPECT_EQ(ticker->Current(), nullptr);
    ticker->SetFont(font);
    Queue("abcdefgh");
    ticker->SetFont(wide);
    Queue("later");
    for (int i = 0; i < 12; ++i) {
        ticker->DoDraw();
        held(i);
    }
    ASSERT_NE(ticker->Current(), nullptr);
    EXPECT_EQ(ticker->Current()->text, "later");
}

TEST_F(Ticker, TheColourKeyLeavesTheFillColour) {
    uint32 key = 0;
    ASSERT_TRUE(ticker->Buffer()->GetTransparentColor(key));
    Queue("x", key);
    Steps(12);
    EXPECT_EQ(ticker->Buffer()->GetPixel(99, 15), ticker->GetFillColor()) << "no background of its own";
    ticker->ClearQueue();
    Queue("x", 0xff800000u);
    Steps(12);
    EXPECT_EQ(ticker->Buffer()->GetPixel(99, 15), 0xff800000u);
}

// Only a message still waiting can be taken back; clearing the queue drops the scrolling ones as
// well and wipes the strip to the fill colour, and the next message starts after its lead-in.
// Keys go on to the notification target.
TEST_F(Ticker, RemovingAndClearingMessagesAndKeysHandedOn) {
    const uint32 first = Queue("first");
    const uint32 second = Queue("second");
    Steps(20); // "first" scrolls in
    ASSERT_NE(ticker->Current(), nullptr);
    ASSERT_EQ(ticker->Current()->id, first);
    EXPECT_FALSE(ticker->RemoveMessage(first)) << "already scrolling";
    EXPECT_EQ(ticker->Current()->id, first);
    EXPECT_TRUE(ticker->RemoveMessage(second)) << "still waiting";
    EXPECT_EQ(ticker->PendingCount(), 0u);
    ASSERT_NE(ticker->Buffer()->GetPixel(99, 15), ticker->GetFillColor()) << "the message's background is shown";

    EXPECT_TRUE(ticker->ClearQueue());
    EXPECT_EQ(ticker->Current(), nullptr);
    EXPECT_TRUE(ticker->Visible().empty());
    for (int32 x : {0, 50, 99})
        EXPECT_EQ(ticker->Buffer()->GetPixel(x, 15), ticker->GetFillColor()) << x;
    Steps(3);
    EXPECT_EQ(ticker->Current(), nullptr) << "nothing left to start over";

    Queue("third");
    font->drawn.clear();
    Steps(11);
    EXPECT_TRUE(font->drawn.empty()) << "the lead-in of a message after a clear";
    Steps(1);
    ASSERT_EQ(font->drawn.size(), 1u);
    EXPECT_EQ(font->drawn[0].text, "t");

    journal.clear();
    EXPECT_TRUE(ticker->KWOnKeyDown('K', 0));
    EXPECT_TRUE(ticker->KWOnKeyUp('K', 0));
    EXPECT_EQ(CountEntries(journal, "parent key 75"), 1) << "the key went to the ticker's target";
    EXPECT_EQ(CountEntries(journal, "parent keyup 75"), 1);
}

uint32 gClickedId = 0;

TEST_F(Ticker, AClickRunsTheCallbackOfTheMessageUnderIt) {
    cJNString s("clickable");
    const uint32 id = ticker->AddMessage(
        &s, 0xffffffffu, 0, 0, [](uint32 clicked, void*) { gClickedId = clicked; }, nullptr);
    Steps(31); // 60 pixels in
    const int32 left = ticker->Current()->startX;
    ASSERT_EQ(left, 60);
    gClickedId = 0;
    Click(10 + left - 1, 15);
    EXPECT_EQ(gClickedId, 0u) << "left of the message";
    Click(10 + left + 1, 15);
    EXPECT_EQ(gClickedId, id);
}

TEST_F(Ticker, TheBufferFollowsTheWindowUpToItsBound) {
    ticker->SetArea(cJNRect(10, 10, 210, 26));
    EXPECT_EQ(ticker->Buffer()->Width(), 200u);
    ticker->SetArea(cJNRect(0, 0, 100000, 100000));
    EXPECT_EQ(int32(ticker->Buffer()->Width()), cKWWinTextTicker::kMaxBufferWidth);
    EXPECT_EQ(int32(ticker->Buffer()->Height()), cKWWinTextTicker::kMaxBufferHeight);
    Queue("still runs");
    Steps(3);
    EXPECT_NE(ticker->Current(), nullptr);
}

} // namespace
